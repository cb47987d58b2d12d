/*
 * Runs the main window's database commands against a test database, with every dialog and question
 * answered by the scripted prompter. The tests cover Save As then Save with its progress dialog,
 * then New and Open. They also cover a Save refused after another connection saved a newer
 * version, the close query with saves that are cancelled or fail, and when Open and New ask first.
 * The last test saves, restarts a cluster of its own and saves again. BuildScenario gives each
 * test the same five users, and Needs snapshots names and yearly needs so they can be compared
 * after a reload.
 */
#include "DbuiFixture.h"

#include "core/RcrdFuncs.h"
#include "widgets/KyStringGrid.h"

#include <QAction>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace velnor::dbui::test {

namespace {

// One water user of every category and a group of two of them.
void BuildScenario(db::test::Builders& build)
{
    // AddWaterSupply and AddConsumptorUser return the new user's id, which lets the group refer to
    // the town and the works.
    const int town = build.AddWaterSupply("Town", 1000, 150);
    build.AddConsumptorUser(CatFarming, "Farm", {{1, 20}, {3, 5}});
    const int works = build.AddConsumptorUser(CatIndustry, "Works", {{2, 4}});
    build.AddIrrigation("Plain", 2, {{1, 10}, {4, 3}});
    build.AddGroup("Town and works", {town, works});
}

std::vector<std::pair<std::string, double>> Needs(const WaterUserList& users)
{
    std::vector<std::pair<std::string, double>> out;
    for (const TWaterUser& u : users)
        out.emplace_back(u.Toponym.str(), u.YearNeeds);
    return out;
}

} // namespace

TEST_F(FormsDbTest, WholeFlowSaveAsEditSaveNewOpen)
{
    BuildScenario(*this);
    main->refreshForm();
    main->SetScenarioChanged(true);
    main->SetFormCaption(QStringLiteral("VELNOR"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR *"));

    prompter.execQueue = {Login(), SaveAs(QStringLiteral("Basin"), QStringLiteral("Base"))};
    // Nothing is stored yet, so Save falls through to Save As, which first needs the login and
    // then the save form.
    main->SelSave(); // never stored: Save As
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Base"));
    const int first = formDB->workingScen.id;
    ASSERT_GE(first, 0);

    // Edit, then Save: no name asked, no prompt.
    WatUserRec.edit(0)->Toponym = "Town centre";
    main->SetScenarioChanged(true);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Base *"));
    prompter.clear();
    // With no delay the progress dialog opens at once.
    formDB->progressDelayMs = 0; // the progress dialog at once
    QRect dialogAt, mainAt;
    // The zero-delay timer fires inside the event processing during the save, while the progress
    // dialog exists, and records both geometries.
    QTimer::singleShot(0, main.get(), [&] {
        if (auto* d = main->findChild<QProgressDialog*>()) {
            dialogAt = d->frameGeometry();
            mainAt = main->frameGeometry();
        }
    });
    main->SelSave();
    ASSERT_TRUE(dialogAt.isValid()) << "the progress dialog did not show while the events ran";
    // The two centres must lie within 10 pixels of each other, measured as a Manhattan distance.
    EXPECT_LE((dialogAt.center() - mainAt.center()).manhattanLength(), 10) << "over the middle of the main window";
    EXPECT_TRUE(prompter.shown.empty()) << "a second save shows nothing";
    ASSERT_FALSE(formDB->progressTexts().isEmpty());
    EXPECT_EQ(formDB->progressTexts().first(), QStringLiteral("Checking the scenario"));
    // The per-table progress text shows the last of 14 tables, so every table step reported its
    // progress.
    EXPECT_TRUE(formDB->progressTexts().contains(QStringLiteral("Writing the monthly needs (table 14 of 14)")))
        << formDB->progressTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(main->findChild<QProgressDialog*>(), nullptr) << "gone when the save ends";
    // The huge delay keeps the progress dialog from showing in the rest of the test.
    formDB->progressDelayMs = 1000000;
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Base"));
    const int second = formDB->workingScen.id;
    // Each Save stores a new version with a new id, and its parent is the first version, as
    // checked at the end.
    EXPECT_NE(second, first);
    const auto saved = Needs(WatUserRec);

    // New disconnects and empties.
    main->SelNew();
    // New closes the connection, empties the users, resets the id to a negative value and drops
    // the change mark from the caption.
    EXPECT_FALSE(formDB->ZConnection1.Connected());
    EXPECT_TRUE(WatUserRec.empty());
    EXPECT_LT(formDB->workingScen.id, 0);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR"));

    // Open: the login again (remembered now), the newest scenario.
    prompter.clear();
    // The login prompt now comes filled with the remembered database and puts the focus on the
    // password.
    prompter.execQueue = {[this](QDialog& d) {
                              auto& p = dynamic_cast<TFrmLoginPrompt&>(d);
                              EXPECT_EQ(p.edtDatabase->text(), QString::fromStdString(DbName()));
                              EXPECT_EQ(p.FocusTarget(), p.edtPassword);
                              return int(QDialog::Accepted);
                          },
                          Open(1)};
    main->SelLoad();
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    EXPECT_EQ(formDB->workingScen.id, second);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Base"));
    ASSERT_EQ(WatUserRec.size(), saved.size());
    auto loaded = Needs(WatUserRec);
    std::sort(loaded.begin(), loaded.end());
    auto expected = saved;
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(loaded[i].first, expected[i].first);
        // Needs survive the round trip to within 1e-12.
        EXPECT_NEAR(loaded[i].second, expected[i].second, 1e-12) << expected[i].first;
    }
    // One grid row per user plus one header row.
    EXPECT_EQ(main->StrGrdAllNeeds()->RowCount(), int(saved.size()) + 1);
    // Only one version is listed, although the first version's scenarios row still exists.
    EXPECT_EQ(Count("wn_scenarios"), 1) << "one listed version";
    EXPECT_EQ(Scalar("SELECT parent FROM scenarios WHERE id = " + std::to_string(second)), first);
}

// Two programs opened one version; the other saved first. This one's Save is
// refused with who saved the newer version, and Save As keeps its work.
TEST_F(FormsDbTest, ASaveAfterAnotherUsersSaveIsRefusedAndOffersSaveAs)
{
    BuildScenario(*this);
    prompter.execQueue = {Login(), SaveAs(QStringLiteral("Basin"), QStringLiteral("Base"))};
    main->SaveAsScenarioDB1Click();
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    const int base = formDB->workingScen.id;
    {
        // A second connection stands in for the other program: it reads the same version, edits it
        // and saves a newer one.
        auto other = Connect("UTF8");
        const db::LoadedScenario theirs = db::ReadScenario(*other, base);
        db::TKyWnScenario version = theirs.scenario;
        WaterUserList users = theirs.users;
        users.edit(0)->Toponym = "Their town";
        version.SaveScenario(*other, users);
    }

    WatUserRec.edit(0)->Toponym = "My town";
    main->SetScenarioChanged(true);
    prompter.clear();
    prompter.answers = {ui::Answer::No};
    // The Save is refused and Save As is offered; answering No stores nothing and keeps the
    // working id.
    main->SelSave();
    ASSERT_EQ(prompter.questions().size(), 1);
    const QString question = prompter.questions().first();
    EXPECT_TRUE(question.contains(QStringLiteral("saved a newer version"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Save your changes as a new scenario (Save As)?")))
        << question.toStdString();
    EXPECT_TRUE(main->scenarioChanged()) << "nothing was stored";
    EXPECT_EQ(formDB->workingScen.id, base);

    prompter.clear();
    prompter.answers = {ui::Answer::Yes};
    // An empty project name keeps the selected project, so only the new name "Mine" is typed.
    prompter.execQueue = {SaveAs(QString(), QStringLiteral("Mine"))};
    main->SelSave();
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    EXPECT_FALSE(main->scenarioChanged());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Mine"));
    EXPECT_EQ(Count("wn_scenarios"), 2) << "their version and mine";
    // Both towns are stored, so the other save was not overwritten.
    EXPECT_EQ(Count("gentities", "name = 'Their town'"), 1);
    EXPECT_EQ(Count("gentities", "name = 'My town'"), 1);
    // Neither connection was left idle inside an open transaction.
    EXPECT_EQ(Scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                     "AND state LIKE 'idle in transaction%'"),
              0);
}

TEST_F(FormsDbTest, CloseQueryAndAFailedOrCancelledSaveKeepTheMark)
{
    BuildScenario(*this);
    main->refreshForm();
    main->SetScenarioChanged(true);
    // Yes on a never-saved scenario whose Save As is cancelled: stays open.
    prompter.answers = {ui::Answer::Yes};
    // The login is accepted but the Save As form is rejected, so the save is cancelled and the
    // window may not close.
    prompter.execQueue = {Login(), Reject()};
    EXPECT_FALSE(main->LFormCloseQuery());
    EXPECT_TRUE(main->scenarioChanged());
    EXPECT_EQ(prompter.questions(), QStringList{"Save the changes to this scenario first?"});
    // Cancel keeps it open, No lets it close.
    prompter.answers = {ui::Answer::Cancel, ui::Answer::No};
    EXPECT_FALSE(main->LFormCloseQuery());
    EXPECT_TRUE(main->LFormCloseQuery());
    EXPECT_EQ(WatUserRec.size(), 5u);

    // Yes with a save that works: closes.
    prompter.answers = {ui::Answer::Yes};
    prompter.execQueue = {SaveAs(QStringLiteral("P"), QStringLiteral("S"))};
    // Yes with a working Save As closes and clears the mark.
    EXPECT_TRUE(main->LFormCloseQuery());
    EXPECT_FALSE(main->scenarioChanged());

    // A save the database refuses: the error shown is its own, memory and the
    // mark stay, and the close query keeps the window.
    main->SetScenarioChanged(true);
    const int idBefore = formDB->workingScen.id;
    const int geoBefore = WatUserRec[0].Geo_id;
    // NOT VALID skips the existing rows, so only the next save's results fail the check whenever a
    // value is not below zero.
    Sql("ALTER TABLE wn_results ADD CONSTRAINT no_results CHECK (value < 0) NOT VALID");
    prompter.clear();
    prompter.answers = {ui::Answer::Yes};
    main->show();
    // close() goes through the close query: Yes starts a save, the database refuses it, and close
    // returns false.
    EXPECT_FALSE(main->close()) << "the window stays";
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("no_results"))) << prompter.errors()[0].toStdString();
    EXPECT_TRUE(main->scenarioChanged());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("S *"));
    EXPECT_EQ(formDB->workingScen.id, idBefore);
    // The refused save leaves the in-memory id and geographic ids as they were, with no partial
    // update.
    EXPECT_EQ(WatUserRec[0].Geo_id, geoBefore);
    EXPECT_EQ(Count("wn_scenarios"), 1);
}

TEST_F(FormsDbTest, OpenAndNewAskOnlyWhenSomethingWouldBeLost)
{
    // Open with an empty list does not ask, even when marked as changed.
    main->SetScenarioChanged(true);
    // The open form is rejected after the login. With an empty list nothing is asked, and the
    // connection stays open.
    prompter.execQueue = {Login(), Reject()};
    main->SelLoad();
    EXPECT_TRUE(prompter.questions().isEmpty());
    EXPECT_TRUE(formDB->ZConnection1.Connected());
    EXPECT_TRUE(main->scenarioChanged()) << "a cancelled open changes nothing";

    AddWaterSupply("Town", 10, 100);
    main->refreshForm();
    prompter.answers = {ui::Answer::No};
    main->SelLoad();
    // With a user present Open asks first; No stops it.
    EXPECT_EQ(prompter.questions(), QStringList{"Current scenario not saved. Proceed?"});
    prompter.answers = {ui::Answer::No};
    // No keeps both the user and the connection.
    main->SelNew();
    EXPECT_EQ(WatUserRec.size(), 1u);
    EXPECT_TRUE(formDB->ZConnection1.Connected());
    prompter.answers = {ui::Answer::Yes};
    main->SelNew();
    EXPECT_TRUE(WatUserRec.empty());
    EXPECT_FALSE(formDB->ZConnection1.Connected());
    // After New with Yes, the caption still carries the change mark set at the start.
    EXPECT_EQ(main->windowTitle(), QStringLiteral("VELNOR *"));
}

// The server of a cluster of this test's own is stopped and started again
// between two saves; both succeed, the second without a prompt.
TEST(RecoveryTest, SaveAfterTheServerWasRestarted)
{
    const QString pg = QStringLiteral(VELNOR_SOURCE_DIR "/scripts/pg");
    QProcess start;
    // The script starts a cluster on port 55487 and prints its folder as VELNOR_PG_DIR='...'.
    start.start(pg, {QStringLiteral("start"), QStringLiteral("55487")});
    start.waitForFinished(120000);
    // Under CI a failed start fails the test; elsewhere the test is skipped because the server
    // binaries are missing.
    if (start.exitCode() != 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "cannot start a cluster: " << start.readAllStandardError().toStdString();
        GTEST_SKIP() << "no PostgreSQL server binaries";
    }
    const QString out = QString::fromLocal8Bit(start.readAllStandardOutput());
    // The folder is the text between VELNOR_PG_DIR=' and the next quote.
    const QString dir = out.section(QStringLiteral("VELNOR_PG_DIR='"), 1).section(QLatin1Char('\''), 0, 0);
    // The destructor stops the cluster on every way out of the test, including failed assertions.
    struct Stop {
        QString pg, dir;
        ~Stop() { QProcess::execute(pg, {QStringLiteral("stop"), dir}); }
    } stop{pg, dir};
    {
        db::ConnectParams p;
        // A host that is a folder path makes libpq connect through the Unix socket in that folder.
        p.host = dir.toStdString();
        p.port = "55487";
        p.dbname = "velnor";
        p.user = "postgres";
        db::Connection c(p);
        db::ApplySchema(c);
    }
    TempSettings settings;
    ScriptedPrompter prompter;
    TScenario scenario;
    WaterUserList& WatUserRec = scenario.WatUserRec;
    std::unique_ptr<app::TFormMain> main;
    {
        // The PG variables are unset while the forms are created, so no login is taken from the
        // environment.
        UnsetEnv h("PGHOST"), po("PGPORT"), d("PGDATABASE"), u("PGUSER");
        main = app::CreateForms(prompter, scenario);
    }
    TFormDB& formDB = *main->FormDB();
    auto& o = formDB.ApplOptions;
    // The remembered login points at this cluster, so the first prompt is accepted as it is
    // filled.
    o.LastLogonServer = dir;
    o.LastLogonPort = 55487;
    o.LastLogonService = QStringLiteral("velnor");
    o.LastLogonUser = QStringLiteral("postgres");
    db::test::Builders build(scenario);
    BuildScenario(build);
    main->SetScenarioChanged(true);
    prompter.execQueue = {[](QDialog&) { return int(QDialog::Accepted); },
                          [&prompter](QDialog& d) {
                              auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
                              prompter.execQueue.push_front([](QDialog& pd) {
                                  dynamic_cast<TFrmProjectDlg&>(pd).Edit1->setText(QStringLiteral("P"));
                                  return int(QDialog::Accepted);
                              });
                              f.ToolButton1Click();
                              f.ComboBox2->setEditText(QStringLiteral("S"));
                              f.Button1Press();
                              return f.result();
                          }};
    main->SelSave();
    ASSERT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join('\n').toStdString();
    ASSERT_FALSE(main->scenarioChanged());

    // Restart the server under the idle connection.
    const QString data = dir + QStringLiteral("/data");
    QStringList ctl;
    QString program;
    // pg_ctl is looked for in the folders of versions 17, 16 and 15.
    for (const char* v : {"17", "16", "15"}) {
        const QString b = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(QLatin1String(v));
        if (QFile::exists(b)) {
            program = b;
            break;
        }
    }
    ASSERT_FALSE(program.isEmpty());
    ctl << QStringLiteral("-D") << data << QStringLiteral("-w") << QStringLiteral("-m") << QStringLiteral("fast")
        << QStringLiteral("restart");
    // When run as root, pg_ctl is started through runuser as the postgres user, since pg_ctl
    // refuses to run as root.
    if (getuid() == 0) {
        ctl.prepend(program);
        ctl.prepend(QStringLiteral("--"));
        ctl.prepend(QStringLiteral("postgres"));
        ctl.prepend(QStringLiteral("-u"));
        program = QStringLiteral("runuser");
    }
    QProcess restart;
    restart.setWorkingDirectory(QStringLiteral("/"));
    restart.start(program, ctl);
    ASSERT_TRUE(restart.waitForFinished(60000));
    ASSERT_EQ(restart.exitCode(), 0) << restart.readAllStandardError().toStdString();

    WatUserRec.edit(0)->Toponym = "After the restart";
    main->SetScenarioChanged(true);
    prompter.clear();
    // The connection from before the restart is broken, yet the save succeeds without showing any
    // message.
    main->SelSave();
    EXPECT_TRUE(prompter.shown.empty()) << (prompter.shown.empty() ? "" : prompter.shown[0].text.toStdString());
    EXPECT_FALSE(main->scenarioChanged());
    db::Transaction t(formDB.ZConnection1.Conn(), db::Transaction::Read);
    // One listed version, and the edited town was stored.
    EXPECT_EQ(t->exec("SELECT count(*) FROM wn_scenarios")[0][0].as<int>(), 1);
    EXPECT_EQ(t->exec("SELECT count(*) FROM gentities WHERE name = 'After the restart'")[0][0].as<int>(), 1);
    t.Commit();
    // The forms and their connection are released before the Stop guard stops the cluster.
    main.reset();
}

} // namespace velnor::dbui::test
