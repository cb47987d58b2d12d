// Rights on a shared server: a login granted velnor_user saves and loads; one
// without it, or with reading rights only, is told so and whom to ask.
#include "DbFixture.h"

namespace velnor::db::test {
namespace {

// Roles belong to the whole server and outlive the test's database, so every role created here is
// recorded for TearDown.
class RolesTest : public DbTest {
protected:
    void TearDown() override
    {
        // The database goes first, because PostgreSQL refuses to drop a role that still holds
        // privileges in a database.
        DbTest::TearDown();
        for (const std::string& role : roles_) {
            pqxx::connection c;
            pqxx::nontransaction n(c);
            n.exec("DROP ROLE IF EXISTS " + n.quote_name(role));
        }
    }

    // A new login role of this test (roles belong to the whole server).
    std::string Login(const std::string& name)
    {
        // The database name carries the process id and a counter, so roles of concurrent runs do
        // not collide.
        const std::string role = DbName() + "_" + name;
        Sql("CREATE ROLE " + role + " LOGIN");
        roles_.push_back(role);
        return role;
    }

    std::unique_ptr<Connection> ConnectAs(const std::string& role) const
    {
        ConnectParams p = Params("UTF8");
        p.user = role;
        return std::make_unique<Connection>(p);
    }

    std::vector<std::string> roles_;
};

TEST_F(RolesTest, AGrantedLoginSavesAndLoadsOthersAreToldWhomToAsk)
{
    const std::string anna = Login("anna");
    const std::string bob = Login("bob");
    const std::string reader = Login("reader");
    // Only anna is granted the user role. reader gets SELECT on the schema's tables and nothing
    // else, and bob gets nothing.
    GrantUserRole(Conn(), anna);
    Sql("GRANT USAGE ON SCHEMA hydro TO " + reader + "; GRANT SELECT ON ALL TABLES IN SCHEMA hydro TO " + reader);

    AddWaterSupply("Town", 100, 150);
    AddConsumptorUser(CatFarming, "Farm", {{1, 10}});
    AddIrrigation("Field", 4, {{1, 10}});
    {
        auto conn = ConnectAs(anna);
        TKyWnScenario scen;
        SaveAsNew(*conn, scen, "Anna's", "S");
        scen.SaveScenario(*conn, WatUserRec);
        // The two saves leave one scenario with the three users built above.
        EXPECT_EQ(ReadScenario(*conn, scen.id).users.size(), 3u);
        TKyScenario gone;
        gone.id = scen.id;
        gone.KyClearScenario(*conn, true);
    }
    {
        auto conn = ConnectAs(bob);
        TProjectsList projects;
        try {
            // Without any right, bob is refused at the first listing. The message names his login
            // and the command that grants him, not the server's raw wording.
            projects.KyLoadProjects(*conn, KyVelnor, true);
            FAIL() << "listed";
        } catch (const EPermissionDenied& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("'" + bob + "' may not read"), std::string::npos) << what;
            EXPECT_NE(what.find("velnor-cli db grant " + bob), std::string::npos) << what;
            EXPECT_EQ(what.find("does not exist"), std::string::npos) << what;
        }
    }
    {
        auto conn = ConnectAs(reader);
        TScenariosList list;
        EXPECT_NO_THROW(list.KyLoadScenarios(*conn, KyVelnor, false, true));
        TKyWnScenario scen;
        try {
            SaveAsNew(*conn, scen, "Reader's", "S");
            FAIL() << "saved";
        } catch (const EPermissionDenied& e) {
            EXPECT_NE(std::string(e.what()).find("'" + reader + "' may not save"), std::string::npos) << e.what();
        }
        // Let in meanwhile: the same session may now save.
        GrantUserRole(Conn(), reader);
        EXPECT_NO_THROW(SaveAsNew(*conn, scen, "Reader's", "S"));
    }
    // Granting a role that does not exist is an input error.
    EXPECT_THROW(GrantUserRole(Conn(), DbName() + "_nobody"), InputError);
    // A login without rights cannot grant itself.
    EXPECT_THROW(GrantUserRole(*ConnectAs(bob), bob), EPermissionDenied);
}

} // namespace
} // namespace velnor::db::test
