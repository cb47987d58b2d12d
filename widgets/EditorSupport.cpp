/*
 * Helpers that the data dialogs share for building and setting up their forms. They colour a form
 * from a $BBGGRR value and pick a disabled-text colour that stays readable on it. They create
 * buttons, the help button and grids wired to the services' prompter, set the tab order, centre a
 * form and install its F1 key. ErrorReport gathers check messages under a title line and counts
 * them.
 */
#include "widgets/EditorSupport.h"

#include "core/Errors.h"
#include "core/Text.h"

#include "widgets/KyStringGrid.h"
#include "widgets/LForm.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <limits>

namespace velnor::ui {

namespace {
double Luminance(const QColor& c)
{
    // Turns an sRGB channel in 0..1 into linear light before the channels are weighted.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour always goes on top, so the result runs from 1 for equal colours up to (1
    // + 0.05) / (0 + 0.05) = 21 for white against black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void SetFormColor(QWidget& form, unsigned bgr)
{
    QPalette palette = form.palette();
    // The low byte is red. For example, 0x0000FF gives pure red and 0xFF0000 gives pure blue.
    const QColor background(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    palette.setColor(QPalette::Window, background);
    // Greyed text is the background darkened just enough to be read.
    QColor disabled = background;
    // Each pass tests the colour from the pass before and then darkens the background by 5 points
    // more. The first pass keeps the background itself, whose contrast is 1. If even 5 % does not
    // reach 3 to 1, the last pass leaves black.
    for (int percent = 100; percent >= 0 && ContrastRatio(disabled, background) < 3.0; percent -= 5)
        disabled = QColor(background.red() * percent / 100, background.green() * percent / 100,
                          background.blue() * percent / 100);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    form.setPalette(palette);
    form.setAutoFillBackground(true);
}

QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setAutoDefault(true);
    return button;
}

QPushButton* MakeDefaultButton(QWidget* parent, const char* objectName, const QString& caption)
{
    QPushButton* button = MakeButton(parent, objectName, caption);
    button->setDefault(true);
    return button;
}

void SetTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* w : controls) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QToolButton* MakeHelpButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("SpeedButton1"));
    button->setText(QStringLiteral("?"));
    button->setToolTip(QObject::tr("Help"));
    return button;
}

TKyStringGrid* MakeGrid(QWidget* parent, AppServices& services, const char* objectName)
{
    auto* grid = new TKyStringGrid(parent);
    grid->setObjectName(QLatin1String(objectName));
    grid->setPrompter(&services.prompter());
    return grid;
}

void InitForm(TLForm& form, AppServices& services, int helpContext, int clientWidth, int clientHeight)
{
    form.setHelpContext(helpContext);
    form.setHelpHandler([&services](int context) { services.showHelp(context); });
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the form is centred on a 1024 × 768 area.
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The top comes first and the left second. With the 1024 × 768 fallback the centre is (511,
    // 383), so a 400 × 300 client gets top 233 and left 311.
    form.setInitialGeometry(desktop.center().y() - clientHeight / 2, desktop.center().x() - clientWidth / 2,
                            clientWidth, clientHeight);
    // Runs only after the help context, the help handler and the geometry are in place.
    form.Loaded();
}

void InstallHelpKey(QWidget& form, AppServices& services, int context)
{
    auto* key = new QShortcut(QKeySequence::HelpContents, &form);
    // Services is captured by reference, so it must outlive the form. The form is the context
    // object, so the connection ends when the form is destroyed.
    QObject::connect(key, &QShortcut::activated, &form, [&services, context] { services.showHelp(context); });
}

void ErrorReport::add(const QString& message)
{
    // Each message goes on its own line below the title. The count, not the text, decides empty().
    text_ += QStringLiteral("\n\r") + message;
    ++count_;
}

void ErrorReport::add(const std::vector<CheckMessage>& messages)
{
    // Each CheckMessage is turned into text by CheckText and added as one message, so it adds one
    // to the count.
    for (const CheckMessage& message : messages)
        add(CheckText(message));
}

} // namespace velnor::ui
