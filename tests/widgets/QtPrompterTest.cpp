#include "widgets/QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using velnor::ui::MakeMessageBox;
using velnor::ui::MessageLines;
using velnor::ui::ToQtFilter;

TEST(QtPrompter, TurnsBarSeparatedFiltersIntoQtFilters)
{
    EXPECT_EQ(ToQtFilter(QStringLiteral("Binary File (*.bin)|*.bin|All files (*.*)|*.*")),
              QStringLiteral("Binary File (*.bin);;All files (*.*)"));
    EXPECT_EQ(ToQtFilter(QStringLiteral("Pictures|*.png;*.bmp")), QStringLiteral("Pictures (*.png *.bmp)"));
    EXPECT_EQ(ToQtFilter(QStringLiteral("Text (*.txt)")), QStringLiteral("Text (*.txt)"));
}

namespace {

// A report as the data dialogs collect it: a heading and `lines` messages,
// each after "\n\r".
QString Report(int lines)
{
    QString text = QStringLiteral("Error Messages:");
    for (int i = 1; i <= lines; ++i)
        text += QStringLiteral("\n\rThe Value of water intake for month %1 must be a positive real number").arg(i);
    return text;
}

} // namespace

TEST(QtPrompter, EveryLineBreakOfAMessageEndsExactlyOneLine)
{
    EXPECT_EQ(MessageLines(QStringLiteral("Error Messages:\n\ra\n\rb")), QStringLiteral("Error Messages:\na\nb"));
    EXPECT_EQ(MessageLines(QStringLiteral("Unable to write to file:\r/tmp/x")),
              QStringLiteral("Unable to write to file:\n/tmp/x"));
    EXPECT_EQ(MessageLines(QStringLiteral("a\r\nb\nc")), QStringLiteral("a\nb\nc"));
}

// Every box fits the screen with its buttons; a long report scrolls and keeps
// its text and lines. (The tests run on a 1366x768 screen, also scaled by 1.5.)
TEST(QtPrompter, MessageBoxesFitTheScreenAndLongReportsScroll)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (int lines : {1, 12, 37, 120}) {
        SCOPED_TRACE(lines);
        auto box = MakeMessageBox(nullptr, QMessageBox::Critical, Report(lines), QMessageBox::Ok, QMessageBox::Ok);
        box->show();
        QApplication::processEvents();
        EXPECT_LE(box->height() + 40, room.height());
        EXPECT_LE(box->width(), room.width());
        const auto* button = box->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(box->rect().contains(QRect(button->mapTo(box.get(), QPoint(0, 0)), button->size())));
        const QString shown = qobject_cast<QMessageBox*>(box.get())
                                  ? qobject_cast<QMessageBox*>(box.get())->text()
                                  : box->findChild<QLabel*>(QStringLiteral("LblMessage"))->text();
        EXPECT_EQ(shown, MessageLines(Report(lines)));
        EXPECT_EQ(shown.count(QLatin1Char('\n')), lines);
        if (lines >= 37) {
            EXPECT_NE(box->findChild<QScrollArea*>(), nullptr) << "a report of this length scrolls";
        }
        box->hide();
    }
}

namespace {

// Runs `act` on the message box once it is up.
void WhenTheBoxShows(std::function<void(QWidget&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        act(*box);
    });
}

} // namespace

// A question closed by its title bar gives no answer (Cancel); No and the
// Escape key are No.
TEST(QtPrompter, AQuestionClosedByItsTitleBarIsNoAnswer)
{
    velnor::ui::QtPrompter prompter;
    using velnor::ui::Answer;
    WhenTheBoxShows([](QWidget& box) { box.close(); });
    EXPECT_EQ(prompter.ask(nullptr, QStringLiteral("Proceed?")), Answer::Cancel);
    WhenTheBoxShows([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(prompter.ask(nullptr, QStringLiteral("Proceed?")), Answer::No);
    WhenTheBoxShows([](QWidget& box) {
        qobject_cast<QMessageBox*>(&box)->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(prompter.ask(nullptr, QStringLiteral("Proceed?")), Answer::No);
    WhenTheBoxShows([](QWidget& box) { box.close(); });
    EXPECT_EQ(prompter.askWarning(nullptr, QStringLiteral("Delete?"), true), Answer::Cancel);
}

// A box asked for by a window behind a modal dialog comes up above that dialog.
TEST(QtPrompter, MessagesBelongToTheModalDialogInFront)
{
    QWidget main;
    main.show();
    QDialog dialog(&main);
    auto* field = new QLabel(&dialog);
    EXPECT_EQ(velnor::ui::DialogParent(&main), &main);
    EXPECT_EQ(velnor::ui::DialogParent(nullptr), nullptr);
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_EQ(velnor::ui::DialogParent(&main), &dialog);
    EXPECT_EQ(velnor::ui::DialogParent(nullptr), &dialog);
    EXPECT_EQ(velnor::ui::DialogParent(field), field);
    auto box = MakeMessageBox(&main, QMessageBox::Critical, QStringLiteral("x"), QMessageBox::Ok, QMessageBox::Ok);
    EXPECT_EQ(box->parentWidget(), &dialog);
    dialog.hide();
}

// File dialogs start in the documents folder, then in the folder last used.
TEST(QtPrompter, FileDialogsStartInTheFolderLastUsed)
{
    using velnor::ui::DialogStartPath;
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    velnor::ui::SetDialogFolder(QString());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(velnor::ui::DialogFolder(), documents);
    EXPECT_EQ(DialogStartPath(QString()), documents);
    EXPECT_EQ(DialogStartPath(QStringLiteral("Total water consumation.bmp")),
              documents + QStringLiteral("/Total water consumation.bmp"));
    velnor::ui::NoteDialogChoice(home.filePath(QStringLiteral("exports/north.bin")));
    EXPECT_EQ(DialogStartPath(QStringLiteral(".bmp")), home.filePath(QStringLiteral("exports/.bmp")));
    // A name with its folder stays as it is; cancelling changes nothing.
    EXPECT_EQ(DialogStartPath(QStringLiteral("/data/south.bin")), QStringLiteral("/data/south.bin"));
    velnor::ui::NoteDialogChoice(QString());
    EXPECT_EQ(velnor::ui::DialogFolder(), home.filePath(QStringLiteral("exports")));
    velnor::ui::SetDialogFolder(QString());
    qputenv("HOME", oldHome);
}
