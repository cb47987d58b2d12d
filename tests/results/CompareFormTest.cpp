// The comparison form: the working scenario beside another, its tables and
// charts, copying and saving them; the main window's Compare with commands.

#include "EditorFixture.h"
#include "MainFixture.h"
#include "PdfText.h"

#include "core/ExchangeFile.h"
#include "results/FrmCompare.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velnor::test;

namespace {

// Appends one entry for each given user, in the given order, and copies the user into the handle
// that append returns; an empty vector leaves the list as it was.
void Fill(WaterUserList& list, const std::vector<TWaterUser>& users)
{
    for (const TWaterUser& u : users) {
        const auto h = list.append();
        *h = u;
    }
}

// Collects the cells of one row from column 0 to the last, so a whole row can be checked against a
// QStringList in one comparison.
QStringList Row(const TKyStringGrid& grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid.ColCount(); ++c)
        out << grid.Cells(c, row);
    return out;
}

// Reads the y values of one chart series in point order; the index must be in range and the series
// at it must be a QLineSeries, because the cast is not checked.
QList<double> PlottedY(const QChartView& chart, int series)
{
    QList<double> y;
    for (const QPointF& p : static_cast<QLineSeries*>(chart.chart()->series()[series])->points())
        y << p.y();
    return y;
}

// Builds scenario A in the fixture's list and scenario B in other, then runs one comparison, so
// every test starts from a filled form; a test may call Compare again after changing the services.
class CompareFormTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // A gives 0.010 + 0.002 = 0.012 hm3 a month (0.144 a year); B gives 0.015 + 0.001 = 0.016
        // (0.192), so the totals change by 0.004, or 33.3 %.
        Fill(WatUserRec, {Monthly(CatWaterSupply, 1, "Town", 0.01), Monthly(CatIndustry, 2, "Mill", 0.002)});
        // B: the town grows by half under another identifier, the mill goes, a farm comes.
        Fill(other, {Monthly(CatWaterSupply, 7, "Town", 0.015), Monthly(CatFarming, 8, "Farm", 0.001)});
        // The form is made only after both lists are filled, and Compare runs at once, so every
        // table and chart already holds A against B.
        form = std::make_unique<TFormCompare>(services);
        form->Compare(QStringLiteral("Baseline"), QStringLiteral("2030"), other);
    }
    void TearDown() override
    {
        // The form goes before the base fixture's TearDown, while the services it was built with
        // still exist.
        form.reset();
        EditorTest::TearDown();
    }

    WaterUserList other;
    std::unique_ptr<TFormCompare> form;
};

TEST_F(CompareFormTest, ShowsTotalsCategoriesAndUsers)
{
    EXPECT_EQ(form->LblScenarios->text(), QStringLiteral("A: Baseline    B: 2030    (hm3)"));
    const TKyStringGrid& totals = *form->StrGrdCmpTotals;
    EXPECT_EQ(Row(totals, 0), (QStringList{"Month", "A (hm3)", "B (hm3)", "B \u2212 A (hm3)", "Change %"}));
    // January: A is 0.012, B is 0.016, and B − A is 0.004; 0.004 / 0.012 = 33.33, shown with one
    // decimal as 33.3.
    EXPECT_EQ(Row(totals, 1), (QStringList{"January", "0.012", "0.016", "0.004", "33.3"}));
    EXPECT_EQ(Row(totals, 13), (QStringList{"Year", "0.144", "0.192", "0.048", "33.3"}));
    // Both series, as in the table's months.
    EXPECT_EQ(PlottedY(*form->ChartCmpTotals, 0), QList<double>(12, 0.012));
    EXPECT_EQ(PlottedY(*form->ChartCmpTotals, 1), QList<double>(12, 0.016));

    const TKyStringGrid& categories = *form->StrGrdCmpCategories;
    // One label column, plus four columns (A, B, B − A, Change %) for each of the three categories
    // found in A or B.
    ASSERT_EQ(categories.ColCount(), 1 + 3 * 4);
    EXPECT_EQ(categories.Cells(1, 0), QStringLiteral("Water Supply A (hm3)"));
    // Column 8 ends the second category block, farming, which has no need in A; with no base a
    // percentage cannot be taken, so the cell says new.
    EXPECT_EQ(categories.Cells(8, 13), QStringLiteral("new"));   // farming
    // Industry falls from 0.024 a year in A to nothing in B: (0 − 0.024) / 0.024 = −100.0.
    EXPECT_EQ(categories.Cells(12, 13), QStringLiteral("-100.0")); // industry

    // Largest yearly change first; picking a user shows its months.
    const TKyStringGrid& users = *form->StrGrdCmpUsers;
    ASSERT_EQ(users.RowCount(), 4);
    // Town is matched by name across identifiers 1 and 7, and its yearly change is 0.180 − 0.120 =
    // 0.060. The mill changes by −0.024 and the farm by +0.012, which gives this order by size of
    // change.
    EXPECT_EQ(Row(users, 1).mid(0, 6), (QStringList{"renumbered", "Water Supply", "1", "Town", "7", "Town"}));
    EXPECT_EQ(Row(users, 2).mid(0, 4), (QStringList{"removed", "Industry", "2", "Mill"}));
    // An added user has no A side, so its A identifier and name stay empty.
    EXPECT_EQ(Row(users, 3).mid(0, 6), (QStringList{"added", "Farming", "", "", "8", "Farm"}));
    EXPECT_EQ(users.Cells(9, 3), QStringLiteral("new"));
    // Row 2 is the mill: 0.002 × 12 = 0.024 in A and none in B.
    form->ShowUser(2);
    EXPECT_EQ(Row(*form->StrGrdCmpUser, 13), (QStringList{"Year", "0.024", "0.000", "-0.024", "-100.0"}));
    EXPECT_EQ(PlottedY(*form->ChartCmpUser, 1), QList<double>(12, 0));
    // A row beyond the list shows nothing, and does not fail.
    form->ShowUser(9);
    EXPECT_EQ(form->StrGrdCmpUser->Cells(1, 13), QStringLiteral("0.000"));
}

TEST_F(CompareFormTest, TheUnitOfTheListIsTheTables)
{
    // The unit is read when Compare runs, so Compare must run again. 0.144 hm3 is 144000 m3, while
    // the percentage, a ratio, stays 33.3.
    services.unit = VolumeUnit::M3;
    form->Compare(QStringLiteral("Baseline"), QStringLiteral("2030"), other);
    EXPECT_EQ(Row(*form->StrGrdCmpTotals, 13), (QStringList{"Year", "144000.000", "192000.000", "48000.000", "33.3"}));
    EXPECT_EQ(form->StrGrdCmpUsers->Cells(6, 0), QStringLiteral("Year A (m3)"));
}

TEST_F(CompareFormTest, CopyCsvAndPngAndHelp)
{
    QTemporaryDir dir;
    form->resize(900, 560);
    // The form is shown and made active so the chart views have a real size and the F1 shortcut
    // reaches the form.
    form->show();
    QApplication::setActiveWindow(form.get());

    form->findChild<QAction*>(QStringLiteral("BtnCopyCmpTotals"))->trigger();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QStringLiteral("Month\tA (hm3)\tB (hm3)\tB \u2212 A (hm3)\tChange %"));
    EXPECT_EQ(lines[13], QStringLiteral("Year\t0.144\t0.192\t0.048\t33.3"));

    // The name is given without an extension; the CSV save adds .csv, which the file opened below
    // relies on.
    prompter().fileNames = {dir.filePath(QStringLiteral("users"))};
    form->findChild<QAction*>(QStringLiteral("BtnCsvCmpUsers"))->trigger();
    QFile csv(dir.filePath(QStringLiteral("users.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Change,Category,Id A,Name A,Id B,Name B"))) << text.toStdString();
    // Four newlines: a header and one line for each of the three matched users.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 4);

    prompter().fileNames = {dir.filePath(QStringLiteral("chart"))};
    form->findChild<QAction*>(QStringLiteral("BtnGraphCmpTotals"))->trigger();
    const QImage png(dir.filePath(QStringLiteral("chart.png")), "PNG");
    EXPECT_FALSE(png.isNull());
    // The PNG is drawn at the chart view's own size.
    EXPECT_EQ(png.size(), form->ChartCmpTotals->size());
    // A save cancelled writes nothing.
    form->findChild<QAction*>(QStringLiteral("BtnGraphCmpUser"))->trigger();
    // No error is reported by the second chart save.
    EXPECT_TRUE(prompter().errors().isEmpty()) << prompter().errors().join("|").toStdString();

    form->findChild<QAction*>(QStringLiteral("BtnHelpCmpUsers"))->trigger();
    QTest::keyClick(form.get(), Qt::Key_F1);
    // The help button and F1 both ask for the comparison's topic, so it is recorded twice.
    EXPECT_EQ(services.helpContexts, (std::vector<int>{ctxtCompare, ctxtCompare}));
}

// The comparison's report: A and B named, the totals and the matched users as
// text, and as many pages as were written.
TEST_F(CompareFormTest, ReportOfTheComparison)
{
    QTemporaryDir dir;
    prompter().fileNames = {dir.filePath(QStringLiteral("cmp"))};
    // The button asks for a name, adds .pdf and writes the form's report.
    form->BtnCmpReport->click();
    EXPECT_TRUE(prompter().errors().isEmpty()) << prompter().errors().join("|").toStdString();
    const QString file = dir.filePath(QStringLiteral("cmp.pdf"));
    const int pages = PdfPages(file);
    // Writing Report() again to another file gives the same page count, which shows the button
    // writes exactly that model.
    EXPECT_EQ(pages, WriteReportPdf(form->Report(), dir.filePath(QStringLiteral("again.pdf"))));
    const QString text = PdfText(file);
    // Plain strings and regular expressions, with \s+ absorbing the PDF's spacing. Town's row is
    // 0.01 × 12 = 0.120 against 0.015 × 12 = 0.180, a change of 0.060 or 50.0 %.
    for (const char* expected : {"Comparison of water needs", "Baseline", "2030", "Water Supply", "Industry",
                                 "Year\\s+0\\.144\\s+0\\.192\\s+0\\.048\\s+33\\.3",
                                 "Town\\s+Water Supply\\s+1\\s*\u2192\\s*7\\s+renumbered\\s+0\\.120\\s+0\\.180\\s+0\\.060\\s+50\\.0",
                                 "Mill\\s+Industry\\s+2\\s+removed", "Farm\\s+Farming\\s+8\\s+added.*new"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(expected)))) << expected << "\n"
                                                                                     << text.toStdString();
}

// Results > Compare with > Exchange File: the file is read beside the working
// scenario, which stays as it was.
TEST_F(MainTest, CompareWithAnExchangeFile)
{
    // With no water users in the scenario, there is nothing to compare, so the command starts
    // disabled.
    EXPECT_FALSE(action("mnCompare")->isEnabled());
    Fill(scenario.WatUserRec, {Monthly(CatWaterSupply, 1, "Town", 0.2)});
    // The enabled state is only re-evaluated by refreshForm, not by filling the list.
    main->refreshForm();
    EXPECT_TRUE(action("mnCompare")->isEnabled());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("future.bin"));
    WaterUserList future;
    Fill(future, {Monthly(CatWaterSupply, 1, "Town", 0.3)});
    // B is the same town at 0.3 instead of 0.2, so its yearly change is 50 %.
    WriteExchangeFile(file.toStdString(), future);

    prompter.fileNames = {file};
    QString label, year;
    // This runs while the form is modal, so its label and cells are read here; cell (4, 13) is the
    // Year row's Change %.
    prompter.onExec = [&](QDialog& dialog) {
        auto& form = dynamic_cast<TFormCompare&>(dialog);
        label = form.LblScenarios->text();
        year = form.StrGrdCmpTotals->Cells(4, 13);
        // File > Report while the comparison is open reports the comparison.
        prompter.fileNames = {dir.filePath(QStringLiteral("open.pdf"))};
        action("mnReport")->trigger();
        return int(QDialog::Accepted);
    };
    action("mnCompareFile")->trigger();
    EXPECT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join("|").toStdString();
    EXPECT_TRUE(label.endsWith(QStringLiteral("B: future.bin    (hm3)"))) << label.toStdString();
    EXPECT_EQ(year, QStringLiteral("50.0"));
    EXPECT_TRUE(PdfText(dir.filePath(QStringLiteral("open.pdf"))).contains(QStringLiteral("Comparison of water needs")));
    // Reading the file must leave the working scenario as it was: one user at 0.2, and no " *"
    // modified mark in the title.
    ASSERT_EQ(scenario.WatUserRec.size(), 1u);
    EXPECT_DOUBLE_EQ(scenario.WatUserRec[0].TblMonthNeeds[0], 0.2);
    EXPECT_FALSE(main->windowTitle().endsWith(QStringLiteral(" *")));

    // A file that is no exchange file is refused with the reader's message.
    QFile bad(dir.filePath(QStringLiteral("bad.bin")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // One record's length of filler bytes, which the reader refuses.
    bad.write(QByteArray(int(ExchangeRecordSize), '\xff'));
    bad.close();
    prompter.fileNames = {bad.fileName()};
    label.clear();
    action("mnCompareFile")->trigger();
    ASSERT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("Invalid VELNOR file!")));
    // The label stays empty because the form was never opened, so onExec never ran.
    EXPECT_TRUE(label.isEmpty());
}

} // namespace
