// Several clients on one database at once: loads during saves, two saves of
// one version, projects created by name, schema creation, another model's
// scenarios, and a connection lost while a save commits.
#include "DbFixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <thread>

namespace velnor::db::test {
namespace {

// Adds helpers to DbTest for the tests below: filling WatUserRec with a mixed scenario, summing
// needs, polling for a condition, counting blocked lock requests and seeding rows that belong to
// another model.
class ConcurrencyTest : public DbTest {
protected:
    // A scenario of every category with groups: `towns` water-supply users and
    // as many farms, industries and irrigation users.
    void Fill(int towns)
    {
        // Only water-supply and irrigation ids go into members, two per town, so groups are built
        // from those users alone. With towns = 40 that is 80 ids.
        std::vector<int> members;
        for (int k = 0; k < towns; ++k) {
            members.push_back(AddWaterSupply("Town " + std::to_string(k), 1000 + k, 150));
            AddConsumptorUser(CatFarming, "Farm " + std::to_string(k), {{1, 10 + k}, {3, 5}});
            AddConsumptorUser(CatIndustry, "Plant " + std::to_string(k), {{2, 1 + k % 3}});
            members.push_back(AddIrrigation("Field " + std::to_string(k), 1 + k % 4, {{1, 10}, {5, 3 + k}}));
        }
        // A group is made only from a full block of ten ids and takes its 1st, 4th and 10th.
        // Fill(40) gives 8 groups, Fill(5) gives one ("Group 0"), and fewer than 5 towns gives
        // none. Names carry the block start (0, 10, 20 …), not a group counter.
        for (std::size_t g = 0; g + 10 <= members.size(); g += 10)
            AddGroup("Group " + std::to_string(g), {members[g], members[g + 3], members[g + 9]});
    }

    // Groups are left out of the sum, so the result depends only on the individual users. The
    // tests use it to check that a loaded scenario carries the same needs as the saved one.
    static double YearTotal(const WaterUserList& users)
    {
        double total = 0;
        for (const TWaterUser& u : users)
            if (u.Category != CatGroup)
                total += u.YearNeeds;
        return total;
    }

    // Waits (at most 20 s) until `done` says so.
    static bool WaitFor(const std::function<bool()>& done)
    {
        // 2000 tries with a 10 ms sleep between them give the 20 s bound. On timeout it returns
        // false rather than throwing, and the caller asserts on the result.
        for (int k = 0; k < 2000; ++k) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Counts lock requests not yet granted to any backend of the current database. A positive
    // result means some session is blocked on a lock.
    long long WaitingLocks() const
    {
        return Scalar("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                      "WHERE NOT l.granted AND a.datname = current_database()");
    }

    // A project and scenario of another model, with geographic entities registered for it.
    void StoreOtherModelsScenario() const
    {
        // ON CONFLICT lets model 2 already exist. The fixed ids 500, 600 and 9001–9005 are the
        // ones later assertions count.
        Sql("INSERT INTO models VALUES (2, 'another model') ON CONFLICT DO NOTHING;"
            "INSERT INTO projects (id, model, short_descr) VALUES (500, 2, 'Theirs');"
            "INSERT INTO scenarios (id, project, short_descr) VALUES (600, 500, 'Their scenario');"
            "INSERT INTO gentities (id, name) SELECT g, 'entity ' || g FROM generate_series(9001, 9005) g;"
            "INSERT INTO gentities_scenarios SELECT g, 600 FROM generate_series(9001, 9005) g");
    }
};

// A writer thread replaces the scenario 12 times while the reader keeps loading whatever id was
// current last. Each load must either return the whole scenario or throw EScenarioSuperseded; a
// partial read fails the test.
TEST_F(ConcurrencyTest, LoadsDuringReplacesAreWholeOrCleanlyRefused)
{
    Fill(40);
    TKyWnScenario first;
    SaveAsNew(Conn(), first, "P", "S");
    const WaterUserList saved = WatUserRec;
    const double total = YearTotal(saved);

    // Atomic because the writer stores and the reader loads it concurrently. The reader may pick
    // up an id the writer replaces moments later, which is the refusal case.
    std::atomic<int> current{first.id};
    std::atomic<bool> done{false};
    // Set only by the writer. It is read after join(), which orders the two accesses.
    std::exception_ptr writerError;
    std::thread writer([&] {
        try {
            auto conn = Connect("UTF8");
            // The writer uses its own connection. SaveScenario moves version.id to the new version
            // on each of the 12 rounds, and that id is then published through current.
            TKyWnScenario version = first;
            WaterUserList users = saved;
            for (int k = 0; k < 12; ++k) {
                version.SaveScenario(*conn, users);
                current = version.id;
            }
        } catch (...) {
            writerError = std::current_exception();
        }
        done = true;
    });
    auto reader = Connect("UTF8");
    int whole = 0, refused = 0;
    // How many loads happen depends on timing. For that reason only whole > 0 is asserted, and
    // both counts are recorded as test properties.
    while (!done) {
        try {
            const LoadedScenario loaded = ReadScenario(*reader, current.load());
            ASSERT_EQ(loaded.users.size(), saved.size()) << "a part of the scenario was read";
            // The tolerance is relative: for a total of 200000 it allows 0.0002.
            EXPECT_NEAR(YearTotal(loaded.users), total, 1e-9 * total);
            ++whole;
        } catch (const EScenarioSuperseded& e) {
            EXPECT_NE(std::string(e.what()).find("saved a newer version"), std::string::npos) << e.what();
            ++refused;
        }
    }
    writer.join();
    // Rethrowing after join makes a failure in the writer fail this test.
    if (writerError)
        std::rethrow_exception(writerError);
    EXPECT_GT(whole, 0);
    RecordProperty("whole_loads", whole);
    RecordProperty("refused_loads", refused);
    // After one SaveAsNew and 12 replacements there is still exactly one wn_scenarios row.
    EXPECT_EQ(Count("wn_scenarios"), 1);
    // Refused loads must not leave the reader's connection inside a transaction.
    EXPECT_FALSE(reader->InTransaction());
}

// Two clients save from the same base version. The first save holds the version locked until the
// second is waiting on that lock, then commits. The second must be refused, told who won, and keep
// its own data unchanged.
TEST_F(ConcurrencyTest, OfTwoSavesOfOneVersionTheSecondIsRefusedAndToldWhoSavedFirst)
{
    Fill(5);
    TKyWnScenario base;
    SaveAsNew(Conn(), base, "P", "S");
    auto first = Connect("UTF8");
    auto second = Connect("UTF8");
    TKyWnScenario mine = base, theirs = base;
    WaterUserList myUsers = WatUserRec, theirUsers = WatUserRec;
    theirUsers.edit(0)->Toponym = "Their change";

    // The first save, holding the version locked, lets the second start and
    // waits until it waits for that lock; then the first commits.
    std::thread other;
    std::exception_ptr otherError;
    bool started = false;
    // The hook runs on the first save's thread. rfind(…, 0) == 0 is a starts-with test, and
    // started makes the block run only on the first "Writing" step.
    first->SetProgressHook([&](const std::string& what) {
        if (started || what.rfind("Writing", 0) != 0) // the version is locked by then
            return;
        started = true;
        other = std::thread([&] {
            try {
                theirs.SaveScenario(*second, theirUsers);
            } catch (...) {
                otherError = std::current_exception();
            }
        });
        // Blocking inside the hook keeps the first save's lock held until the second save is
        // queued on it. That forces the two saves into this order.
        EXPECT_TRUE(WaitFor([&] { return WaitingLocks() > 0; })) << "the second save did not wait";
    });
    mine.SaveScenario(*first, myUsers);
    other.join();

    // If both saves succeeded, base would have two children.
    ASSERT_TRUE(otherError) << "both saves succeeded: the version forked";
    try {
        std::rethrow_exception(otherError);
    } catch (const EScenarioSuperseded& e) {
        const std::string what = e.what();
        // newerId names the version that won, and the message must cite it together with the
        // winner's user name.
        EXPECT_EQ(e.newerId, mine.id);
        EXPECT_NE(what.find(first->UserName() + " saved a newer version (ID " + std::to_string(mine.id) + ")"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find("not stored"), std::string::npos) << what;
    }
    EXPECT_EQ(theirs.id, base.id) << "the refused client's scenario is as it was";
    EXPECT_EQ(theirUsers[0].Toponym, "Their change");
    EXPECT_EQ(Count("wn_scenarios"), 1);
    // Exactly one scenario has base as its parent: the winner's.
    EXPECT_EQ(Count("scenarios", "parent = " + std::to_string(base.id)), 1);
    // The refused edit left no trace in gentities.
    EXPECT_EQ(Count("gentities", "name = 'Their change'"), 0);

    // A version that was replaced long ago is refused the same way.
    EXPECT_THROW(theirs.SaveScenario(*second, theirUsers), EScenarioSuperseded);
    // Save As from it still works, and leaves the current version alone.
    TKyWnScenario copy = theirs;
    // The callback renames the copy and returns true so that the save goes ahead. The result is a
    // second wn_scenarios row, and the current version is untouched.
    ASSERT_TRUE(copy.SaveAsScenario(*second, theirUsers, [](TKyWnScenario& s) {
        s.short_descr = "Their copy";
        return true;
    }));
    EXPECT_EQ(Count("wn_scenarios"), 2);
}

// Four clients save new scenarios into a new project named "NEW" at the same moment. Only one
// project may be created, and all four scenarios must be stored.
TEST_F(ConcurrencyTest, ClientsCreatingOneProjectByNameAtOnceMakeOne)
{
    AddWaterSupply("Town", 100, 150);
    const WaterUserList users = WatUserRec;
    constexpr int Clients = 4;
    // Each thread connects first and only then waits on the latch. Connection time therefore does
    // not stagger the saves, and all four start together.
    std::latch ready(Clients);
    std::vector<std::thread> clients;
    std::vector<std::exception_ptr> errors(Clients);
    for (int k = 0; k < Clients; ++k)
        clients.emplace_back([&, k] {
            try {
                auto conn = Connect("UTF8");
                WaterUserList mine = users;
                TKyWnScenario scen;
                ready.arrive_and_wait();
                // Each callback gives the scenario a fresh TKyProject named "NEW", so the project
                // is found or created by name. Scenario names S0–S3 differ from one another.
                scen.SaveAsScenario(*conn, mine, [k](TKyWnScenario& s) {
                    TKyProject prj;
                    prj.short_descr = "NEW";
                    s.project = prj;
                    s.short_descr = "S" + std::to_string(k);
                    return true;
                });
            } catch (...) {
                // Each thread writes only its own slot, so no locking is needed.
                errors[static_cast<std::size_t>(k)] = std::current_exception();
            }
        });
    for (std::thread& t : clients)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    EXPECT_EQ(Count("projects", "short_descr = 'NEW'"), 1);
    EXPECT_EQ(Count("scenarios"), Clients);
}

// With the schema dropped, two ApplySchema calls run at once. Both must succeed, and the crops
// table must hold one copy of its rows, not two.
TEST_F(ConcurrencyTest, TwoInitsAtOnceBothSucceed)
{
    Sql("DROP SCHEMA hydro CASCADE");
    std::latch ready(2);
    std::exception_ptr errors[2];
    std::thread clients[2];
    for (int k = 0; k < 2; ++k)
        clients[k] = std::thread([&, k] {
            try {
                auto conn = Connect("UTF8");
                ready.arrive_and_wait();
                ApplySchema(*conn);
            } catch (...) {
                errors[k] = std::current_exception();
            }
        });
    for (std::thread& t : clients)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    EXPECT_EQ(Count("crops"), 50);
}

// Scenario 600 belongs to model 2. Every save, clear, delete and read path must throw
// ENoModelData, and the other model's rows must stay.
TEST_F(ConcurrencyTest, AnotherModelsScenarioIsNeverReplacedClearedOrDeleted)
{
    StoreOtherModelsScenario();
    AddWaterSupply("Town", 100, 150);
    TKyWnScenario theirs;
    theirs.id = 600;
    // Loading the scenario header itself is expected to work; only the operations that follow are
    // refused.
    theirs.KyLoadScenario(Conn());
    EXPECT_THROW(theirs.SaveScenario(Conn(), WatUserRec), ENoModelData);
    EXPECT_THROW(theirs.KyClearScenario(Conn(), true), ENoModelData);
    EXPECT_THROW(TKyScenario::KyClearScenario(Conn(), 600, KyVelnor, true), ENoModelData);
    EXPECT_THROW(TKyProject::KyDeleteProject(Conn(), 500), ENoModelData);
    EXPECT_THROW(ReadScenario(Conn(), 600), ENoModelData);
    EXPECT_EQ(Count("gentities", "id BETWEEN 9001 AND 9005"), 5);
    EXPECT_EQ(Count("scenarios"), 1);
    EXPECT_EQ(Count("projects"), 1);
    // The in-memory list is unchanged: its first user's Geo_id is still 1.
    EXPECT_EQ(WatUserRec[0].Geo_id, 1) << "memory as it was";
}

// The constraint trigger is INITIALLY DEFERRED, so it fires at commit and ends the session itself.
// The client has sent everything but never learns whether the commit happened.
TEST_F(ConcurrencyTest, AConnectionLostWhileASaveCommitsSaysTheOutcomeIsUnknown)
{
    // The server ends the session during the commit.
    Sql("CREATE FUNCTION end_session() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER end_session AFTER INSERT ON wn_scenarios DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION end_session()");
    AddWaterSupply("Town", 100, 150);
    TKyWnScenario scen;
    try {
        SaveAsNew(Conn(), scen, "P", "S");
        FAIL() << "saved";
    } catch (const ECommitOutcomeUnknown& e) {
        EXPECT_NE(std::string(e.what()).find("may or may not have been stored: look at the scenario list"),
                  std::string::npos)
            << e.what();
    }
    // The save did not complete, so scen keeps its initial id.
    EXPECT_EQ(scen.id, -1) << "memory as it was";
}

} // namespace
} // namespace velnor::db::test
