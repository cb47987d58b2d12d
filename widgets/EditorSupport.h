#pragma once

#include "widgets/Services.h"
#include "widgets/TextNumbers.h"

#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class QColor;
class QPushButton;
class QToolButton;
class QWidget;

namespace velnor::ui {

class TKyStringGrid;
class TLForm;

// Background colour of a form, given as $BBGGRR (blue byte first). Disabled
// labels on it stay readable (a contrast of at least 3 to 1).
void SetFormColor(QWidget& form, unsigned bgr);
// Contrast ratio of two colours as in the web content accessibility
// guidelines: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// A push button of a dialog; Enter presses it while it has the focus.
QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption);
// The dialog's default button: Enter presses it wherever else the focus is
// (a grid cell being typed in keeps its Enter).
QPushButton* MakeDefaultButton(QWidget* parent, const char* objectName, const QString& caption);
// Tab walks the controls in this order.
void SetTabOrder(std::initializer_list<QWidget*> controls);
// The small help button "SpeedButton1" with its hint.
QToolButton* MakeHelpButton(QWidget* parent);
// A data grid whose messages go through the services' prompter.
TKyStringGrid* MakeGrid(QWidget* parent, AppServices& services, const char* objectName);
// A form's help context (F1), its client size and a position centred on the
// desktop; then the form's Loaded().
void InitForm(TLForm& form, AppServices& services, int helpContext, int clientWidth, int clientHeight);
// F1 asks the help system for the form's context.
void InstallHelpKey(QWidget& form, AppServices& services, int context);

// Collector of the "Error Messages:" report of the data dialogs.
class ErrorReport {
public:
    void add(const QString& message);
    void add(const std::vector<CheckMessage>& messages);
    bool empty() const { return count_ == 0; }
    const QString& text() const { return text_; }

private:
    QString text_ = QString::fromLatin1(ErrorReportTitle);
    int count_ = 0;
};

} // namespace velnor::ui
