#include "dbui/FormDB.h"

#include "widgets/Services.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <memory>

namespace velnor::dbui {

// The wait cursor for as long as it lives, and, once the work has taken longer
// than the form's delay, a progress dialog over the main window that says which
// step runs. The database work tells its step at least every tenth of a
// second; each time the dialog is updated and the windows are repainted (input
// waits). No cancel: the work runs on this thread to its end (or is rolled
// back on an error).
class ProgressFeedback {
public:
    ProgressFeedback(TFormDB& form, const QString& title) : form_(form), title_(title)
    {
        form_.progressTexts_.clear();
        form_.progressUpdates_.clear();
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        timer_.start();
        form_.ZConnection1.SetProgressHook([this](const std::string& what) { step(QString::fromStdString(what)); });
    }
    ~ProgressFeedback()
    {
        form_.ZConnection1.SetProgressHook({});
        dialog_.reset();
        QApplication::restoreOverrideCursor();
    }
    ProgressFeedback(const ProgressFeedback&) = delete;
    ProgressFeedback& operator=(const ProgressFeedback&) = delete;

    void step(const QString& what)
    {
        if (!dialog_ && timer_.elapsed() >= form_.progressDelayMs)
            open(what);
        if (!dialog_)
            return;
        if (form_.progressTexts_.isEmpty() || form_.progressTexts_.last() != what)
            form_.progressTexts_ << what;
        form_.progressUpdates_ << timer_.elapsed();
        dialog_->setLabelText(what);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    void open(const QString& what)
    {
        QWidget* const main = form_.parentWidget() ? form_.parentWidget()->window() : nullptr;
        dialog_ = std::make_unique<QProgressDialog>(what, QString(), 0, 0, main);
        dialog_->setObjectName(QStringLiteral("ProgressDialog"));
        dialog_->setWindowTitle(title_);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setCancelButton(nullptr);
        // Wide enough for the longest step, so that it does not change size.
        dialog_->setMinimumWidth(dialog_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 72);
        dialog_->adjustSize();
        if (main) // over the middle of the main window, whatever the window manager does
            dialog_->move(main->frameGeometry().center() - dialog_->rect().center());
        dialog_->show();
    }

    TFormDB& form_;
    QString title_;
    QElapsedTimer timer_;
    std::unique_ptr<QProgressDialog> dialog_;
};

TFormDB::TFormDB(ui::AppServices& services, std::function<void(const QString&)> setCaption, QWidget* parent)
    : TLForm(parent),
      LoginDialog1(services.prompter(), parent),
      OpenScenarioDialog1(services.prompter(), this),
      SaveScenarioDialog1(services.prompter(), this),
      services_(services),
      setCaption_(std::move(setCaption))
{
    setObjectName(QStringLiteral("FormDB"));
    setWindowTitle(tr("Container for DB components"));
    LoginDialog1.Caption = QStringLiteral("Connect to database");
    LoginDialog1.Session = &ZConnection1;
    LoginDialog1.Retries = 3;
    OpenScenarioDialog1.Caption = QStringLiteral("Open Scenario");
    OpenScenarioDialog1.Session = &ZConnection1;
    OpenScenarioDialog1.Model = db::KyVelnor;
    SaveScenarioDialog1.Caption = QStringLiteral("Save Scenario");
    SaveScenarioDialog1.Session = &ZConnection1;
    SaveScenarioDialog1.Model = db::KyVelnor;
    // F1 on the login prompt, the open and save forms and the project form.
    const auto help = [&services](int context) { services.showHelp(context); };
    LoginDialog1.helpHandler = help;
    for (TFrmScenarioDlg* form : {static_cast<TFrmScenarioDlg*>(OpenScenarioDialog1.OpenScenarioForm.get()),
                                  static_cast<TFrmScenarioDlg*>(SaveScenarioDialog1.SaveScenarioForm.get())}) {
        form->setHelpContext(ctxtDatabase);
        form->setHelpHandler(help);
    }
    Loaded();
    // Options that cannot be read leave the defaults; the next login writes
    // them anew.
    ui::Guarded(services_, parent, [this] { ApplOptions.LoadFromRegistry(); });
    ApplOptions.OfferEnvironmentDatabase();
}

TFormDB::~TFormDB() = default;

namespace {

// `description` with `lines` added on lines of their own, unless it holds them already.
void AddLines(std::string& description, const std::string& lines)
{
    if (lines.empty() || description.find(lines) != std::string::npos)
        return;
    if (!description.empty() && description.back() != '\n')
        description += '\n';
    description += lines;
}

} // namespace

void TFormDB::NoteChanges(const std::string& line)
{
    AddLines(changesApplied, line);
}

void TFormDB::DatabaseConnect()
{
    dbui::DatabaseConnect(ZConnection1, LoginDialog1, ApplOptions, services_.prompter(), parentWidget(), language);
}

void TFormDB::LoadScenario()
{
    DatabaseConnect();
    if (!ZConnection1.Connected())
        return;
    OpenScenarioDialog1.DefaultProjectID = workingScen.project ? workingScen.project->id : -1;
    int scenarioId = -1;
    if (!OpenScenarioDialog1.execute(scenarioId))
        return;
    {
        ProgressFeedback feedback(*this, tr("Open"));
        workingScen.LoadScenario(ZConnection1.Conn(), scenarioId, services_.scenario().WatUserRec);
    }
    changesApplied.clear();
    services_.scenario().WatConsRec.clear();
    setCaption_(QString::fromStdString(workingScen.short_descr));
    services_.SetScenarioChanged(false);
}

std::optional<db::LoadedScenario> TFormDB::ReadOtherScenario()
{
    DatabaseConnect();
    if (!ZConnection1.Connected())
        return std::nullopt;
    OpenScenarioDialog1.DefaultProjectID = workingScen.project ? workingScen.project->id : -1;
    int scenarioId = -1;
    if (!OpenScenarioDialog1.execute(scenarioId))
        return std::nullopt;
    ProgressFeedback feedback(*this, tr("Open"));
    return db::ReadScenario(ZConnection1.Conn(), scenarioId);
}

void TFormDB::SaveScenario()
{
    DatabaseConnect();
    if (!ZConnection1.Connected())
        return;
    try {
        ProgressFeedback feedback(*this, tr("Save"));
        AddLines(workingScen.descr, changesApplied);
        workingScen.SaveScenario(ZConnection1.Conn(), services_.scenario().WatUserRec);
    } catch (const db::EScenarioSuperseded& e) {
        // Nothing was written: the work is still all in memory.
        const QString question = QString::fromUtf8(e.what()) + QStringLiteral("\n\n") +
                                 tr("Save your changes as a new scenario (Save As)?");
        if (services_.prompter().askWarning(parentWidget(), question) == ui::Answer::Yes)
            SaveAsScenario();
        return;
    }
    changesApplied.clear();
    services_.SetScenarioChanged(false);
    // The water users carry their new identifiers.
    services_.refreshForm();
}

void TFormDB::SaveAsScenario()
{
    DatabaseConnect();
    if (!ZConnection1.Connected())
        return;
    std::unique_ptr<ProgressFeedback> feedback;
    const auto choose = [&](db::TKyWnScenario& s) {
        if (!SaveScenarioDialog1.execute(&s))
            return false;
        AddLines(s.descr, changesApplied);
        feedback = std::make_unique<ProgressFeedback>(*this, tr("Save As"));
        return true;
    };
    const bool saved = workingScen.SaveAsScenario(ZConnection1.Conn(), services_.scenario().WatUserRec, choose);
    feedback.reset();
    if (!saved)
        return;
    setCaption_(QString::fromStdString(workingScen.short_descr));
    changesApplied.clear();
    services_.SetScenarioChanged(false);
    services_.refreshForm();
}

} // namespace velnor::dbui
