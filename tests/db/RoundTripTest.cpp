// A scenario saved and loaded back is the same scenario, field by field; and
// what another program stored that this one cannot use is refused by name.
#include "DbFixture.h"

#include <random>
#include <sstream>

namespace velnor::db::test {
namespace {

// Builds random scenarios and compares every field before and after storage, as formatted text.
class RoundTripTest : public DbTest {
protected:
    // A random scenario of every category built through the editors'
    // operations, with users without units or consumptors, values at the
    // edges of the checks, and groups.
    void Generate(unsigned seed, int users)
    {
        // A fixed seed yields the same scenario on every run, so a failure can be replayed.
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto real = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
        std::vector<int> ids;
        for (int k = 0; k < users; ++k) {
            // Every seventh name carries Greek letters, to test texts as well.
            const std::string name = "User " + std::to_string(k) + (k % 7 == 0 ? " Ωμέγα" : "");
            switch (pick(0, 5)) {
            case 0: {
                Months cons;
                for (double& v : cons)
                    v = pick(0, 3) == 0 ? 0 : real(0, 400);
                WatUserRec.append();
                const int irec = static_cast<int>(WatUserRec.size()) - 1;
                // A third of supply users get no population.
                AddRecordSup(WatUserRec, NewWUId(WatUserRec), name, pick(0, 2) == 0 ? 0 : pick(1, 2000000), cons, irec);
                break;
            }
            case 1:
            case 2: {
                const int category = pick(0, 1) == 0 ? CatFarming : CatIndustry;
                WatConsRec.clear();
                const int n = pick(1, 4);
                for (int i = 0; i < n; ++i) {
                    const int units = pick(0, 2) == 0 ? 0 : pick(1, 5000);
                    if (category == CatFarming) {
                        AddExRecFarm(WatConsRec, pick(1, 7), units, i);
                        for (double& v : WatConsRec[static_cast<std::size_t>(i)].TblConsp)
                            v = real(0, 200);
                        AddExRecFarm(WatConsRec, WatConsRec[static_cast<std::size_t>(i)].CnsmpId, units, i);
                    } else {
                        AddExRecInd(WatConsRec, pick(1, 15), units, i);
                    }
                }
                WatUserRec.append();
                ExToIntRec(WatUserRec, WatConsRec, category, name, NewWUId(WatUserRec),
                           static_cast<int>(WatUserRec.size()) - 1);
                break;
            }
            case 3: {
                // A farm or industry without consumptors, as an exchange file can hold it.
                const auto u = WatUserRec.append();
                u->Category = pick(0, 1) == 0 ? CatFarming : CatIndustry;
                u->Geo_id = NewWUId(WatUserRec);
                u->Toponym = name;
                break;
            }
            default: {
                const int method = pick(1, 4);
                std::vector<double> meteo;
                auto series = [&](double lo, double hi, bool whole = false) {
                    for (int m = 0; m < 12; ++m)
                        meteo.push_back(whole ? pick(static_cast<int>(lo), static_cast<int>(hi)) : real(lo, hi));
                };
                // Winters below zero, and the bounds of the checks now and then.
                const bool edge = pick(0, 4) == 0;
                switch (method) {
                // Method 1 takes whole numbers from 1 to 3.
                case 1: series(1, 3, true); break;
                case 2: series(edge ? -90 : -20, 30); break;
                case 3: series(-20, 30); series(0, edge ? 100 : 90); series(0, 1); series(0, edge ? 50 : 8); break;
                default:
                    series(edge ? -90 : -20, 12);
                    series(14, edge ? 60 : 35);
                    series(0, 100);
                    series(0, 1);
                    series(0, 8);
                    break;
                }
                const double edges[] = {-66.5, 66.5, 0};
                // Half the time the latitude is exactly one of the bounds ±66.5 or 0.
                const double phi = pick(0, 1) == 0 ? edges[pick(0, 2)] : real(-66.5, 66.5);
                // Only method 1 gets a zone; the others get 0.
                const int zone = method == 1 ? pick(1, 4) : 0;
                const MeteoInput input{method, phi, zone, meteo};
                WatConsRec.clear();
                const int crops = pick(1, 5);
                for (int i = 0; i < crops; ++i) {
                    // A third of crops are sown on day 1 or 365, the ends of the year.
                    const int sowing = pick(0, 2) == 0 ? (pick(0, 1) ? 1 : 365) : pick(1, 365);
                    AddExRecIrig(WatConsRec, input, sowing, pick(1, 50), pick(0, 3) == 0 ? 0 : pick(1, 900), i);
                }
                WatUserRec.append();
                const int irec = static_cast<int>(WatUserRec.size()) - 1;
                AddMeteoData(WatUserRec, input, irec);
                ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, name, NewWUId(WatUserRec), irec);
                break;
            }
            }
            ids.push_back(WatUserRec.back().Geo_id);
        }
        for (int g = 0; g < 3; ++g) {
            std::vector<int> members;
            for (int i = 0; i < pick(1, 6); ++i) {
                const int id = ids[static_cast<std::size_t>(pick(0, static_cast<int>(ids.size()) - 1))];
                // Repeated picks are dropped, so a group holds each member once.
                if (std::find(members.begin(), members.end(), id) == members.end())
                    members.push_back(id);
            }
            WatConsRec.clear();
            for (std::size_t i = 0; i < members.size(); ++i)
                AddExRecGrp(WatConsRec, WatUserRec, members[i], 1, static_cast<int>(i));
            WatUserRec.append();
            ExToIntRec(WatUserRec, WatConsRec, CatGroup, "Group " + std::to_string(g), NewWUId(WatUserRec),
                       static_cast<int>(WatUserRec.size()) - 1);
        }
    }

    // Every field of a water user, in full precision, one line.
    static std::string Fields(const TWaterUser& u)
    {
        std::ostringstream s;
        // Seventeen significant digits tell any two doubles apart, so equal lines mean equal
        // values.
        s.precision(17);
        auto months = [&s](const char* what, const Months& m) {
            s << ' ' << what << ':';
            for (double v : m)
                s << ' ' << v;
        };
        s << u.Category << " '" << u.Toponym.str() << "' units " << u.UnitsNum << " method " << u.MethId
          << " latitude " << u.Latitude << " height " << u.Height << " year " << u.YearNeeds;
        months("consumption", u.TblConsumpt);
        months("max", u.TblMnthMaxT);
        months("min", u.TblMnthMinT);
        months("humidity", u.TblRelHum);
        months("sunshine", u.TblRelSun);
        months("wind", u.TblWindSp);
        months("needs", u.TblMonthNeeds);
        for (const TWaterConsumptor& c : u.WatConsRec) {
            s << "\n  [" << c.CnsmpId << " '" << c.CnsmpType.str() << "' units " << c.UnitsNum << " year "
              << c.yearneeds << " sowing " << c.Sem_day << " kc";
            for (int k = 0; k < 7; ++k)
                s << ' ' << c.TblKc[static_cast<std::size_t>(k)];
            months("intake", c.TblIntake);
            months("discharge", c.TblDisch);
            months("consumption", c.TblConsp);
            s << ']';
        }
        return s.str();
    }
};

TEST_F(RoundTripTest, RandomScenariosComeBackEqualInEveryField)
{
    // Four seeds of 80 users, plus three groups, give 83 users each.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        WatUserRec.clear();
        Generate(seed, 80);
        TKyWnScenario scen;
        SaveAsNew(Conn(), scen, "P", "seed " + std::to_string(seed));
        // The list after the save carries the stored identifiers.
        const WaterUserList saved = WatUserRec;
        // ReadScenario returns the users separately and leaves WatUserRec as saved.
        const LoadedScenario loaded = ReadScenario(Conn(), scen.id);
        ASSERT_EQ(loaded.users.size(), saved.size()) << "seed " << seed;
        for (const TWaterUser& u : saved) {
            const int at = FindWatUsIndxId(loaded.users, u.Geo_id);
            ASSERT_GE(at, 0) << "seed " << seed << ": " << Fields(u);
            EXPECT_EQ(Fields(loaded.users[static_cast<std::size_t>(at)]), Fields(u)) << "seed " << seed;
        }
        // The needs the database keeps are exactly what a load computes.
        pqxx::connection c("dbname=" + DbName());
        pqxx::work w(c);
        const pqxx::result results =
            w.exec("SELECT r.water_user, r.num, r.value FROM hydro.wn_results r JOIN hydro.wn_water_users u ON u.id = "
                   "r.water_user WHERE u.scenario = " + std::to_string(scen.id));
        // Twelve rows per user except the groups: 80 × 12 = 960 rows for 83 users.
        EXPECT_EQ(results.size(), 12 * (saved.size() - 3)) << "every user but the three groups";
        for (const auto& row : results) {
            const TWaterUser& u = loaded.users[static_cast<std::size_t>(FindWatUsIndxId(loaded.users, row[0].as<int>()))];
            // Exact equality: the stored needs must be the very values the load recomputes.
            EXPECT_EQ(row[2].as<double>(), u.TblMonthNeeds[static_cast<std::size_t>(row[1].as<int>() - 1)])
                << Fields(u);
        }
    }
}

// The refusal comes before anything is written, so no scenario row remains.
TEST_F(RoundTripTest, AnIrrigationUserWithoutCropsIsRefusedByName)
{
    AddWaterSupply("Town", 100, 150);
    const auto bare = WatUserRec.append();
    bare->Category = CatIrrigation;
    bare->Geo_id = 7;
    bare->Toponym = "Bare field";
    bare->MethId = MethBlaneyCriddle;
    bare->Latitude = 38;
    TKyWnScenario scen;
    try {
        SaveAsNew(Conn(), scen, "P", "S");
        FAIL() << "saved";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("'Bare field' (id 7) has no crops"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Count("scenarios"), 0);
}

// Rows another program wrote, or changed by hand: the load never crashes, and
// its message names the water user and what is wrong.
TEST_F(RoundTripTest, BadStoredDataIsRefusedNamingTheWaterUser)
{
    const int town = AddWaterSupply("Town", 100, 150);
    AddConsumptorUser(CatFarming, "Farm", {{1, 10}, {3, 20}});
    AddIrrigation("Field", 4, {{1, 10}});
    AddGroup("G", {town});
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "S");
    // The save assigns identifiers, so rows are found by the users' names.
    const std::string farm = "(SELECT id FROM gentities WHERE name = 'Farm')";
    const std::string field = "(SELECT id FROM gentities WHERE name = 'Field')";
    struct Case {
        const char* what;
        std::string sql;
        std::string undo;
        const char* names;
    };
    // The farm has two consumptors, so 2147483647 heads on each sum to 4294967294, beyond int's
    // range. 1e308 is finite but not a temperature. The Farm row in wn_urban_areas makes one user
    // both farm and water supply.
    const Case cases[] = {
        {"a consumption that is not a number", "UPDATE wn_urban_area_water_needs SET value = 'NaN' WHERE num = 3",
         "UPDATE wn_urban_area_water_needs SET value = 150 WHERE num = 3", "'Town'"},
        {"a month missing", "DELETE FROM wn_farm_animal_water_needs WHERE num = 12",
         "INSERT INTO wn_farm_animal_water_needs SELECT id, 12, 80 FROM wn_farms_animals", "'Farm'"},
        {"head counts that add up beyond 32 bits",
         "UPDATE wn_farms_animals SET population = 2147483647 WHERE water_user = " + farm,
         "UPDATE wn_farms_animals SET population = 10 WHERE water_user = " + farm, "'Farm'"},
        {"a temperature of 1e308", "UPDATE wn_irrig_data SET value = 1e308 WHERE data_type = 2",
         "UPDATE wn_irrig_data SET value = 28 WHERE data_type = 2", "'Field'"},
        {"an unknown method", "UPDATE wn_irrig_areas_crops SET calc_method = 99 WHERE water_user = " + field,
         "UPDATE wn_irrig_areas_crops SET calc_method = 4 WHERE water_user = " + field, "'Field'"},
        {"a row of two categories",
         "INSERT INTO wn_urban_areas VALUES (9999, " + farm + ", 5); INSERT INTO wn_urban_area_water_needs "
         "SELECT 9999, m, 1 FROM generate_series(1, 12) m",
         "DELETE FROM wn_urban_areas WHERE id = 9999", "'Farm'"},
    };
    for (const Case& c : cases) {
        Sql(c.sql);
        try {
            ReadScenario(Conn(), scen.id);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const pqxx::failure& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << c.what << ": " << e.what();
        }
        Sql(c.undo);
    }
    // With every undo applied, the scenario loads with all four users.
    EXPECT_EQ(ReadScenario(Conn(), scen.id).users.size(), 4u);
}

} // namespace
} // namespace velnor::db::test
