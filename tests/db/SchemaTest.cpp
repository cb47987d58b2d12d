// The schema's guarantees for other clients: no orphan rows, clearing leaves
// nothing behind, and `db init` upgrades a database of the previous schema.
#include "DbFixture.h"

#include "db/SqlText.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace velnor::db::test {
namespace {


// These are the water-network tables that the counting checks below walk through.
const char* const WnTables[] = {"wn_scenarios", "wn_water_users", "wn_urban_areas", "wn_urban_area_water_needs",
                                "wn_farms_animals", "wn_farm_animal_water_needs", "wn_industries",
                                "wn_industry_water_needs", "wn_irrig_areas_crops", "wn_irrig_area_crop_water_needs",
                                "wn_irrig_data", "wn_groups", "wn_users_groups", "wn_results"};

// The fixture adds helpers to DbTest for building a scenario; saving and loading are left to each
// test.
class SchemaTest : public DbTest {
protected:
    // A scenario of every category with a group.
    void FillScenario()
    {
        const int town = AddWaterSupply("Town", 1000, 150);
        AddConsumptorUser(CatFarming, "Farm", {{1, 10}, {3, 20}});
        AddConsumptorUser(CatIndustry, "Plant", {{2, 1}});
        const int field = AddIrrigation("Field", 4, {{1, 10}, {5, 3}});
        AddIrrigation("Orchard", 1, {{9, 4}});
        AddGroup("G", {town, field});
    }
};

// The working scenario as text, one sorted line per record, every stored value.
std::string Dump(const WaterUserList& users)
{
    std::vector<std::string> lines;
    for (const TWaterUser& u : users) {
        std::ostringstream s;
        s.precision(17);
        s << u.Geo_id << ' ' << u.Category << ' ' << u.Toponym.str() << ' ' << u.UnitsNum << ' ' << u.MethId;
        for (const TWaterConsumptor& c : u.WatConsRec)
            s << " [" << c.CnsmpId << ' ' << c.UnitsNum << ' ' << c.Sem_day << ']';
        for (double v : u.TblMonthNeeds)
            s << ' ' << v;
        lines.push_back(s.str());
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines)
        out += l + '\n';
    return out;
}

std::string ReadFile(const char* path)
{
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The SQLSTATE a statement of a separate session fails with, or "" if it succeeds.
std::string SqlState(const std::string& dbName, const std::string& sql)
{
    try {
        pqxx::connection c("dbname=" + dbName);
        pqxx::work w(c);
        w.exec("SET search_path TO hydro, public");
        w.exec(sql);
        w.commit();
    } catch (const pqxx::sql_error& e) {
        return e.sqlstate();
    }
    return "";
}

TEST_F(SchemaTest, AnotherSessionCannotWriteRowsThatNameNoParent)
{
    FillScenario();
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "S");
    const std::string user = std::to_string(Scalar("SELECT min(id) FROM wn_water_users"));
    const std::string area = std::to_string(Scalar("SELECT min(id) FROM wn_urban_areas"));
    const std::string scenario = std::to_string(scen.id);
    // Entity 9000 exists without a water user. The "without scenario" case below then fails on the
    // scenario reference alone.
    Sql("INSERT INTO gentities (id) VALUES (9000)");
    const struct {
        const char* what;
        std::string sql;
    } cases[] = {
        {"water user without gentity", "INSERT INTO wn_water_users VALUES (9001, " + scenario + ", 1, 1)"},
        {"water user without scenario", "INSERT INTO wn_water_users VALUES (9000, 77777, 1, 1)"},
        {"month of no urban area", "INSERT INTO wn_urban_area_water_needs VALUES (77777, 1, 1.0)"},
        {"result of no water user", "INSERT INTO wn_results VALUES (77777, 1, 1.0, 15)"},
        {"crop point of no crop", "INSERT INTO wn_irrig_area_crop_water_needs VALUES (77777, 0, 1, 0, 0)"},
        {"unknown data type", "INSERT INTO wn_irrig_data VALUES (" + user + ", 9, 1, 1.0)"},
        {"member of no group", "INSERT INTO wn_users_groups (wn_group, water_user) VALUES (77777, " + user + ")"},
        {"group of no scenario", "INSERT INTO wn_groups (id, scenario) VALUES (77777, 77777)"},
        {"one good row and one orphan", "INSERT INTO wn_urban_area_water_needs VALUES (" + area + ", 13, 1.0), "
                                        "(77777, 13, 1.0)"},
        {"child moved to no parent", "UPDATE wn_urban_areas SET water_user = 77777"},
        {"parent key changed under its children", "UPDATE wn_urban_areas SET id = 77777 WHERE id = " + area},
        {"referenced data type deleted", "DELETE FROM wn_irrig_data_types WHERE id = 1"},
    };
    // Each case must fail with 23503, PostgreSQL's foreign-key violation. This includes the
    // two-row insert whose first row is valid, since the whole statement is refused.
    for (const auto& c : cases)
        EXPECT_EQ(SqlState(DbName(), c.sql), "23503") << c.what;
    // Rows that name their parents are accepted.
    EXPECT_EQ(SqlState(DbName(), "INSERT INTO wn_urban_area_water_needs VALUES (" + area + ", 13, 1.0)"), "");
}

TEST_F(SchemaTest, ADeleteOfAParentWaitsForAnInsertThatReliesOnItThenTakesItsRowsAlong)
{
    FillScenario();
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "S");
    const std::string user = std::to_string(Scalar("SELECT min(id) FROM wn_water_users"));

    pqxx::connection writer("dbname=" + DbName());
    pqxx::work w(writer);
    w.exec("SET search_path TO hydro, public");
    // The uncommitted insert of a result under the water user holds a lock on the parent row.
    w.exec("INSERT INTO wn_results VALUES (" + user + ", 13, 1.0, 15)");
    // Not committed yet: the parent row is locked.
    EXPECT_EQ(SqlState(DbName(), "SET lock_timeout = '300ms'; DELETE FROM wn_water_users WHERE id = " + user), "55P03");
    w.commit();
    EXPECT_EQ(SqlState(DbName(), "DELETE FROM wn_water_users WHERE id = " + user), "");
    // After the commit the delete goes through and removes the committed result and the user's
    // gentities row with it.
    EXPECT_EQ(Count("wn_results", "water_user = " + user), 0);
    EXPECT_EQ(Count("gentities", "id = " + user), 0);
}

// A save keeps its own references (the triggers return at once for it); no
// other session can make its rows pass unchecked, and a row another session
// adds under a version being cleared is taken along or refused, never left.
TEST_F(SchemaTest, NoOtherSessionSkipsTheChecksAndClearingLeavesNoOrphanOfTheirs)
{
    FillScenario();
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "S");
    // Setting the variable by hand does not skip the checks: the orphan result is still refused.
    EXPECT_EQ(SqlState(DbName(), "SET LOCAL velnor.trusted_write = 'anything';"
                                 "INSERT INTO wn_results VALUES (77777, 1, 1.0, 15)"),
              "23503");
    // Only the program's role may mark a transaction as keeping its own references.
    Sql("CREATE ROLE " + DbName() + "_x LOGIN; GRANT USAGE ON SCHEMA hydro TO " + DbName() + "_x");
    try {
        pqxx::connection c("dbname=" + DbName() + " user=" + DbName() + "_x");
        pqxx::work w(c);
        w.exec("SELECT hydro.wn_trust_this_transaction()");
        ADD_FAILURE() << "a role without velnor_user marked its transaction";
    } catch (const pqxx::insufficient_privilege&) {
    }
    EXPECT_EQ(SqlState(DbName(), "SELECT * FROM wn_trust_key"), "") << "the owner reads it";

    // Their row under a water user of the version, not committed when the
    // Save that clears the version begins: the clearing waits, then takes it.
    const std::string user = std::to_string(Scalar("SELECT min(id) FROM wn_water_users"));
    pqxx::connection other("dbname=" + DbName());
    // The transaction is held in a unique_ptr so that it can be committed and destroyed before the
    // save thread is joined.
    auto w = std::make_unique<pqxx::work>(other);
    w->exec("SET search_path TO hydro, public");
    w->exec("INSERT INTO wn_results VALUES (" + user + ", 13, 1.0, 15)");
    std::exception_ptr saveError;
    // The save runs on its own thread because it must block on the other session's lock. Any
    // exception is carried back and rethrown on the test thread.
    std::thread save([&] {
        try {
            scen.SaveScenario(Conn(), WatUserRec);
        } catch (...) {
            saveError = std::current_exception();
        }
    });
    // The loop polls for up to 200 × 10 ms, about 2 s, until some lock is not granted, meaning the
    // save is waiting on the other session.
    for (int k = 0; k < 200 && Scalar("SELECT count(*) FROM pg_locks WHERE NOT granted") == 0; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    w->commit();
    w.reset();
    save.join();
    if (saveError)
        std::rethrow_exception(saveError);
    // The committed row was removed by the clearing, not left as an orphan.
    EXPECT_EQ(Count("wn_results", "water_user = " + user), 0);

    // Their row under a water user the clearing has deleted but not yet
    // committed: it waits for the commit, then finds no parent.
    const std::string next = std::to_string(Scalar("SELECT min(id) FROM wn_water_users"));
    std::string state = "not run";
    std::thread late;
    bool started = false;
    // The hook fires during the save. On the first report starting with "Writing the names", the
    // clearing's deletes are done but not committed. started keeps the insert thread from being
    // launched twice.
    Conn().SetProgressHook([&](const std::string& what) {
        if (started || what.rfind("Writing the names", 0) != 0)
            return;
        started = true;
        // The insert runs on its own thread and session, so that it can block on the save's
        // uncommitted delete.
        late = std::thread([&] { state = SqlState(DbName(), "INSERT INTO wn_results VALUES (" + next + ", 13, 1.0, 15)"); });
        for (int k = 0; k < 200 && Scalar("SELECT count(*) FROM pg_locks WHERE NOT granted") == 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    scen.SaveScenario(Conn(), WatUserRec);
    late.join();
    // Once the save commits, the waiting insert finds its parent deleted and fails with 23503.
    EXPECT_EQ(state, "23503");
    EXPECT_EQ(Count("wn_results", "water_user = " + next), 0);
    EXPECT_EQ(Count("wn_water_users", "id NOT IN (SELECT id FROM gentities)"), 0);
    // The test role and its grants are dropped so that it does not persist in the database.
    Sql("DROP OWNED BY " + DbName() + "_x; DROP ROLE " + DbName() + "_x");
}

TEST_F(SchemaTest, ClearingASavedScenarioLeavesNoRowBehind)
{
    std::map<std::string, long long> before;
    // The counts cover all water-network tables plus the entity and scenario-registration tables.
    auto counts = [&] {
        std::map<std::string, long long> n;
        for (const char* t : WnTables)
            n[t] = Count(t);
        n["gentities"] = Count("gentities");
        n["gentities_scenarios"] = Count("gentities_scenarios");
        return n;
    };
    // Rows of another scenario stay.
    TKyWnScenario other;
    AddWaterSupply("Elsewhere", 10, 100);
    SaveAsNew(Conn(), other, "Other", "O");
    WatUserRec.clear();
    // The snapshot is taken after the other scenario is saved, so that scenario's rows are part of
    // the expected state.
    before = counts();

    FillScenario();
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "S");
    // Clearing the first version here leaves one live version of this scenario to clear below.
    scen.SaveScenario(Conn(), WatUserRec); // clears the first version
    // Entities that another model registered for the scenario go with it.
    Sql("INSERT INTO gentities (id) VALUES (9000);"
        "INSERT INTO gentities_scenarios SELECT id, " + std::to_string(scen.id) + " FROM gentities "
        "WHERE id = 9000 OR id IN (SELECT id FROM wn_water_users WHERE scenario = " + std::to_string(scen.id) + ")");
    EXPECT_GT(Count("wn_results"), before["wn_results"]);
    EXPECT_EQ(Count("wn_scenarios"), 2);

    TKyScenario::KyClearScenario(Conn(), scen.id, KyVelnor, true);
    // Clearing must return every counted table to the snapshot. Entity 9000 goes too, even though
    // it belongs to no water user.
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(Count("gentities", "id = 9000"), 0);
}

TEST_F(SchemaTest, InitUpgradesADatabaseOfThePreviousSchemaAndKeepsItsScenarios)
{
    {
        // The current schema is replaced with the previous one, plus reference data, inside a
        // single committed transaction.
        Transaction t(Conn(), Transaction::Write);
        Conn().Exec("DROP SCHEMA hydro CASCADE");
        Conn().Exec(ReadFile(VELNOR_PREVIOUS_SCHEMA));
        Conn().Exec("SET search_path TO hydro, public");
        Conn().Exec(ReferenceSql);
        t.Commit();
    }
    // The doubled backslash reaches SQL as \_, so the underscore matches literally rather than as
    // a wildcard.
    const char* const foreignKeys = "SELECT count(*) FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid "
                                    "WHERE k.contype = 'f' AND c.relname LIKE 'wn\\_%' "
                                    "AND c.relname NOT IN ('wn_scenarios', 'wn_industrial_branch')";
    ASSERT_EQ(Scalar(foreignKeys), 16);

    FillScenario();
    TKyWnScenario a;
    SaveAsNew(Conn(), a, "P", "A");
    // Scenario a is saved twice, so the database being upgraded already holds a cleared version.
    a.SaveScenario(Conn(), WatUserRec);
    TKyWnScenario b;
    SaveAsNew(Conn(), b, "P", "B");
    std::map<int, std::string> stored;
    // Each scenario is loaded and dumped before the upgrade, so the dumps can be compared after
    // it.
    for (int id : {a.id, b.id}) {
        TKyWnScenario s;
        s.LoadScenario(Conn(), id, WatUserRec);
        stored[id] = Dump(WatUserRec);
    }
    const long long usersOfA = Count("wn_water_users", "scenario = " + std::to_string(a.id));
    std::map<std::string, long long> rows;
    for (const char* t : WnTables)
        rows[t] = Count(t);

    ApplySchema(Conn());
    // Running the schema step a second time must also leave every row count and loaded scenario
    // unchanged.
    ApplySchema(Conn()); // and again, as every `db init` does
    // The upgrade leaves no foreign keys on these tables. The orphan insert at the end is still
    // refused with 23503.
    EXPECT_EQ(Scalar(foreignKeys), 0);
    for (const char* t : WnTables)
        EXPECT_EQ(Count(t), rows[t]) << t;
    for (const auto& [id, dump] : stored) {
        TKyWnScenario s;
        s.LoadScenario(Conn(), id, WatUserRec);
        EXPECT_EQ(Dump(WatUserRec), dump) << id;
    }

    // The upgraded database takes a new version and keeps its guarantees.
    TKyWnScenario s;
    // a.id is the second version of a, and saving it again clears it. That is why none of its
    // water users remain afterwards.
    s.LoadScenario(Conn(), a.id, WatUserRec);
    s.SaveScenario(Conn(), WatUserRec);
    EXPECT_EQ(Count("wn_water_users", "scenario = " + std::to_string(s.id)), usersOfA);
    EXPECT_EQ(Count("wn_water_users", "scenario = " + std::to_string(a.id)), 0);
    EXPECT_EQ(SqlState(DbName(), "INSERT INTO wn_results VALUES (77777, 1, 1.0, 15)"), "23503");
}

} // namespace
} // namespace velnor::db::test
