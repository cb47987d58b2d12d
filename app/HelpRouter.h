#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace velnor::ui {
class Prompter;
}

namespace velnor::app {

class THelpWindow;

// Help contexts of the program's forms.
inline constexpr int ctxtMain = 2;
inline constexpr int ctxtWaterSupply = 15;
inline constexpr int ctxtFarming = 18;
inline constexpr int ctxtFarmData = 21;
inline constexpr int ctxtIndustry = 26;
inline constexpr int ctxtIndustData = 29;
inline constexpr int ctxtIrrigation = 34;
inline constexpr int ctxtIrrigData = 34;
inline constexpr int ctxtIrrigConsumData = 37;
inline constexpr int ctxtResults = 47;
inline constexpr int ctxtResultsTotal = 48;
inline constexpr int ctxtResultsWaterUser = 49;
inline constexpr int ctxtResultsWaterUserCategory = 50;
inline constexpr int ctxtApplyChanges = 62;

// Receives every help request of the program. A compiled help file
// "velnor.chm" beside the program comes first and is handed whole to the
// desktop; otherwise the context's page of the HTML user guide goes to the
// desktop's browser. What the desktop cannot open (no launcher, or a launcher
// that finds nothing to open it with) is shown in the program's own help
// window, where help then stays for the rest of the run. Only a missing guide
// is reported, in an error box.
class THelpRouter {
public:
    // Hands a file to the desktop: false when the desktop cannot take it at
    // all. A launcher that gives up a moment later calls `failed`.
    using Opener = std::function<bool(const QUrl& url, const std::function<void()>& failed)>;

    static constexpr const char* HelpFileName = "velnor.chm";
    // Popup topics inside the help file.
    static constexpr const char* PopupTopicsFile = "CSHelp.txt";
    // The guide's contents page, also shown for a context without a page.
    static constexpr const char* GuideIndexFile = "index.html";
    // A launcher that ends in failure later than this has handed the file on.
    static constexpr int LauncherVerdictMs = 10000;

    // Message boxes go to the dialog in front of `parent`. The opener defaults
    // to the desktop's launcher.
    THelpRouter(ui::Prompter& prompter, QWidget* parent, Opener opener = {});
    ~THelpRouter();
    THelpRouter(const THelpRouter&) = delete;
    THelpRouter& operator=(const THelpRouter&) = delete;

    const QString& helpFile() const { return helpFile_; }
    void setHelpFile(const QString& path) { helpFile_ = path; }
    // The help file beside the running program.
    static QString DefaultHelpFile();

    const QString& guideDir() const { return guideDir_; }
    void setGuideDir(const QString& dir) { guideDir_ = dir; }
    // The user guide of a program in appDir: installed in
    // appDir/../share/velnor/help, or the source tree's help/ when the program
    // runs from its build tree. Empty when neither holds a guide.
    static QString GuideDirFor(const QString& appDir);
    static QString DefaultGuideDir();

    // The guide's page of a context number (a file name in the guide's
    // directory); the contents page for a number without a page of its own.
    static QString TopicFile(int context);
    // Every context number that has a page of its own.
    static const std::vector<int>& TopicContexts();

    void setOpener(Opener opener);
    // The desktop's launcher program ("xdg-open" from the path); with none,
    // Qt's own way to the desktop is used.
    const QString& launcher() const { return launcher_; }
    void setLauncher(const QString& program) { launcher_ = program; }

    // Opens the help for a context number; false when nothing could show it.
    bool showHelp(int context);
    // The program's own help window; nullptr until it was first needed.
    THelpWindow* helpWindow() const { return window_.get(); }

private:
    bool openOnDesktop(const QUrl& url, const std::function<void()>& failed);
    bool showGuidePage(int context);
    void showInside(const QString& page);
    // The window a message or the help window belongs to: the modal dialog
    // in front, if any, else the main window.
    QWidget* owner() const;
    void reportFailure(const QString& what, int context);

    ui::Prompter& prompter_;
    QWidget* parent_;
    Opener opener_;
    QString helpFile_;
    QString guideDir_;
    QString launcher_;
    bool helpFileFailed_ = false;
    bool desktopFailed_ = false;
    // Parent of the launcher processes still running.
    std::unique_ptr<QObject> launches_;
    std::unique_ptr<THelpWindow> window_;
};

} // namespace velnor::app
