// Projects and scenarios: lists, lookups, deletion, and the connection's helpers.
#include "DbFixture.h"

namespace velnor::db::test {
namespace {

using StoreTest = DbTest;

// Both scenarios are saved into new projects of the same model, with names that differ only in
// case.
TEST_F(StoreTest, ListsLookupsAndModelOfProjects)
{
    TKyWnScenario a;
    SaveAsNew(Conn(), a, "Older", "base");
    TKyWnScenario b;
    SaveAsNew(Conn(), b, "Newer", "Base");

    TProjectsList projects;
    // "Newer" was saved second but comes first, so projects of the model are listed newest first.
    projects.KyLoadProjects(Conn(), KyVelnor, true);
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0]->short_descr, "Newer");
    EXPECT_EQ(projects[0]->model, KyVelnor);
    EXPECT_EQ(Count("projects", "model = 4"), 2);

    TScenariosList list;
    list.KyLoadScenarios(Conn(), KyVelnor, false, true);
    ASSERT_EQ(list.size(), 2u);
    // "Base" and "base" find different scenarios and "BASE" finds none, so name lookup matches
    // case exactly.
    EXPECT_EQ(list.KyFindByName("Base")->id, b.id);
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    // Both times are cut to microseconds before comparing, since the time read back from the
    // server need not keep finer precision than that.
    EXPECT_EQ(duration_cast<microseconds>(list[0]->last_date.time_since_epoch()),
              duration_cast<microseconds>(b.last_date.time_since_epoch()));
    EXPECT_EQ(list[0]->last_user, Conn().UserName());
    EXPECT_EQ(list.KyFindByName("base")->id, a.id);
    EXPECT_EQ(list.KyFindByName("BASE"), nullptr);
    // With a connection and a project id, the lookup searches only that project: "base" lives in
    // a's project, not b's.
    EXPECT_EQ(list.KyFindByName(Conn(), "base", b.project->id), nullptr);
    EXPECT_EQ(list.KyFindByName(Conn(), "base", a.project->id)->id, a.id);

    TScenariosList ofProject;
    ofProject.KyLoadScenarios(Conn(), a.project->id, false, true);
    ASSERT_EQ(ofProject.size(), 1u);
    EXPECT_EQ(ofProject[0]->id, a.id);
    // Reloading replaces the earlier contents rather than adding to them, and the id -1 matches no
    // project, so the list ends empty.
    ofProject.KyLoadScenarios(Conn(), -1, false, true);
    EXPECT_TRUE(ofProject.empty());

    EXPECT_EQ(getModelFromProjectID(Conn(), a.project->id), KyVelnor);
    // A project id with no row gives KyUnknown instead of throwing.
    EXPECT_EQ(getModelFromProjectID(Conn(), 999), KyUnknown);
    EXPECT_EQ(a.KyProjectID(Conn()), a.project->id);

    TKyProject missing;
    missing.id = 999;
    // KyLoadProject throws ENoRecordError when the id has no projects row.
    EXPECT_THROW(missing.KyLoadProject(Conn()), ENoRecordError);
}

TEST_F(StoreTest, DeletingAProjectOrClearingAScenarioLeavesNothingBehind)
{
    // One user of each kind plus an irrigation area and a group puts rows in every listed table.
    const int town = AddWaterSupply("Town", 10, 100);
    AddConsumptorUser(CatFarming, "Farm", {{1, 10}});
    AddConsumptorUser(CatIndustry, "Plant", {{2, 1}});
    AddIrrigation("Field", 4, {{1, 10}});
    AddGroup("G", {town});
    TKyWnScenario keep;
    SaveAsNew(Conn(), keep, "Kept", "S");
    TKyWnScenario gone;
    SaveAsNew(Conn(), gone, "Deleted", "S");
    // After this save the current "Kept" and "Deleted" are the only scenarios holding data, both
    // built from the same users.
    keep.SaveScenario(Conn(), WatUserRec); // clears the first version of "Kept"

    const char* tables[] = {"gentities", "wn_water_users", "wn_urban_areas", "wn_urban_area_water_needs",
                            "wn_farms_animals", "wn_farm_animal_water_needs", "wn_industries",
                            "wn_industry_water_needs", "wn_irrig_areas_crops", "wn_irrig_area_crop_water_needs",
                            "wn_irrig_data", "wn_groups", "wn_users_groups", "wn_results"};
    std::map<std::string, long long> perScenario;
    for (const char* t : tables)
        perScenario[t] = Count(t) / 2; // two scenarios hold data now
    for (const char* t : tables)
        EXPECT_GT(perScenario[t], 0) << t;

    // Deleting the project removes its scenarios row and its data, so only the kept scenario's
    // share is left in every table.
    gone.project->KyDeleteProject(Conn());
    EXPECT_EQ(Count("scenarios", "project = " + std::to_string(gone.project->id)), 0);
    for (const char* t : tables)
        EXPECT_EQ(Count(t), perScenario[t]) << t;

    // Deleting a scenario (for all models) keeps its scenarios row only.
    keep.KyClearScenario(Conn(), true);
    for (const char* t : tables)
        EXPECT_EQ(Count(t), 0) << t;
    // The two "Kept" versions keep their scenarios rows while "Deleted"'s row went with its
    // project.
    EXPECT_EQ(Count("scenarios"), 2);
    TScenariosList list;
    list.KyLoadScenarios(Conn(), KyVelnor, false, true);
    // Cleared scenarios are no longer listed, though their scenarios rows remain.
    EXPECT_TRUE(list.empty());
}

TEST_F(StoreTest, ClearingRemovesTheRegisteredGeographicEntities)
{
    TKyWnScenario s;
    SaveAsNew(Conn(), s, "P", "S");
    // Entity 900 is tied to the scenario only through gentities_scenarios and not through any
    // water user.
    Sql("INSERT INTO gentities (id, name) VALUES (900, 'shared');"
        "INSERT INTO gentities_scenarios VALUES (900, " + std::to_string(s.id) + ")");
    // The static overload clears by scenario id and model.
    TKyScenario::KyClearScenario(Conn(), s.id, KyVelnor, true);
    EXPECT_EQ(Count("gentities", "id = 900"), 0);
    // The wn_scenarios row is removed by the clear as well.
    EXPECT_EQ(Count("wn_scenarios"), 0);
}

TEST_F(StoreTest, AFailedCommitLeavesTheConnectionUsable)
{
    TKyWnScenario s;
    SaveAsNew(Conn(), s, "P", "S");
    // A check the server makes only at commit refuses the deletion.
    Sql("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
        "CREATE CONSTRAINT TRIGGER refuse AFTER DELETE ON projects DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION refuse();");
    EXPECT_THROW(s.project->KyDeleteProject(Conn()), pqxx::sql_error);
    // The failed commit rolls everything back, so the project is still there.
    EXPECT_EQ(Count("projects"), 1);

    // A cancelled Save As next, then working on.
    const bool saved = s.SaveAsScenario(Conn(), WatUserRec, [](TKyWnScenario&) { return false; });
    EXPECT_FALSE(saved);
    SaveAsNew(Conn(), s, "Q", "T");
    // A new project added on the same connection shows that neither the failed commit nor the
    // cancel left a transaction open.
    EXPECT_EQ(Count("projects"), 2);
}

TEST_F(StoreTest, ConnectionHelpers)
{
    const int a = getNewIDseq(Conn(), "gentities_id");
    const std::vector<int> more = getNewIDsSeq(Conn(), "gentities_id", 3);
    // getNewIDsSeq returns the next three values of the sequence, in order, after the one just
    // taken.
    EXPECT_EQ(more, (std::vector<int>{a + 1, a + 2, a + 3}));
    // A sequence name carrying quotes and SQL is refused with VelnorError.
    EXPECT_THROW(getNewIDseq(Conn(), "x'); DROP TABLE gentities; --"), VelnorError);

    // The search path survives a failed statement and a rolled-back transaction.
    EXPECT_THROW(ExecSQLString(Conn(), "SELECT * FROM no_such_table"), pqxx::sql_error);
    {
        Transaction t(Conn(), Transaction::Write);
        // This change is rolled back when t is destroyed without a commit, so the unqualified
        // query below still finds wn_scenarios.
        ExecSQLString(Conn(), "SET search_path TO public");
    }
    EXPECT_NO_THROW(ExecSQLString(Conn(), "SELECT count(*) FROM wn_scenarios"));

    EXPECT_EQ(GetEncodingStr(8), "ISO_8859_7");
    EXPECT_EQ(GetEncodingStr(25), "ISO_8859_5");
    EXPECT_EQ(GetEncodingStr(9), "ISO_8859_1");
    // DBENLocaleDefault follows the numeric code, while DBENCyrillicISO gives ISO_8859_5 whatever
    // the code.
    EXPECT_EQ(EncodingName(DBENLocaleDefault, 8), "ISO_8859_7");
    EXPECT_EQ(EncodingName(DBENCyrillicISO, 8), "ISO_8859_5");
    SetDbClientEncoding(Conn(), "ISO_8859_5");
    // Cyrillic text fits ISO_8859_5 and comes back unchanged.
    EXPECT_EQ(Conn().Writable("Мир", "The name"), "Мир");
    try {
        Conn().Writable("Мир αβα", "The name");
        ADD_FAILURE() << "folded instead of refused";
    } catch (const EUnrepresentableText& e) {
        // The message names each character that cannot be stored once, in the order first met,
        // even though α appears twice.
        EXPECT_NE(std::string(e.what()).find("ISO_8859_5 cannot store: α, β"), std::string::npos) << e.what();
    }
    // An embedded NUL byte is refused too.
    EXPECT_THROW(Conn().Writable(std::string("a\0b", 3), "The name"), EUnrepresentableText);
    // A client encoding this code does not accept throws VelnorError.
    EXPECT_THROW(SetDbClientEncoding(Conn(), "KOI8"), VelnorError);
}

} // namespace
} // namespace velnor::db::test
