// Loading stored scenarios: rows written by hand, reference tables, failures.
#include "DbFixture.h"

#include "core/Errors.h"

namespace velnor::db::test {
namespace {

class LoadTest : public DbTest {
protected:
    // Scenario 10 of project 1, written as another program might have: farm
    // rows of two farms interleaved, a group whose wn_groups.id equals a water
    // user's identifier, an unused data type beside a Blaney-Criddle user.
    void InsertScenario()
    {
        // Rows go in the order in which later ones refer to earlier ones: project, then parent
        // scenario 17 before scenario 10, then gentities before the water users that reuse their
        // ids, each user before its detail rows. Animals 301 and 303 belong to farm 102 and 302 to
        // farm 103. Crop row 501 holds five curve points as (point, day, coefficient).
        Sql(R"(
INSERT INTO projects (id, model, short_descr, creator) VALUES (1, 4, 'Project', 'someone');
INSERT INTO scenarios (id, project, short_descr) VALUES (17, 1, 'Cleared version');
INSERT INTO scenarios (id, project, short_descr, descr, parent) VALUES (10, 1, 'Stored', 'by hand', 17);
INSERT INTO wn_scenarios VALUES (10);
INSERT INTO gentities (id, name, descr, terminal_subtable) VALUES
  (101, 'Town', 'Town', 'wn_water_users'), (102, 'Farm A', 'Farm A', 'wn_water_users'),
  (103, 'Farm B', 'Farm B', 'wn_water_users'), (104, 'Plant', 'Plant', 'wn_water_users'),
  (105, 'Field', 'Field', 'wn_water_users');
INSERT INTO wn_water_users (id, scenario, num, type) VALUES
  (101, 10, 1000, 1), (102, 10, 0, 2), (103, 10, 0, 2), (104, 10, 2, 3), (105, 10, 10, 4);
INSERT INTO wn_urban_areas VALUES (201, 101, 1000);
INSERT INTO wn_urban_area_water_needs SELECT 201, m, 150 FROM generate_series(1, 12) m;
INSERT INTO wn_farms_animals VALUES (301, 102, 1, 100), (302, 103, 2, 50), (303, 102, 2, 200);
INSERT INTO wn_farm_animal_water_needs
  SELECT a, m, v FROM (VALUES (301, 70), (302, 15), (303, 15)) t(a, v), generate_series(1, 12) m;
INSERT INTO wn_industries VALUES (401, 104, 1, 2);
INSERT INTO wn_industry_water_needs SELECT 401, m, 0.02, 0.01, 0.005 FROM generate_series(1, 12) m;
INSERT INTO wn_irrig_areas_crops VALUES (501, 105, 1, 10, 300, 2, 123, 38);
INSERT INTO wn_irrig_area_crop_water_needs VALUES
  (501, 0, 1, 0, 0.3), (501, 0, 2, 20, 0.3), (501, 0, 3, 45, 1.15), (501, 0, 4, 105, 1.15), (501, 0, 5, 135, 0.25);
INSERT INTO wn_irrig_data SELECT 105, 1, m, 20 FROM generate_series(1, 12) m;
INSERT INTO wn_irrig_data SELECT 105, 4, m, 999 FROM generate_series(1, 12) m;
INSERT INTO wn_groups VALUES (101, 10, 'Pair', 'Pair');
INSERT INTO wn_users_groups (wn_group, water_user) VALUES (101, 101), (101, 104);
)");
    }
};

// Besides the stored fields, this checks values the load derives: the list order, monthly and
// yearly needs, farm units, consumptor names taken from the reference tables, and the group's
// identifier.
TEST_F(LoadTest, ReadsHandWrittenRowsAndRecomputesWhatIsNotStored)
{
    InsertScenario();
    TKyWnScenario scen;
    // The load fills both the scenario's own fields and the caller's list of water users.
    scen.LoadScenario(Conn(), 10, WatUserRec);

    EXPECT_EQ(scen.id, 10);
    EXPECT_EQ(scen.parent, 17);
    EXPECT_EQ(scen.short_descr, "Stored");
    EXPECT_EQ(scen.descr, "by hand");
    ASSERT_TRUE(scen.project.has_value());
    EXPECT_EQ(scen.project->short_descr, "Project");
    // The project row's model 4 must read back as KyVelnor.
    EXPECT_EQ(scen.project->model, KyVelnor);

    // Water supply, industry, farms, irrigation, groups.
    ASSERT_EQ(WatUserRec.size(), 6u);
    // The list comes back ordered by category, not by identifier: plant 104 precedes farms 102 and
    // 103.
    const int categories[] = {CatWaterSupply, CatIndustry, CatFarming, CatFarming, CatIrrigation, CatGroup};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(WatUserRec[k].Category, categories[k]) << k;

    const TWaterUser& town = WatUserRec[0];
    EXPECT_EQ(town.Geo_id, 101);
    EXPECT_EQ(town.Toponym, "Town");
    EXPECT_EQ(town.UnitsNum, 1000);
    // The expected values are 1000 units × 150 × 30.5 / 1e9 = 0.004575 for July and 12 × 0.004575
    // = 0.0549 for the year, so every month counts as 30.5 days.
    EXPECT_NEAR(town.TblMonthNeeds[6], 0.004575, 1e-15);
    EXPECT_NEAR(town.YearNeeds, 0.0549, 1e-14);

    const TWaterUser& plant = WatUserRec[1];
    EXPECT_EQ(plant.UnitsNum, 2);
    EXPECT_NEAR(plant.TblMonthNeeds[0], 0.02, 1e-15);
    ASSERT_EQ(plant.WatConsRec.size(), 1u);
    // The name "Food" is not stored: it comes from industry 1 of the reference table.
    EXPECT_EQ(plant.WatConsRec[0].CnsmpType, "Food");
    // The stored row holds intake, consumption and discharge in that order: intake is 0.02 and
    // discharge is 0.005.
    EXPECT_DOUBLE_EQ(plant.WatConsRec[0].TblIntake[3], 0.02);
    EXPECT_DOUBLE_EQ(plant.WatConsRec[0].TblDisch[3], 0.005);

    const TWaterUser& farmA = WatUserRec[2];
    EXPECT_EQ(farmA.Toponym, "Farm A");
    ASSERT_EQ(farmA.WatConsRec.size(), 2u);
    // Rows 301 and 303 are gathered although 302 of farm B lies between them. Units are 100 + 200
    // heads, and January needs are (100 × 70 + 200 × 15) × 30.5 / 1e9 = 0.000305.
    EXPECT_EQ(farmA.UnitsNum, 300);
    // Consumptors follow animal ids 1 and 2, and their names come from the reference table.
    EXPECT_EQ(farmA.WatConsRec[0].CnsmpType, "Cattles");
    EXPECT_EQ(farmA.WatConsRec[1].CnsmpType, "Sheeps");
    EXPECT_NEAR(farmA.TblMonthNeeds[0], 0.000305, 1e-15);
    EXPECT_EQ(WatUserRec[3].WatConsRec.size(), 1u);

    const TWaterUser& field = WatUserRec[4];
    EXPECT_EQ(field.MethId, 2);
    EXPECT_DOUBLE_EQ(field.Latitude, 38);
    EXPECT_DOUBLE_EQ(field.Height, 0); // altitude is not read back
    // Data type 1, twelve values of 20, fills the minimum temperatures for method 2.
    EXPECT_DOUBLE_EQ(field.TblMnthMinT[5], 20);
    EXPECT_DOUBLE_EQ(field.TblRelSun[5], 0); // data type 4 is not read for method 2
    ASSERT_EQ(field.WatConsRec.size(), 1u);
    const auto& kc = field.WatConsRec[0].TblKc;
    // The stored points become the days of points 2 to 5, followed by the coefficients 0.3, 1.15
    // and 0.25.
    const double curve[7] = {20, 45, 105, 135, 0.3, 1.15, 0.25};
    for (int k = 0; k < 7; ++k)
        EXPECT_DOUBLE_EQ(kc[k], curve[k]) << k;
    // The crop's needs are computed from the meteorological data, as the editor does.
    WatConsRec.clear();
    // These are the stored inputs again: method 2, latitude 38, zone 0, twelve 20s, sowing day
    // 300, crop 1 and area 10. The user's needs must equal area × the crop's consumption / 1e6.
    AddExRecIrig(WatConsRec, MeteoInput{2, 38, 0, std::vector<double>(12, 20)}, 300, 1, 10, 0);
    for (int m = 0; m < 12; ++m)
        EXPECT_NEAR(field.TblMonthNeeds[m], 10 * WatConsRec[0].TblConsp[m] / 1e6, 1e-15) << m;
    EXPECT_GT(field.YearNeeds, 0);

    // The group: its own identifier above the water users', members summed.
    const TWaterUser& pair = WatUserRec[5];
    EXPECT_EQ(pair.Toponym, "Pair");
    EXPECT_EQ(pair.UnitsNum, 2);
    // The stored wn_groups id 101 would clash with the town, so the group gets 106, one above the
    // highest water user identifier 105.
    EXPECT_EQ(pair.Geo_id, 106);
    ASSERT_EQ(pair.WatConsRec.size(), 2u);
    EXPECT_EQ(pair.WatConsRec[0].CnsmpId, 101);
    EXPECT_EQ(pair.WatConsRec[1].CnsmpId, 104);
    for (int m = 0; m < 12; ++m)
        EXPECT_NEAR(pair.TblMonthNeeds[m], town.TblMonthNeeds[m] + plant.TblMonthNeeds[m], 1e-15);
    EXPECT_NEAR(pair.YearNeeds, town.YearNeeds + plant.YearNeeds, 1e-14);
}

// A load orders users by category, so each saved user is matched by identifier rather than by
// position.
TEST_F(LoadTest, SavedScenarioOfEveryCategoryLoadsWithTheSameNeeds)
{
    const int town = AddWaterSupply("Town", 10000, 120);
    AddConsumptorUser(CatFarming, "Farm", {{1, 100}, {2, 200}});
    AddConsumptorUser(CatIndustry, "Plant", {{1, 2}, {14, 1}});
    // The four irrigation users cover methods 4, 3, 2 and 1 once each, with different sowing days.
    // The group joins a supply user and an irrigation user.
    const int f4 = AddIrrigation("Field PM", 4, {{1, 10}, {11, 30}, {49, 5}}, 60);
    AddIrrigation("Field MBC", 3, {{2, 10}}, 120);
    AddIrrigation("Field BC", 2, {{7, 10}}, 300);
    AddIrrigation("Field EMP", 1, {{20, 10}}, 200);
    AddGroup("Group", {town, f4});
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "All");
    // The save gives users their stored identifiers, so the copy is taken after it.
    const WaterUserList afterSave = WatUserRec;

    WatUserRec.clear();
    TKyWnScenario loaded;
    loaded.LoadScenario(Conn(), scen.id, WatUserRec);
    ASSERT_EQ(WatUserRec.size(), afterSave.size());
    for (const TWaterUser& before : afterSave) {
        const int k = FindWatUsIndxId(WatUserRec, before.Geo_id);
        ASSERT_NE(k, NotFound) << before.Toponym.str();
        const TWaterUser& after = WatUserRec[static_cast<std::size_t>(k)];
        EXPECT_EQ(after.Toponym, before.Toponym);
        EXPECT_EQ(after.Category, before.Category);
        EXPECT_EQ(after.UnitsNum, before.UnitsNum) << before.Toponym.str();
        EXPECT_EQ(after.WatConsRec.size(), before.WatConsRec.size());
        for (int m = 0; m < 12; ++m)
            EXPECT_NEAR(after.TblMonthNeeds[m], before.TblMonthNeeds[m], 1e-15) << before.Toponym.str() << " " << m;
        EXPECT_NEAR(after.YearNeeds, before.YearNeeds, 1e-14) << before.Toponym.str();
    }
}

TEST_F(LoadTest, ReferenceTablesComeFromTheDatabase)
{
    // A fresh database holds exactly the built-in reference data.
    const LookupTables t = LoadLookupTbls(Conn());
    ASSERT_EQ(t.IndustRec.size(), IndustRecSt.size());
    ASSERT_EQ(t.AnimalsRec.size(), AnimalsRecSt.size());
    ASSERT_EQ(t.CropsRec.size(), CropsRecSt.size());
    ASSERT_EQ(t.MetDataRec.size(), MetDataRecSt.size());
    for (std::size_t k = 0; k < IndustRecSt.size(); ++k) {
        EXPECT_EQ(t.IndustRec[k].Name, IndustRecSt[k].Name);
        EXPECT_EQ(t.IndustRec[k].Id, IndustRecSt[k].Id);
        EXPECT_EQ(t.IndustRec[k].Intake, IndustRecSt[k].Intake) << k;
        EXPECT_EQ(t.IndustRec[k].Disch, IndustRecSt[k].Disch) << k;
        EXPECT_EQ(t.IndustRec[k].Cons, IndustRecSt[k].Cons) << k;
    }
    for (std::size_t k = 0; k < AnimalsRecSt.size(); ++k) {
        EXPECT_EQ(t.AnimalsRec[k].Name, AnimalsRecSt[k].Name);
        EXPECT_EQ(t.AnimalsRec[k].Consumpt, AnimalsRecSt[k].Consumpt) << k;
    }
    for (std::size_t k = 0; k < CropsRecSt.size(); ++k) {
        EXPECT_EQ(t.CropsRec[k].Name, CropsRecSt[k].Name);
        EXPECT_EQ(t.CropsRec[k].Id, CropsRecSt[k].Id);
        EXPECT_EQ(t.CropsRec[k].Consumpt, CropsRecSt[k].Consumpt) << k;
    }
    for (std::size_t k = 0; k < MetDataRecSt.size(); ++k) {
        EXPECT_EQ(t.MetDataRec[k].Name, MetDataRecSt[k].Name);
        EXPECT_EQ(t.MetDataRec[k].id, MetDataRecSt[k].id);
    }

    // A load replaces the working tables with the database's.
    InsertScenario();
    // Crop 1 is renamed, animal 1 gets a new consumption and animal 8 is added with twelve months.
    // The next load must pick up all three.
    Sql("UPDATE crops SET name = 'Barley (local)' WHERE id = 1;"
        "UPDATE water_needs_animals SET water_cons = 80 WHERE animal = 1;"
        "INSERT INTO animals VALUES (8, 'Camels');"
        "INSERT INTO water_needs_animals SELECT 8, m, 40 FROM generate_series(1, 12) m;");
    TKyWnScenario scen;
    scen.LoadScenario(Conn(), 10, WatUserRec);
    EXPECT_EQ(CropsRec[0].Name, "Barley (local)");
    // The field grows crop 1, so its consumptor takes the new name from the database's table.
    EXPECT_EQ(WatUserRec[4].WatConsRec[0].CnsmpType, "Barley (local)");
    EXPECT_DOUBLE_EQ(AnimalsRec[0].Consumpt[0], 80);
    // Eight animals are the seven built-in ones plus Camels.
    ASSERT_EQ(AnimalsRec.size(), 8u);
    EXPECT_EQ(AnimalsRec[7].Name, "Camels");
}

TEST_F(LoadTest, AFailedLoadLeavesTheWorkingScenarioAndTablesAsTheyWere)
{
    InsertScenario();
    AddWaterSupply("Working", 5, 100);
    // A mark in the working table that a load which replaced the tables would overwrite.
    CropsRec[0].Name = "working table";
    TKyWnScenario scen;
    scen.short_descr = "working";

    struct Case {
        const char* what;
        const char* sql;
        const char* undo;
    };
    // Each case breaks one thing and its undo restores it, so every case meets only its own fault.
    // Crop 3 and animal 4 are not used by scenario 10, so the reference tables are checked as a
    // whole. The renamed column makes the server reject the load's query.
    const Case cases[] = {
        {"a crop with four curve points", "DELETE FROM crop_coefficients WHERE crop = 3 AND num_val = 5",
         "INSERT INTO crop_coefficients VALUES (3, 5, 140, 0.3)"},
        {"a gap in the animals", "DELETE FROM animals WHERE id = 4",
         "INSERT INTO animals VALUES (4, 'Pigs'); INSERT INTO water_needs_animals SELECT 4, m, 15 FROM "
         "generate_series(1, 12) m"},
        {"a month missing", "DELETE FROM wn_urban_area_water_needs WHERE num = 12",
         "INSERT INTO wn_urban_area_water_needs VALUES (201, 12, 150)"},
        {"an unknown crop", "UPDATE wn_irrig_areas_crops SET crop = 77", "UPDATE wn_irrig_areas_crops SET crop = 1"},
        {"meteorological data missing", "DELETE FROM wn_irrig_data WHERE data_type = 1",
         "INSERT INTO wn_irrig_data SELECT 105, 1, m, 20 FROM generate_series(1, 12) m"},
        {"a statement the server refuses", "ALTER TABLE wn_irrig_data RENAME COLUMN value TO val",
         "ALTER TABLE wn_irrig_data RENAME COLUMN val TO value"},
    };
    for (const Case& c : cases) {
        Sql(c.sql);
        // The working scenario, list and tables must be untouched by the failure.
        EXPECT_THROW(scen.LoadScenario(Conn(), 10, WatUserRec), std::exception) << c.what;
        // The failed load must not leave the session unable to run further statements.
        EXPECT_NO_THROW(Conn().Exec("SELECT 1")) << c.what << ": the connection stays usable";
        EXPECT_EQ(scen.short_descr, "working") << c.what;
        // The scenario keeps -1, the identifier it had before it was ever loaded.
        EXPECT_EQ(scen.id, -1) << c.what;
        ASSERT_EQ(WatUserRec.size(), 1u) << c.what;
        EXPECT_EQ(WatUserRec[0].Toponym, "Working") << c.what;
        EXPECT_EQ(CropsRec[0].Name, "working table") << c.what;
        // Seven animals, the built-in count: the failed load has not swapped in the database's
        // tables.
        EXPECT_EQ(AnimalsRec.size(), 7u) << c.what;
        Sql(c.undo);
    }
    // With every undo applied, the same load now succeeds, so the cases failed only through their
    // own changes.
    scen.LoadScenario(Conn(), 10, WatUserRec);
    EXPECT_EQ(WatUserRec.size(), 6u);

    TKyWnScenario missing;
    // An identifier with no stored scenario fails with ENoRecordError.
    EXPECT_THROW(missing.LoadScenario(Conn(), 4242, WatUserRec), ENoRecordError);
}

TEST_F(LoadTest, TextsSurviveSaveAndLoadInEveryClientEncoding)
{
    // Quotes, a backslash, a semicolon and SQL text must be stored as plain text. The Greek
    // letters test the encodings.
    const std::string tricky = "O'Neil \"Q\" back\\slash; DROP TABLE x; Πεδιάδα Άρτα";
    // Both UTF8 and the Greek ISO_8859_7 can represent every character of the text.
    for (const char* encoding : {"UTF8", "ISO_8859_7"}) {
        auto conn = Connect(encoding);
        WatUserRec.clear();
        const int town = AddWaterSupply(tricky, 10, 100);
        AddGroup(tricky + " group", {town});
        TKyWnScenario scen;
        SaveAsNew(*conn, scen, tricky, tricky);
        WatUserRec.clear();
        TKyWnScenario loaded;
        loaded.LoadScenario(*conn, scen.id, WatUserRec);
        ASSERT_EQ(WatUserRec.size(), 2u) << encoding;
        EXPECT_EQ(WatUserRec[0].Toponym, tricky) << encoding;
        EXPECT_EQ(WatUserRec[1].Toponym, tricky + " group") << encoding;
        EXPECT_EQ(loaded.short_descr, tricky) << encoding;
        ASSERT_TRUE(loaded.project.has_value());
        EXPECT_EQ(loaded.project->short_descr, tricky) << encoding;
    }

    // Latin-1 cannot hold the Greek letters: the save is refused, naming them,
    // and nothing is written.
    auto latin = Connect("ISO_8859_1");
    WatUserRec.clear();
    AddWaterSupply(tricky, 10, 100);
    TKyWnScenario refused;
    try {
        // The callback sets the project and name without saving a project first.
        refused.SaveAsScenario(*latin, WatUserRec, [&](TKyWnScenario& s) {
            s.project = TKyProject{};
            s.project->short_descr = "Plain";
            s.short_descr = "Plain";
            return true;
        });
        ADD_FAILURE() << "saved";
    } catch (const EUnrepresentableText& e) {
        EXPECT_NE(std::string(e.what()).find("water user"), std::string::npos) << e.what();
        // The message names each letter it cannot encode once, in order of first appearance:
        // "Πεδιάδα Άρτα" repeats δ and α, so nine letters remain.
        EXPECT_NE(std::string(e.what()).find("Π, ε, δ, ι, ά, α, Ά, ρ, τ"), std::string::npos) << e.what();
    }
    // Two scenarios, one from each encoding round: the refused save added none.
    EXPECT_EQ(Count("scenarios"), 2);

    // What another client wrote reaches a Latin-1 session as it is stored, and
    // texts carried through are written back unchanged by a new version.
    Sql("UPDATE scenarios SET descr_en = 'Ελληνικά', model_version = 'v²', report = 'Σ' WHERE id = (SELECT max(id) "
        "FROM scenarios)");
    TScenariosList list;
    list.KyLoadScenarios(*latin, KyVelnor, false, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->short_descr, tricky);
    TKyWnScenario loaded;
    loaded.LoadScenario(*latin, list[0]->id, WatUserRec);
    // Renamed to ASCII, so that the Latin-1 session can encode everything it writes.
    for (std::size_t i = 0; i < WatUserRec.size(); ++i)
        WatUserRec.edit(i)->Toponym = "Renamed " + std::to_string(i);
    loaded.short_descr = "Renamed";
    loaded.descr = "Latin-1 only: déjà vu";
    loaded.SaveScenario(*latin, WatUserRec);
    // The Greek texts, which Latin-1 cannot hold, must still be stored unchanged beside the new
    // Latin-1 description.
    EXPECT_EQ(Scalar("SELECT count(*) FROM scenarios WHERE id = " + std::to_string(loaded.id) +
                     " AND descr_en = 'Ελληνικά' AND model_version = 'v²' AND report = 'Σ' AND descr = 'Latin-1 only: "
                     "déjà vu'"),
              1);
}

TEST_F(LoadTest, LongNamesAreCutTo120Characters)
{
    InsertScenario();
    const std::string greek130 = [] {
        std::string s;
        for (int k = 0; k < 130; ++k)
            s += "λ";
        return s;
    }();
    // 130 two-byte letters are 260 bytes in UTF-8. The limit counts characters, so the name keeps
    // 120 letters, 240 bytes.
    Sql("UPDATE gentities SET name = '" + greek130 + "' WHERE id = 101");
    TKyWnScenario scen;
    scen.LoadScenario(Conn(), 10, WatUserRec);
    EXPECT_EQ(CharCount(WatUserRec[0].Toponym.str()), 120u);
}

} // namespace
} // namespace velnor::db::test
