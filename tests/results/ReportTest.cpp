// The PDF report: what it holds, read back with poppler's tools, and how a long
// table runs over the pages.

#include "results/Report.h"
#include "results/ScenarioReport.h"

#include "core/DataTables.h"
#include "core/Errors.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include "PdfText.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velnor;
using namespace velnor::ui;
using namespace velnor::test;

namespace {

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StaticToDynamic();
        ASSERT_TRUE(dir.isValid());
        // Two towns of 1000 and 2500 people at 200 litres a day: 0.0061 and
        // 0.01525 hm3 a month, 0.2562 hm3 a year together; a group of both.
        AddTown(1, "Northbrook", 1000);
        AddTown(2, "Southmere", 2500);
        ConsumptorList members;
        AddExRecGrp(members, users, 1, 1, 0);
        AddExRecGrp(members, users, 2, 1, 1);
        users.append();
        ExToIntRec(users, members, CatGroup, "Coastal towns", 3, int(users.size()) - 1);
    }

    void AddTown(int id, const std::string& name, int population)
    {
        users.append();
        Months cons;
        cons.fill(200);
        AddRecordSup(users, id, name, population, cons, int(users.size()) - 1);
    }

    ScenarioReportInfo Info(VolumeUnit unit) const
    {
        return {QStringLiteral("Baseline 2024"), QStringLiteral("Delta basin"),
                QStringLiteral("Towns of the coast\nas counted in 2024"),
                QDateTime(QDate(2024, 5, 17), QTime(9, 30)), unit};
    }

    QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    WaterUserList users;
};

TEST_F(ReportTest, ScenarioReportHoldsItsNameTotalsUsersAndGroups)
{
    const QString file = File("baseline.pdf");
    const int pages = WriteReportPdf(ScenarioReport(users, Info(VolumeUnit::Hm3)), file);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(PdfPages(file), pages);

    const QString text = PdfText(file);
    for (const char* expected :
         {"Water needs report", "Baseline 2024", "Delta basin", "Towns of the coast", "as counted in 2024",
          "2024-05-17 09:30", "Total water consumation", "Northbrook", "Southmere", "Coastal towns (3): 0.256 hm3/y",
          "Need (hm3/y)", "Water Supply"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The year's total, and a month of all users: 0.0213 hm3.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total\\s+0\\.256\\b")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("January\\s+0\\.021\\b"))));
    // Each user's yearly need in the users' table.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Northbrook\\s+Water Supply\\s+1000\\s+0\\.073\\b"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Southmere\\s+Water Supply\\s+2500\\s+0\\.183\\b"))));
}

TEST_F(ReportTest, VolumesFollowTheUnit)
{
    const QString file = File("m3.pdf");
    WriteReportPdf(ScenarioReport(users, Info(VolumeUnit::M3)), file);
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total\\s+256200\\.000\\b"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Northbrook\\s+Water Supply\\s+1000\\s+73200\\.000"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Need (m3/y)")));
    EXPECT_FALSE(text.contains(QStringLiteral("hm3")));
}

// A table longer than a page goes on over the next ones, its header and
// caption repeated; every row is printed once, in order. The model is shaped
// as a comparison would fill it: figures of A and B, their difference and
// change, and a chart of both.
TEST_F(ReportTest, LongTablesRunOverPagesWithTheirHeader)
{
    ReportTable t{QStringLiteral("By water user"),
                  {{QStringLiteral("Water user"), false},
                   {QStringLiteral("A"), true},
                   {QStringLiteral("B"), true},
                   {QStringLiteral("B − A"), true},
                   {QStringLiteral("Change %"), true}},
                  {}};
    const int rows = 400;
    for (int i = 1; i <= rows; ++i)
        t.rows.push_back({QStringLiteral("Row%1").arg(i, 4, 10, QLatin1Char('0')), QString::number(i), QStringLiteral("0"),
                          QString::number(-i), i == 7 ? QStringLiteral("new") : QStringLiteral("—")});
    ReportChart chart{QStringLiteral("Totals"), QStringLiteral("hm3"), {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}}};
    chart.series[0].values.fill(1);
    chart.series[1].values.fill(2);
    const ReportModel model{QStringLiteral("Comparison"), {}, {{QStringLiteral("Changes"), {chart, t}}}, {}};

    const QString file = File("long.pdf");
    const int pages = WriteReportPdf(model, file);
    EXPECT_EQ(PdfPages(file), pages);
    // The chart and the start of the table on the first page, 70-odd rows a page after it.
    EXPECT_EQ(pages, 6);

    int next = 1;
    for (int page = 1; page <= pages; ++page) {
        const QString text = PdfText(file, page, page);
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Water user\\s+A\\s+B\\s+B − A\\s+Change %"))))
            << "page " << page;
        if (page > 1) {
            EXPECT_TRUE(text.contains(QStringLiteral("By water user (continued)"))) << "page " << page;
        }
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page)));
        const QRegularExpression row(QStringLiteral("Row(\\d{4})"));
        for (auto it = row.globalMatch(text); it.hasNext();)
            EXPECT_EQ(it.next().captured(1).toInt(), next++) << "page " << page;
    }
    EXPECT_EQ(next, rows + 1);
    EXPECT_TRUE(PdfText(file, 1, 1).contains(QRegularExpression(QStringLiteral("Row0007\\s+7\\s+0\\s+-7\\s+new"))));
}

TEST_F(ReportTest, AFileThatCannotBeWrittenIsReported)
{
    const QString file = File("missing-folder/report.pdf");
    try {
        WriteReportPdf(ScenarioReport(users, Info(VolumeUnit::Hm3)), file);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("missing-folder/report.pdf"), std::string::npos);
    }
}

} // namespace
