// Every dialog by keyboard: Tab walks each dialog's controls in the order they
// are laid out, from its first input, through its grid and out of it again;
// Enter confirms, except while a grid cell is being typed in.

#include "EditorFixture.h"
#include "FormChecks.h"

#include "app/Dispatch.h"
#include "editors/FrmFarm.h"
#include "editors/FrmFarmData.h"
#include "editors/FrmIndust.h"
#include "editors/FrmIndustData.h"
#include "editors/FrmIrig.h"
#include "editors/FrmIrigData.h"
#include "editors/FrmIrrigConsumData.h"
#include "editors/FrmPotEvap.h"
#include "editors/FrmWatSup.h"

#include "core/RcrdFuncs.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velnor::test;

namespace {

// Builds a TEditDispatch over the fake services and reaches each form through its accessors, so
// every test sees the forms wired as the dispatch wires them.
class FocusChain : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // FakeServices is both the AppServices and the MainList the dispatch takes, hence it is
        // passed twice; the third argument is null.
        dispatch = std::make_unique<TEditDispatch>(services, services, nullptr);
    }
    void TearDown() override
    {
        // Hiding every top-level widget keeps a form shown by one test from holding focus in the
        // next.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        EditorTest::TearDown();
    }
    static void Press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to whichever widget has focus; processEvents lets focus moves triggered by the
        // key settle before Focus reads them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    static std::string Focus()
    {
        // Gives "-" when nothing has focus, so a failed comparison still prints something
        // readable.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-";
    }

    std::unique_ptr<TEditDispatch> dispatch;
};

TEST_F(FocusChain, EveryDialogIsWalkedByTabInItsLayoutOrder)
{
    const std::vector<double> temps{9.5, 10.2, 12.4, 15.8, 20.3, 24.9, 27.6, 27.2, 23.8, 19.1, 14.6, 11.0};
    // Shared by the list forms; GRID and CANCEL are placeholders replaced by each form's grid and
    // cancel button names.
    const QStringList listChain{"ToolBtnAdd", "ToolBtnDel", "ToolButton1", "GRID", "EdtTopo", "BtnAdd", "CANCEL"};
    const auto chain = [](QStringList names, const QString& grid, const QString& cancel) {
        // names is taken by value, so each call edits its own copy of the template.
        names.replaceInStrings("GRID", grid).replaceInStrings("CANCEL", cancel);
        return names;
    };
    struct Case {
        const char* what;
        std::function<QWidget&()> prepare;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"water supply",
         [&]() -> QWidget& {
             dispatch->FormWatSup().PrepareNew();
             return dispatch->FormWatSup();
         },
         {"EdtTopo", "EdtPop", "BtnDefault", "StrGrdCons", "BtnAdd", "BtnCancel", "SpeedButton1"}},
        {"industry list",
         [&]() -> QWidget& {
             WatConsRec.clear();
             AddExRecInd(WatConsRec, 1, 3, 0);
             dispatch->FormIndust().RefreshGrid();
             return dispatch->FormIndust();
         },
         chain(listChain, "StrGrdIndust", "BtnCancel")},
        {"new industry list (no toponym yet)",
         [&]() -> QWidget& {
             WatConsRec.clear();
             dispatch->FormIndust().RefreshGrid();
             return dispatch->FormIndust();
         },
         {"ToolBtnAdd", "ToolBtnDel", "ToolButton1", "StrGrdIndust", "BtnAdd", "BtnCancel"}},
        {"branch data",
         [&]() -> QWidget& {
             dispatch->FormIndData().updateForm(-1);
             return dispatch->FormIndData();
         },
         {"CmbType", "EdtUnits", "StrGrdIndCons", "BtnUpdate", "Button1", "BtnRestore", "SpeedButton1"}},
        {"farming list",
         [&]() -> QWidget& {
             WatConsRec.clear();
             AddExRecFarm(WatConsRec, 1, 420, 0);
             dispatch->FormFarm().RefreshGrid();
             return dispatch->FormFarm();
         },
         chain(listChain, "StrGrdFarm", "BtnCancel")},
        {"animal data (existing: its kind is fixed)",
         [&]() -> QWidget& {
             WatConsRec.clear();
             AddExRecFarm(WatConsRec, 1, 420, 0);
             dispatch->FormFarmData().updateForm(0);
             return dispatch->FormFarmData();
         },
         {"EdtPopulation", "StrGrdFarmCons", "BtnUpdate", "Button1", "BtnRestore", "SpeedButton1"}},
        {"irrigation list",
         [&]() -> QWidget& {
             WatConsRec.clear();
             AddExRecIrig(WatConsRec, MeteoInput{MethBlaneyCriddle, 38.0, 0, temps}, 100, 2, 250, 0);
             dispatch->FormIrig().RefreshGrid();
             return dispatch->FormIrig();
         },
         {"ToolBtnAdd", "ToolBtnDel", "ToolButton1", "StrGrdIrig", "EdtTopo", "BtnMetDat", "BtnAdd", "BtnClose"}},
        {"crop data",
         [&]() -> QWidget& {
             dispatch->FrmIrrigConsData().updateForm(-1);
             return dispatch->FrmIrrigConsData();
         },
         {"CmbCultures", "EdtSemD", "EdtUnits", "EdtLIni", "EdtLDev", "EdtLMid", "EdtLLate", "EdtKcIni", "EdtKcMid",
          "EdtKcLate", "BtnUpdate", "Button2", "BtnRestore", "SpeedButton1"}},
        {"meteorological data, Penman-Monteith",
         [&]() -> QWidget& {
             // Penman-Monteith shows the latitude box and the open-water ETo button; the empirical
             // layout below has neither.
             dispatch->FormIrigData().SetMethod(irmPN);
             return dispatch->FormIrigData();
         },
         {"CheckBoxBC", "CheckBoxMBC", "CheckBoxPM", "CheckBoxEMP", "StrGrdMonthsTemp", "EdtPhi", "CmbClima",
          "BtnPaste", "BtnLast", "BtnPotEvapRef", "BtnPotEvapWat", "BtnOk", "SpeedButton1"}},
        {"meteorological data, empirical",
         [&]() -> QWidget& {
             dispatch->FormIrigData().SetMethod(irmEMP);
             return dispatch->FormIrigData();
         },
         {"CheckBoxBC", "CheckBoxMBC", "CheckBoxPM", "CheckBoxEMP", "StrGrdMonthsTemp", "CmbClima", "BtnPaste",
          "BtnLast", "BtnPotEvapRef", "BtnOk", "SpeedButton1"}},
        {"ETo view",
         [&]() -> QWidget& { return dispatch->FormPotEvap(); },
         {"StrGrdTot", "BtnCopy"}},
    };
    for (const Case& c : cases) {
        QWidget& form = c.prepare();
        // TabWalk returns the object names focus passes through, compared whole so a skipped or
        // extra stop fails.
        EXPECT_EQ(TabWalk(form), c.expected) << c.what;
        // Shown again, the form starts at its first input once more.
        form.hide();
        ShowActive(form);
        EXPECT_EQ(Focus(), c.expected.first().toStdString()) << c.what;
        form.hide();
    }
}

TEST_F(FocusChain, TypingIntoTheGridStartsAtTheFirstValueAndCtrlTabLeavesIt)
{
    TFormWatSup& f = dispatch->FormWatSup();
    f.PrepareNew();
    ShowActive(f);
    // Three Tabs from the first input: EdtPop, BtnDefault, then the grid.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focus(), "StrGrdCons");
    // The first key lands in January's consumption, not on its name.
    Press(Qt::Key_1);
    Press(Qt::Key_2);
    Press(Qt::Key_0);
    // Down moves to February, where 9 is typed; Ctrl+Tab then leaves the grid and commits it.
    Press(Qt::Key_Down);
    Press(Qt::Key_9);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    // This grid has no heading row: row 0 is January, so column 1 row 0 holds its value.
    EXPECT_EQ(Cell(*f.StrGrdCons, 0, 0), "January");
    EXPECT_EQ(Cell(*f.StrGrdCons, 1, 0), "120");
    EXPECT_EQ(Cell(*f.StrGrdCons, 1, 1), "9");
    // Out of the table the keys reach OK, never the Default that would
    // replace what was typed.
    EXPECT_EQ(Focus(), "BtnAdd");
    // Shift+Tab comes back in at December; Ctrl+Shift+Tab leaves at once.
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), "StrGrdCons");
    int col = -1, row = -1;
    f.StrGrdCons->CurrentCell(col, row);
    // Row 11 is December, the grid's last value cell.
    EXPECT_EQ(std::pair(col, row), std::pair(1, 11));
    Press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // Leaving backwards skips the rest of the grid and lands on the control before it.
    EXPECT_EQ(Focus(), "BtnDefault");
}

TEST_F(FocusChain, EnterConfirmsButCommitsOnlyTheCellWhileTyping)
{
    TFormWatSup& f = dispatch->FormWatSup();
    f.PrepareNew();
    // The defaults fill every month, so the toponym, population and one typed cell are all that is
    // left to enter before the checks.
    f.BtnDefaultClick();
    ShowActive(f);
    QTest::keyClicks(f.EdtTopo, "Kalamaki");
    Press(Qt::Key_Tab);
    QTest::keyClicks(f.EdtPop, "12400");
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    // The digit starts editing January's value; the first Return ends that edit, and only the
    // second reaches OK.
    Press(Qt::Key_8);
    Press(Qt::Key_Return);
    EXPECT_EQ(Cell(*f.StrGrdCons, 1, 0), "8");
    EXPECT_TRUE(f.isVisible()) << "Enter in a cell only commits it";
    EXPECT_FALSE(services.changed);
    Press(Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(services.changed);
    EXPECT_TRUE(prompter().errors().isEmpty());
}

TEST_F(FocusChain, TypedValuesLeftByCtrlTabAreAcceptedByEnter)
{
    TFormWatSup& f = dispatch->FormWatSup();
    f.PrepareNew();
    ShowActive(f);
    QTest::keyClicks(f.EdtPop, "900");
    f.StrGrdCons->setFocus(Qt::TabFocusReason);
    // Each pass types 95 and tabs to the next value cell; on the twelfth pass Ctrl+Tab leaves the
    // grid while the last cell is still being typed.
    for (int m = 0; m < 12; ++m) {
        Press(Qt::Key_9);
        Press(Qt::Key_5);
        Press(Qt::Key_Tab, m == 11 ? Qt::ControlModifier : Qt::NoModifier);
    }
    EXPECT_EQ(Focus(), "BtnAdd");
    Press(Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Index 11 is December, the value that was still being typed when the grid was left.
    EXPECT_EQ(f.Consumptions()[11], 95.0);
    EXPECT_TRUE(prompter().questions().isEmpty());
}

TEST_F(FocusChain, EveryEditableGridTakesCtrlVAtTheKeyboardsCell)
{
    struct Case {
        const char* what;
        std::function<QWidget&()> prepare;
        std::function<TKyStringGrid&()> grid;
        int col, row; // the first value cell
    };
    const std::vector<Case> cases{
        {"water supply",
         [&]() -> QWidget& {
             dispatch->FormWatSup().PrepareNew();
             return dispatch->FormWatSup();
         },
         [&]() -> TKyStringGrid& { return *dispatch->FormWatSup().StrGrdCons; }, 1, 0},
        {"branch data",
         [&]() -> QWidget& {
             dispatch->FormIndData().updateForm(-1);
             return dispatch->FormIndData();
         },
         [&]() -> TKyStringGrid& { return *dispatch->FormIndData().StrGrdIndCons; }, 1, 1},
        {"animal data",
         [&]() -> QWidget& {
             dispatch->FormFarmData().updateForm(-1);
             return dispatch->FormFarmData();
         },
         [&]() -> TKyStringGrid& { return *dispatch->FormFarmData().StrGrdFarmCons; }, 1, 1},
        {"meteorological data",
         [&]() -> QWidget& {
             dispatch->FormIrigData().SetMethod(irmPN);
             return dispatch->FormIrigData();
         },
         [&]() -> TKyStringGrid& { return *dispatch->FormIrigData().StrGrdMonthsTemp; }, 1, 1},
    };
    for (const Case& c : cases) {
        QWidget& form = c.prepare();
        ShowActive(form);
        TKyStringGrid& grid = c.grid();
        grid.setFocus(Qt::TabFocusReason);
        // Two CRLF-separated lines paste down the column from the keyboard's current cell.
        QApplication::clipboard()->setText(QStringLiteral("1.5\r\n2.5\r\n"));
        Press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Cell(grid, c.col, c.row), "1.5") << c.what;
        EXPECT_EQ(Cell(grid, c.col, c.row + 1), "2.5") << c.what;
        // Selecting the two pasted cells and copying gives back the same text, line endings
        // included.
        grid.setSelection({c.col, c.row, c.col, c.row + 1});
        Press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1.5\r\n2.5\r\n")) << c.what;
        form.hide();
    }
}

TEST_F(FocusChain, EnterOnAListRowOpensItsDataDialog)
{
    WatConsRec.clear();
    AddExRecInd(WatConsRec, 1, 3, 0);
    // Two industry records; Down moves the keyboard's row from the first to the second.
    AddExRecInd(WatConsRec, 2, 1, 1);
    TFormIndust& list = dispatch->FormIndust();
    list.RefreshGrid();
    ShowActive(list);
    list.Grid->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Down);
    int opened = -1;
    // Stands in for the data dialog's modal run, recording which record it was opened for.
    prompter().onExec = [&](QDialog& d) {
        opened = static_cast<TFormIndData&>(d).currentWaterConsInd;
        return int(QDialog::Rejected);
    };
    Press(Qt::Key_Return);
    EXPECT_EQ(prompter().texts(ScriptedPrompter::Kind::Dialog), QStringList{"FormIndData"});
    // Index 1 is the second record, the row Down moved to.
    EXPECT_EQ(opened, 1);
    // Enter opened the row's dialog and did not accept the list form itself.
    EXPECT_NE(list.result(), QDialog::Accepted);
}

} // namespace
