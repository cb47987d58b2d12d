/*
 * Tests deriving a scenario from the fixture's users. ApplyChanges applies the factors and shifts
 * of a TScenarioChanges to the users a DeriveScope picks, recomputes their needs and returns how
 * many users it changed. A set of changes that breaks a check is refused as a whole with an
 * InputError naming the users, and the list stays as it was. Results are compared bit for bit
 * against users built by hand with the editor's operations, so derived values must match exactly,
 * not just closely. ScaledCount rounding, CheckChanges and DescribeChanges are tested separately.
 */
#include "Fixture.h"

#include "core/Derive.h"
#include "core/Errors.h"

#include <cstring>
#include <limits>

using namespace velnor;

namespace {

// Compares raw bytes, so -0.0 and 0.0 differ and two identical NaN patterns match, unlike ==.
template <typename T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every stored value of the two users, compared bit for bit.
::testing::AssertionResult SameUser(const TWaterUser& a, const TWaterUser& b)
{
    // Covers every stored field, including the monthly tables and the consumptor count, before
    // checking each consumptor in order.
    const bool fields = a.Category == b.Category && a.Geo_id == b.Geo_id && a.Toponym.str() == b.Toponym.str() &&
                        a.UnitsNum == b.UnitsNum && a.MethId == b.MethId && SameBits(a.Latitude, b.Latitude) &&
                        SameBits(a.Height, b.Height) && SameBits(a.YearNeeds, b.YearNeeds) &&
                        SameBits(a.TblConsumpt, b.TblConsumpt) && SameBits(a.TblMnthMaxT, b.TblMnthMaxT) &&
                        SameBits(a.TblMnthMinT, b.TblMnthMinT) && SameBits(a.TblRelHum, b.TblRelHum) &&
                        SameBits(a.TblRelSun, b.TblRelSun) && SameBits(a.TblWindSp, b.TblWindSp) &&
                        SameBits(a.TblMonthNeeds, b.TblMonthNeeds) && a.WatConsRec.size() == b.WatConsRec.size();
    if (!fields)
        return ::testing::AssertionFailure() << DescribeWaterUser(a) << " differs";
    for (std::size_t k = 0; k < a.WatConsRec.size(); ++k) {
        const TWaterConsumptor& x = a.WatConsRec[k];
        const TWaterConsumptor& y = b.WatConsRec[k];
        if (x.CnsmpType.str() != y.CnsmpType.str() || x.CnsmpId != y.CnsmpId || x.UnitsNum != y.UnitsNum ||
            !SameBits(x.yearneeds, y.yearneeds) || x.Sem_day != y.Sem_day || !SameBits(x.TblKc, y.TblKc) ||
            !SameBits(x.TblIntake, y.TblIntake) || !SameBits(x.TblDisch, y.TblDisch) ||
            !SameBits(x.TblConsp, y.TblConsp))
            return ::testing::AssertionFailure() << DescribeWaterUser(a) << ": consumptor " << k << " differs";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameList(const WaterUserList& a, const WaterUserList& b)
{
    // Reports the first differing user by name, so later differences stay hidden until it is
    // fixed.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " users against " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (auto same = SameUser(a[i], b[i]); !same)
            return same;
    return ::testing::AssertionSuccess();
}

// Holds six users at indices 0 to 5, in the order their ids are listed below.
class Derive : public CoreTest {
protected:
    // A town (1), a farm (2), an industry (3), irrigation by Penman-Monteith (4)
    // and by Blaney-Criddle (5), and a group of the town and the plain (6).
    void SetUp() override
    {
        // The base setup runs first so the fixture's lists start out prepared.
        CoreTest::SetUp();
        AddTown(1, 10001, 137.3);
        AddConsumptors(CatFarming, 2, "Farm", {{1, 101}, {2, 33}});
        AddConsumptors(CatIndustry, 3, "Plant", {{1, 3}, {4, 7}});
        AddIrrigation(4, penman);
        AddIrrigation(5, blaney);
        AddGroup(6, {1, 4});
    }

    // The shared consumptor list is cleared so each irrigation user gets only its own two
    // consumptors. The record is appended and given its meteo data before ExToIntRec fills it at
    // that same index.
    void AddIrrigation(int id, const MeteoInput& meteo)
    {
        WatConsRec.clear();
        AddExRecIrig(WatConsRec, meteo, 90, 3, 12, 0);
        AddExRecIrig(WatConsRec, meteo, 200, 9, 5, 1);
        WatUserRec.append();
        const int irec = static_cast<int>(WatUserRec.size()) - 1;
        AddMeteoData(WatUserRec, meteo, irec);
        ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, "Plain " + std::to_string(id), id, irec);
    }

    // Looks a user up by identifier, since the tests address users by id while the list is indexed
    // from 0.
    const TWaterUser& user(int id) const
    {
        return WatUserRec[static_cast<std::size_t>(FindWatUsIndxId(WatUserRec, id))];
    }

    // Per the tests below, the first two series are temperatures shifted by +2 together, 65 is a
    // humidity in percent and 60 a sunshine percent. Blaney-Criddle has one temperature per month.
    const MeteoInput penman{MethPenmanMonteith, 38, 0, Repeat({10.3, 24.1, 65, 60, 2.2})};
    const MeteoInput blaney{MethBlaneyCriddle, 41, 0,
                            {8.1, 9, 12, 15.5, 19, 24, 27.2, 27, 23, 18, 13, 10}};
};

} // namespace

TEST_F(Derive, FactorsOfOneAndNoShiftChangeNothing)
{
    // Each scope is applied to the same list, so every pass must leave it exactly as it was.
    const WaterUserList before = WatUserRec;
    for (const DeriveScope& scope : {DeriveScope{}, DeriveScope{DeriveScope::Category, {}, CatIrrigation},
                                     DeriveScope{DeriveScope::Selected, {0, 5}, 0}}) {
        EXPECT_EQ(ApplyChanges(WatUserRec, TScenarioChanges{}, scope), 0u);
        EXPECT_TRUE(SameList(WatUserRec, before));
    }
    // A change to a category outside the scope changes nothing either.
    TScenarioChanges c;
    c.Population = 2;
    // Population only concerns water supply, so a farming scope has nothing to change.
    EXPECT_EQ(ApplyChanges(WatUserRec, c, {DeriveScope::Category, {}, CatFarming}), 0u);
    EXPECT_TRUE(SameList(WatUserRec, before));
}

TEST_F(Derive, PopulationTimesTwoDoublesWaterSupplyExactly)
{
    const WaterUserList before = WatUserRec;
    TScenarioChanges c;
    c.Population = 2;
    // The count of 1 covers the town alone, even though the group's needs follow it.
    EXPECT_EQ(ApplyChanges(WatUserRec, c), 1u);
    const TWaterUser& town = user(1);
    const TWaterUser& old = before[0];
    EXPECT_EQ(town.UnitsNum, 20002);
    // Exact equality: doubling the population must double the stored needs with no rounding drift.
    EXPECT_EQ(town.YearNeeds, 2 * old.YearNeeds);
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_EQ(town.TblMonthNeeds[m], 2 * old.TblMonthNeeds[m]) << m;
    // The group holding the town follows; the others stay as they were.
    EXPECT_EQ(user(6).YearNeeds, town.YearNeeds + user(4).YearNeeds);
    // Indices 1 to 4 are the farm, the industry and both plains.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(SameUser(WatUserRec[i], before[i]));
}

TEST_F(Derive, TemperatureShiftRecomputesIrrigationAsTheFormulasSay)
{
    TScenarioChanges c;
    c.Temperature = 2;
    // Only the two irrigation users read temperatures.
    EXPECT_EQ(ApplyChanges(WatUserRec, c), 2u);
    // Penman-Monteith shifts both temperature series, Blaney-Criddle its one.
    const MeteoInput shiftedPenman{MethPenmanMonteith, 38, 0, Repeat({12.3, 26.1, 65, 60, 2.2})};
    MeteoInput shiftedBlaney = blaney;
    for (double& t : shiftedBlaney.data)
        t += 2;
    // Each plain is checked against consumptors built from the shifted meteo data, field for field
    // and exactly.
    for (const auto& [id, meteo] : {std::pair{4, shiftedPenman}, std::pair{5, shiftedBlaney}}) {
        ConsumptorList expected;
        AddExRecIrig(expected, meteo, 90, 3, 12, 0);
        AddExRecIrig(expected, meteo, 200, 9, 5, 1);
        const TWaterUser& plain = user(id);
        ASSERT_EQ(plain.WatConsRec.size(), 2u);
        double year = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(plain.WatConsRec[k].TblConsp, expected[k].TblConsp) << id;
            EXPECT_EQ(plain.WatConsRec[k].yearneeds, expected[k].yearneeds) << id;
            year += expected[k].yearneeds;
        }
        EXPECT_EQ(plain.YearNeeds, year);
        EXPECT_EQ(MeteoDataOf(plain).data, meteo.data);
    }
    // Warmer months need more water.
    EXPECT_GT(user(5).YearNeeds, 0);
    // The copy is already 2 degrees warmer, so shifting it by -2 brings plain 5 back to its
    // original temperatures.
    WaterUserList cooler = WatUserRec;
    c.Temperature = -2;
    ApplyChanges(cooler, c);
    EXPECT_LT(cooler[4].YearNeeds, user(5).YearNeeds);
}

TEST_F(Derive, ConsumptorFactorsGoThroughTheEditorsOperations)
{
    TScenarioChanges c;
    c.Animals = 1.5;
    c.Units = 2;
    c.Area = 0.5;
    c.Consumption = 1.1;
    ApplyChanges(WatUserRec, c);
    // 101 x 1.5 = 151.5 and 33 x 1.5 = 49.5 round away from zero.
    EXPECT_EQ(user(2).WatConsRec[0].UnitsNum, 152);
    EXPECT_EQ(user(2).WatConsRec[1].UnitsNum, 50);
    EXPECT_EQ(user(2).UnitsNum, 202);
    // Units x 2 applies to the industry's 3 + 7 consumers, which gives 20.
    EXPECT_EQ(user(3).UnitsNum, 20);
    // Area x 0.5 turns the plain's 12 and 5 units into 6 and 2.5; the 2.5 becomes 3.
    EXPECT_EQ(user(4).WatConsRec[0].UnitsNum, 6);
    EXPECT_EQ(user(4).WatConsRec[1].UnitsNum, 3); // 2.5

    // The same users built by hand.
    WaterUserList expected;
    ConsumptorList cons;
    AddExRecFarm(cons, 1, 152, 0);
    AddExRecFarm(cons, 2, 50, 1);
    expected.append();
    ExToIntRec(expected, cons, CatFarming, "Farm", 2, 0);
    EXPECT_TRUE(SameUser(user(2), expected[0]));
    Months litres;
    // The town's litres are scaled by the consumption factor; the bit-for-bit check requires the
    // derivation to produce the same double.
    litres.fill(137.3 * 1.1);
    expected.append();
    AddRecordSup(expected, 1, "Town 1", 10001, litres, 1);
    EXPECT_TRUE(SameUser(user(1), expected[1]));
}

TEST_F(Derive, ScopeChoosesTheUsers)
{
    TScenarioChanges c;
    c.Area = 2;
    c.Population = 3;
    const WaterUserList before = WatUserRec;
    // A selected group stands for its members: the town and plain 4, not plain 5.
    EXPECT_EQ(ApplyChanges(WatUserRec, c, {DeriveScope::Selected, {5}, 0}), 2u);
    EXPECT_EQ(user(1).UnitsNum, 3 * before[0].UnitsNum);
    EXPECT_EQ(user(4).UnitsNum, 2 * before[3].UnitsNum);
    EXPECT_TRUE(SameUser(user(5), before[4]));

    WatUserRec = before;
    EXPECT_EQ(ApplyChanges(WatUserRec, c, {DeriveScope::Category, {}, CatIrrigation}), 2u);
    EXPECT_TRUE(SameUser(user(1), before[0]));
    EXPECT_EQ(user(5).UnitsNum, 2 * before[4].UnitsNum);

    // No user sits at index 99, so the scope is refused.
    EXPECT_THROW(ApplyChanges(WatUserRec, c, {DeriveScope::Selected, {99}, 0}), VelnorError);
}

TEST_F(Derive, ChangesThatBreakACheckAreRefusedWholeNamingTheUsers)
{
    const WaterUserList before = WatUserRec;
    struct Case {
        TScenarioChanges changes;
        std::vector<std::string> named;
    };
    TScenarioChanges hot, crowded, humid, sunny;
    hot.Temperature = 40;      // 27.2 + 40 is above 60; the town changes too
    hot.Population = 2;
    // 101 head x 3e7 is about 3.03e9, above the int maximum of 2147483647.
    crowded.Animals = 3e7;     // head counts beyond a 32-bit integer
    humid.Humidity = 2;        // 65% x 2 is above 100
    sunny.Sunshine = 30;       // 60% x 12 months x 30 reads as hours
    // Each case checks only that the listed texts appear in the message.
    for (const auto& [changes, named] : {Case{hot, {"'Plain 5' (id 5)", "Temperatures"}},
                                         Case{crowded, {"'Farm' (id 2)"}},
                                         Case{humid, {"'Plain 4' (id 4)"}},
                                         Case{sunny, {"'Plain 4' (id 4)", "hours"}}}) {
        try {
            ApplyChanges(WatUserRec, changes);
            ADD_FAILURE() << "accepted";
        } catch (const InputError& e) {
            for (const std::string& text : named)
                EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
        // A refused change leaves every user bit for bit as before, including users that passed
        // the checks.
        EXPECT_TRUE(SameList(WatUserRec, before));
    }
    // Both irrigation users fail, and both are named.
    TScenarioChanges hotter;
    hotter.Temperature = 55;
    try {
        ApplyChanges(WatUserRec, hotter);
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        // The message counts the failing users and names each one by id.
        EXPECT_NE(std::string(e.what()).find("2 water user(s)"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("(id 4)"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("(id 5)"), std::string::npos);
    }
    EXPECT_TRUE(SameList(WatUserRec, before));
}

TEST_F(Derive, HumidityKeepsItsMeaning)
{
    WatConsRec.clear();
    const MeteoInput fractions{MethModBlaneyCriddle, 35, 0, Repeat({18, 0.5, 8, 3})};
    AddIrrigation(7, fractions);
    const MeteoInput percent{MethModBlaneyCriddle, 35, 0, Repeat({18, 80, 8, 3})};
    AddIrrigation(8, percent);
    TScenarioChanges c;
    c.Humidity = 0.01;
    // Indices 6 and 7 are the two users added above.
    ApplyChanges(WatUserRec, c, {DeriveScope::Selected, {6, 7}, 0});
    // 0.5 x 0.01 stays a fraction; 80% x 0.01 = 0.8%, a fraction of 0.008, not 80%.
    EXPECT_DOUBLE_EQ(user(7).TblRelHum[0], 0.005);
    EXPECT_DOUBLE_EQ(user(8).TblRelHum[0], 0.008);
}

TEST(DeriveRules, CountsRoundToTheNearestHalvesAwayFromZero)
{
    // Products that are exact halves in decimal are expected to round away from zero; values just
    // under a half, such as 0.4999999, round down.
    const struct {
        int count;
        double factor;
        int expected;
    } cases[] = {{3, 0.5, 2}, {5, 0.5, 3}, {100, 1.15, 115}, {7, 0, 0}, {10001, 2, 20002}, {1, 0.49, 0},
                   {10, 1.15, 12}, {30, 1.15, 35}, {70, 0.15, 11}, {1, 0.4999999, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaledCount(c.count, c.factor), c.expected) << c.count << " x " << c.factor;
    // INT_MAX times a factor just above one no longer fits an int and is refused.
    EXPECT_THROW(ScaledCount(std::numeric_limits<int>::max(), 1.0000001), InputError);
}

TEST(DeriveRules, BadFactorsAreRefusedAndChangesDescribed)
{
    // Negative, NaN and infinite factors are rejected by CheckChanges. ApplyChanges throws even
    // for an empty list, so factors are checked before any user is touched.
    for (const double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        TScenarioChanges c;
        c.Wind = bad;
        EXPECT_TRUE(CheckChanges(c).has_value());
        WaterUserList users;
        EXPECT_THROW(ApplyChanges(users, c), InputError);
    }
    TScenarioChanges c;
    // A shift is checked as well as the factors: a NaN temperature shift is refused.
    c.Temperature = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(CheckChanges(c).has_value());

    c = {};
    c.Population = 1.15;
    c.Temperature = 2;
    // Only changes that differ from the defaults are described, in the order population, then
    // temperature.
    EXPECT_EQ(DescribeChanges(c), "Changes applied to all water users: population x 1.15, temperature +2 C");
    c.Temperature = -0.5;
    EXPECT_EQ(DescribeChanges(c, {DeriveScope::Category, {}, CatWaterSupply}),
              "Changes applied to the water users of category Water Supply: population x 1.15, temperature -0.5 C");
}
