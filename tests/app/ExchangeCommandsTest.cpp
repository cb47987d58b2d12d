/*
 * Drives the main window's binary export and import commands end to end through files in a
 * temporary directory, with a scripted prompter that supplies file names and answers and records
 * every dialog, question, message and error. Each test queues prompter.fileNames or answers, calls
 * mnExportClick or mnImportClick, and then checks WatUserRec, the list rows, the window caption,
 * the changed mark and the prompter's log. exportThree writes a fixed three-user scenario, so
 * later tests can read, cut or corrupt its bytes. The size checks show that each water user takes
 * 25440 bytes in the file.
 */
#include "MainFixture.h"

#include "core/ExchangeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

using namespace velnor;
using namespace velnor::test;

namespace {

// Adds to MainTest a temporary directory that lives for one test, plus helpers that build paths in
// it and write raw bytes into it.
class ExchangeTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        // Every path the tests use lives in dir, so a directory that could not be created stops
        // the test here rather than failing later on confusing file errors.
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The ASSERT inside this void helper only returns from the helper, so the calling test goes on
    // even when the file could not be opened.
    void writeBytes(const QString& file, const QByteArray& bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A scenario of three users, exported and marked unchanged.
    void exportThree(const QString& file)
    {
        TWaterUser farm = MakeUser(CatFarming, 7, "Farm", 0.3, 2);
        // A value deep inside the farm's second consumption record, so the round trip can show
        // that nested tables survive and not just the top-level fields.
        farm.WatConsRec[1].TblConsp[4] = 12.5;
        // The group's members are ids 3 and 7, the town and the farm loaded beside it.
        TWaterUser both = MakeGroup(9, "Both", {3, 7});
        both.UnitsNum = 2;
        load({MakeUser(CatWaterSupply, 3, "Town", 0.2, 0, 900), std::move(farm), std::move(both)});
        // Yearly needs are recomputed before export, so the YearNeeds compared after import are
        // the derived values.
        RefreshYrNeeds(WatUserRec);
        // Marked as changed so that callers can see a successful export clear the mark.
        main->SetScenarioChanged(true);
        prompter.fileNames = {file};
        main->mnExportClick();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ExchangeTest, ExportThenImportGivesTheSameScenarioBack)
{
    const QString file = path("north.bin");
    exportThree(file);
    // Three users at 25440 bytes each; the caption then takes the file name and the mark is
    // cleared.
    EXPECT_EQ(QFileInfo(file).size(), 3 * 25440);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("north.bin"));
    EXPECT_FALSE(main->scenarioChanged());
    // Copied before SelNew empties WatUserRec, for comparison after the import.
    const WaterUserList before = WatUserRec;
    const QStringList row2 = listRow(2);
    EXPECT_EQ(prompter.shown.back().filter, QStringLiteral("Binary File (*.bin)|*.bin|All files (*.*)|*.*"));

    // The export left the scenario unchanged, so SelNew drops it without asking.
    main->SelNew();
    ASSERT_TRUE(WatUserRec.empty());
    prompter.fileNames = {file};
    main->mnImportClick();
    ASSERT_EQ(WatUserRec.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(WatUserRec[i].Geo_id, before[i].Geo_id);
        EXPECT_EQ(WatUserRec[i].Toponym, before[i].Toponym);
        EXPECT_EQ(WatUserRec[i].YearNeeds, before[i].YearNeeds);
        EXPECT_EQ(WatUserRec[i].WatConsRec.size(), before[i].WatConsRec.size());
    }
    // Record 1 is the farm, whose second consumptor got 12.5 before export.
    EXPECT_EQ(WatUserRec[1].WatConsRec[1].TblConsp[4], 12.5);
    EXPECT_EQ(listRow(2), row2);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("north.bin"));
    EXPECT_FALSE(main->scenarioChanged());
    EXPECT_TRUE(prompter.errors().isEmpty());
}

TEST_F(ExchangeTest, RefusedFilesLeaveScenarioCaptionAndMarkAlone)
{
    exportThree(path("good.bin"));
    main->SetScenarioChanged(true);
    const QString captionBefore = main->windowTitle();

    // Four 0xFF bytes padded with 25436 zeros make exactly one record's length, so this file is
    // refused for its content, not its size.
    const QByteArray group("\xFF\xFF\xFF\xFF", 4);
    QFile good(path("good.bin"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray negative = good.readAll();
    const qint32 population = -5;
    // Overwrites four bytes at offset 252 of the first record with -5, which the expected message
    // reports as the population of record 1, the town.
    std::memcpy(negative.data() + 252, &population, 4);
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"group.bin", group + QByteArray(25436, '\0'), "Invalid VELNOR file!"},
        {"empty.bin", QByteArray(), "Read beyond end of file"},
        {"negative.bin", negative,
         "Invalid VELNOR file!\nRecord 1: Water user 'Town' (id 3): population -5, consumption: A positive integer "
         "value expected for population!"},
    };
    // Each bad file is imported over a changed three-user scenario; the scenario, its four list
    // rows (header plus three), the caption and the mark must all stay as they were.
    for (const Case& c : cases) {
        writeBytes(path(c.file), c.bytes);
        prompter.clear();
        // The scenario is marked as changed, so the import first asks whether to proceed; Yes lets
        // it reach the file.
        prompter.answers = {ui::Answer::Yes};
        prompter.fileNames = {path(c.file)};
        main->mnImportClick();
        ASSERT_EQ(prompter.errors().size(), 1) << c.file;
        EXPECT_TRUE(prompter.errors()[0].startsWith(QString::fromLatin1(c.message))) << c.file;
        EXPECT_EQ(WatUserRec.size(), 3u) << c.file;
        EXPECT_EQ(list().RowCount(), 4) << c.file;
        EXPECT_EQ(main->windowTitle(), captionBefore) << c.file;
        EXPECT_TRUE(main->scenarioChanged()) << c.file;
    }

    prompter.clear();
    prompter.answers = {ui::Answer::Yes};
    // No file is written at this path, so the open itself fails and is reported as a single error.
    prompter.fileNames = {path("missing.bin")};
    main->mnImportClick();
    EXPECT_EQ(prompter.errors().size(), 1);
    EXPECT_EQ(WatUserRec.size(), 3u);
}

TEST_F(ExchangeTest, ImportAsksBeforeDroppingUnsavedChanges)
{
    exportThree(path("a.bin"));
    main->SetScenarioChanged(true);
    // No to the unsaved-changes question stops before any open-file dialog is shown.
    prompter.answers = {ui::Answer::No};
    main->mnImportClick();
    EXPECT_EQ(prompter.questions(), QStringList{"Current scenario not saved. Proceed?"});
    EXPECT_TRUE(prompter.texts(ScriptedPrompter::Kind::OpenFile).isEmpty());
    EXPECT_EQ(WatUserRec.size(), 3u);

    // Cancelling the file dialog changes nothing either.
    prompter.clear();
    prompter.answers = {ui::Answer::Yes};
    // prompter.clear left no file name queued, so the open dialog counts as cancelled.
    main->mnImportClick();
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::OpenFile).size(), 1);
    EXPECT_EQ(WatUserRec.size(), 3u);
    EXPECT_TRUE(main->scenarioChanged());
}

TEST_F(ExchangeTest, TrailingBytesAreIgnoredAndExportIsPresetToTheImportName)
{
    exportThree(path("three.bin"));
    QFile f(path("three.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two whole records plus 100 stray bytes: 2 × 25440 + 100; the import keeps two users and
    // reports the 100 leftover bytes as a message, not an error.
    const QByteArray bytes = f.readAll().left(2 * 25440) + QByteArray(100, 'x');
    writeBytes(path("two.bin"), bytes);
    prompter.fileNames = {path("two.bin")};
    main->mnImportClick();
    EXPECT_EQ(WatUserRec.size(), 2u);
    EXPECT_EQ(prompter.messages(),
              QStringList{"The last 100 bytes of the file make no whole water user and were ignored."});
    EXPECT_TRUE(prompter.errors().isEmpty());

    prompter.clear();
    // With no file name queued the save dialog is cancelled, but it records its preset, which the
    // import set to the imported file.
    main->mnExportClick(); // cancelled
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].preset, path("two.bin"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("two.bin"));
}

TEST_F(ExchangeTest, AFailedExportReportsAndKeepsCaptionAndMark)
{
    load({MakeUser(CatWaterSupply, 1, "A", 1)});
    main->SetScenarioChanged(true);
    // The directory does not exist, so writing fails; the caption keeps its default name with the
    // changed mark.
    prompter.fileNames = {path("no/such/dir/x.bin")};
    main->mnExportClick();
    EXPECT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(main->scenarioChanged());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Velnor *"));
}

TEST_F(ExchangeTest, AnEmptyScenarioExportsAnEmptyFile)
{
    // Export is called directly, although the menu entry is disabled without users, and still
    // creates a file of zero bytes.
    prompter.fileNames = {path("none.bin")};
    main->mnExportClick();
    EXPECT_TRUE(QFileInfo::exists(path("none.bin")));
    EXPECT_EQ(QFileInfo(path("none.bin")).size(), 0);
}

TEST_F(ExchangeTest, UsersTheFileCannotHoldAreWrittenCutOnlyWhenTheUserAgrees)
{
    // A farm with an animal of no head count, in a group: the fixed record cannot hold it.
    TWaterUser farm = MakeUser(CatFarming, 7, "Farm", 0.3, 2);
    // A consumptor with zero units inside a grouped farm cannot be held by the fixed record, so
    // export asks before writing.
    farm.WatConsRec[1].UnitsNum = 0;
    farm.UnitsNum = 5;
    TWaterUser group = MakeGroup(9, "Both", {3, 7});
    group.UnitsNum = 2;
    load({MakeUser(CatWaterSupply, 3, "Town", 0.2, 0, 900), std::move(farm), std::move(group)});
    RefreshYrNeeds(WatUserRec);
    main->SetScenarioChanged(true);

    prompter.fileNames = {path("cut.bin")};
    // No to the question writes nothing and keeps the mark.
    prompter.answers = {ui::Answer::No};
    main->mnExportClick();
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(prompter.questions()[0].contains(
        QStringLiteral("Water user 'Farm' (id 7): 1 consumptor without units (id 2), which the file cannot hold")))
        << prompter.questions()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("cut.bin")));
    EXPECT_TRUE(main->scenarioChanged());

    prompter.clear();
    prompter.fileNames = {path("cut.bin")};
    prompter.answers = {ui::Answer::Yes};
    main->mnExportClick();
    EXPECT_TRUE(prompter.errors().isEmpty());
    // Yes writes all three full records; only the file loses the animal, while the farm's own
    // UnitsNum of 5 is kept.
    EXPECT_EQ(QFileInfo(path("cut.bin")).size(), 3 * 25440);
    EXPECT_EQ(WatUserRec[1].WatConsRec.size(), 2u); // the scenario itself keeps the animal
    const WaterUserList back = ReadExchangeFile(QFile::encodeName(path("cut.bin")).toStdString());
    EXPECT_EQ(back[1].WatConsRec.size(), 1u);
    EXPECT_EQ(back[1].UnitsNum, 5);
}
