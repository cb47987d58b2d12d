/*
 * Provides the modal project-and-scenario picker shared by the open and save forms, and the
 * components that run them. A component's execute checks its session and passes the connection to
 * its form's execute, which calls run. run lists the projects into parentDlg_.ListProject, and
 * SetSelectedProject fills the project box and reloads parentDlg_.ListScenario into the grid
 * before the form is shown modally through the prompter. Grid clicks, navigation keys and the
 * remembered name-box entries lead to SetSelectedScenario, which keeps FselectedScenario, the name
 * box, the description and Button1's enabled state in step. Each form's Button1Click does that
 * form's own work: the open form resolves the typed name, and the save form checks and fills
 * GivenScenario without writing it.
 */
#include "dbui/FrmScenarioDlg.h"

#include "core/Errors.h"
#include "dbui/FrmProjectDlg.h"
#include "dbui/Login.h"
#include "widgets/KyStringGrid.h"
#include "widgets/Services.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velnor::dbui {

namespace {

// Converts the std::string fields of the database records for the widgets.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The date and time of a save as the grid shows it.
QString DateText(db::DateTime t)
{
    // db::DateTime is taken as a std::chrono time point; the milliseconds since its epoch become a
    // local QDateTime, shown as the default locale's short date followed by its long time.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const QDateTime d = QDateTime::fromMSecsSinceEpoch(ms);
    const QLocale loc;
    return loc.toString(d.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(d.time(), QLocale::LongFormat);
}

// Drawn on the 20x20 tool pixmap: a tab from x 2 to 7 at y 6 that steps down to y 8 at x 9, and a
// body down to y 17.
void DrawFolder(QPainter& p, const QColor& fill)
{
    QPainterPath path;
    path.moveTo(2, 6);
    path.lineTo(7, 6);
    path.lineTo(9, 8);
    path.lineTo(17, 8);
    path.lineTo(17, 17);
    path.lineTo(2, 17);
    path.closeSubpath();
    p.setPen(QPen(QColor(120, 90, 20), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

// A sheet with its top-right corner cut off from (12,2) to (16,6); the loop draws three text
// lines, at y 8, 11 and 14.
void DrawPage(QPainter& p)
{
    QPainterPath path;
    path.moveTo(4, 2);
    path.lineTo(12, 2);
    path.lineTo(16, 6);
    path.lineTo(16, 18);
    path.lineTo(4, 18);
    path.closeSubpath();
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y = 8; y <= 15; y += 3)
        p.drawLine(6, y, 13, y);
}

// The plus sits in the upper right of the pixmap, over the folder's tab area.
void DrawPlus(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 1.5), QPointF(14.5, 8.5));
    p.drawLine(QPointF(11, 5), QPointF(18, 5));
}

// The cross sits in the lower right, over the folder or page body.
void DrawCross(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 10), QPointF(18, 17));
    p.drawLine(QPointF(18, 10), QPointF(11, 17));
}

} // namespace

// The parity of index selects the pressed look, and index / 2 selects the picture. For example, 5
// is odd, so it is pressed, and 5 / 2 = 2 falls to the default: a pressed page with a red cross.
// Any index of 4 or more draws the page.
QIcon ScenarioToolImage(int index)
{
    const bool pressed = index % 2 == 1;
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed: drawn one pixel down and right, in darker colours.
    if (pressed)
        p.translate(1, 1);
    const QColor folder = pressed ? QColor(220, 170, 50) : QColor(250, 205, 90);
    const QColor green = pressed ? QColor(0, 110, 0) : QColor(0, 160, 0);
    const QColor red = pressed ? QColor(150, 0, 0) : QColor(210, 20, 20);
    // Cases 0 and 1 draw folders and anything else draws the page, so 0 to 5 cover the three
    // buttons.
    switch (index / 2) {
    case 0:
        DrawFolder(p, folder);
        DrawPlus(p, green);
        break;
    case 1:
        DrawFolder(p, folder);
        DrawCross(p, red);
        break;
    default:
        DrawPage(p);
        DrawCross(p, red);
        break;
    }
    return QIcon(pm);
}

// --- TFrmScenarioDlg ---------------------------------------------------------

TFrmScenarioDlg::TFrmScenarioDlg(ui::Prompter& prompter, TScenarioDialog& parentDlg, QWidget* parent)
    : TLForm(parent), prompter_(prompter), parentDlg_(parentDlg)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    auto* top = new QHBoxLayout;
    Label2 = new QLabel(tr("Project"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(220);
    Label2->setBuddy(ComboBox1);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(20, 20));
    // Each button swaps to image + 1 while held and back on release, so the base image passed here
    // must be the even, unpressed index.
    auto tool = [this](const char* name, const QString& hint, int image) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setIcon(ScenarioToolImage(image));
        connect(b, &QToolButton::pressed, b, [b, image] { b->setIcon(ScenarioToolImage(image + 1)); });
        connect(b, &QToolButton::released, b, [b, image] { b->setIcon(ScenarioToolImage(image)); });
        return b;
    };
    ToolButton1 = tool("ToolButton1", tr("New Project"), 0);
    ToolButton2 = tool("ToolButton2", tr("Delete project"), 2);
    ToolButton3 = tool("ToolButton3", tr("Delete scenario"), 4);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ToolButton1);
    ToolBar1->addWidget(ToolButton2);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ToolButton3);
    top->addWidget(Label2);
    top->addWidget(ComboBox1, 1);
    top->addStretch(0);
    top->addWidget(ToolBar1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* tabSheet3 = new QWidget(PageControl1);
    tabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto* tabLayout = new QVBoxLayout(tabSheet3);
    tabLayout->setContentsMargins(2, 2, 2, 2);
    StringGrid1 = new ui::TKyStringGrid(tabSheet3);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setPrompter(&prompter_);
    // Row 0 is the fixed header. The two starting rows are the header and one empty row;
    // SetSelectedProject later sets n + 2 rows.
    StringGrid1->setColCount(3);
    StringGrid1->setFixedCols(0);
    StringGrid1->setFixedRows(1);
    StringGrid1->setRowCount(2);
    StringGrid1->setDefaultRowHeight(16);
    StringGrid1->setColWidths(0, 163);
    StringGrid1->setColWidths(1, 87);
    StringGrid1->setColWidths(2, 64);
    StringGrid1->setCells(0, 0, tr("scenario name"));
    StringGrid1->setCells(1, 0, tr("date"));
    StringGrid1->setCells(2, 0, tr("user"));
    // The grey is clScenHeader (0x808080) written as RGB.
    StringGrid1->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: rgb(128,128,128); color: white; "
                       "border: 0px; border-right: 1px solid rgb(160,160,160); padding-left: 2px; }"));
    StringGrid1->setOnDrawCell(
        [this](QPainter& p, int col, int row, const QRect& rect, bool) { drawGridCell(p, col, row, rect); });
    // MouseToCell gives row 0 for the header too; StringGrid1SelectCell refuses rows below 1 and
    // beyond the list, so clicks there select nothing.
    connect(StringGrid1, &ui::TKyStringGrid::mousePressed, this, [this](Qt::MouseButton button, const QPoint& pos) {
        if (button != Qt::LeftButton)
            return;
        int col = -1, row = -1;
        StringGrid1->MouseToCell(pos, col, row);
        if (row >= 0)
            guarded([&] { StringGrid1SelectCell(col, row); });
    });
    connect(StringGrid1, &ui::TKyStringGrid::doubleClicked, this, [this] { StringGrid1DblClick(); });
    // Lets eventFilter take the navigation keys before the grid's own handling, so moving the
    // cursor also selects a scenario.
    StringGrid1->installEventFilter(this);
    tabLayout->addWidget(StringGrid1);
    PageControl1->addTab(tabSheet3, tr("Scenarios"));
    // Room for the three columns (163 + 87 + 64) and a scroll bar.
    PageControl1->setMinimumWidth(340);
    middle->addWidget(PageControl1, 3);
    auto* right = new QVBoxLayout;
    Panel5 = new QLabel(tr("Description"), this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setAlignment(Qt::AlignCenter);
    Panel5->setFrameShape(QFrame::Panel);
    Panel5->setFrameShadow(QFrame::Raised);
    Panel5->setMinimumHeight(22);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(255,251,240); }"));
    Memo1->setTabChangesFocus(true);
    // The description keeps its room when the grid's columns grow.
    Memo1->setMinimumWidth(std::max(120, Panel5->fontMetrics().horizontalAdvance(Panel5->text()) + 16));
    right->addWidget(Panel5);
    right->addWidget(Memo1, 1);
    middle->addLayout(right, 1);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    Label1 = new QLabel(tr("Scenario Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    // Typed names are never added to the list. Only addRemembered adds items, which keeps the
    // box's item indexes equal to the indexes in remembered_.
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    // Names are looked up with their letter case: "b" is not completed to "Base".
    ComboBox2->completer()->setCaseSensitivity(Qt::CaseSensitive);
    Label1->setBuddy(ComboBox2);
    Button1 = new QPushButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(tr("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    bottom->addWidget(Label1);
    bottom->addWidget(ComboBox2, 1);
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    layout->addLayout(bottom);

    // activated fires only on a user's choice, so the programmatic refills in SetSelectedProject
    // and addRemembered do not reach these handlers.
    connect(ComboBox1, &QComboBox::activated, this, [this](int i) { guarded([&] { ComboBox1Change(i); }); });
    connect(ComboBox2, &QComboBox::editTextChanged, this, [this] { ComboBox2Change(); });
    connect(ComboBox2, &QComboBox::activated, this, [this](int i) { guarded([&] { ComboBox2Select(i); }); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { guarded([this] { ToolButton1Click(); }); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { guarded([this] { ToolButton2Click(); }); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { guarded([this] { ToolButton3Click(); }); });
    // Not wrapped in guarded here, because Button1Press guards Button1Click itself and must see
    // whether it succeeded.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Press(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    setInitialGeometry(0, 0, 490, 334);
    Loaded();
    setMinimumSize(490, 334);
    // Virtual calls in a base constructor resolve to the base, so actionWithoutSelection returns
    // false here for both forms and Button1 starts disabled; the save form's constructor enables
    // it again afterwards.
    SetSelectedScenario(nullptr);
}

bool TFrmScenarioDlg::guarded(const std::function<void()>& handler)
{
    return ui::Guarded(prompter_, this, handler);
}

// Closes with OK only when the guarded action returns true and the form's closesWithButton1 allows
// it; only the open form does. The save form's Button1Click calls accept itself.
void TFrmScenarioDlg::Button1Press()
{
    if (guarded([this] { Button1Click(); }) && closesWithButton1())
        accept();
}

// Clearing the selection and SavedScenario makes either form's execute report that nothing was
// chosen or saved.
void TFrmScenarioDlg::reject()
{
    SetSelectedScenario(nullptr);
    SavedScenario = false;
    TLForm::reject();
}

// Scenarios occupy grid rows 1 to n. A page is the number of whole rows in the viewport less one,
// at least 1; for example, a 170-pixel viewport with 16-pixel rows gives 170 / 16 - 1 = 9. From
// row 3, PageDown gives 12, clamped to n. With no row selected (current -1 or 0), the arrow and
// page keys all go to row 1. With no scenarios the result is 0: the key is used up but nothing is
// selected.
int TFrmScenarioDlg::rowForKey(int key) const
{
    const int n = static_cast<int>(parentDlg_.ListScenario.size());
    // At least 1, so a zero row height cannot cause a division by zero.
    const int rowHeight = std::max(1, StringGrid1->DefaultRowHeight());
    const int page = std::max(1, StringGrid1->viewport()->height() / rowHeight - 1);
    const int current = selectedGridLine_;
    int row = -1;
    switch (key) {
    case Qt::Key_Down: row = current < 1 ? 1 : current + 1; break;
    case Qt::Key_Up: row = current < 1 ? 1 : current - 1; break;
    case Qt::Key_PageDown: row = current < 1 ? 1 : current + page; break;
    case Qt::Key_PageUp: row = current < 1 ? 1 : current - page; break;
    case Qt::Key_Home: row = 1; break;
    case Qt::Key_End: row = n; break;
    default: return -1;
    }
    return n < 1 ? 0 : std::clamp(row, 1, n);
}

bool TFrmScenarioDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const int row = rowForKey(static_cast<QKeyEvent*>(event)->key());
        // 0 means an empty list: the key is still consumed so the grid does not move its cursor,
        // but nothing is selected. -1 passes the key on to the base.
        if (row >= 0) {
            if (row > 0) {
                StringGrid1->setCurrentCell(0, row);
                guarded([&] { StringGrid1SelectCell(0, row); });
            }
            return true;
        }
    }
    return TLForm::eventFilter(watched, event);
}

// Each column takes the larger of its design width and its widest text plus 8, the header row
// included.
void TFrmScenarioDlg::fitColumns()
{
    const QFontMetrics fm(StringGrid1->font());
    static constexpr int designWidths[] = {163, 87, 64};
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        int width = designWidths[c];
        for (int r = 0; r < StringGrid1->RowCount(); ++r)
            width = std::max(width, fm.horizontalAdvance(StringGrid1->Cells(c, r)) + 8);
        StringGrid1->setColWidths(c, width);
        total += width;
    }
    // The columns, the grid's frame and a vertical scroll bar, inside the page.
    const int scrollBar = StringGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, StringGrid1);
    // With the design widths (314 in total), a 16-pixel scroll bar and a 1-pixel frame, this gives
    // max(340, 314 + 16 + 2 + 12) = 344.
    PageControl1->setMinimumWidth(std::max(340, total + scrollBar + 2 * StringGrid1->frameWidth() + 12));
    // Before the form is shown, showEvent does this expansion instead.
    if (isVisible())
        resize(size().expandedTo(minimumSizeHint()));
}

void TFrmScenarioDlg::drawGridCell(QPainter& p, int col, int row, const QRect& rect)
{
    // The header row is left to the grid's own header painting.
    if (row < 1)
        return;
    QColor background = Qt::white;
    QColor text = Qt::black;
    // Only the first column marks the selected row, in clScenSelected (0xC56A31 as BBGGRR is RGB
    // 49,106,197); the other cells in that row stay white.
    if (col == 0 && row == selectedGridLine_) {
        background = QColor(49, 106, 197);
        text = Qt::white;
    } else if (col == 0) {
        background = QColor(238, 238, 238);
    }
    p.fillRect(rect, background);
    p.setPen(text);
    // Clipping keeps a long name from spilling into the neighbouring cell.
    p.setClipRect(rect);
    p.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, StringGrid1->Cells(col, row));
}

int TFrmScenarioDlg::run(db::Connection& session1, int DefaultProjectID, bool readOnlyDescription,
                         const QString& title, const QString& action)
{
    // The session must be set before updateForm, which throws without one; that error then leaves
    // run before the form is shown.
    FSession = &session1;
    updateForm(DefaultProjectID);
    // The open form passes true, so the description is read-only there; the save form lets it be
    // edited.
    Memo1->setReadOnly(readOnlyDescription);
    setWindowTitle(title);
    Button1->setText(action);
    // What showing the form starts with.
    SetSelectedScenario(nullptr);
    SavedScenario = false;
    selectedGridLine_ = -1;
    return prompter_.exec(*this);
}

void TFrmScenarioDlg::showEvent(QShowEvent* event)
{
    TLForm::showEvent(event);
    // Makes room for the widths fitColumns set while the form was hidden.
    resize(size().expandedTo(minimumSizeHint()));
    // Centred on the screen.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    StringGrid1->viewport()->update();
}

void TFrmScenarioDlg::updateForm(int DefaultProjectID)
{
    if (!FSession)
        throw VelnorError("No connection to a database");
    // Loads only the projects of parentDlg_.Model. A project whose id matches is chosen; otherwise
    // the first one listed is, and with no projects null is passed on.
    parentDlg_.ListProject.KyLoadProjects(*FSession, parentDlg_.Model, true);
    std::shared_ptr<db::TKyProject> chosen;
    for (const auto& p : parentDlg_.ListProject)
        if (p->id == DefaultProjectID) {
            chosen = p;
            break;
        }
    if (!chosen && !parentDlg_.ListProject.empty())
        chosen = parentDlg_.ListProject[0];
    SetSelectedProject(chosen);
}

void TFrmScenarioDlg::SetSelectedProject(const std::shared_ptr<db::TKyProject>& prj1)
{
    // Signals stay blocked while the box is refilled so clear and addItem do not trigger
    // ComboBox1Change. The current item is found by pointer identity, not by id, so a prj1 not
    // taken from ListProject leaves the box with no current item.
    FselectedProject = prj1;
    ComboBox1->blockSignals(true);
    ComboBox1->clear();
    int current = -1;
    int i = 0;
    for (const auto& p : parentDlg_.ListProject) {
        ComboBox1->addItem(Q(p->short_descr));
        if (p == prj1)
            current = i;
        ++i;
    }
    ComboBox1->setCurrentIndex(current);
    ComboBox1->blockSignals(false);
    ToolButton2->setEnabled(!parentDlg_.ListProject.empty());

    // Without a session the grid is emptied rather than loaded.
    if (FSession)
        parentDlg_.ListScenario.KyLoadScenarios(*FSession, prj1.get(), false, true);
    else
        parentDlg_.ListScenario.clear();
    const int n = static_cast<int>(parentDlg_.ListScenario.size());
    // The header, one row per scenario, and one trailing empty row. Rows 1 to n + 1 are blanked
    // first so that no text from a longer previous list stays in them.
    StringGrid1->setRowCount(n + 2);
    for (int r = 1; r < n + 2; ++r)
        for (int c = 0; c < 3; ++c)
            StringGrid1->setCells(c, r, QString());
    for (int k = 0; k < n; ++k) {
        const auto& s = parentDlg_.ListScenario[std::size_t(k)];
        StringGrid1->setCells(0, k + 1, Q(s->short_descr));
        StringGrid1->setCells(1, k + 1, DateText(s->last_date));
        StringGrid1->setCells(2, k + 1, Q(s->last_user));
    }
    fitColumns();
    // Any earlier scenario selection belonged to the old list, so it is cleared after the grid is
    // rebuilt.
    SetSelectedScenario(nullptr);
    StringGrid1->viewport()->update();
}

void TFrmScenarioDlg::setNameText(const QString& text)
{
    ComboBox2->setEditText(text);
}

// setNameText triggers ComboBox2Change, which enables Button1 only when the text is non-empty. The
// explicit setEnabled calls come after it, so they decide the final state: enabled with a
// scenario, and otherwise only for the save form.
void TFrmScenarioDlg::SetSelectedScenario(const std::shared_ptr<db::TKyScenario>& scen1)
{
    FselectedScenario = scen1;
    Memo1->clear();
    if (scen1) {
        setNameText(Q(scen1->short_descr));
        Memo1->setPlainText(Q(scen1->descr));
        Button1->setEnabled(true);
        ToolButton3->setEnabled(true);
    } else {
        selectedGridLine_ = -1;
        setNameText(QString());
        Button1->setEnabled(actionWithoutSelection());
        ToolButton3->setEnabled(false);
    }
}

// Row r shows ListScenario[r - 1]. selectedGridLine_ is set before SetSelectedScenario, which only
// resets it in the null case, so the highlight survives.
bool TFrmScenarioDlg::StringGrid1SelectCell(int, int ARow)
{
    const int n = static_cast<int>(parentDlg_.ListScenario.size());
    if (ARow < 1 || ARow > n)
        return false;
    const auto& s = parentDlg_.ListScenario[std::size_t(ARow - 1)];
    setNameText(Q(s->short_descr));
    Memo1->setPlainText(Q(s->descr));
    Button1->setEnabled(true);
    selectedGridLine_ = ARow;
    StringGrid1->viewport()->update();
    SetSelectedScenario(s);
    return true;
}

void TFrmScenarioDlg::ComboBox1Change(int index)
{
    // Guards against an index that no longer matches ListProject.
    if (index < 0 || index >= static_cast<int>(parentDlg_.ListProject.size()))
        return;
    SetSelectedProject(parentDlg_.ListProject[std::size_t(index)]);
}

void TFrmScenarioDlg::ComboBox2Change()
{
    // Typing a name enables Button1 even without a grid selection, so the open form can look the
    // name up.
    Button1->setEnabled(!ComboBox2->currentText().isEmpty());
}

// The typed text is saved and restored around the insertion, with signals blocked, so adding an
// item neither replaces the user's text nor fires ComboBox2Change. Each call appends a box item
// and a remembered_ entry at the same index.
void TFrmScenarioDlg::addRemembered(const std::shared_ptr<db::TKyScenario>& scen)
{
    const QString text = ComboBox2->currentText();
    ComboBox2->blockSignals(true);
    ComboBox2->addItem(Q(scen->short_descr));
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEditText(text);
    ComboBox2->blockSignals(false);
    remembered_.push_back(scen);
}

// Removes index i (0 to RememberedCount() - 1) from both lists at once, keeping them aligned; the
// edit text is kept as it was.
void TFrmScenarioDlg::removeRemembered(int i)
{
    remembered_.erase(remembered_.begin() + i);
    const QString text = ComboBox2->currentText();
    ComboBox2->blockSignals(true);
    ComboBox2->removeItem(i);
    ComboBox2->setEditText(text);
    ComboBox2->blockSignals(false);
}

void TFrmScenarioDlg::ComboBox2Select(int index)
{
    // Also does nothing without a session, because the scenario's project is read from the
    // database.
    if (index < 0 || index >= RememberedCount() || !FSession)
        return;
    const auto scen = remembered_[std::size_t(index)];
    const int projectId = scen->KyProjectID(*FSession);
    for (const auto& p : parentDlg_.ListProject)
        if (p->id == projectId) {
            // Selecting the project reloads the grid and clears the selection, so the scenario
            // must be selected afterwards. The grid line is not set, so no row is highlighted. If
            // no listed project matches, only the scenario is selected.
            SetSelectedProject(p);
            break;
        }
    SetSelectedScenario(scen);
}

void TFrmScenarioDlg::ToolButton1Click()
{
    if (!FSession)
        return;
    db::TKyProject project;
    TFrmProjectDlg form(prompter_, this);
    // The shortcut belongs to the project form, so it goes when that form closes; Help there
    // reaches this form's requestHelp.
    auto* help = new QShortcut(QKeySequence::HelpContents, &form);
    connect(help, &QShortcut::activated, this, [this] { requestHelp(); });
    form.showProjectForm(*FSession, parentDlg_.Model, &project);
    // Relists the projects and selects the one the project dialog filled in. When no listed
    // project has that id, updateForm selects the first one.
    updateForm(project.id);
    // What follows is naming the scenario: the keyboard goes back to this
    // form's name box, not to the tool button or the grid it came from.
    activateWindow();
    ComboBox2->setFocus(Qt::OtherFocusReason);
    ComboBox2->lineEdit()->selectAll();
}

void TFrmScenarioDlg::ToolButton2Click()
{
    if (!FselectedProject || !FSession)
        return;
    const QString question = tr("CAUTION! Delete the project '%1' with all its scenarios ?")
                                 .arg(Q(FselectedProject->short_descr));
    if (prompter_.askWarning(this, question, true) != ui::Answer::Yes)
        return;
    const int projectId = FselectedProject->id;
    // Walks backwards because removeRemembered shifts later entries down. Each entry's project id
    // is read from the database.
    for (int i = RememberedCount() - 1; i >= 0; --i)
        if (remembered_[std::size_t(i)]->KyProjectID(*FSession) == projectId)
            removeRemembered(i);
    db::TKyProject::KyDeleteProject(*FSession, projectId);
    // -1 matches no project, so the first remaining project is selected.
    updateForm(-1);
}

void TFrmScenarioDlg::ToolButton3Click()
{
    if (!FselectedScenario || !FSession)
        return;
    // A local copy keeps the record alive while the remembered entry is removed and the lists are
    // reloaded.
    const auto scen = FselectedScenario;
    const QString question = tr("CAUTION! Delete the scenario '%1' ?").arg(Q(scen->short_descr));
    if (prompter_.askWarning(this, question, true) != ui::Answer::Yes)
        return;
    // Only the first remembered entry with this id is removed.
    for (int i = 0; i < RememberedCount(); ++i)
        if (remembered_[std::size_t(i)]->id == scen->id) {
            removeRemembered(i);
            break;
        }
    scen->KyClearScenario(*FSession, true);
    // Relists the same project so the deleted scenario leaves the grid.
    updateForm(FselectedProject ? FselectedProject->id : -1);
}

void TFrmScenarioDlg::Button2Click()
{
    reject();
}

// --- Open --------------------------------------------------------------------

TFrmOpenScenarioDlg::TFrmOpenScenarioDlg(ui::Prompter& prompter, TScenarioDialog& parentDlg, QWidget* parent)
    : TFrmScenarioDlg(prompter, parentDlg, parent)
{
    setObjectName(QStringLiteral("FrmOpenScenarioDlg"));
    setWindowTitle(tr("Open"));
    Button1->setText(tr("Load"));
}

bool TFrmOpenScenarioDlg::execute(db::Connection& session1, db::TKyModel, int DefaultProjectID)
{
    const int result = run(session1, DefaultProjectID, true, tr("Open"), tr("Load"));
    // Both conditions are needed: OK with nothing selected still yields false.
    return result == QDialog::Accepted && FselectedScenario != nullptr;
}

void TFrmOpenScenarioDlg::Button1Click()
{
    // The typed name is looked up only in the scenarios of the selected project. When it matches,
    // that scenario becomes the result and is remembered in the name box.
    const auto found = parentDlg_.ListScenario.KyFindByName(ComboBox2->currentText().toStdString());
    if (found) {
        addRemembered(found);
        SetSelectedScenario(found);
    }
    // Not found: the scenario selected in the grid, if any, is the result.
}

// --- Save --------------------------------------------------------------------

TFrmSaveScenarioDlg::TFrmSaveScenarioDlg(ui::Prompter& prompter, TScenarioDialog& parentDlg, QWidget* parent)
    : TFrmScenarioDlg(prompter, parentDlg, parent)
{
    setObjectName(QStringLiteral("FrmSaveScenarioDlg"));
    setWindowTitle(tr("Save As"));
    Button1->setText(tr("Save"));
    Button1->setEnabled(true);
}

bool TFrmSaveScenarioDlg::execute(db::Connection& session1, db::TKyModel, int DefaultProjectID)
{
    const int result = run(session1, DefaultProjectID, false, tr("Save As"), tr("Save"));
    // SavedScenario is set only by a successful Button1Click; OK without it, as with no project
    // selected, returns false.
    return result == QDialog::Accepted ? SavedScenario : false;
}

// Expects FselectedProject and FSession to be set, as Button1Click checks before calling it. The
// selected project is reloaded by its id into a new record, which replaces GivenScenario's
// project.
void TFrmSaveScenarioDlg::createNewProject()
{
    db::TKyProject project;
    project.id = FselectedProject->id;
    project.KyLoadProject(*FSession);
    GivenScenario->project = std::move(project);
}

void TFrmSaveScenarioDlg::Button1Click()
{
    if (!GivenScenario || !FSession)
        throw VelnorError("No scenario");
    // With no project the form closes, but SavedScenario is false, so execute reports nothing
    // saved.
    if (!FselectedProject) {
        prompter_.showWarning(this, tr("No project selected"));
        SavedScenario = false;
        accept();
        return;
    }
    const QString name = ComboBox2->currentText();
    if (name.isEmpty()) {
        prompter_.showWarning(this, tr("No scenario name"));
        return;
    }
    db::TScenariosList all;
    // Every scenario of the model is loaded; the name is then checked only within the selected
    // project, so the same name under another project is not asked about.
    all.KyLoadScenarios(*FSession, parentDlg_.Model, false, true);
    bool needProject = !GivenScenario->project.has_value();
    if (GivenScenario->project && GivenScenario->project->id != FselectedProject->id) {
        if (prompter_.askWarning(this, tr("Save the scenario under a different project?"), true) != ui::Answer::Yes)
            return;
        needProject = true;
    }
    if (all.KyFindByName(*FSession, name.toStdString(), FselectedProject->id)) {
        const QString q = tr("A scenario with the name '%1' already exists. Save with the same name ?").arg(name);
        if (prompter_.askWarning(this, q, true) != ui::Answer::Yes)
            return;
    }
    // Refused here, with the form still open, rather than by the save.
    const std::string description = Memo1->toPlainText().toStdString();
    // These checks come before any change to GivenScenario, so a refusal leaves the record as it
    // was.
    FSession->Writable(name.toStdString(), "The scenario name");
    FSession->Writable(description, "The scenario description");
    if (needProject)
        createNewProject();
    GivenScenario->short_descr = name.toStdString();
    GivenScenario->descr = description;
    // The save writes the new scenarios row with the model data, in one transaction.
    SavedScenario = true;
    accept();
}

// --- The components -----------------------------------------------------------

TOpenScenarioDialog::TOpenScenarioDialog(ui::Prompter& prompter, QWidget* parent)
{
    Caption = QStringLiteral("Open Scenario");
    OpenScenarioForm = std::make_unique<TFrmOpenScenarioDlg>(prompter, *this, parent);
}

// The session must be set before execute.
bool TOpenScenarioDialog::execute(int& ScenarioID)
{
    if (!Session)
        throw VelnorError("Internal error: the open dialog has no session");
    if (!OpenScenarioForm->execute(Session->Conn(), Model, DefaultProjectID))
        return false;
    if (OpenScenarioForm->selectedProject())
        DefaultProjectID = OpenScenarioForm->selectedProject()->id;
    // Not null: the form's execute returns true only with a scenario selected.
    ScenarioID = OpenScenarioForm->selectedScenario()->id;
    return true;
}

TSaveScenarioDialog::TSaveScenarioDialog(ui::Prompter& prompter, QWidget* parent)
{
    Caption = QStringLiteral("Save Scenario");
    SaveScenarioForm = std::make_unique<TFrmSaveScenarioDlg>(prompter, *this, parent);
}

bool TSaveScenarioDialog::execute(db::TKyScenario* scenario)
{
    if (!Session || !Session->Connected())
        throw VelnorError("No connection to a database");
    if (!scenario)
        throw VelnorError("No scenario");
    SaveScenarioForm->GivenScenario = scenario;
    // Starts on the scenario's own project. -1 matches none, so the first listed project is
    // selected.
    const int defaultProject = scenario->project ? scenario->project->id : -1;
    return SaveScenarioForm->execute(Session->Conn(), Model, defaultProject);
}

} // namespace velnor::dbui
