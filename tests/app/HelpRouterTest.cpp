// The help router and the user guide it opens.

#include "MainFixture.h"

#include "app/HelpWindow.h"
#include "editors/FrmWatSup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

#include <set>

using namespace velnor;
using namespace velnor::test;

namespace {

// The help contexts of the program's forms.
const int kContexts[] = {2, 15, 18, 21, 26, 29, 34, 37, 47, 48, 49, 50, 60, 62, 64, 70};

// A file that cannot be opened yields an empty string, so the contains checks that use it fail
// instead of erroring.
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class HelpRouterTest : public ::testing::Test {
protected:
    HelpRouterTest()
        : router(prompter, nullptr, [this](const QUrl& url, const std::function<void()>& failed) {
              opened.push_back(url);
              failLater = failed;
              return openSucceeds;
          })
    {
        // With no help file at this path, the router goes to the guide's pages unless a test sets
        // a real file.
        router.setHelpFile(QStringLiteral("/nonexistent/velnor.chm"));
    }

    ScriptedPrompter prompter;
    std::vector<QUrl> opened;
    bool openSucceeds = true;
    // What the desktop's launcher calls when it gives up after it started.
    std::function<void()> failLater;
    // Declared last because members are built in declaration order: the prompter and the state the
    // opener captures must exist before the router.
    app::THelpRouter router;
};

} // namespace

TEST_F(HelpRouterTest, EveryContextHasItsOwnPageInTheGuide)
{
    const QString guide = router.guideDir();
    ASSERT_FALSE(guide.isEmpty()) << "the build tree's program finds the guide of its sources";
    std::set<QString> pages;
    for (int context : kContexts) {
        const QString page = app::THelpRouter::TopicFile(context);
        // Each context's page must exist in the guide directory.
        EXPECT_TRUE(QFileInfo(QDir(guide).filePath(page)).isFile()) << context << " " << page.toStdString();
        pages.insert(page);
    }
    // 34 serves the irrigation editor, the meteorological data and the ETo view alike.
    EXPECT_EQ(pages.size(), std::size(kContexts));
    // Numbers without a mapped page fall back to the contents page.
    EXPECT_EQ(app::THelpRouter::TopicFile(99), QStringLiteral("index.html"));
    std::vector<int> mapped = app::THelpRouter::TopicContexts();
    // The mapped contexts come back in the same ascending order as kContexts.
    EXPECT_EQ(mapped, std::vector<int>(std::begin(kContexts), std::end(kContexts)));
}

TEST_F(HelpRouterTest, GuidePagesLinkOnlyToWhatExistsAndTheContentsReachEveryPage)
{
    const QDir guide(router.guideDir());
    // Group 1 is the target file up to any '#', and group 3 is the anchor after it.
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#]*)(#([^\"]*))?\""));
    const QRegularExpression id(QStringLiteral("id=\"([^\"]+)\""));
    std::set<QString> fromIndex;
    const QStringList pages = guide.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(pages.size(), 13);
    for (const QString& page : pages) {
        const QString html = ReadText(guide.filePath(page));
        EXPECT_TRUE(html.contains(QStringLiteral("href=\"velnor.css\""))) << page.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto m = link.globalMatch(html); m.hasNext();) {
            const auto match = m.next();
            QString target = match.captured(1);
            // External links are not checked against the guide directory.
            if (target.startsWith(QStringLiteral("http")) || target.startsWith(QStringLiteral("mailto:")))
                continue;
            // A link such as "#part" points into its own page.
            if (target.isEmpty())
                target = page;
            EXPECT_TRUE(QFileInfo(guide.filePath(target)).isFile())
                << page.toStdString() << " links to " << target.toStdString();
            if (!match.captured(3).isEmpty()) {
                // An anchor is valid only when the target page declares that id.
                const QString anchor = QStringLiteral("id=\"%1\"").arg(match.captured(3));
                EXPECT_TRUE(ReadText(guide.filePath(target)).contains(anchor))
                    << page.toStdString() << " links to " << match.captured(0).toStdString();
            }
            if (page == QStringLiteral("index.html"))
                fromIndex.insert(target);
        }
    }
    // Every page but the contents must be reachable from index.html.
    for (const QString& page : pages) {
        if (page != QStringLiteral("index.html")) {
            EXPECT_TRUE(fromIndex.count(page)) << page.toStdString() << " is not in the contents";
        }
    }
}

TEST_F(HelpRouterTest, OpensTheContextsPageAndTheContentsForOtherNumbers)
{
    // Each context is opened on the guide path of its TopicFile; 7 has no page, so it goes to the
    // contents.
    for (int context : {15, 34, 50, 7}) {
        opened.clear();
        EXPECT_TRUE(router.showHelp(context));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(router.guideDir()).filePath(app::THelpRouter::TopicFile(context))));
    }
    // Only the last request, for 7, is left in opened, and it names index.html.
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/index.html")));
    EXPECT_TRUE(prompter.errors().isEmpty());
}

TEST_F(HelpRouterTest, AHelpFileBesideTheProgramComesFirstThenTheGuide)
{
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("velnor.chm"));
    // An empty file is enough for the router to prefer the help file over the guide.
    QFile(chm).open(QIODevice::WriteOnly);
    router.setHelpFile(chm);
    EXPECT_TRUE(router.showHelp(34));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(chm));

    // A desktop without a viewer for it gets the guide's page instead, from
    // then on at once.
    openSucceeds = false;
    EXPECT_TRUE(router.showHelp(2));
    // The failing opener sees two URLs for context 2: the help file again, then the guide page.
    // Because both fail, the page also ends up in the help window.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(chm));
    EXPECT_TRUE(opened[2].toLocalFile().endsWith(QStringLiteral("/main-window.html")));
    EXPECT_TRUE(prompter.errors().isEmpty());
    ASSERT_NE(router.helpWindow(), nullptr);
    EXPECT_TRUE(router.helpWindow()->page().endsWith(QStringLiteral("/main-window.html")));
}

TEST_F(HelpRouterTest, WhatTheDesktopCannotOpenTheHelpWindowShows)
{
    openSucceeds = false;
    EXPECT_TRUE(router.showHelp(37));
    // A failed open is tried once on the desktop, then shown in the help window without any error
    // prompt.
    EXPECT_EQ(opened.size(), 1u);
    app::THelpWindow* window = router.helpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->page().endsWith(QStringLiteral("/crop-data.html")));
    // The title is the page's own title followed by " - Velnor user guide".
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Crop data and the crop-coefficient curve - Velnor user guide"));
    EXPECT_TRUE(window->browser()->toPlainText().contains(QStringLiteral("Semination day")));
    EXPECT_TRUE(prompter.errors().isEmpty());

    // Help stays in the window: the desktop is not asked again.
    window->close();
    EXPECT_TRUE(router.showHelp(15));
    // Once the window is in use, even closed, later help goes straight to it; the desktop call
    // count stays at 1.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(router.helpWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->page().endsWith(QStringLiteral("/water-supply.html")));

    // Back, forward, the contents, and a link of the page.
    ASSERT_TRUE(window->backAction()->isEnabled());
    EXPECT_FALSE(window->forwardAction()->isEnabled());
    window->backAction()->trigger();
    EXPECT_TRUE(window->page().endsWith(QStringLiteral("/crop-data.html")));
    window->forwardAction()->trigger();
    EXPECT_TRUE(window->page().endsWith(QStringLiteral("/water-supply.html")));
    window->contentsAction()->trigger();
    EXPECT_TRUE(window->page().endsWith(QStringLiteral("/index.html")));
    // The second link of the page's bar, by keyboard.
    window->browser()->setFocus();
    // Two Tabs move the focus to the second link in the browser, and Return follows it.
    QTest::keyClick(window->browser(), Qt::Key_Tab);
    QTest::keyClick(window->browser(), Qt::Key_Tab);
    QTest::keyClick(window->browser(), Qt::Key_Return);
    EXPECT_TRUE(window->page().endsWith(QStringLiteral("/main-window.html"))) << window->page().toStdString();
    window->close();
}

TEST_F(HelpRouterTest, ALauncherThatGivesUpAfterStartingLeavesThePageToTheHelpWindow)
{
    EXPECT_TRUE(router.showHelp(48));
    // A successful open leaves no window until the launcher reports failure later.
    EXPECT_EQ(router.helpWindow(), nullptr);
    ASSERT_TRUE(failLater);
    // Calling the kept callback shows the page asked for, context 48, in the help window.
    failLater();
    ASSERT_NE(router.helpWindow(), nullptr);
    EXPECT_TRUE(router.helpWindow()->page().endsWith(QStringLiteral("/results-totals.html")));
    router.helpWindow()->close();
}

// The desktop's launcher itself: one that finds nothing to open the page with
// ends in failure, one that opened it ends well.
TEST(HelpRouterLauncher, APageTheLauncherCannotOpenComesUpInTheHelpWindow)
{
    ScriptedPrompter prompter;
    for (const char* launcher : {"true", "false"}) {
        SCOPED_TRACE(launcher);
        // Without an opener, the router runs the launcher executable; the system true and false
        // programs exit with success and failure.
        app::THelpRouter router(prompter, nullptr);
        router.setHelpFile(QStringLiteral("/nonexistent/velnor.chm"));
        router.setLauncher(QStandardPaths::findExecutable(QString::fromLatin1(launcher)));
        ASSERT_FALSE(router.launcher().isEmpty());
        EXPECT_TRUE(router.showHelp(15));
        const bool fails = launcher == std::string("false");
        // Waits longer when a window is expected, since it appears only after the launcher process
        // has ended with failure.
        const bool shown = QTest::qWaitFor([&] { return router.helpWindow() != nullptr; }, fails ? 5000 : 500);
        EXPECT_EQ(shown, fails);
        if (shown) {
            EXPECT_TRUE(router.helpWindow()->page().endsWith(QStringLiteral("/water-supply.html")));
        }
    }
    EXPECT_TRUE(prompter.errors().isEmpty());
}

TEST_F(HelpRouterTest, TheHelpWindowOfAModalDialogStaysUsableAboveIt)
{
    openSucceeds = false;
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // The router must see this dialog as the active modal widget.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_TRUE(router.showHelp(34));
    app::THelpWindow* window = router.helpWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr);
    // Giving the help window the modal dialog as its transient parent keeps it above the dialog
    // and usable.
    EXPECT_EQ(window->windowHandle()->transientParent(), dialog.windowHandle());
    dialog.hide();
    // Opened from the main window it is a window of its own.
    EXPECT_TRUE(router.showHelp(2));
    EXPECT_EQ(window->windowHandle()->transientParent(), nullptr);
    window->close();
}

TEST_F(HelpRouterTest, OnlyAMissingGuideIsReported)
{
    QTemporaryDir empty;
    // An empty guide directory and a missing help file leave nothing to open.
    router.setGuideDir(empty.path());
    EXPECT_FALSE(router.showHelp(37));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(prompter.errors().size(), 1);
    EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("/nonexistent/velnor.chm")));
    // The single error names both the missing help file and the topic number.
    EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("Help topic 37 ")));
    EXPECT_EQ(router.helpWindow(), nullptr);
}

TEST_F(HelpRouterTest, AnInstalledProgramFindsTheGuideInItsShareDirectory)
{
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    // Outside the build tree and with nothing installed there is no guide.
    EXPECT_EQ(app::THelpRouter::GuideDirFor(bin), QString());
    const QString help = prefix.filePath(QStringLiteral("share/velnor/help"));
    QDir(prefix.path()).mkpath(help);
    QFile index(QDir(help).filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    // An empty index.html in prefix/share/velnor/help is enough; the result is the cleaned path of
    // that directory.
    EXPECT_EQ(app::THelpRouter::GuideDirFor(bin), QDir::cleanPath(help));
}

TEST_F(MainTest, EditorsHelpButtonOpensItsTopic)
{
    std::vector<QUrl> opened;
    main->HelpRouter1().setHelpFile(QStringLiteral("/nonexistent/velnor.chm"));
    // Replaces the router's opener on the main form so that the test records URLs instead of
    // launching anything.
    main->HelpRouter1().setOpener([&](const QUrl& url, const std::function<void()>&) {
        opened.push_back(url);
        return true;
    });
    // Runs when the water-supply editor dialog is executed: it clicks the editor's help button,
    // then closes the dialog as rejected.
    prompter.execQueue.push_back([](QDialog& d) {
        if (auto* f = dynamic_cast<ui::TFormWatSup*>(&d))
            f->SpeedButton1Click();
        return int(QDialog::Rejected);
    });
    button("btnWaterSupply")->click();
    ASSERT_EQ(opened.size(), 1u);
    // The editor's help opens context 15's page, the same one HelpRouterTest maps to
    // water-supply.html.
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/water-supply.html")));
}
