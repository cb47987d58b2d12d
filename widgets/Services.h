#pragma once

#include "core/Scenario.h"
#include "core/VolumeUnit.h"

#include <QString>

#include <exception>
#include <utility>

class QDialog;
class QWidget;

namespace velnor::ui {

enum class Answer { Yes, No, Cancel };

// Every message box, confirmation, file dialog and modal run of a dialog goes
// through here, so that tests can answer them.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Error box with an OK button.
    virtual void showError(QWidget* parent, const QString& message) = 0;
    // Information box with an OK button.
    virtual void showMessage(QWidget* parent, const QString& message) = 0;
    // Confirmation with Yes and No (and Cancel when allowCancel).
    virtual Answer ask(QWidget* parent, const QString& question, bool allowCancel = false) = 0;
    // The same two with a warning symbol.
    virtual void showWarning(QWidget* parent, const QString& message) { showMessage(parent, message); }
    virtual Answer askWarning(QWidget* parent, const QString& question, bool allowCancel = false)
    {
        return ask(parent, question, allowCancel);
    }
    // Empty text when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                 const QString& filter) = 0;
    // Asks before overwriting an existing file; empty text when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                 const QString& filter) = 0;
    // As saveFileName; selectedFilter receives the filter the user chose
    // (empty when the dialog does not tell).
    virtual QString saveFileNameWithFilter(QWidget* parent, const QString& caption, const QString& fileName,
                                           const QString& filter, QString& selectedFilter)
    {
        selectedFilter.clear();
        return saveFileName(parent, caption, fileName, filter);
    }
    // Runs a dialog modally and returns its result (QDialog::Accepted / Rejected).
    virtual int exec(QDialog& dialog) = 0;
};

// The program's default error handler: runs an event handler and shows the
// message of any failure in an error box. True when it ran through.
template <typename Fn>
bool Guarded(Prompter& prompter, QWidget* parent, Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        prompter.showError(parent, QString::fromUtf8(e.what()).trimmed());
    }
    return false;
}

// What a form needs of the application around it (the main window provides it).
class AppServices {
public:
    virtual ~AppServices() = default;
    virtual Prompter& prompter() = 0;
    // The working scenario the forms show and change.
    virtual TScenario& scenario() = 0;
    virtual void SetScenarioChanged(bool changed) = 0;
    virtual void refreshForm() = 0;
    virtual void showHelp(int context) = 0;
    // The unit the forms show volumes in.
    virtual VolumeUnit volumeUnit() const = 0;
};

// The same with the prompter of a form's services.
template <typename Fn>
bool Guarded(AppServices& services, QWidget* parent, Fn&& fn)
{
    return Guarded(services.prompter(), parent, std::forward<Fn>(fn));
}

} // namespace velnor::ui
