#include "app/HelpWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace velnor::app {

namespace {
// The guide's contents page, in the directory of every page.
constexpr const char* ContentsFile = "index.html";

// The guide's pages as Qt's rich text takes them: quotations get their marks
// (rich text has no <q>), the bar of links is a block and the style sheet is
// declared as CSS.
class GuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override
    {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource)
            return resource;
        QString html = resource.typeId() == QMetaType::QByteArray ? QString::fromUtf8(resource.toByteArray())
                                                                 : resource.toString();
        html.replace(QStringLiteral("<q>"), QStringLiteral("&ldquo;"));
        html.replace(QStringLiteral("</q>"), QStringLiteral("&rdquo;"));
        // The page's bar of links as a block, which rich text can colour.
        const qsizetype bar = html.indexOf(QStringLiteral("<nav class=\"bar\">"));
        const qsizetype barEnd = html.indexOf(QStringLiteral("</nav>"), bar);
        if (bar >= 0 && barEnd > bar) {
            QString links = html.mid(bar, barEnd - bar);
            links.replace(QStringLiteral("<nav class=\"bar\">"), QStringLiteral("<div class=\"bar\">&nbsp;"));
            links.replace(QStringLiteral("</a> <a"), QStringLiteral("</a>&nbsp;&nbsp;&nbsp;&nbsp; <a"));
            html.replace(bar, barEnd - bar + 6, links + QStringLiteral("</div>"));
        }
        html.replace(QStringLiteral("<link rel=\"stylesheet\" "),
                     QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" "));
        return html;
    }
};
} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormHelp"));
    // Reading the guide is no reason to keep the program running once the
    // main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("HelpToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QStyle* s = style();
    back_ = bar->addAction(s->standardIcon(QStyle::SP_ArrowBack), tr("Back"));
    back_->setObjectName(QStringLiteral("HelpBack"));
    back_->setShortcut(QKeySequence::Back);
    forward_ = bar->addAction(s->standardIcon(QStyle::SP_ArrowForward), tr("Forward"));
    forward_->setObjectName(QStringLiteral("HelpForward"));
    forward_->setShortcut(QKeySequence::Forward);
    contents_ = bar->addAction(s->standardIcon(QStyle::SP_FileDialogContentsView), tr("Contents"));
    contents_->setObjectName(QStringLiteral("HelpContents"));
    back_->setEnabled(false);
    forward_->setEnabled(false);

    browser_ = new GuideBrowser(this);
    browser_->document()->setDefaultStyleSheet(
        QStringLiteral("div.bar { background-color: #1b5584; } "
                       "div.bar a { color: #ffffff; font-weight: bold; text-decoration: none; }"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Links out of the guide (the web) go to the desktop; pages of the guide stay here.
    browser_->setOpenExternalLinks(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_, 1);

    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(contents_, &QAction::triggered, this, [this] {
        if (!contentsPage_.isEmpty())
            browser_->setSource(QUrl::fromLocalFile(contentsPage_));
    });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(820, room.width() - 40), std::min(640, room.height() - 60));
    updateTitle();
}

void THelpWindow::showPage(const QString& file)
{
    contentsPage_ = QFileInfo(file).dir().filePath(QString::fromLatin1(ContentsFile));
    const QUrl url = QUrl::fromLocalFile(file);
    if (browser_->source() == url)
        browser_->reload();
    else
        browser_->setSource(url);
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void THelpWindow::keepAbove(QWidget* owner)
{
    // A window that a modal dialog holds as its transient child is not
    // blocked by it, and the window manager keeps it above the dialog.
    winId();
    QWindow* own = windowHandle();
    QWindow* above = owner ? owner->window()->windowHandle() : nullptr;
    if (own && own->transientParent() != above)
        own->setTransientParent(above);
}

QString THelpWindow::page() const
{
    return browser_->source().toLocalFile();
}

void THelpWindow::updateTitle()
{
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Velnor Help") : title);
}

} // namespace velnor::app
