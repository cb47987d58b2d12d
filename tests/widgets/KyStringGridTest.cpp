/*
 * Drives TKyStringGrid through its clipboard text functions, popup menu commands, CSV saving,
 * fitted column, row selection, on-demand cell source, mouse mapping and keyboard handling, and
 * checks the cells, sizes, selection and clipboard each leaves behind. MakeGrid builds grids, and
 * Row and ReadFile read the results back. KeyboardForm places a grid between two edit boxes so Tab
 * can enter and leave it. Difference locates the focus frame in two grabbed pictures. All tests
 * share the application clipboard, so each one sets its own clipboard text before it reads the
 * clipboard back.
 */
#include "widgets/KyStringGrid.h"

#include "ScriptedPrompter.h"
#include "core/Errors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace velnor::ui;

namespace {

// A grid of the given size, cells filled from `rows` (row-major).
std::unique_ptr<TKyStringGrid> MakeGrid(int cols, int rowCount, const std::vector<QStringList>& rows = {},
                                        int fixedRows = 0, int fixedCols = 0)
{
    // The fixed rows and columns are set before the sizes. Cells are filled last, so setRow writes
    // into rows that already exist.
    auto g = std::make_unique<TKyStringGrid>();
    g->setFixedRows(fixedRows);
    g->setFixedCols(fixedCols);
    g->setColCount(cols);
    g->setRowCount(rowCount);
    // Only the rows given are filled. With fewer lists than rowCount, the remaining rows stay
    // empty.
    for (int r = 0; r < int(rows.size()); ++r)
        g->setRow(r, rows[std::size_t(r)]);
    return g;
}

// Cells takes the column first and the row second, so this walks every column of one row.
QStringList Row(const TKyStringGrid& g, int row)
{
    QStringList out;
    for (int c = 0; c < g.ColCount(); ++c)
        out << g.Cells(c, row);
    return out;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened is recorded as a failure without stopping the test, and the
    // empty result then fails the comparison.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(KyStringGrid, StartsWithTheDefaultsOfTheFamily)
{
    TKyStringGrid g;
    // A fitted column of -1 is the starting value; FitColumnFillsTheWidth below sets a real one.
    EXPECT_EQ(g.FitColToWidth(), -1);
    EXPECT_FALSE(g.goPasteNonEditable());
    EXPECT_EQ(g.SelectedCellColor(), QColor(0, 64, 128));
    EXPECT_EQ(g.SelectedFontColor(), QColor(Qt::white));
    EXPECT_EQ(g.DefaultRowHeight(), 18);
    const QStringList names{"mnItemSelectAll", "mnItemCopy", "mnItemPaste", "mnSaveCSV"};
    const QStringList captions{"Select all", "Copy", "Paste", "Save to CSV-file"};
    const auto actions = g.popupMenu()->actions();
    ASSERT_EQ(actions.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(actions[i]->objectName(), names[i]);
        EXPECT_EQ(actions[i]->text(), captions[i]);
        EXPECT_TRUE(actions[i]->shortcut().isEmpty());
    }
    // The lowest byte becomes red: 0x7EACC2 gives red 0xC2=194, green 0xAC=172, blue 0x7E=126.
    EXPECT_EQ(ColorFromBGR(0x7EACC2), QColor(194, 172, 126));
}

TEST(KyStringGrid, CopyLaysOutTabsAndCrLfForEveryRow)
{
    auto g = MakeGrid(3, 3, {{"h1", "h2", "h3"}, {"a", "b", "c"}, {"d", "e", "f"}}, 1);
    // The arguments read as left column, right column, top row, bottom row. Columns 0..2 of rows
    // 1..2 give two tab-joined lines, each ending in CR LF.
    StringGridToClipboard(*g, 0, 2, 1, 2);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\tb\tc\r\nd\te\tf\r\n"));
    // A top row below the bottom row yields no text at all.
    EXPECT_EQ(StringGridToText(*g, 0, 2, 2, 1), QString());
    // A right column left of the left column yields no cells, but each row of 1..2 still ends its
    // line, giving two bare CR LFs.
    EXPECT_EQ(StringGridToText(*g, 2, 1, 1, 2), QStringLiteral("\r\n\r\n"));
}

TEST(KyStringGrid, PasteGrowsTheGridWithoutFitAndNotForTheFinalLineEnd)
{
    auto g = MakeGrid(2, 2);
    // Pasting starts at column 1, row 1. Two values per line need column 2, so ColCount grows to
    // 3. Two lines fill rows 1..2, so RowCount grows to 3. The final CR LF adds no fourth row.
    TextToStringGrid(*g, QStringLiteral("1\t2\r\n3\t4\r\n"), 1, 1);
    EXPECT_EQ(g->ColCount(), 3);
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(Row(*g, 1), (QStringList{"", "1", "2"}));
    EXPECT_EQ(Row(*g, 2), (QStringList{"", "3", "4"}));
}

TEST(KyStringGrid, PasteInFitModeKeepsTheSizeAndDropsOutsideValues)
{
    auto g = MakeGrid(2, 2);
    // The trailing true is fit mode. Only "1" lands inside the 2x2 grid at (1,1); "2", "3" and "4"
    // fall outside and are dropped.
    TextToStringGrid(*g, QStringLiteral("1\t2\r\n3\t4\r\n"), 1, 1, true);
    EXPECT_EQ(g->ColCount(), 2);
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(Row(*g, 1), (QStringList{"", "1"}));
    EXPECT_EQ(Row(*g, 0), (QStringList{"", ""}));
}

TEST(KyStringGrid, PasteReadsRowsEndedByLfAndKeepsEmptyCellsOfTabs)
{
    // Text from other programs of this desktop ends its lines with LF only.
    auto g = MakeGrid(3, 3, {{"x", "x", "x"}, {"x", "x", "x"}, {"x", "x", "x"}});
    // The empty field between the two tabs writes "" over the "x". The short line "d" writes only
    // its first cell, so the rest of row 2 keeps its old text.
    TextToStringGrid(*g, QStringLiteral("a\t\tc\nd"), 0, 1, true);
    EXPECT_EQ(Row(*g, 1), (QStringList{"a", "", "c"}));
    EXPECT_EQ(Row(*g, 2), (QStringList{"d", "x", "x"}));
    EXPECT_EQ(Row(*g, 0), (QStringList{"x", "x", "x"}));
}

TEST(KyStringGrid, CopiedTextPastesIntoAnotherGridUnchanged)
{
    // Commas, spaces and empty cells must survive the round trip. The 1x1 target grows to 3x2
    // because ClipboardToStringGrid is called without fit.
    auto from = MakeGrid(3, 2, {{"1,5", "a b", ""}, {"x", "", "z"}});
    auto to = MakeGrid(1, 1);
    StringGridToClipboard(*from, 0, 2, 0, 1);
    ClipboardToStringGrid(*to, 0, 0);
    EXPECT_EQ(to->ColCount(), 3);
    EXPECT_EQ(to->RowCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(Row(*to, r), Row(*from, r));
}

TEST(KyStringGrid, PasteCommandNeedsAnEditableGridOrPasteNonEditable)
{
    QApplication::clipboard()->setText(QStringLiteral("7\r\n"));
    // The grid has one fixed row and one fixed column, and no goEditing option.
    auto g = MakeGrid(2, 3, {}, 1, 1);
    g->setSelection({1, 1, 1, 1});
    // Without goEditing or goPasteNonEditable, the paste command changes nothing, and updateItems
    // disables its menu item.
    g->clickPopupMenu(QStringLiteral("mnItemPaste"));
    EXPECT_EQ(g->Cells(1, 1), QString());
    g->popupMenu()->updateItems();
    EXPECT_FALSE(g->popupMenu()->findChild<QAction*>("mnItemPaste")->isEnabled());

    g->setGoPasteNonEditable(true);
    g->popupMenu()->updateItems();
    EXPECT_TRUE(g->popupMenu()->findChild<QAction*>("mnItemPaste")->isEnabled());
    // The start is never inside the fixed rows and columns.
    g->setSelection({0, 0, 0, 0});
    // The selection starts inside the fixed row and column, yet the value lands at (1,1).
    g->clickPopupMenu(QStringLiteral("mnItemPaste"));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("7"));
    // The single value fits, so the grid keeps its three rows.
    EXPECT_EQ(g->RowCount(), 3);

    QApplication::clipboard()->setText(QString());
    // An empty clipboard leaves the cells as they were.
    g->clickPopupMenu(QStringLiteral("mnItemPaste"));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("7"));
}

TEST(KyStringGrid, SelectAllThenCopyTakesTheHeaderRowToo)
{
    auto g = MakeGrid(2, 3, {{"A", "B"}, {"1", "2"}, {"3", "4"}}, 1);
    g->setOptions(goRangeSelect | goRowSelect);
    g->setSelection({0, 2, 1, 2});
    // With range selection, copy takes only the selected row 2.
    g->clickPopupMenu(QStringLiteral("mnItemCopy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3\t4\r\n"));
    g->clickPopupMenu(QStringLiteral("mnItemSelectAll"));
    // Select all reaches back to row 0, the fixed header, so the next copy includes the header
    // line.
    EXPECT_EQ(g->Selection(), (TGridRect{0, 0, 1, 2}));
    g->clickPopupMenu(QStringLiteral("mnItemCopy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A\tB\r\n1\t2\r\n3\t4\r\n"));
}

TEST(KyStringGrid, CopyTakesTheWholeGridWhenEditableOrWithoutRangeSelection)
{
    // Both without goRangeSelect and with goEditing, the menu copy ignores the one-cell selection
    // and copies every row, header included.
    for (unsigned options : {0u, unsigned(goRangeSelect | goEditing)}) {
        auto g = MakeGrid(2, 2, {{"A", "B"}, {"1", "2"}}, 1);
        g->setOptions(options);
        g->setSelection({1, 1, 1, 1});
        g->clickPopupMenu(QStringLiteral("mnItemCopy"));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A\tB\r\n1\t2\r\n")) << options;
    }
}

TEST(KyStringGrid, CsvQuotesOnlyTextsWithCommasAndKeepsQuotesUndoubled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    auto g = MakeGrid(3, 2, {{"h", "", "x"}, {"1,5", "say \"hi\"", "\"a,b\""}}, 1);
    // A zero-width column is still written: column 1's "" and say "hi" appear in the file.
    g->setColWidths(1, 0);
    g->saveToCSV(path);
    // Only fields containing a comma are quoted, and quotes inside a field are not doubled. The
    // field "a,b" with its own quotes is therefore wrapped as ""a,b"". Empty cells leave nothing
    // between commas.
    EXPECT_EQ(ReadFile(path), QByteArray("h,,x\r\n\"1,5\",say \"hi\",\"\"a,b\"\"\r\n"));
}

TEST(KyStringGrid, CsvCommandAsksForAFileAndReportsAWriteError)
{
    QTemporaryDir dir;
    velnor::test::ScriptedPrompter prompter;
    auto g = MakeGrid(1, 1, {{"v"}});
    // The prompter answers the file dialog with the queued name and records what it showed and the
    // errors it reported.
    g->setPrompter(&prompter);

    prompter.fileNames = {dir.filePath(QStringLiteral("out"))};
    g->clickPopupMenu(QStringLiteral("mnSaveCSV"));
    // The name "out" was given without an extension, and the file is saved as out.csv.
    EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("out.csv"))), QByteArray("v\r\n"));
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown[0].filter.contains(QStringLiteral("*.csv")));

    // The folders in this path do not exist, so the write fails. The menu command reports the
    // failure through the prompter, with the path on its own line, rather than throwing.
    const QString bad = dir.filePath(QStringLiteral("missing/dir/x.csv"));
    prompter.fileNames = {bad};
    g->clickPopupMenu(QStringLiteral("mnSaveCSV"));
    EXPECT_EQ(prompter.errors(), QStringList{"Unable to write to file:\n" + bad});

    // /dev/full can be opened but rejects writes. Called directly rather than through the menu,
    // saveToCSV throws IoError. This is checked only where that device exists.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        auto big = MakeGrid(1, 1, {{QString(70000, QLatin1Char('x'))}});
        EXPECT_THROW(big->saveToCSV(QStringLiteral("/dev/full")), velnor::IoError);
    }
}

TEST(KyStringGrid, FitColumnFillsTheWidthButNeverBelowThirtyPixels)
{
    auto g = MakeGrid(6, 3);
    for (int c = 0; c < 6; ++c)
        g->setColWidths(c, 40);
    // Six columns of 40 pixels are set, and column 3 is made the one that stretches.
    g->SetFitColToWidth(3);
    g->resize(400, 200);
    g->show();
    QApplication::processEvents();
    const int before = g->ColWidths(3);
    int sum = 0;
    for (int c = 0; c < 6; ++c)
        sum += g->ColWidths(c);
    // After layout, the stretched column takes up exactly the room the others leave in the
    // viewport.
    EXPECT_EQ(sum, g->viewport()->width());

    g->resize(500, 200);
    QApplication::processEvents();
    // The widget grew by 100 pixels, and all 100 go to column 3.
    EXPECT_EQ(g->ColWidths(3), before + 100);
    // Widening another column takes the room from the stretched one; setting
    // the stretched column's own width changes nothing.
    g->setColWidths(0, 60);
    // Column 0 grew from 40 to 60, so column 3 gives up those 20 pixels: before + 100 - 20.
    EXPECT_EQ(g->ColWidths(3), before + 80);
    g->setColWidths(3, 10);
    EXPECT_EQ(g->ColWidths(3), before + 80);

    // At 150 pixels wide, the other columns alone take 60 + 4*40 = 220. The stretched width would
    // come out negative, so it is held at KYMINCOLWIDTH.
    g->resize(150, 200);
    QApplication::processEvents();
    EXPECT_EQ(g->ColWidths(3), KYMINCOLWIDTH);

    // Rows enough for a vertical scroll bar: the columns still fill the rest.
    g->resize(400, 200);
    // One hundred rows no longer fit in 200 pixels. The stretch then allows for the vertical bar,
    // so no horizontal bar appears.
    g->setRowCount(100);
    QApplication::processEvents();
    EXPECT_TRUE(g->verticalScrollBar()->isVisible());
    sum = 0;
    for (int c = 0; c < 6; ++c)
        sum += g->ColWidths(c);
    EXPECT_EQ(sum, g->viewport()->width());
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible());

    // A column that does not exist yet is stored and waits for the columns.
    auto h = MakeGrid(6, 2);
    h->SetFitColToWidth(7);
    h->resize(600, 100);
    h->show();
    QApplication::processEvents();
    EXPECT_EQ(h->FitColToWidth(), 7);
    // While column 7 is missing, nothing stretches, and column 5 keeps the 64 pixels it started
    // with.
    EXPECT_EQ(h->ColWidths(5), 64);
    h->setColCount(8);
    QApplication::processEvents();
    // Once the grid has eight columns, the stored column 7 starts to stretch.
    EXPECT_GT(h->ColWidths(7), 64);
}

TEST(KyStringGrid, RowSelectionSpansWholeRowsAndSurvivesARebuild)
{
    auto g = MakeGrid(4, 5, {}, 1);
    g->setOptions(goRangeSelect | goRowSelect);
    g->setSelection({2, 2, 2, 3});
    // With goRowSelect, the selection is widened to columns 0..3 of rows 2..3.
    EXPECT_EQ(g->Selection(), (TGridRect{0, 2, 3, 3}));
    // The rebuild passes 4*6 = 24 texts for 4 columns by 6 rows, and the selection is kept.
    g->assign(4, 6, std::vector<QString>(24, QStringLiteral("z")));
    EXPECT_EQ(g->Selection(), (TGridRect{0, 2, 3, 3}));
}

TEST(KyStringGrid, CellSourceTextsCellsOnDemandUntilTheFirstChange)
{
    // Cells of a source read, copy and save as held texts do, and no data row
    // is asked for before it is read; a change takes every text in, so later
    // reads no longer ask the source.
    int asked = 0;
    // Only data rows increment the counter. Row 0 gives "H<col>", and every other cell gives
    // "<col>,<row>".
    const auto source = [&asked](int col, int row) {
        asked += row > 0 ? 1 : 0;
        return row == 0 ? QStringLiteral("H%1").arg(col) : QStringLiteral("%1,%2").arg(col).arg(row);
    };
    auto g = MakeGrid(2, 3, {}, 1);
    g->setOptions(goRangeSelect | goRowSelect);
    g->setSelection({0, 2, 1, 2});
    // Three columns of four rows are assigned. Assigning asks the source nothing, and the row
    // selection widens its right edge to column 2.
    g->assignSource(3, 4, source);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(g->Selection(), (TGridRect{0, 2, 2, 2}));
    EXPECT_EQ(Row(*g, 0), (QStringList{"H0", "H1", "H2"}));
    EXPECT_EQ(g->Cells(2, 3), QStringLiteral("2,3"));
    // Cells outside the 3x4 grid read empty without asking the source.
    EXPECT_EQ(g->Cells(3, 1), QString());
    EXPECT_EQ(g->Cells(0, 4), QString());
    g->clickPopupMenu(QStringLiteral("mnItemCopy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("0,2\t1,2\t2,2\r\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.csv"));
    g->saveToCSV(path);
    // Every data text contains a comma, so every data field is quoted, while the H headers are
    // not.
    EXPECT_EQ(ReadFile(path), QByteArray("H0,H1,H2\r\n\"0,1\",\"1,1\",\"2,1\"\r\n\"0,2\",\"1,2\",\"2,2\"\r\n"
                                         "\"0,3\",\"1,3\",\"2,3\"\r\n"));

    // The first change takes all texts in from the source. After the counter is reset, later reads
    // must not call the source.
    g->setCells(1, 2, QStringLiteral("x"));
    asked = 0;
    EXPECT_EQ(Row(*g, 2), (QStringList{"0,2", "x", "2,2"}));
    // The added row 4 is empty, and row 3 keeps the text taken from the source.
    g->setRowCount(5);
    EXPECT_EQ(Row(*g, 4), (QStringList{"", "", ""}));
    EXPECT_EQ(g->Cells(2, 3), QStringLiteral("2,3"));
    EXPECT_EQ(asked, 0);

    // A new source, or held texts, replace the whole content.
    g->assignSource(3, 2, source);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("1,1"));
    // A column added to a source-backed grid reads empty.
    g->setColCount(4);
    EXPECT_EQ(Row(*g, 1), (QStringList{"0,1", "1,1", "2,1", ""}));
    g->assignSource(1, 2, source);
    // The held texts replace the source, so row 1, outside the new 1x1 grid, reads empty.
    g->assign(1, 1, {QStringLiteral("held")});
    EXPECT_EQ(g->Cells(0, 0), QStringLiteral("held"));
    EXPECT_EQ(g->Cells(0, 1), QString());

    // Shown, a long list asks only for the rows in sight.
    g->assignSource(3, 100000, source);
    g->resize(300, 200);
    g->show();
    asked = 0;
    QApplication::processEvents();
    g->viewport()->repaint();
    EXPECT_GT(asked, 0);
    // The counter counts cells, so fewer than 3*30 calls means fewer than thirty rows of three
    // columns were asked for, out of 100000.
    EXPECT_LT(asked, 3 * 30);
}

TEST(KyStringGrid, MouseToCellCountsTheHeaderLineAsRowZero)
{
    auto g = MakeGrid(2, 4, {}, 1);
    g->setColWidths(0, 50);
    g->setColWidths(1, 50);
    g->resize(200, 200);
    g->show();
    QApplication::processEvents();
    int col = 0, row = 0;
    const int top = g->viewport()->y();
    // A point 5 pixels above the viewport lies in the header line and maps to row 0. At x 60, past
    // column 0's 50 pixels, it maps to column 1.
    g->MouseToCell(QPoint(g->viewport()->x() + 60, top - 5), col, row);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 1);
    // One row height of 18 plus 5 puts the point in the second view row, which is grid row 2
    // because row 0 is drawn as the header.
    g->MouseToCell(QPoint(g->viewport()->x() + 5, top + 18 + 5), col, row);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 0);
    g->MouseToCell(QPoint(g->viewport()->x() + 5, top + 150), col, row);
    // Three data rows of 18 pixels end at 54, so a point 150 pixels down is past every row and
    // gives row -1.
    EXPECT_EQ(row, -1);
}

TEST(KyStringGrid, ClicksSelectWholeRowsAndShiftClickExtendsTheRange)
{
    auto g = MakeGrid(3, 6, {}, 1);
    g->setOptions(goRangeSelect | goRowSelect);
    g->resize(300, 200);
    g->show();
    QApplication::processEvents();
    std::vector<QPoint> pressed;
    QObject::connect(g.get(), &TKyStringGrid::mousePressed,
                     [&](Qt::MouseButton, const QPoint& pos) { pressed.push_back(pos); });
    // Grid row r is view row r - 1 below the header line.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(70, g->rowViewportPosition(1) + 5));
    // A click in view row 1 selects all three columns of grid row 2.
    EXPECT_EQ(g->Selection(), (TGridRect{0, 2, 2, 2}));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(10, g->rowViewportPosition(3) + 5));
    // Shift+click on view row 3, which is grid row 4, extends the range from row 2 to row 4.
    EXPECT_EQ(g->Selection(), (TGridRect{0, 2, 2, 4}));
    ASSERT_EQ(pressed.size(), 2u);
    int col = -1, row = -1;
    // The reported press position is in the coordinates MouseToCell takes: x 70 maps back to
    // column 1, row 2.
    g->MouseToCell(pressed[0], col, row);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);
}

namespace {

// A form of an edit box, a grid and a second edit box, shown and active, with
// the focus on the first box.
struct KeyboardForm {
    // The form is declared first, so it exists before the widgets parented to it. It owns and
    // deletes them, which is why raw pointers suffice.
    QWidget form;
    QLineEdit* before = new QLineEdit(&form);
    TKyStringGrid* grid = new TKyStringGrid(&form);
    QLineEdit* after = new QLineEdit(&form);

    // A month table: one header row, a label column, two editable columns.
    explicit KeyboardForm(unsigned options = goEditing | goRangeSelect)
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->setFixedRows(1);
        grid->setFixedCols(1);
        grid->setColCount(3);
        grid->setRowCount(4);
        grid->setRow(0, {"Month", "A", "B"});
        for (int r = 1; r < 4; ++r)
            grid->setCells(0, r, QStringLiteral("M%1").arg(r));
        grid->setOptions(options);
        form.resize(300, 300);
        form.show();
        // The window must be active and the focus on `before`, so the first Tab moves into the
        // grid.
        QApplication::setActiveWindow(&form);
        before->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to whatever widget has focus, including an open cell editor. Processing events
        // afterwards lets any focus change settle before the next check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    std::pair<int, int> cell() const
    {
        int col = -1, row = -1;
        // The cell is returned as (column, row).
        grid->CurrentCell(col, row);
        return {col, row};
    }
};

} // namespace

TEST(KyStringGridKeyboard, TabWalksTheEditableCellsAndLeavesPastTheLast)
{
    KeyboardForm f;
    f.press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.grid);
    // The walk goes row by row and skips column 0 and header row 0.
    const std::vector<std::pair<int, int>> walk{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}};
    for (std::size_t i = 0; i < walk.size(); ++i) {
        EXPECT_EQ(f.cell(), walk[i]) << "step " << i;
        if (i + 1 < walk.size())
            f.press(Qt::Key_Tab);
    }
    f.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.after);
    // Shift+Tab comes back in at the last cell and walks backwards out of the top.
    f.press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
    EXPECT_EQ(f.cell(), (std::pair{2, 3}));
    // Five of these six steps walk back to (1,1), and the sixth leaves the grid for `before`.
    for (int i = 0; i < 6; ++i)
        f.press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.before);
}

TEST(KyStringGridKeyboard, CtrlTabLeavesFromAnyCellAlsoWhileTyping)
{
    KeyboardForm f;
    f.press(Qt::Key_Tab);
    f.press(Qt::Key_Tab);
    // The second Tab has moved to (2,1). Ctrl+Tab leaves from there without walking the remaining
    // cells.
    f.press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.after);
    f.press(Qt::Key_Tab, Qt::ShiftModifier);
    f.press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.before);

    // Typing opens the cell; Ctrl+Tab keeps the text and leaves.
    f.press(Qt::Key_Tab);
    f.press(Qt::Key_7);
    ASSERT_NE(QApplication::focusWidget(), f.grid) << "typing opens an editor";
    // Ctrl+Tab commits the typed 7 before moving focus to `after`.
    f.press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(f.grid->Cells(1, 1), "7");
    EXPECT_EQ(QApplication::focusWidget(), f.after);
}

TEST(KyStringGridKeyboard, TypingNeverReachesLabelsAndTabKeepsTheTypedCell)
{
    KeyboardForm f;
    f.grid->setFixedCols(0);
    // Column 0 is no longer fixed but read-only, and Tab still enters at (1,1).
    f.grid->setColReadOnly(0, true);
    f.press(Qt::Key_Tab);
    EXPECT_EQ(f.cell(), (std::pair{1, 1}));
    // Left stops at the label column, Up at the header row.
    f.press(Qt::Key_Left);
    f.press(Qt::Key_Up);
    EXPECT_EQ(f.cell(), (std::pair{1, 1}));
    f.press(Qt::Key_Down);
    f.press(Qt::Key_Right);
    EXPECT_EQ(f.cell(), (std::pair{2, 2}));
    f.press(Qt::Key_Right);
    EXPECT_EQ(f.cell(), (std::pair{2, 2}));
    // Typed text is kept by Tab, and the walk goes on to the next row's first
    // editable cell, not the label.
    f.press(Qt::Key_4);
    f.press(Qt::Key_2);
    // Tab commits "42", then skips read-only column 0 and lands at (1,3).
    f.press(Qt::Key_Tab);
    EXPECT_EQ(f.grid->Cells(2, 2), "42");
    EXPECT_EQ(f.cell(), (std::pair{1, 3}));
    EXPECT_EQ(f.grid->Cells(0, 1), "M1");
    EXPECT_FALSE(f.grid->isCellEditable(0, 1));
}

TEST(KyStringGridKeyboard, EnterWhileTypingOnlyCommitsTheCell)
{
    KeyboardForm f;
    QDialog dialog;
    auto* grid = new TKyStringGrid(&dialog);
    grid->setFixedRows(0);
    grid->setFixedCols(0);
    grid->setColCount(2);
    grid->setRowCount(2);
    grid->setOptions(goEditing);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addWidget(ok);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Only the static press of f is used here; the dialog is active and its grid has focus.
    f.press(Qt::Key_5);
    // The first Return closes the editor with "5" and does not reach the dialog's default button.
    f.press(Qt::Key_Return);
    EXPECT_EQ(grid->Cells(0, 0), "5");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Not typing, Enter is the dialog's.
    ASSERT_EQ(QApplication::focusWidget(), grid);
    // With no editor open, Return triggers the default button and accepts the dialog.
    f.press(Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(KyStringGridKeyboard, CtrlCAndCtrlVCopyAndPasteAsASpreadsheetDoes)
{
    KeyboardForm f;
    f.grid->setFixedCols(0);
    f.grid->setColReadOnly(0, true);
    f.press(Qt::Key_Tab);
    ASSERT_EQ(f.cell(), (std::pair{1, 1}));
    // Two columns of two rows from a spreadsheet land from the keyboard's cell on.
    QApplication::clipboard()->setText(QStringLiteral("7\t8\r\n9\t10\r\n"));
    // Keyboard paste starts at the current cell (1,1) and fills the 2x2 block. Unlike
    // TextToStringGrid without fit, it does not grow the grid.
    f.press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Row(*f.grid, 1), (QStringList{"M1", "7", "8"}));
    EXPECT_EQ(Row(*f.grid, 2), (QStringList{"M2", "9", "10"}));
    EXPECT_EQ(f.grid->RowCount(), 4) << "the grid keeps its size";
    // From the label column the paste starts beside it, not over the labels.
    f.grid->setSelection({0, 3, 0, 3});
    QApplication::clipboard()->setText(QStringLiteral("5\r\n"));
    f.press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Row(*f.grid, 3), (QStringList{"M3", "5", ""}));
    // Ctrl+C takes the selected cells only.
    f.grid->setSelection({1, 1, 2, 2});
    // Ctrl+C copies only the selection, unlike the menu copy of an editable grid above, which
    // takes every row.
    f.press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("7\t8\r\n9\t10\r\n"));
    EXPECT_EQ(QApplication::focusWidget(), f.grid);
}

TEST(KyStringGridKeyboard, CtrlVLeavesAGridTheUserCannotEditAlone)
{
    // This grid has no goEditing option.
    KeyboardForm f(goRangeSelect);
    f.grid->setCells(1, 1, "a");
    f.grid->setFocus(Qt::TabFocusReason);
    f.grid->setSelection({1, 1, 1, 1});
    QApplication::clipboard()->setText(QStringLiteral("7\r\n"));
    // Ctrl+V changes nothing in a grid the user cannot edit, yet Ctrl+C still copies the selected
    // cell.
    f.press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.grid->Cells(1, 1), "a");
    f.press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\r\n"));
}

TEST(KyStringGridKeyboard, ListGridIsLeftByTabAndReportsEnterWhenAsked)
{
    KeyboardForm f(goRangeSelect | goRowSelect);
    f.press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.grid);
    f.press(Qt::Key_Down);
    int entered = 0;
    QObject::connect(f.grid, &TKyStringGrid::enterPressed, [&] { ++entered; });
    // In a row-selecting grid without editing, Return emits enterPressed once.
    f.press(Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    // Tab leaves for `after` rather than walking the cells.
    f.press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.after);
}

namespace {

// The smallest rectangle holding every pixel in which two pictures of a
// widget differ, in the widget's (unscaled) coordinates.
QRectF Difference(const QImage& a, const QImage& b)
{
    // An empty QRect united with a 1x1 rect gives that rect, so the box grows from the first
    // differing pixel. It stays empty if the pictures match.
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    // Dividing by the pixel ratio gives widget units: at 1.5, a box 150 pixels wide becomes 100.
    const double scale = a.devicePixelRatio();
    return QRectF(box.x() / scale, box.y() / scale, box.width() / scale, box.height() / scale);
}

} // namespace

TEST(KyStringGridKeyboard, AFocusedGridFramesTheCellOrRowItsCommandsTake)
{
    // A list marks the whole row Enter opens and Delete takes; a table marks
    // the one cell typing goes into.
    const struct {
        const char* grid;
        unsigned options;
        bool wholeRow;
    } cases[] = {{"list", goRangeSelect | goRowSelect, true}, {"month table", goEditing | goRangeSelect, false}};
    for (const auto& c : cases) {
        KeyboardForm f(c.options);
        for (int r = 1; r < 4; ++r)
            f.grid->setCells(1, r, QStringLiteral("%1").arg(r * 10));
        // After the rebuild, the current cell is expected back at (1,1) with the selection's top
        // on row 1.
        f.grid->setRowCount(5); // a rebuild
        // After the rebuild the keyboard is on the cell the selection defaults to.
        EXPECT_EQ(f.cell(), (std::pair{1, 1})) << c.grid;
        EXPECT_EQ(f.grid->Selection().Top, 1) << c.grid;

        // The two pictures differ only by what focus draws, so their difference is the focus
        // frame.
        const QImage unfocused = f.grid->viewport()->grab().toImage();
        f.grid->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(f.grid->hasFocus()) << c.grid;
        const QImage focused = f.grid->viewport()->grab().toImage();
        const QRectF frame = Difference(unfocused, focused);
        ASSERT_FALSE(frame.isEmpty()) << c.grid << ": nothing shows where the keyboard is";
        // Grid row 1 is view row 0, since the header row is drawn as the header.
        const int top = f.grid->rowViewportPosition(0);
        const int left = c.wholeRow ? 0 : f.grid->columnViewportPosition(1);
        // A whole row spans the header's full length, while a single cell spans column 1's width.
        const int width = c.wholeRow ? f.grid->horizontalHeader()->length() : f.grid->columnWidth(1);
        const QRectF expected(left, top, width, f.grid->rowHeight(0));
        // On the cell's or the row's edges, give or take the gaps of a dotted line.
        constexpr double slack = 1.5;
        EXPECT_LE(std::abs(frame.left() - expected.left()), slack) << c.grid;
        EXPECT_LE(std::abs(frame.right() - expected.right()), slack) << c.grid;
        EXPECT_LE(std::abs(frame.top() - expected.top()), slack) << c.grid;
        EXPECT_LE(std::abs(frame.bottom() - expected.bottom()), slack) << c.grid;
    }
}
