// File ▸ Report: the working scenario as a PDF, or what a form open over the
// window reports.

#include "MainFixture.h"
#include "PdfText.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace velnor;
using namespace velnor::test;

namespace {

class ReportCommandTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        // Every test writes into this directory, so a directory that cannot be created stops the
        // test early.
        ASSERT_TRUE(dir.isValid());
    }
    // The report action is found by its object name on the main form.
    QAction& report() const { return *main->findChild<QAction*>(QStringLiteral("mnReport")); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportCommandTest, WritesTheWorkingScenarioNamedByItsFile)
{
    // With an empty scenario there is nothing to report.
    EXPECT_FALSE(report().isEnabled());
    load({MakeUser(CatWaterSupply, 3, "Lakeside", 0.24, 0, 900), MakeUser(CatFarming, 7, "Hill farm", 0.12)});
    main->SetFormCaption(QStringLiteral("north.bin"));
    ASSERT_TRUE(report().isEnabled());

    // A name typed without an extension gets ".pdf".
    prompter.fileNames = {dir.filePath(QStringLiteral("north"))};
    report().trigger();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, ScriptedPrompter::Kind::SaveFile);
    // The suggested name comes from the caption's file name "north.bin", with its extension
    // replaced by ".pdf".
    EXPECT_EQ(prompter.shown.back().preset, QStringLiteral("north.pdf"));
    EXPECT_EQ(prompter.shown.back().filter, QStringLiteral("PDF Files (*.pdf)"));
    const QString file = dir.filePath(QStringLiteral("north.pdf"));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(prompter.errors().isEmpty());

    const QString text = PdfText(file);
    // The report names the scenario after its file's base name, "north".
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Scenario\\s+north\\n"))));
    // 0.36 hm3 a year in all: the list shows hm3.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total\\s+0\\.360\\b"))));
    // Shows the name, the category, the units (900) and the needs in hm3 on one line.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Lakeside\\s+Water Supply\\s+900\\s+0\\.240\\b"))));
    EXPECT_TRUE(text.contains(QStringLiteral("Hill farm")));
}

TEST_F(ReportCommandTest, CancelWritesNothingAndASourceReplacesTheScenario)
{
    load({MakeUser(CatWaterSupply, 3, "Lakeside", 0.24)});
    // With no file name scripted, the save prompt counts as cancelled and no file is written.
    report().trigger();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Once a source is set, the report is built from its model instead of the working scenario, so
    // Lakeside no longer appears.
    main->setReportSource([] {
        ui::ReportModel m;
        m.title = QStringLiteral("Comparison of two scenarios");
        return m;
    });
    prompter.fileNames = {dir.filePath(QStringLiteral("cmp.pdf"))};
    report().trigger();
    const QString text = PdfText(dir.filePath(QStringLiteral("cmp.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Comparison of two scenarios")));
    EXPECT_FALSE(text.contains(QStringLiteral("Lakeside")));
}
