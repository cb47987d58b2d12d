/*
 * Checks how the database connection behaves across a session ended by the server, open
 * transactions, read transactions and progress reporting. KillSession ends every other backend on
 * the test database while Conn() is idle, which breaks Conn() but not the session that Sql() runs
 * the termination on. Tests then check that errors name the lost connection, that no transaction
 * stays open after a command, and that long steps report progress repeatedly.
 */
#include "DbFixture.h"

#include "db/Copy.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velnor::db::test {

// The session is ended by the server (as when it restarts) while idle.
class BrokenConnectionTest : public DbTest {
protected:
    // Exec first makes sure Conn() has a live session on the server. The termination query that
    // follows then ends every backend of this database except the one running it.
    void KillSession()
    {
        Conn().Exec("SELECT 1");
        Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
            "AND pid <> pg_backend_pid()");
    }
};

// The error must say the connection was lost, not report a follow-up failure from encoding setup
// or rollback.
TEST_F(BrokenConnectionTest, AFailedSaveReportsItsOwnErrorNotTheRollbacks)
{
    KillSession();
    AddWaterSupply("Town", 100, 150);
    TKyWnScenario scen;
    try {
        SaveAsNew(Conn(), scen, "P", "S");
        FAIL() << "saved on a dead connection";
    } catch (const std::exception& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find("encoding"), std::string::npos) << what;
        EXPECT_EQ(what.find("not connected"), std::string::npos) << what;
        EXPECT_NE(what.find("connection to the database server was lost"), std::string::npos) << what;
    }
    EXPECT_LT(scen.id, 0) << "memory as it was";
    EXPECT_FALSE(Conn().IsAlive());
    EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(BrokenConnectionTest, NoTransactionOutlivesItsCommandAndIsAliveNoticesABrokenSession)
{
    EXPECT_TRUE(Conn().IsAlive());
    // A failed statement must not leave the connection unusable or a transaction open.
    EXPECT_THROW(Conn().Exec("SELECT no_such_column FROM scenarios"), pqxx::sql_error);
    EXPECT_TRUE(Conn().IsAlive()) << "a failed statement leaves nothing open";
    {
        // A Read transaction runs with the hydro search path, repeatable read isolation and
        // read-only mode, so the INSERT is refused.
        Transaction t(Conn(), Transaction::Read);
        EXPECT_EQ(t->exec("SHOW search_path")[0][0].as<std::string>(), "hydro, public");
        EXPECT_EQ(t->exec("SHOW transaction_isolation")[0][0].as<std::string>(), "repeatable read");
        EXPECT_EQ(t->exec("SHOW transaction_read_only")[0][0].as<std::string>(), "on");
        EXPECT_THROW(t->exec("INSERT INTO models VALUES (99, 'x')"), pqxx::sql_error);
    }
    EXPECT_FALSE(Conn().InTransaction());
    // Tx() outside any command's transaction throws VelnorError.
    EXPECT_THROW(Conn().Tx(), VelnorError) << "a statement outside any command's transaction is a mistake";

    // After each command the session is idle, not idle in a transaction.
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "S");
    TKyWnScenario loaded;
    loaded.LoadScenario(Conn(), scen.id, WatUserRec);
    TScenariosList list;
    list.KyLoadScenarios(Conn(), KyVelnor, false, true);
    // After the save, load and list, no session of this database may be idle in a transaction.
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                     "AND state LIKE 'idle in transaction%'"),
              0);

    KillSession();
    EXPECT_FALSE(Conn().IsAlive());
}

TEST_F(BrokenConnectionTest, LongWorkTellsItsProgressStepByStepAndWhileItWaits)
{
    std::vector<std::string> steps;
    // The hook collects every step text so the test can check their order and repeats.
    Conn().SetProgressHook([&](const std::string& what) { steps.push_back(what); });
    AddWaterSupply("Town", 100, 150);
    TKyWnScenario scen;
    SaveAsNew(Conn(), scen, "P", "S");
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "Checking the scenario");
    // "table 14 of 14" is the last write step of the save.
    EXPECT_NE(std::find(steps.begin(), steps.end(), "Writing the monthly needs (table 14 of 14)"), steps.end());
    steps.clear();
    TKyWnScenario loaded;
    loaded.LoadScenario(Conn(), scen.id, WatUserRec);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "Reading reference tables");

    // A statement the server works on for a while: the step is told again
    // at least every tenth of a second meanwhile.
    steps.clear();
    // pg_sleep(0.6) with a report at least every 0.1 s gives about six repeats of "Waiting".
    // Expecting five leaves room for timing.
    Conn().Progress("Waiting");
    ExecTicking(Conn(), "SELECT pg_sleep(0.6)");
    EXPECT_GE(std::count(steps.begin(), steps.end(), "Waiting"), 5);
}

} // namespace velnor::db::test
