/*
 * Tests the login flow that DatabaseConnect drives through TFrmLoginPrompt: the defaults on the
 * first prompt, the settings remembered after a success, the client encoding and search path of
 * the new connection, the three failed attempts allowed, auto-connect with the stored login, and
 * reconnecting. Each test scripts the fixture's prompter. Callbacks in execQueue stand in for each
 * dialog that is shown, fill it or leave it empty, and return its result. The prompter's
 * messages() and errors() then show which warnings and errors the user would have seen.
 */
#include "DbuiFixture.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace velnor::dbui::test {

using Kind = ScriptedPrompter::Kind;

TEST_F(FormsDbTest, FirstPromptShowsTheDefaultsAndALoginIsRemembered)
{
    QString user, password, database, server, port, focus;
    bool extended = true;
    // The fields are copied into locals inside the callback, before Login() fills them in, so they
    // hold what the prompt offered rather than what was typed.
    prompter.execQueue.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TFrmLoginPrompt&>(d);
        user = p.edtUsername->text();
        password = p.edtPassword->text();
        database = p.edtDatabase->text();
        server = p.edtDatabaseServer->text();
        port = p.edtDatabasePort->text();
        // The prompt is gone once DatabaseConnect returns: keep the name only.
        focus = p.FocusTarget() ? p.FocusTarget()->objectName() : QString();
        extended = p.IsExtented();
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Connect to database"));
        // Login() fills in the real credentials and returns Accepted, so the connect succeeds once
        // the defaults have been captured.
        return Login()(d);
    });
    formDB->DatabaseConnect();
    EXPECT_EQ(user, QString());
    EXPECT_EQ(password, QString());
    EXPECT_EQ(database, QString());
    // With nothing stored, the server and port fall back to localhost and 5432, while user,
    // password and database stay empty.
    EXPECT_EQ(server, QStringLiteral("localhost"));
    EXPECT_EQ(port, QStringLiteral("5432"));
    EXPECT_FALSE(extended);
    EXPECT_EQ(focus, QStringLiteral("edtUsername"));
    ASSERT_TRUE(formDB->ZConnection1.Connected());
    // Only a successful login is remembered: the database name goes to the user scope, and
    // AutoConnect is written as the string "False".
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "LastLogonService"), QString::fromStdString(DbName()));
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "AutoConnect"), QStringLiteral("False"));
    // The encoding of the options (Greek by default) and the search path.
    EXPECT_EQ(formDB->ZConnection1.Conn().ClientEncoding(), "ISO_8859_7");
    {
        // A read-only transaction on the live connection checks the search path the connect sets.
        db::Transaction t(formDB->ZConnection1.Conn(), db::Transaction::Read);
        EXPECT_EQ(t->exec("SHOW search_path")[0][0].as<std::string>(), "hydro, public");
    }

    // Connected: no prompt, but the encoding statement of the options again.
    formDB->ApplOptions.DatabaseEncoding = db::DBENLocaleDefault;
    // With the option set to DBENLocaleDefault, the language chooses the encoding, and Russian
    // gives ISO_8859_5.
    formDB->language = QLocale::Russian;
    // clear() empties `shown`, so the next check sees only what the second call displayed.
    prompter.clear();
    formDB->DatabaseConnect();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(formDB->ZConnection1.Conn().ClientEncoding(), "ISO_8859_5");
}

// Three accepted prompts fail one after another, and a fourth callback is queued to prove it is
// never used.
TEST_F(FormsDbTest, FailedAttemptsAreCountedAndShown)
{
    bool extendedAfterFirst = false;
    // 1: no database name; 2: a database that does not exist; 3: cancelled.
    prompter.execQueue.push_back([&](QDialog& d) {
        Login()(d);
        // Clearing the database field after Login() triggers the "Database name and database
        // server should be specified" warning.
        dynamic_cast<TFrmLoginPrompt&>(d).edtDatabase->clear();
        return int(QDialog::Accepted);
    });
    prompter.execQueue.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<TFrmLoginPrompt&>(d);
        // After the first failure the prompt comes back in its extended state, with the database
        // fields visible.
        extendedAfterFirst = p.IsExtented();
        Login()(d);
        p.edtDatabase->setText(QStringLiteral("no_such_database_here"));
        return int(QDialog::Accepted);
    });
    prompter.execQueue.push_back([&](QDialog& d) {
        Login()(d);
        dynamic_cast<TFrmLoginPrompt&>(d).edtDatabase->setText(QStringLiteral("no_such_database_either"));
        return int(QDialog::Accepted);
    });
    prompter.execQueue.push_back(Login());
    formDB->DatabaseConnect();
    EXPECT_FALSE(formDB->ZConnection1.Connected()) << "three attempts, then the command ends";
    EXPECT_EQ(prompter.execQueue.size(), 1u) << "no fourth prompt";
    EXPECT_TRUE(extendedAfterFirst);
    const QStringList warnings = prompter.messages();
    // Exactly one warning is shown per failed attempt, and the second one quotes the database name
    // that was tried.
    ASSERT_EQ(warnings.size(), 3);
    EXPECT_EQ(warnings[0], QStringLiteral("Database name and database server should be specified"));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("no_such_database_here"))) << warnings[1].toStdString();
    EXPECT_TRUE(prompter.errors().isEmpty());
    // Failed attempts write nothing to the settings.
    EXPECT_EQ(TempSettings::Get(QSettings::UserScope, "LastLogonService"), QString()) << "nothing remembered";

    // Cancel ends at once.
    prompter.execQueue = {Reject()};
    // With Reject() at the front of the queue, cancelling ends the command without any warning.
    prompter.clear();
    formDB->DatabaseConnect();
    EXPECT_FALSE(formDB->ZConnection1.Connected());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(FormsDbTest, AutoConnectUsesTheStoredPasswordAndFallsBackToThePrompt)
{
    auto& o = formDB->ApplOptions;
    // Env falls back to the given default when the variable is unset, so the stored login matches
    // the test server.
    o.LastLogonUser = QString::fromStdString(Env("PGUSER", "postgres"));
    o.LastLogonServer = QString::fromStdString(Env("PGHOST", "localhost"));
    o.LastLogonPort = std::stoi(Env("PGPORT", "5432"));
    o.LastLogonService = QString::fromStdString(DbName());
    o.AutoConnect = true;
    // AutoConnect with a stored, valid login connects without showing any prompt.
    formDB->DatabaseConnect();
    EXPECT_TRUE(formDB->ZConnection1.Connected());
    EXPECT_TRUE(prompter.shown.empty()) << "no prompt";

    formDB->Disconnect();
    // If auto-connect fails, one error shows the driver's message in quotes, and the prompt is
    // offered next; Login() then connects.
    o.LastLogonService = QStringLiteral("no_such_database_here");
    prompter.execQueue = {Login()};
    formDB->DatabaseConnect();
    ASSERT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(prompter.errors()[0].startsWith(
        QStringLiteral("Could not connect automatically to the Database. Please check conection parameters "
                       "(username, password, database, and, database server). Database error message is: \"")));
    EXPECT_TRUE(prompter.errors()[0].endsWith(QLatin1Char('"')));
    EXPECT_TRUE(formDB->ZConnection1.Connected()) << "the prompt followed";
}

// Every call takes the settings of the next connect from the options; an open
// connection keeps the login it was made with, and a broken one is opened
// again with that login without asking.
TEST_F(ConnectedFormsTest, EveryCallTakesTheOptionsAndAReconnectKeepsTheLiveLogin)
{
    TDbSession& session = formDB->ZConnection1;
    // "typed" is replaced by the empty password from the options, because each call copies the
    // options into the session.
    session.Password = QStringLiteral("typed");
    formDB->ApplOptions.LastLogonService = QStringLiteral("no_such_database_here");
    formDB->DatabaseConnect();
    EXPECT_EQ(session.Database, QStringLiteral("no_such_database_here"));
    EXPECT_EQ(session.Password, QString());
    // The session is still connected even though Database now names a database that does not
    // exist, because the open connection is not reopened.
    ASSERT_TRUE(session.Connected());
    EXPECT_TRUE(prompter.shown.empty());

    // This ends every other backend on the test database, including formDB's connection, so the
    // next call finds it broken.
    Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
        "AND pid <> pg_backend_pid()");
    formDB->DatabaseConnect();
    ASSERT_TRUE(session.Connected());
    EXPECT_TRUE(prompter.shown.empty()) << "reconnected without a prompt";
    db::Transaction t(Session(), db::Transaction::Read);
    // The reconnect uses the login that was live, not the nonexistent database taken from the
    // options.
    EXPECT_EQ(t->exec("SELECT current_database()")[0][0].as<std::string>(), DbName());
}

} // namespace velnor::dbui::test
