/*
 * Exercises the open-scenario and save-scenario dialogs against a live database session. The
 * fixture's Store helper creates a project on the first use of its name and caches the returned
 * project record, then attaches later scenarios to that record. It pauses a few milliseconds after
 * each save so consecutive saves get distinct times and newest-first orderings are predictable.
 * Each test queues callbacks on the prompter's execQueue; when a dialog would run modally, the
 * next callback receives it, inspects or drives its controls and returns the result code. The
 * tests then check what execute returned, the messages and questions the prompter recorded, and
 * row counts in the tables.
 */
#include "DbuiFixture.h"
#include "FormChecks.h"

#include "widgets/KyStringGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <thread>

namespace velnor::dbui::test {

class ScenarioDlgTest : public ConnectedFormsTest {
protected:
    // Stores an empty scenario `name` in project `project` (a new one unless
    // it exists among those already made here) and commits.
    int Store(const std::string& project, const std::string& name)
    {
        // The record starts empty; on the first store of a project it is SaveAsNew that fills its
        // project field, which is read back right after.
        db::TKyWnScenario s;
        auto it = projects_.find(project);
        // Keyed by the project name, so the first Store for "P" creates the project and every
        // later Store for "P" reuses the cached record instead of making a second project of the
        // same name.
        if (it == projects_.end()) {
            SaveAsNew(Session(), s, project, name);
            projects_[project] = *s.project;
        } else {
            // The callback writes the cached project and the name into the record being saved, so
            // the scenario lands in the existing project.
            s.SaveAsScenario(Session(), WatUserRec, [&](db::TKyWnScenario& w) {
                w.project = it->second;
                w.short_descr = name;
                return true;
            });
        }
        // Saves one after the other get distinct times.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Returning the id lets a test tell two scenarios of the same name apart, as the
        // duplicate-name test does.
        return s.id;
    }
    // Uses at, so asking for a project never stored through Store throws std::out_of_range rather
    // than inserting an empty record.
    int ProjectId(const std::string& project) const { return projects_.at(project).id; }

    // Give access to the forms held by the two dialog wrappers so a test can still inspect them,
    // for example their remembered names, after execute has returned.
    TFrmOpenScenarioDlg& OpenForm() { return *formDB->OpenScenarioDialog1.OpenScenarioForm; }
    TFrmSaveScenarioDlg& SaveForm() { return *formDB->SaveScenarioDialog1.SaveScenarioForm; }

    // Only Store adds entries; the save-as test also reads it to preset the scenario's project.
    std::map<std::string, db::TKyProject> projects_;
};

TEST_F(ScenarioDlgTest, WithoutProjectsTheFormIsEmptyAndSaveSaysNoProjectSelected)
{
    db::TKyWnScenario scen;
    bool checked = false;
    // The callback replaces the modal loop: its return value becomes the dialog result that
    // execute sees.
    prompter.execQueue.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
        EXPECT_EQ(f.ComboBox1->count(), 0);
        EXPECT_FALSE(f.ToolButton2->isEnabled());
        EXPECT_FALSE(f.ToolButton3->isEnabled());
        // Two rows: the heading row and one empty row, since no project exists to list scenarios
        // from.
        EXPECT_EQ(f.StringGrid1->RowCount(), 2);
        EXPECT_EQ(f.StringGrid1->Cells(0, 0), QStringLiteral("scenario name"));
        EXPECT_EQ(f.StringGrid1->Cells(1, 0), QStringLiteral("date"));
        EXPECT_EQ(f.StringGrid1->Cells(2, 0), QStringLiteral("user"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Save As"));
        EXPECT_EQ(f.Button1->text(), QStringLiteral("Save"));
        EXPECT_TRUE(f.Button1->isEnabled());
        checked = true;
        f.ComboBox2->setEditText(QStringLiteral("Base"));
        // Pressing Save with a name but no project reports the message and leaves the result
        // unaccepted, so execute returns false and nothing is written.
        f.Button1Press();
        return f.result();
    });
    EXPECT_FALSE(formDB->SaveScenarioDialog1.execute(&scen));
    // Guards against the callback never running, in which case none of the checks inside it could
    // have failed.
    EXPECT_TRUE(checked);
    EXPECT_EQ(prompter.messages(), QStringList{"No project selected"});
    EXPECT_EQ(Count("scenarios"), 0);
}

TEST_F(ScenarioDlgTest, GridRowsSelectionAndDefaultProject)
{
    // Old project is created first and New project last, so New project is the newest; a2 is the
    // newer of Old project's two scenarios.
    Store("Old project", "a1");
    Store("Old project", "a2");
    Store("New project", "b1");
    bool checked = false;
    // The default project overrides the newest-first choice for the project combo box.
    formDB->OpenScenarioDialog1.DefaultProjectID = ProjectId("Old project");
    prompter.execQueue.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<TFrmOpenScenarioDlg&>(d);
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Old project")) << "the default, not the newest";
        EXPECT_EQ(f.ComboBox1->itemText(0), QStringLiteral("New project")) << "newest first";
        // Four rows: heading, a2, a1 and a trailing empty row.
        EXPECT_EQ(f.StringGrid1->RowCount(), 4);
        EXPECT_EQ(f.StringGrid1->Cells(0, 1), QStringLiteral("a2")) << "newest first";
        EXPECT_EQ(f.StringGrid1->Cells(2, 1), QString::fromStdString(Session().UserName()));
        EXPECT_FALSE(f.Button1->isEnabled());
        // Row 0 is the heading and row 3 the empty trailer; neither can be selected, so
        // SelectedGridLine stays -1 and Load stays disabled.
        EXPECT_FALSE(f.StringGrid1SelectCell(0, 0)) << "the header";
        EXPECT_FALSE(f.StringGrid1SelectCell(0, 3)) << "the empty last row";
        EXPECT_EQ(f.SelectedGridLine(), -1);
        // Row 2 holds a1 because the grid lists a2 first; selecting it copies the name into the
        // name box and enables Load and delete.
        EXPECT_TRUE(f.StringGrid1SelectCell(1, 2));
        EXPECT_EQ(f.SelectedGridLine(), 2);
        EXPECT_EQ(f.ComboBox2->currentText(), QStringLiteral("a1"));
        EXPECT_TRUE(f.Button1->isEnabled());
        EXPECT_TRUE(f.ToolButton3->isEnabled());
        EXPECT_TRUE(f.Memo1->isReadOnly());
        // Another project lists its scenarios and selects none.
        f.ComboBox1Change(0);
        EXPECT_EQ(f.StringGrid1->Cells(0, 1), QStringLiteral("b1"));
        EXPECT_EQ(f.SelectedGridLine(), -1);
        EXPECT_EQ(f.ComboBox2->currentText(), QString());
        checked = true;
        return Reject()(d);
    });
    int id = -1;
    EXPECT_FALSE(formDB->OpenScenarioDialog1.execute(id));
    EXPECT_TRUE(checked);

    // With no default, the project combo falls back to its first item, the newest project.
    formDB->OpenScenarioDialog1.DefaultProjectID = -1;
    prompter.execQueue.push_back([&](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TFrmOpenScenarioDlg&>(d).ComboBox1->currentText(), QStringLiteral("New project"));
        return Open(1)(d);
    });
    ASSERT_TRUE(formDB->OpenScenarioDialog1.execute(id));
    // After a successful open the wrapper records the opened scenario's project as the default for
    // the next open.
    EXPECT_EQ(formDB->OpenScenarioDialog1.DefaultProjectID, ProjectId("New project"));
}

TEST_F(ScenarioDlgTest, OpenLooksTheNameUpExactlyAndTheNewerOfTwoWins)
{
    // In project P the grid lists other in row 1, the newer Base in row 2 and the older Base in
    // row 3.
    const int older = Store("P", "Base");
    const int newer = Store("P", "Base");
    Store("P", "other");
    int id = -1;
    // The older "Base" (row 3) selected: Load opens the newer one, found by name.
    prompter.execQueue = {Open(3)};
    ASSERT_TRUE(formDB->OpenScenarioDialog1.execute(id));
    EXPECT_EQ(id, newer);
    EXPECT_NE(id, older);
    // One remembered name: the Base that was opened.
    EXPECT_EQ(OpenForm().RememberedCount(), 1);

    // "base" differs in case: not found, the grid's selection ("other") opens.
    prompter.execQueue = {Open(1, QStringLiteral("base"))};
    ASSERT_TRUE(formDB->OpenScenarioDialog1.execute(id));
    EXPECT_EQ(OpenForm().selectedScenario()->short_descr, "other");
    // Not found and nothing selected: nothing opens.
    prompter.execQueue = {Open(0, QStringLiteral("BASE"))};
    EXPECT_FALSE(formDB->OpenScenarioDialog1.execute(id));
}

TEST_F(ScenarioDlgTest, TheNameBoxCompletesRememberedNamesWithTheirCase)
{
    Store("P", "Base");
    int id = -1;
    // Opening Base adds it to the remembered names the name box can offer.
    prompter.execQueue = {Open(1, QStringLiteral("Base"))};
    ASSERT_TRUE(formDB->OpenScenarioDialog1.execute(id));
    ASSERT_EQ(OpenForm().RememberedCount(), 1);
    QString typed;
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmOpenScenarioDlg&>(d);
        // ShowActive makes the form the active window so the key clicks reach the name box's line
        // edit.
        velnor::test::ShowActive(f);
        f.ComboBox2->setEditText(QString());
        f.ComboBox2->setFocus();
        QTest::keyClicks(f.ComboBox2->lineEdit(), QStringLiteral("b"));
        QTest::keyClick(f.ComboBox2->lineEdit(), Qt::Key_Return);
        typed = f.ComboBox2->currentText();
        f.hide();
        return int(QDialog::Rejected);
    }};
    formDB->OpenScenarioDialog1.execute(id);
    // Lowercase b does not pick up the remembered Base: the text stays exactly as typed.
    EXPECT_EQ(typed, QStringLiteral("b"));
}

TEST_F(ScenarioDlgTest, SavingUnderAnExistingNameAsksFirst)
{
    Store("P", "Base");
    db::TKyWnScenario scen;
    // The scenario already belongs to P, so saving under P raises no question about moving it.
    scen.project = projects_["P"];
    auto saveBase = [&](QDialog& d) {
        auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
        f.ComboBox2->setEditText(QStringLiteral("Base"));
        f.Memo1->setPlainText(QStringLiteral("second try"));
        f.Button1Press();
        // A successful Button1Press accepts and hides the form; anything else is mapped to
        // Rejected so execute returns false.
        if (f.isVisible() || f.result() != QDialog::Accepted)
            return int(QDialog::Rejected);
        return f.result();
    };
    // Answering No to the overwrite question keeps the dialog from accepting, and the table still
    // holds the one stored Base.
    prompter.answers = {ui::Answer::No};
    prompter.execQueue = {saveBase};
    EXPECT_FALSE(formDB->SaveScenarioDialog1.execute(&scen));
    EXPECT_EQ(prompter.questions(),
              QStringList{"A scenario with the name 'Base' already exists. Save with the same name ?"});
    EXPECT_EQ(Count("scenarios"), 1);

    prompter.answers = {ui::Answer::Yes};
    prompter.execQueue = {saveBase};
    EXPECT_TRUE(formDB->SaveScenarioDialog1.execute(&scen));
    EXPECT_EQ(Count("scenarios"), 1) << "the dialog only chooses; the save writes";
    EXPECT_EQ(scen.short_descr, "Base");
    EXPECT_EQ(scen.descr, "second try");

    // Under another project: asked first.
    Store("Q", "q1");
    // Clears the questions recorded by the earlier saves so only this save's question is compared
    // below.
    prompter.clear();
    prompter.answers = {ui::Answer::Cancel};
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmSaveScenarioDlg&>(d);
        f.ComboBox1Change(0); // "Q", the newest
        f.ComboBox2->setEditText(QStringLiteral("moved"));
        f.Button1Press();
        return int(QDialog::Rejected);
    }};
    EXPECT_FALSE(formDB->SaveScenarioDialog1.execute(&scen));
    EXPECT_EQ(prompter.questions(), QStringList{"Save the scenario under a different project?"});
}

TEST_F(ScenarioDlgTest, NewProjectAndDeletesCommitAtOnce)
{
    Store("P", "s1");
    Store("P", "s2");
    Store("R", "r1");
    // Remembered entries: two of P, one of R.
    int id = -1;
    // Each pass types a name with nothing selected, so the scenario is found by name and adds one
    // remembered entry for P.
    for (const char* name : {"s1", "s2"}) {
        formDB->OpenScenarioDialog1.DefaultProjectID = ProjectId("P");
        prompter.execQueue = {Open(0, QString::fromLatin1(name))};
        ASSERT_TRUE(formDB->OpenScenarioDialog1.execute(id));
    }
    formDB->OpenScenarioDialog1.DefaultProjectID = ProjectId("R");
    // Row 1 of R's grid is its only scenario, r1.
    prompter.execQueue = {Open(1)};
    ASSERT_TRUE(formDB->OpenScenarioDialog1.execute(id));
    ASSERT_EQ(OpenForm().RememberedCount(), 3);

    // One Yes for the scenario delete and one for the project delete, consumed in that order.
    prompter.answers = {ui::Answer::Yes, ui::Answer::Yes};
    prompter.execQueue = {[&](QDialog& d) {
        auto& f = dynamic_cast<TFrmOpenScenarioDlg&>(d);
        // A new project is selected and first, and stored at once.
        prompter.execQueue.push_front([](QDialog& pd) {
            dynamic_cast<TFrmProjectDlg&>(pd).Edit1->setText(QStringLiteral("Fresh"));
            return int(QDialog::Accepted);
        });
        f.ToolButton1Click();
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Fresh"));
        EXPECT_EQ(f.ComboBox1->itemText(0), QStringLiteral("Fresh"));
        EXPECT_EQ(Count("projects", "short_descr = 'Fresh'"), 1) << "committed";
        // Delete scenario r1 of R: gone from grid and remembered entries.
        f.ComboBox2Select(2);
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("R"));
        f.ToolButton3Click();
        EXPECT_EQ(f.RememberedCount(), 2);
        // Two rows left: the heading and the trailing empty row.
        EXPECT_EQ(f.StringGrid1->RowCount(), 2);
        EXPECT_EQ(Count("wn_scenarios"), 2) << "committed at once";
        EXPECT_EQ(Count("scenarios"), 3) << "the scenarios row stays";
        // Delete project P: both adjacent remembered entries go.
        f.ComboBox1Change(f.ComboBox1->findText(QStringLiteral("P")));
        f.ToolButton2Click();
        EXPECT_EQ(f.RememberedCount(), 0);
        EXPECT_EQ(Count("projects", "short_descr = 'P'"), 0);
        EXPECT_EQ(f.ComboBox1->currentText(), QStringLiteral("Fresh")) << "the newest remaining";
        return Reject()(d);
    }};
    EXPECT_FALSE(formDB->OpenScenarioDialog1.execute(id));
    // Questions are recorded in the order they were asked.
    EXPECT_EQ(prompter.questions(), (QStringList{"CAUTION! Delete the scenario 'r1' ?",
                                                 "CAUTION! Delete the project 'P' with all its scenarios ?"}));
}

} // namespace velnor::dbui::test
