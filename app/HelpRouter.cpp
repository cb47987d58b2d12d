/*
 * Shows help for a context along a chain of routes. The first route is the help file beside the
 * program, then a page of the HTML user guide through the desktop, then the built-in help window.
 * Each route goes through the opener, which can refuse at once or report failure later through its
 * callback. helpFileFailed_ and desktopFailed_ stay set once a route fails, so later requests skip
 * it.
 */
#include "app/HelpRouter.h"

#include "app/HelpWindow.h"
#include "results/FrmCompare.h"
#include "dbui/Login.h"
#include "editors/FrmApplyChanges.h"
#include "results/Report.h"
#include "widgets/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace velnor::app {

namespace {

// Pairs a help context with a page file inside the guide directory.
struct Topic {
    int context;
    const char* file;
};

// One page of the user guide per help context (the irrigation editor, the
// meteorological data form and the evapotranspiration view share 34).
constexpr Topic Topics[] = {
    {ctxtMain, "main-window.html"},
    {ctxtWaterSupply, "water-supply.html"},
    {ctxtFarming, "farming.html"},
    {ctxtFarmData, "animal-data.html"},
    {ctxtIndustry, "industry.html"},
    {ctxtIndustData, "industry-data.html"},
    {ctxtIrrigation, "irrigation.html"},
    {ctxtIrrigConsumData, "crop-data.html"},
    {ctxtResults, "results.html"},
    {ctxtResultsTotal, "results-totals.html"},
    {ctxtResultsWaterUser, "results-water-user.html"},
    {ctxtResultsWaterUserCategory, "results-category.html"},
    {dbui::ctxtDatabase, "database.html"},
    {ui::ctxtReport, "report.html"},
    {ui::ctxtApplyChanges, "apply-changes.html"},
    {ui::ctxtCompare, "compare.html"},
};

// An empty string is refused first, because QDir of an empty path means the current directory.
bool HasGuide(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(QString::fromLatin1(THelpRouter::GuideIndexFile))).isFile();
}

} // namespace

// The launcher is empty when xdg-open is not on the PATH. launches_ parents every launch process,
// so those processes are deleted along with the router.
THelpRouter::THelpRouter(ui::Prompter& prompter, QWidget* parent, Opener opener)
    : prompter_(prompter),
      parent_(parent),
      helpFile_(DefaultHelpFile()),
      guideDir_(DefaultGuideDir()),
      launcher_(QStandardPaths::findExecutable(QStringLiteral("xdg-open"))),
      launches_(std::make_unique<QObject>())
{
    setOpener(std::move(opener));
}

THelpRouter::~THelpRouter() = default;

// An empty opener restores the default desktop opener.
void THelpRouter::setOpener(Opener opener)
{
    if (opener)
        opener_ = std::move(opener);
    else
        opener_ = [this](const QUrl& url, const std::function<void()>& failed) {
            return openOnDesktop(url, failed);
        };
}

// Returns true once the launcher has started. A later failure reaches the caller only through the
// failed callback. Without a launcher, QDesktopServices decides and failed is never called.
bool THelpRouter::openOnDesktop(const QUrl& url, const std::function<void()>& failed)
{
    if (launcher_.isEmpty())
        return QDesktopServices::openUrl(url);
    // The launcher is watched for a moment: without anything to open the file
    // with it ends in failure at once, while a browser it started may keep it
    // running for as long as the browser runs.
    auto* process = new QProcess(launches_.get());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, clock](int code, QProcess::ExitStatus status) {
                         // A nonzero exit after LauncherVerdictMs has passed is ignored, because a
                         // browser may have run until then.
                         if ((status != QProcess::NormalExit || code != 0) && clock.elapsed() < LauncherVerdictMs)
                             failed();
                         process->deleteLater();
                     });
    process->start(launcher_, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    if (process->waitForStarted())
        return true;
    // A launcher that never started emits no finished signal, so it is deleted here.
    process->deleteLater();
    return false;
}

QString THelpRouter::DefaultHelpFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(HelpFileName));
}

// The installed guide sits at ../share/velnor/help beside the program, so /usr/bin looks in
// /usr/share/velnor/help. An empty result means no guide was found.
QString THelpRouter::GuideDirFor(const QString& appDir)
{
    const QString installed = QDir::cleanPath(QDir(appDir).filePath(QStringLiteral("../share/velnor/help")));
    if (HasGuide(installed))
        return installed;
#if defined(VELNOR_SOURCE_HELP_DIR) && defined(VELNOR_BUILD_TREE)
    // Only a program of the build tree falls back on its sources.
    const QString buildTree = QDir::cleanPath(QStringLiteral(VELNOR_BUILD_TREE)) + QLatin1Char('/');
    // The trailing slash makes the prefix test match whole directories, so /build2 is not taken as
    // inside /build.
    if ((QDir::cleanPath(appDir) + QLatin1Char('/')).startsWith(buildTree) &&
        HasGuide(QStringLiteral(VELNOR_SOURCE_HELP_DIR)))
        return QStringLiteral(VELNOR_SOURCE_HELP_DIR);
#endif
    return {};
}

QString THelpRouter::DefaultGuideDir()
{
    return GuideDirFor(QCoreApplication::applicationDirPath());
}

// Unknown contexts get the guide's index page.
QString THelpRouter::TopicFile(int context)
{
    for (const Topic& t : Topics)
        if (t.context == context)
            return QString::fromLatin1(t.file);
    return QString::fromLatin1(GuideIndexFile);
}

const std::vector<int>& THelpRouter::TopicContexts()
{
    static const std::vector<int> contexts = [] {
        std::vector<int> v;
        for (const Topic& t : Topics)
            v.push_back(t.context);
        return v;
    }();
    return contexts;
}

QWidget* THelpRouter::owner() const
{
    // Errors go over the active modal dialog when there is one.
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : parent_;
}

void THelpRouter::reportFailure(const QString& what, int context)
{
    prompter_.showError(owner(),
                        what + QLatin1Char('\n') +
                            QCoreApplication::translate("THelpRouter", "Help topic %1 cannot be shown.").arg(context));
}

bool THelpRouter::showHelp(int context)
{
    if (!helpFileFailed_ && QFileInfo(helpFile_).isFile()) {
        // Runs when the opener reports failure later. The help file is then given up and the guide
        // page is tried instead.
        if (opener_(QUrl::fromLocalFile(helpFile_), [this, context] {
                helpFileFailed_ = true;
                showGuidePage(context);
            }))
            return true;
        helpFileFailed_ = true;
        // Without a guide, the failed help file is the only thing left to report.
        if (!HasGuide(guideDir_)) {
            reportFailure(QCoreApplication::translate("THelpRouter", "The help file \"%1\" could not be opened.")
                              .arg(QDir::toNativeSeparators(helpFile_)),
                          context);
            return false;
        }
    }
    return showGuidePage(context);
}

bool THelpRouter::showGuidePage(int context)
{
    if (!HasGuide(guideDir_)) {
        reportFailure(QCoreApplication::translate("THelpRouter",
                                                  "Neither the help file \"%1\" nor the user guide was found.")
                          .arg(QDir::toNativeSeparators(helpFile_)),
                      context);
        return false;
    }
    QString page = QDir(guideDir_).filePath(TopicFile(context));
    if (!QFileInfo(page).isFile())
        page = QDir(guideDir_).filePath(QString::fromLatin1(GuideIndexFile));
    // If the desktop fails, now or later, the page goes to the built-in window.
    if (!desktopFailed_ && opener_(QUrl::fromLocalFile(page), [this, page] {
            desktopFailed_ = true;
            showInside(page);
        }))
        return true;
    desktopFailed_ = true;
    showInside(page);
    // Once a guide exists the result is always true, since the built-in window is the last resort.
    return true;
}

void THelpRouter::showInside(const QString& page)
{
    // The window is created on first use and reused after that, kept above any modal dialog.
    if (!window_)
        window_ = std::make_unique<THelpWindow>();
    window_->keepAbove(QApplication::activeModalWidget());
    window_->showPage(page);
}

} // namespace velnor::app
