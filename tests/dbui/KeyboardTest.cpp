// The database dialogs by keyboard and on the laptop screen (the tests run
// again with QT_SCALE_FACTOR=1.5): Tab walks each dialog's controls, none is
// cut off, Enter confirms and Escape cancels; the arrow keys choose a scenario
// in the grid, and after a new project the keyboard is in the name box.

#include "DbuiFixture.h"
#include "FormChecks.h"

#include "widgets/KyStringGrid.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <thread>

namespace velnor::dbui::test {

using velnor::test::LayoutProblems;
using velnor::test::ShowActive;
using velnor::test::TabWalk;

// Builds on ConnectedFormsTest, which starts with an open connection, and adds helpers to store
// two scenarios, press keys at the focused widget, read the focused widget's name and check a
// dialog's tab chain and layout.
class DbDialogsKeyboard : public ConnectedFormsTest {
protected:
    // Hides any top-level widget left shown, for example by ShowActive, so the next test starts
    // with no window visible or holding focus.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        ConnectedFormsTest::TearDown();
    }
    // Two scenarios in project "Basin" (the second saved last), committed.
    void StoreTwo()
    {
        db::TKyWnScenario first, second;
        SaveAsNew(Session(), first, "Basin", "Wet year");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Sharing the first scenario's project puts both scenarios in "Basin".
        second.project = first.project;
        second.SaveAsScenario(Session(), WatUserRec, [&](db::TKyWnScenario& s) {
            s.short_descr = "Dry year";
            return true;
        });
    }
    // Sends the key to whichever widget has focus, then processes events so that selection changes
    // or a dialog closing have happened before the caller checks.
    static void Press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // Returns "-" when nothing has focus, so a failed comparison prints something readable.
    static std::string Focus()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-";
    }
    // The dialog's tab walk and layout problems, each dialog named.
    void Check(QDialog& d, const char* what, const QStringList& chain)
    {
        EXPECT_EQ(TabWalk(d).join(' ').toStdString(), chain.join(' ').toStdString()) << what;
        const QStringList problems = LayoutProblems(d);
        EXPECT_TRUE(problems.isEmpty()) << what << ":\n" << problems.join(QLatin1Char('\n')).toStdString();
        d.hide();
    }
};

TEST_F(DbDialogsKeyboard, EveryDialogIsWalkedByTabAndFitsTheScreen)
{
    {
        TFrmLoginPrompt login;
        login.setWindowTitle(QStringLiteral("Connect to database"));
        // The database, server and port fields are disabled in the compact state, so the chain
        // skips them.
        Check(login, "login", {"edtUsername", "edtPassword", "btnOK", "btnCancel", "ExtendButton"});
        login.SetExtended(true);
        // With a username filled in, the walk starts at edtPassword and wraps round to edtUsername
        // at the end.
        login.edtUsername->setText(QStringLiteral("hydro"));
        Check(login, "login, extended",
              {"edtPassword", "edtDatabase", "edtDatabaseServer", "edtDatabasePort", "btnOK", "btnCancel",
               "ExtendButton", "edtUsername"});
    }
    {
        TFrmProjectDlg project(prompter);
        Check(project, "project", {"Edit1", "Memo1", "BitBtn1", "BitBtn2"});
    }
    // The scenario dialogs need stored rows, so that a cell can be selected and every control
    // becomes reachable.
    StoreTwo();
    const QStringList scenarioChain{"ComboBox1",   "ToolButton1", "ToolButton2", "ToolButton3", "qt_tabwidget_tabbar",
                                    "StringGrid1", "Memo1",       "ComboBox2",   "Button1",     "Button2"};
    db::TKyWnScenario scen;
    // The prompter runs the queued callback in place of showing the dialog modally, and the
    // callback's return value becomes the dialog's result.
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
        // Every control is reached once a scenario is selected (deleting it is possible then).
        f.StringGrid1SelectCell(0, 1);
        Check(f, "save", scenarioChain);
        return int(QDialog::Rejected);
    }};
    // The callback returns Rejected, so execute returns false and nothing is saved.
    EXPECT_FALSE(formDB->SaveScenarioDialog1.execute(&scen));
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmOpenScenarioDlg&>(d);
        f.StringGrid1SelectCell(0, 1);
        Check(f, "open", scenarioChain);
        return int(QDialog::Rejected);
    }};
    int id = -1;
    EXPECT_FALSE(formDB->OpenScenarioDialog1.execute(id));
}

TEST_F(DbDialogsKeyboard, AfterANewProjectTheKeyboardNamesTheScenario)
{
    StoreTwo();
    db::TKyWnScenario scen;
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
        // Shown and active, the dialog handles focus and keys as a real window would.
        ShowActive(f);
        // The user was in the grid when asking for a new project.
        f.StringGrid1->setFocus(Qt::MouseFocusReason);
        // The project dialog opens during ToolButton1's click, inside this callback. Pushing its
        // handler to the front makes it the next dialog served.
        prompter.execQueue.push_front([](QDialog& pd) {
            auto& p = dynamic_cast<TFrmProjectDlg&>(pd);
            // "new project" is the name the project dialog offers by default.
            EXPECT_EQ(p.Edit1->text(), QStringLiteral("new project"));
            p.Edit1->setText(QStringLiteral("Coast"));
            return int(QDialog::Accepted);
        });
        // Once the project dialog is accepted, the new project is selected in ComboBox1 and focus
        // moves to the name box ComboBox2, even though it was in the grid.
        f.ToolButton1->click();
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Coast"));
        EXPECT_EQ(Focus(), "ComboBox2");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Storm"));
        EXPECT_EQ(f.ComboBox2->currentText(), QStringLiteral("Storm"));
        // Enter in the name box saves.
        Press(Qt::Key_Return);
        // The result comes from what Return did to the dialog rather than from a fixed value.
        return f.result();
    }};
    ASSERT_TRUE(formDB->SaveScenarioDialog1.execute(&scen));
    EXPECT_EQ(scen.short_descr, "Storm");
    // The ASSERT guards the dereference of the optional project on the next line.
    ASSERT_TRUE(scen.project.has_value());
    EXPECT_EQ(scen.project->short_descr, "Coast");
}

TEST_F(DbDialogsKeyboard, ArrowKeysChooseAScenarioEnterLoadsEscapeCancels)
{
    StoreTwo();
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmOpenScenarioDlg&>(d);
        ShowActive(f);
        // When the dialog is shown, focus lands on the project combo box.
        EXPECT_EQ(Focus(), "ComboBox1") << "the first input";
        // Entering the grid by Tab selects no line, so the Open button stays disabled.
        f.StringGrid1->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(f.SelectedGridLine(), -1) << "coming in selects nothing";
        EXPECT_FALSE(f.Button1->isEnabled());
        Press(Qt::Key_Down);
        EXPECT_EQ(f.SelectedGridLine(), 1);
        EXPECT_EQ(f.ComboBox2->currentText(), QStringLiteral("Dry year")) << "newest first";
        EXPECT_TRUE(f.Button1->isEnabled());
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        EXPECT_EQ(f.SelectedGridLine(), 2) << "the empty last row is not chosen";
        EXPECT_EQ(f.ComboBox2->currentText(), QStringLiteral("Wet year"));
        // Home and End go to the first and last scenario lines.
        Press(Qt::Key_Home);
        EXPECT_EQ(f.SelectedGridLine(), 1);
        Press(Qt::Key_End);
        EXPECT_EQ(f.SelectedGridLine(), 2);
        Press(Qt::Key_Return);
        return f.result();
    }};
    int id = -1;
    ASSERT_TRUE(formDB->OpenScenarioDialog1.execute(id));
    // After the dialog closes, the form still holds the scenario chosen with the keys.
    EXPECT_EQ(formDB->OpenScenarioDialog1.OpenScenarioForm->selectedScenario()->short_descr, "Wet year");

    db::TKyWnScenario scen;
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
        ShowActive(f);
        f.ComboBox2->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(f.ComboBox2, QStringLiteral("Not saved"));
        // Escape rejects the dialog, and the typed name is discarded.
        Press(Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
        return f.result();
    }};
    EXPECT_FALSE(formDB->SaveScenarioDialog1.execute(&scen));
    // The count is still the two scenarios from StoreTwo.
    EXPECT_EQ(Count("scenarios"), 2);
}

TEST_F(DbDialogsKeyboard, F1OnEveryDialogOpensTheDatabaseTopic)
{
    QStringList opened;
    // The replacement opener records each topic's file name and returns true, so no help viewer is
    // launched.
    main->HelpRouter1().setOpener([&](const QUrl& url, const std::function<void()>&) {
        opened << url.fileName();
        return true;
    });
    // Each form is shown active so that F1 reaches its focus widget, then hidden again.
    const auto f1 = [](QWidget& form) {
        ShowActive(form);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        form.hide();
    };
    // Once disconnected, DatabaseConnect shows the login prompt; the first callback presses F1
    // there and rejects it, so no connection is made.
    formDB->ZConnection1.Disconnect();
    prompter.execQueue = {[&](QDialog& d) {
                              f1(d);
                              return int(QDialog::Rejected);
                          },
                          [&](QDialog& d) {
                              auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
                              f1(f);
                              prompter.execQueue.push_front([&](QDialog& pd) {
                                  f1(pd);
                                  return int(QDialog::Rejected);
                              });
                              f.ToolButton1Click();
                              return int(QDialog::Rejected);
                          }};
    formDB->DatabaseConnect();
    EXPECT_FALSE(formDB->ZConnection1.Connected());
    // Login() goes to the front, so the second connect uses it and leaves the save-dialog callback
    // for SaveScenarioDialog1.
    prompter.execQueue.push_front(Login());
    db::TKyWnScenario scen;
    formDB->DatabaseConnect();
    EXPECT_FALSE(formDB->SaveScenarioDialog1.execute(&scen));
    const QString topic = app::THelpRouter::TopicFile(ctxtDatabase);
    // Three opens of the database topic, one each for the login, save and project dialogs.
    EXPECT_EQ(opened, (QStringList{topic, topic, topic})) << "login, save, project";
    EXPECT_TRUE(prompter.errors().isEmpty());
}

} // namespace velnor::dbui::test
