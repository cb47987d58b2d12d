/*
 * Implements the Qt side of the prompter: message boxes, yes/no confirmations and open/save file
 * dialogs. Every box's text first has its line breaks folded to single "\n", its parent is moved
 * onto any modal dialog in front, and it is laid out off screen to measure its height; a box too
 * tall for the screen is swapped for a dialog whose text scrolls. Confirmations watch for a close
 * by the title bar and report it as Cancel. File dialogs start in one remembered folder, kept in a
 * function-local static that every non-empty choice updates, and take filters in either
 * pipe-separated or Qt form.
 */
#include "widgets/QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace velnor::ui {

namespace {
QString title()
{
    const QString name = QApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Velnor") : name;
}

QRect ScreenRoom(QWidget* parent)
{
    // Without a parent the primary screen is used; with no screen at all, a fixed 1024x768 room is
    // assumed so that sizing still has numbers to work with.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Room a window manager takes around a box (title bar and borders).
constexpr int FrameAllowance = 48;

// NoIcon and Information both fall through to the information pixmap.
QStyle::StandardPixmap IconPixmap(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical: return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Warning: return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Question: return QStyle::SP_MessageBoxQuestion;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// A message box whose text scrolls between the icon and the buttons.
std::unique_ptr<QDialog> ScrollingBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                      QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton, const QRect& room)
{
    auto box = std::make_unique<QDialog>(parent);
    box->setObjectName(QStringLiteral("ScrollingMessageBox"));
    box->setWindowTitle(title());
    QDialog* dialog = box.get();
    auto* picture = new QLabel(dialog);
    const int iconSize = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog);
    picture->setPixmap(dialog->style()->standardIcon(IconPixmap(icon), nullptr, dialog).pixmap(iconSize));
    picture->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text, dialog);
    label->setObjectName(QStringLiteral("LblMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("ScrMessage"));
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The two enums are cast through int because QMessageBox and QDialogButtonBox give their
    // standard buttons the same values.
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::StandardButtons(int(buttons)), dialog);
    if (QPushButton* def = buttonBox->button(QDialogButtonBox::StandardButton(int(defaultButton))))
        def->setDefault(true);
    // done() gets the standard button's value, so exec() on this dialog returns the same code a
    // QMessageBox would, and Confirm reads both kinds of box alike.
    QObject::connect(buttonBox, &QDialogButtonBox::clicked, dialog, [dialog, buttonBox](QAbstractButton* b) {
        dialog->done(int(buttonBox->standardButton(b)));
    });
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(scroll, 1);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(top, 1);
    layout->addWidget(buttonBox);
    const int scrollBar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, dialog);
    // Natural text width plus icon, scroll bar and 60 px of padding, capped 40 px inside the
    // screen: a 500 px label, 32 px icon and 16 px bar give 608, well under 1880 on a 1920-wide
    // room.
    const int width = std::min(label->sizeHint().width() + iconSize + scrollBar + 60, room.width() - 40);
    // The box takes the full usable height: a 1040 px room gives 1040 - 48 - 20 = 972.
    const int height = room.height() - FrameAllowance - 20;
    dialog->resize(width, height);
    return box;
}
} // namespace

QString MessageLines(const QString& text)
{
    // "\n\r" must go before "\r\n" and lone "\r": "a\n\rb" becomes "a\nb", while handling lone
    // "\r" first would give "a\n\nb", a blank line.
    QString out = text;
    out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

QWidget* DialogParent(QWidget* parent)
{
    // A null parent stays null unless a modal dialog is active; a parent already inside the modal
    // window is kept as it is.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || (parent && parent->window() == modal))
        return parent;
    return modal;
}

std::unique_ptr<QDialog> MakeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    parent = DialogParent(parent);
    const QString lines = MessageLines(text);
    // QMessageBox is a QDialog, so callers run either box through the same unique_ptr<QDialog>.
    auto box = std::make_unique<QMessageBox>(icon, title(), lines, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const QRect room = ScreenRoom(parent);
    // A message box sizes itself only when shown: it is laid out once
    // without showing it on the screen.
    box->setAttribute(Qt::WA_DontShowOnScreen);
    // Showing with WA_DontShowOnScreen forces the layout that sets height(); the attribute is
    // cleared after hiding so the later exec() appears normally.
    box->show();
    const int height = box->height();
    box->hide();
    box->setAttribute(Qt::WA_DontShowOnScreen, false);
    // With a 1040 px room, a 900 px box (948 with frame) is kept; a 1000 px box moves to the
    // scrolling dialog.
    if (height + FrameAllowance <= room.height())
        return box;
    // The measured QMessageBox is destroyed here; the scrolling dialog gets the already folded
    // lines.
    return ScrollingBox(parent, icon, lines, buttons, defaultButton, room);
}

void QtPrompter::showError(QWidget* parent, const QString& message)
{
    // The temporary box lives until exec() returns and is destroyed at the end of the statement.
    MakeMessageBox(parent, QMessageBox::Critical, message, QMessageBox::Ok, QMessageBox::Ok)->exec();
}

void QtPrompter::showMessage(QWidget* parent, const QString& message)
{
    MakeMessageBox(parent, QMessageBox::Information, message, QMessageBox::Ok, QMessageBox::Ok)->exec();
}

namespace {
// Sees a box closed by its title bar (or the window manager) rather than by
// one of its buttons or keys.
class FrameCloseWatch : public QObject {
public:
    // The watch is a child of the box, so it is deleted with it; the filter returns false so the
    // close still happens.
    explicit FrameCloseWatch(QWidget& box) : QObject(&box) { box.installEventFilter(this); }
    bool closed() const { return closed_; }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            closed_ = true;
        return false;
    }

private:
    bool closed_ = false;
};

// A confirmation box with a question or a warning symbol. A box closed by its
// title bar gives no answer: Cancel, also where the box has no Cancel button
// (a message box would count it as No).
Answer Confirm(bool warning, QWidget* parent, const QString& question, bool allowCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (allowCancel)
        buttons |= QMessageBox::Cancel;
    const auto box =
        MakeMessageBox(parent, warning ? QMessageBox::Warning : QMessageBox::Question, question, buttons,
                       QMessageBox::Yes);
    // Installed before exec() so a title-bar close during the modal run is seen; the box is still
    // alive when closed() is read afterwards.
    const auto* watch = new FrameCloseWatch(*box);
    const int result = box->exec();
    if (watch->closed())
        return Answer::Cancel;
    // Any other result, including the Cancel button, maps to Cancel.
    switch (result) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}
} // namespace

Answer QtPrompter::ask(QWidget* parent, const QString& question, bool allowCancel)
{
    return Confirm(false, parent, question, allowCancel);
}

void QtPrompter::showWarning(QWidget* parent, const QString& message)
{
    MakeMessageBox(parent, QMessageBox::Warning, message, QMessageBox::Ok, QMessageBox::Ok)->exec();
}

Answer QtPrompter::askWarning(QWidget* parent, const QString& question, bool allowCancel)
{
    return Confirm(true, parent, question, allowCancel);
}

QString ToQtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Walks description/pattern pairs; an odd trailing part is skipped. "Text|*.a;*.b|All
    // (*.*)|*.*" becomes "Text (*.a *.b);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(patterns);
        out << description;
    }
    return out.join(QStringLiteral(";;"));
}

namespace {
QString& Folder()
{
    // One folder shared by every file dialog of the process; empty until first read or set.
    static QString folder;
    return folder;
}

QString Chosen(const QString& name)
{
    // A cancelled dialog returns an empty name, which leaves the remembered folder unchanged.
    NoteDialogChoice(name);
    return name;
}
} // namespace

QString DialogFolder()
{
    if (Folder().isEmpty()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Falls back to the home folder when the documents location is missing or not a directory.
        Folder() = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }
    return Folder();
}

void SetDialogFolder(const QString& folder)
{
    Folder() = folder;
}

QString DialogStartPath(const QString& fileName)
{
    // An absolute name is used as is; "report.csv" with folder "/home/u/Documents" becomes
    // "/home/u/Documents/report.csv"; an empty name starts in the folder itself.
    if (!fileName.isEmpty() && QFileInfo(fileName).isAbsolute())
        return fileName;
    return fileName.isEmpty() ? DialogFolder() : QDir(DialogFolder()).filePath(fileName);
}

void NoteDialogChoice(const QString& chosen)
{
    if (!chosen.isEmpty())
        Folder() = QFileInfo(chosen).absolutePath();
}

QString QtPrompter::openFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                 const QString& filter)
{
    return Chosen(
        QFileDialog::getOpenFileName(DialogParent(parent), caption, DialogStartPath(fileName), ToQtFilter(filter)));
}

QString QtPrompter::saveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                 const QString& filter)
{
    // QFileDialog asks before replacing an existing file.
    return Chosen(
        QFileDialog::getSaveFileName(DialogParent(parent), caption, DialogStartPath(fileName), ToQtFilter(filter)));
}

QString QtPrompter::saveFileNameWithFilter(QWidget* parent, const QString& caption, const QString& fileName,
                                           const QString& filter, QString& selectedFilter)
{
    // QFileDialog preselects the filter passed in, so clearing it first starts the dialog on its
    // first filter rather than on a stale value from the caller.
    selectedFilter.clear();
    return Chosen(QFileDialog::getSaveFileName(DialogParent(parent), caption, DialogStartPath(fileName),
                                               ToQtFilter(filter), &selectedFilter));
}

int QtPrompter::exec(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace velnor::ui
