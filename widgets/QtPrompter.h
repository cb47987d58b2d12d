#pragma once

#include "widgets/Services.h"

#include <QMessageBox>

#include <memory>

namespace velnor::ui {

// The Prompter of the running program: Qt message boxes and file dialogs.
class QtPrompter : public Prompter {
public:
    void showError(QWidget* parent, const QString& message) override;
    void showMessage(QWidget* parent, const QString& message) override;
    Answer ask(QWidget* parent, const QString& question, bool allowCancel = false) override;
    void showWarning(QWidget* parent, const QString& message) override;
    Answer askWarning(QWidget* parent, const QString& question, bool allowCancel = false) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& fileName,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                         const QString& filter) override;
    QString saveFileNameWithFilter(QWidget* parent, const QString& caption, const QString& fileName,
                                   const QString& filter, QString& selectedFilter) override;
    int exec(QDialog& dialog) override;
};

// A message as a box shows it: every line break ("\n\r", "\r\n", a lone
// "\r" or "\n") ends one line, so a report shows no blank lines between its
// messages.
QString MessageLines(const QString& text);

// The box of a message with its buttons, run by exec(), which returns the
// QMessageBox::StandardButton chosen. A text too tall for the screen of
// `parent` comes in a box of the screen's height whose text scrolls.
std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton);

// The window a message box or file dialog asked for by `parent` belongs to:
// `parent`, unless a modal dialog of another window is in front of it; then
// that dialog, so that the box comes up above the dialog the user works in
// rather than raising the window behind it.
QWidget* DialogParent(QWidget* parent);

// Where a file dialog offering `fileName` starts: the name as it is when it
// names a folder, else in the folder of the last file the user chose (the
// user's documents folder at first).
QString DialogStartPath(const QString& fileName);
// Remembers the folder of a file the user chose in a file dialog.
void NoteDialogChoice(const QString& chosen);
// The folder the next file dialog starts in, and a way to set it.
QString DialogFolder();
void SetDialogFolder(const QString& folder);

// Turns a filter written as "Text (*.a)|*.a|All files (*.*)|*.*" (pairs of
// description and pattern) into Qt's ";;"-separated form; a filter already in
// Qt's form is returned unchanged.
QString ToQtFilter(const QString& filter);

} // namespace velnor::ui
