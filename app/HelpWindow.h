#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;

namespace velnor::app {

// The program's own reader of the HTML user guide, for a desktop that cannot
// open the guide in a browser: the page, with Back, Forward and Contents.
// One window serves every request; it never keeps the program running.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Shows a page of the guide (a local file) and brings the window up.
    void showPage(const QString& file);
    // The window stays usable above `owner` (a modal dialog: the window would
    // otherwise be blocked by it); nullptr: a window of its own.
    void keepAbove(QWidget* owner);

    QTextBrowser* browser() const { return browser_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }
    QAction* contentsAction() const { return contents_; }
    // The page shown (a local file).
    QString page() const;

private:
    void updateTitle();

    QTextBrowser* browser_;
    QAction* back_;
    QAction* forward_;
    QAction* contents_;
    QString contentsPage_;
};

} // namespace velnor::app
