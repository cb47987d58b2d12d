/*
 * Builds the main window around the list of the scenario's water users, one row per user, with
 * column 0 painted in the user's category colour. Each menu and toolbar command runs inside
 * ui::Guarded. Editing goes to the callbacks in edit_, and storage to the database form formDB_.
 * Results, comparison and the volume unit go to the other forms that are handed in after
 * construction. refreshForm, which rebuilds the menus and then the list, ends the commands that
 * change the scenario. scenarioChanged_ and formCaption_ together make the window title.
 * selectedRec_ holds the record the list points at, below 0 for none. A groupListStatus_ other
 * than gls_invisible stops the list's own handlers.
 */
#include "app/FrmMain.h"

#include "app/AboutBox.h"
#include "app/FrmPref.h"
#include "app/MainListTexts.h"
#include "core/ExchangeFile.h"
#include "core/RcrdFuncs.h"
#include "dbui/FormDB.h"
#include "editors/FrmApplyChanges.h"
#include "widgets/EditorSupport.h"
#include "results/FrmCompare.h"
#include "results/FrmResults.h"
#include "widgets/KyStringGrid.h"
#include "widgets/TextNumbers.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace velnor::app {

using ui::Answer;
using ui::TKyStringGrid;

// Maps the five user categories to their colours, which are stored as BGR values; any other value
// has no colour.
std::optional<QColor> CategoryColor(int category)
{
    switch (category) {
    case CatWaterSupply:
        return ui::ColorFromBGR(clWaterSupply);
    case CatFarming:
        return ui::ColorFromBGR(clFarming);
    case CatIndustry:
        return ui::ColorFromBGR(clIndustry);
    case CatIrrigation:
        return ui::ColorFromBGR(clIrrigation);
    case CatGroup:
        return ui::ColorFromBGR(clGroups);
    default:
        return std::nullopt;
    }
}

namespace {

// Column 0 of a data row in the colour of the category of the row's water user
// (none: no water user) with black text.
void DrawCategoryCell(const TKyStringGrid& grid, QPainter& painter, int col, int row, const QRect& rect,
                      std::optional<int> category, bool whiteForOthers)
{
    if (col != 0 || row < 1)
        return;
    // A row without a category gets no fill, unless whiteForOthers asks for white, as the group
    // list does.
    std::optional<QColor> color = category ? CategoryColor(*category) : std::nullopt;
    if (!color && whiteForOthers)
        color = QColor(Qt::white);
    if (color)
        painter.fillRect(rect, *color);
    painter.setPen(Qt::black);
    // The clip keeps a long text inside its cell; the text is drawn 2 pixels in from the left
    // edge.
    painter.setClipRect(rect);
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, grid.Cells(col, row));
}

// A 20 by 20 rounded square in the given colour with a bold letter in its middle, used as the
// toolbar icon of each category.
QIcon SquareIcon(const QColor& color, const QString& letter)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(QColor(60, 60, 60));
    // Half-pixel coordinates put the 1-pixel outline on pixel centres, so antialiasing draws it
    // sharp.
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, letter);
    return QIcon(pm);
}

// A white sheet with a folded corner: the style's file icon is drawn in
// greys that read as a disabled button. Qt greys this one when disabled.
QIcon NewIcon()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF sheet({QPointF(4.5, 1.5), QPointF(12.5, 1.5), QPointF(16.5, 5.5), QPointF(16.5, 18.5),
                           QPointF(4.5, 18.5)});
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    p.setBrush(QColor(200, 220, 255));
    // The folded corner is a light blue triangle; the two lines below draw a plus sign.
    p.drawPolygon(QPolygonF({QPointF(12.5, 1.5), QPointF(12.5, 5.5), QPointF(16.5, 5.5)}));
    p.setPen(QPen(QColor(0, 64, 128), 2));
    p.drawLine(QPointF(10.5, 9), QPointF(10.5, 15));
    p.drawLine(QPointF(7.5, 12), QPointF(13.5, 12));
    return QIcon(pm);
}

// A line chart; greyed out plainly when disabled (Qt's own greying of these
// dark lines looks like an enabled button).
QIcon ChartIcon()
{
    const auto draw = [](const QColor& axes, const QColor& line) {
        QPixmap pm(20, 20);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(axes, 1.5));
        p.drawLine(3, 17, 17, 17);
        p.drawLine(3, 3, 3, 17);
        p.setPen(QPen(line, 2));
        p.drawPolyline(QPolygon({QPoint(4, 14), QPoint(8, 9), QPoint(12, 11), QPoint(17, 4)}));
        return pm;
    };
    QIcon icon(draw(QColor(60, 60, 60), QColor(0, 90, 200)));
    // An explicit disabled pixmap replaces the greying that Qt would otherwise derive from the
    // normal one.
    icon.addPixmap(draw(QColor(190, 190, 190), QColor(200, 200, 200)), QIcon::Disabled);
    return icon;
}

} // namespace

// ---------------------------------------------------------------------------

TFormMain::TFormMain(ui::Prompter& prompter, TScenario& scenario, QWidget* parent)
    : TLMainForm(parent), prompter_(prompter), scenario_(scenario), helpRouter_(prompter, this)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("VELNOR"));
    setHelpContext(ctxtMain);
    setHelpHandler([this](int context) { showHelp(context); });
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The menus and toolbar must exist before LFormCreate at the end, because its refreshMenu
    // looks up their actions and buttons by object name.
    buildMenus();
    buildToolBar();

    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    splitter1_ = new QSplitter(Qt::Vertical, central);
    splitter1_->setObjectName(QStringLiteral("Splitter1"));
    splitter1_->setChildrenCollapsible(false);
    centralLayout->addWidget(splitter1_);

    panel1_ = new QFrame(splitter1_);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    auto* p1 = new QVBoxLayout(panel1_);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->setSpacing(0);
    auto* panel4 = new QFrame(panel1_);
    panel4->setObjectName(QStringLiteral("Panel4"));
    // A one-pixel grey line across the top of the list panel.
    panel4->setFixedHeight(1);
    panel4->setStyleSheet(QStringLiteral("background-color: #a0a0a0;"));
    p1->addWidget(panel4);
    strGrdAllNeeds_ = new TKyStringGrid(panel1_);
    strGrdAllNeeds_->setObjectName(QStringLiteral("StrGrdAllNeeds"));
    p1->addWidget(strGrdAllNeeds_, 1);
    emptyLabel_ = new QLabel(tr("No water users defined"), panel1_);
    emptyLabel_->setObjectName(QStringLiteral("LblNoWaterUsers"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    QFont f = emptyLabel_->font();
    f.setPixelSize(13);
    emptyLabel_->setFont(f);
    // Grid and label share the panel with equal stretch; RefreshGrid shows exactly one of them,
    // the label while there are no users.
    p1->addWidget(emptyLabel_, 1);

    panel2_ = new QFrame(splitter1_);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    buildGroupPanel(panel2_);
    splitter1_->addWidget(panel1_);
    splitter1_->addWidget(panel2_);
    // Extra height goes to the list, and the group panel keeps its size.
    splitter1_->setStretchFactor(0, 1);
    splitter1_->setStretchFactor(1, 0);
    connect(splitter1_, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
    setCentralWidget(central);

    setupListGrid(*strGrdAllNeeds_);
    setupListGrid(*strGrdGroup_);
    strGrdAllNeeds_->setOnDrawCell([this](QPainter& p, int col, int row, const QRect& rect, bool) {
        // The category comes from the current texts; with no users mainTexts_ is empty and nothing
        // is filled.
        DrawCategoryCell(*strGrdAllNeeds_, p, col, row, rect, mainTexts_ ? mainTexts_->category(row) : std::nullopt,
                         false);
    });
    strGrdGroup_->setOnDrawCell([this](QPainter& p, int col, int row, const QRect& rect, bool) {
        std::optional<int> category;
        // groupRowCategories_ is indexed from 0 for data row 1; rows beyond its end get no
        // category and are painted white.
        if (row >= 1 && std::size_t(row - 1) < groupRowCategories_.size())
            category = groupRowCategories_[std::size_t(row - 1)];
        DrawCategoryCell(*strGrdGroup_, p, col, row, rect, category, true);
    });
    connect(strGrdAllNeeds_, &TKyStringGrid::mousePressed, this,
            [this](Qt::MouseButton button, const QPoint& pos) { StrGrdAllNeedsMouseDown(button, pos.x(), pos.y()); });
    connect(strGrdAllNeeds_, &TKyStringGrid::doubleClicked, this,
            [this] { ui::Guarded(prompter_, this, [this] { StrGrdAllNeedsDblClick(); }); });
    connect(strGrdAllNeeds_, &TKyStringGrid::keyMovedTo, this, [this](int, int row) { StrGrdAllNeedsKeyMoved(row); });
    connect(strGrdAllNeeds_, &TKyStringGrid::enterPressed, this,
            [this] { ui::Guarded(prompter_, this, [this] { StrGrdAllNeedsEnter(); }); });

    // 528 pixels wide at start and at least; wider, the toponyms take the room.
    setMinimumWidth(MainWidth);
    // Placed at 100,100 with a height of 300; the first show then centres it.
    setInitialGeometry(100, 100, MainWidth, 300);
    Loaded();
    // Sets the starting state; it must follow the grids and menus built above, which it hides,
    // sizes and enables.
    LFormCreate();
}

TFormMain::~TFormMain()
{
    // The dispatch and its forms go before the window's own controls.
    kept_.clear();
}

void TFormMain::setupListGrid(TKyStringGrid& grid)
{
    grid.setPrompter(&prompter_);
    grid.setFixedCols(0);
    // One header row and no fixed column, so data row r shows record r - 1.
    grid.setFixedRows(1);
    grid.setColCount(6);
    grid.setRowCount(2);
    // Range selection of whole rows lets Delete and Apply changes act on several users at once.
    grid.setOptions(ui::goRangeSelect | ui::goRowSelect);
    grid.setDefaultRowHeight(18);
    // Column 3 takes any width beyond the other columns.
    grid.SetFitColToWidth(3);
}

void TFormMain::LFormCreate()
{
    strGrdAllNeeds_->hide();
    emptyLabel_->show();
    // Columns 1 and 2 get no width, so they do not show; both grids get the same widths so that
    // their columns line up.
    const int widths[] = {78, 0, 0, 260, 65, 85};
    for (int c = 0; c < 6; ++c) {
        strGrdAllNeeds_->setColWidths(c, widths[c]);
        strGrdGroup_->setColWidths(c, widths[c]);
    }
    SetGroupListStatus(gls_invisible);
    refreshMenu();
    strGrdGroupHeight_ = 130;
    scenarioChanged_ = false;
    formCaption_ = QStringLiteral("Velnor");
    // -1 means no record is chosen: Edit and double-click do nothing until a row is picked.
    selectedRec_ = -1;
    helpRouter_.setHelpFile(THelpRouter::DefaultHelpFile());
}

void TFormMain::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Each item runs its handler, a member function, inside ui::Guarded with the prompter, as the
    // toolbar buttons do.
    auto addItem = [this](QMenu* menu, const QString& text, const char* name, void (TFormMain::*handler)(),
                          const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, handler] { ui::Guarded(prompter_, this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    // The menus open with Alt and their underlined letter.
    mnFile_ = bar->addMenu(tr("&File"));
    mnFile_->setObjectName(QStringLiteral("mnFile"));
    mnFile_->menuAction()->setObjectName(QStringLiteral("mnFileItem"));
    addItem(mnFile_, tr("&New"), "mnNew", &TFormMain::SelNew, QKeySequence(Qt::CTRL | Qt::Key_N));
    addItem(mnFile_, tr("Open"), "mnOpen", &TFormMain::SelLoad, QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(mnFile_, tr("Save"), "mnSave", &TFormMain::SelSave, QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(mnFile_, tr("Save As..."), "mnSaveAs", &TFormMain::SaveAsScenarioDB1Click);
    addItem(mnFile_, tr("Import"), "mnImport", &TFormMain::mnImportClick);
    addItem(mnFile_, tr("Export"), "mnExport", &TFormMain::mnExportClick);
    addItem(mnFile_, tr("Report..."), "mnReport", &TFormMain::mnReportClick);
    addItem(mnFile_, tr("E&xit"), "mnExit", &TFormMain::mnExitClick, QKeySequence(Qt::CTRL | Qt::Key_X));

    mnUser_ = bar->addMenu(tr("&Water User"));
    mnUser_->setObjectName(QStringLiteral("mnUser"));
    QMenu* newUser = mnUser_->addMenu(tr("New"));
    newUser->setObjectName(QStringLiteral("mnNewUserMenu"));
    newUser->menuAction()->setObjectName(QStringLiteral("mnNewUser"));
    addItem(newUser, tr("&Water Supply"), "mnWaterSupply", &TFormMain::SelWaterSupply);
    addItem(newUser, tr("&Farming"), "mnFarming", &TFormMain::SelFarming);
    addItem(newUser, tr("&Industry"), "mnIndustry", &TFormMain::SelIndustry);
    addItem(newUser, tr("I&rrigation"), "mnIrrigation", &TFormMain::SelIrrigation);
    addItem(newUser, tr("&Group"), "mnGroup", &TFormMain::SelGroup);
    addItem(mnUser_, tr("Edit"), "mnEdit", &TFormMain::mnEditClick);
    addItem(mnUser_, tr("&Delete"), "mnDelete", &TFormMain::mnDeleteClick, QKeySequence(Qt::CTRL | Qt::Key_D));
    addItem(mnUser_, tr("Apply changes..."), "mnApplyChanges", &TFormMain::mnApplyChangesClick);

    mnResultsMenu_ = bar->addMenu(tr("&Results"));
    mnResultsMenu_->setObjectName(QStringLiteral("mnResultsMenu"));
    // mnResults_ and mnCompare_ are kept because refreshMenu switches them with the number of
    // users.
    mnResults_ = addItem(mnResultsMenu_, tr("&Results"), "mnResults", &TFormMain::SelResults);
    mnCompare_ = mnResultsMenu_->addMenu(tr("&Compare with"));
    mnCompare_->setObjectName(QStringLiteral("mnCompareMenu"));
    mnCompare_->menuAction()->setObjectName(QStringLiteral("mnCompare"));
    addItem(mnCompare_, tr("&Stored Scenario..."), "mnCompareStored", &TFormMain::SelCompareStored);
    addItem(mnCompare_, tr("&Exchange File..."), "mnCompareFile", &TFormMain::SelCompareFile);

    mnHelp_ = bar->addMenu(tr("&Help"));
    mnHelp_->setObjectName(QStringLiteral("mnHelp"));
    addItem(mnHelp_, tr("Velnor Help"), "mnVelnorHelp", &TFormMain::mnVelnorHelpClick);
    addItem(mnHelp_, tr("About"), "mnAbout", &TFormMain::mnAboutClick);
}

QToolButton* TFormMain::makeToolButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                                       void (TFormMain::*handler)())
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, handler] { ui::Guarded(prompter_, this, [this, handler] { (this->*handler)(); }); });
    return b;
}

void TFormMain::buildToolBar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("MainToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, toolBar);
    // The buttons repeat menu commands and take no keyboard focus: the
    // window's focus is its list, as the first and only stop of Tab.
    const auto add = [&](const char* name, const QString& hint, const QIcon& icon, void (TFormMain::*handler)()) {
        QToolButton* button = makeToolButton(toolBar, name, hint, icon, handler);
        button->setFocusPolicy(Qt::NoFocus);
        toolBar->addWidget(button);
    };
    QStyle* s = style();
    add("btnNew", tr("New"), NewIcon(), &TFormMain::SelNew);
    add("btnOpen", tr("Open"), s->standardIcon(QStyle::SP_DialogOpenButton), &TFormMain::SelLoad);
    add("btnSave", tr("Save"), s->standardIcon(QStyle::SP_DialogSaveButton), &TFormMain::SelSave);
    toolBar->addSeparator();
    // Each of the five categories has a colour in CategoryColor, so the optional always holds one
    // here.
    add("btnWaterSupply", tr("Water supply"), SquareIcon(*CategoryColor(CatWaterSupply), "W"),
        &TFormMain::SelWaterSupply);
    add("btnFarming", tr("Farming"), SquareIcon(*CategoryColor(CatFarming), "F"), &TFormMain::SelFarming);
    add("btnIndustry", tr("Industry"), SquareIcon(*CategoryColor(CatIndustry), "I"), &TFormMain::SelIndustry);
    add("btnIrrigation", tr("Irrigation"), SquareIcon(*CategoryColor(CatIrrigation), "R"),
        &TFormMain::SelIrrigation);
    add("btnGroup", tr("Group"), SquareIcon(*CategoryColor(CatGroup), "G"), &TFormMain::SelGroup);
    toolBar->addSeparator();
    add("btnResults", tr("Result"), ChartIcon(), &TFormMain::SelResults);
}

void TFormMain::setFormPref(TFormPref* form)
{
    formPref_ = form;
    // Each time the preferences dialog hides, the menus and list are rebuilt.
    if (formPref_)
        formPref_->setOnHide([this] { refreshForm(); });
}

// ---------------------------------------------------------------------------
// Caption and changed mark.

void TFormMain::updateCaption()
{
    // An unsaved scenario adds " *": the caption "Velnor" shows as "Velnor *".
    setWindowTitle(scenarioChanged_ ? formCaption_ + QStringLiteral(" *") : formCaption_);
}

void TFormMain::SetScenarioChanged(bool changed)
{
    scenarioChanged_ = changed;
    updateCaption();
}

void TFormMain::SetFormCaption(const QString& caption)
{
    formCaption_ = caption;
    updateCaption();
}

VolumeUnit TFormMain::volumeUnit() const
{
    // Without a preferences form the list uses hm3.
    return formPref_ ? formPref_->unit() : VolumeUnit::Hm3;
}

void TFormMain::showHelp(int context)
{
    helpRouter_.showHelp(context);
}

// ---------------------------------------------------------------------------
// The list.

void TFormMain::refreshForm()
{
    refreshMenu();
    RefreshGrid();
}

void TFormMain::RefreshGrid()
{
    const WaterUserList& users = scenario_.WatUserRec;
    const std::size_t n = users.size();
    // With no users the texts are dropped, the grid is emptied and hidden, and the label is shown
    // instead.
    if (n == 0) {
        mainTexts_.reset();
        strGrdAllNeeds_->assign(6, 0, {});
        strGrdAllNeeds_->hide();
        emptyLabel_->show();
        return;
    }
    emptyLabel_->hide();
    // A list that comes back (the first user, a scenario opened or imported)
    // takes the keyboard: nothing else of the window could have had it, the
    // menu bar aside, which keeps it only while the menu that ran the command
    // was open.
    const bool appears = strGrdAllNeeds_->isHidden();
    strGrdAllNeeds_->show();
    if (appears)
        strGrdAllNeeds_->setFocus(Qt::OtherFocusReason);

    // Groups are left out, so the total counts only the other users' year needs.
    double total = 0;
    for (const TWaterUser& u : users)
        if (u.Category != CatGroup)
            total += u.YearNeeds;
    // The unit follows the total on every rebuild: a total of 0.05 lists in m3, and 0.3 lists in
    // hm3.
    if (formPref_)
        // A sum of needs that makes 0.1 hm3 counts as 0.1, rounding errors aside.
        formPref_->setUnit(total < 0.1 - 1e-12 ? VolumeUnit::M3 : VolumeUnit::Hm3);

    // The rows are texted when they are painted or read.
    const auto texts = std::make_shared<const MainListTexts>(users, volumeUnit());
    // The grid's source and mainTexts_ share the texts, which stay alive while either of them
    // holds them.
    mainTexts_ = texts;
    strGrdAllNeeds_->setFixedRows(1);
    strGrdAllNeeds_->assignSource(texts->colCount(), texts->rowCount(),
                                  [texts](int col, int row) { return texts->text(col, row); });
}

void TFormMain::refreshMenu()
{
    // While the group list is ready, the menus are left as they are.
    if (groupListStatus_ == gls_ready)
        return;
    const bool any = !scenario_.WatUserRec.empty();
    // The Results menu itself always stays enabled; with no users its items are switched off
    // instead.
    mnResultsMenu_->menuAction()->setEnabled(true);
    if (any) {
        // Enables a menu, its actions and every submenu below them, recursively.
        const std::function<void(QMenu*)> enableAll = [&](QMenu* menu) {
            menu->menuAction()->setEnabled(true);
            for (QAction* a : menu->actions()) {
                a->setEnabled(true);
                if (a->menu())
                    enableAll(a->menu());
            }
        };
        for (QMenu* m : {mnFile_, mnUser_, mnHelp_})
            enableAll(m);
        mnResults_->setEnabled(true);
        mnCompare_->menuAction()->setEnabled(true);
    } else {
        // With no users only these named actions are switched off; Open, Import, Exit, Help and
        // the new-user items of the four plain categories keep their state. The names must match
        // the object names given in buildMenus.
        for (const char* name : {"mnNew", "mnSave", "mnSaveAs", "mnExport", "mnReport", "mnEdit", "mnDelete", "mnGroup"})
            findChild<QAction*>(QString::fromLatin1(name))->setEnabled(false);
        mnResults_->setEnabled(false);
        mnCompare_->menuAction()->setEnabled(false);
    }
    // The toolbar's New, Save, Group and Result buttons follow whether there are users, in both
    // branches.
    for (const char* name : {"btnNew", "btnSave", "btnGroup", "btnResults"})
        findChild<QToolButton*>(QString::fromLatin1(name))->setEnabled(any);
}

void TFormMain::StrGrdAllNeedsMouseDown(Qt::MouseButton, int x, int y)
{
    // Clicks count only while the group panel is hidden. The clicked row gives the record: row 3
    // selects record 2, and the header row gives -1, which is none.
    if (groupListStatus_ != gls_invisible || x < 0 || y < 0)
        return;
    int col = -1;
    int row = -1;
    strGrdAllNeeds_->MouseToCell(QPoint(x, y), col, row);
    selectedRec_ = row - 1;
}

void TFormMain::StrGrdAllNeedsDblClick()
{
    // Opens the editor only with the group panel hidden, a record chosen and an edit callback set.
    if (groupListStatus_ == gls_invisible && selectedRec_ >= 0 && edit_.editUser)
        edit_.editUser(selectedRec_);
}

void TFormMain::StrGrdAllNeedsKeyMoved(int row)
{
    if (groupListStatus_ == gls_invisible)
        selectedRec_ = row - 1;
}

void TFormMain::StrGrdAllNeedsEnter()
{
    if (groupListStatus_ != gls_invisible)
        return;
    int col = -1;
    int row = -1;
    strGrdAllNeeds_->CurrentCell(col, row);
    // The header row, or no current cell at all, does nothing.
    if (row < 1)
        return;
    selectedRec_ = row - 1;
    // Enter then acts as a double-click on that row.
    StrGrdAllNeedsDblClick();
}

void TFormMain::mnEditClick()
{
    if (selectedRec_ >= 0 && edit_.editUser)
        edit_.editUser(selectedRec_);
}

void TFormMain::mnDeleteClick()
{
    // Only Yes deletes: a box closed by its title bar is no consent.
    if (prompter_.ask(this, tr("Delete selected records!")) != Answer::Yes)
        return;
    // Deleting a user can remove a group that became empty, which moves the
    // rows after it; the selected users are therefore taken by identifier.
    WaterUserList& users = scenario_.WatUserRec;
    const ui::TGridRect sel = strGrdAllNeeds_->Selection();
    std::vector<int> ids;
    // Walks bottom to top and from row 1 at the least, so the header row is never taken. Selected
    // rows 2 to 4 give the identifiers of the users at indices 3, 2 and 1, in that order.
    for (int r = sel.Bottom; r >= std::max(sel.Top, 1); --r)
        if (std::size_t(r - 1) < users.size())
            ids.push_back(users[std::size_t(r - 1)].Geo_id);
    for (int id : ids) {
        const int index = FindWatUsIndxId(users, id);
        if (index == NotFound)
            continue; // a group already removed with its last member
        DelRecordData(users, index);
        DelEmptyGrp(users);
    }
    SetScenarioChanged(true);
    refreshForm();
}

void TFormMain::mnApplyChangesClick()
{
    const WaterUserList& users = scenario_.WatUserRec;
    std::vector<std::size_t> selected;
    // The grid's selection is passed only when a record is chosen; with none, the form gets an
    // empty list.
    if (selectedRec_ >= 0) {
        const ui::TGridRect sel = strGrdAllNeeds_->Selection();
        for (int r = std::max(sel.Top, 1); r <= sel.Bottom; ++r)
            if (std::size_t(r - 1) < users.size())
                selected.push_back(std::size_t(r - 1));
    }
    ui::TFrmApplyChanges form(*this, std::move(selected), this);
    if (prompter_.exec(form) != QDialog::Accepted)
        return;
    // On OK the form's description of the changes goes to the database form, when there is one.
    if (formDB_)
        formDB_->NoteChanges(form.Described());
    refreshForm();
}

// ---------------------------------------------------------------------------
// Editing dispatch.

void TFormMain::SelWaterSupply()
{
    if (edit_.SelWaterSupply)
        edit_.SelWaterSupply();
}

void TFormMain::SelFarming()
{
    if (edit_.SelFarming)
        edit_.SelFarming();
}

void TFormMain::SelIndustry()
{
    if (edit_.SelIndustry)
        edit_.SelIndustry();
}

void TFormMain::SelIrrigation()
{
    if (edit_.SelIrrigation)
        edit_.SelIrrigation();
}

// ---------------------------------------------------------------------------
// Scenario commands.

void TFormMain::recreateWorkingScenario()
{
    // Empties the scenario held in memory first, then the database form's working scenario.
    scenario_.clear();
    if (formDB_)
        formDB_->recreateWorkingScen();
}

void TFormMain::SelNew()
{
    // Asks only when there are unsaved changes, and only Yes goes on.
    if (scenarioChanged_ && prompter_.ask(this, tr("Current scenario not saved. Proceed?")) != Answer::Yes)
        return;
    recreateWorkingScenario();
    SetFormCaption(QStringLiteral("VELNOR"));
    if (formDB_)
        formDB_->Disconnect();
    refreshForm();
}

void TFormMain::LoadScenario()
{
    if (formDB_)
        formDB_->LoadScenario();
}

void TFormMain::SaveScenario()
{
    if (formDB_)
        formDB_->SaveScenario();
}

void TFormMain::SaveAsScenario()
{
    if (formDB_)
        formDB_->SaveAsScenario();
}

void TFormMain::ShowResults()
{
    // Only a scenario with water users has results.
    if (formResults_ && !scenario_.WatUserRec.empty())
        prompter_.exec(*formResults_);
}

void TFormMain::ShowComparison(const QString& nameB, const WaterUserList& b)
{
    // The comparison is filled before the dialog opens, against the working scenario under its
    // current caption.
    formCompare_->Compare(formCaption_, nameB, b);
    // While the comparison is open, File > Report reports it.
    struct ReportsComparison {
        TFormMain& main;
        explicit ReportsComparison(TFormMain& m) : main(m)
        {
            main.setReportSource([&m] { return m.formCompare_->Report(); });
        }
        // Clears the report source when exec returns or throws, so none is set once the dialog has
        // closed.
        ~ReportsComparison() { main.setReportSource({}); }
    } reports(*this);
    prompter_.exec(*formCompare_);
}

void TFormMain::SelCompareStored()
{
    if (!formCompare_ || !formDB_ || scenario_.WatUserRec.empty())
        return;
    // Nothing is compared when no other scenario is read.
    const std::optional<db::LoadedScenario> other = formDB_->ReadOtherScenario();
    if (other)
        ShowComparison(QString::fromStdString(other->scenario.short_descr), other->users);
}

void TFormMain::SelCompareFile()
{
    if (!formCompare_ || scenario_.WatUserRec.empty())
        return;
    const QString name = prompter_.openFileName(this, tr("Compare with"), importFileName_, ExchangeFilter());
    if (name.isEmpty())
        return;
    // The chosen name becomes the starting name for the next Compare, Import or Export dialog.
    importFileName_ = name;
    // A failed read is not caught here; it leaves through the ui::Guarded that wraps the menu
    // command.
    const WaterUserList other = ReadExchangeFile(QFile::encodeName(name).toStdString());
    ShowComparison(QFileInfo(name).fileName(), other);
}

void TFormMain::SelLoad()
{
    // Unlike New and Import, only an explicit No stops here; any other answer goes on to load.
    if (!scenario_.WatUserRec.empty() && scenarioChanged_ &&
        prompter_.ask(this, tr("Current scenario not saved. Proceed?")) == Answer::No)
        return;
    LoadScenario();
    refreshForm();
}

void TFormMain::SelSave()
{
    // A scenario that was never stored is saved under a new name.
    if (!formDB_ || formDB_->workingScen.id < 0)
        SaveAsScenario();
    else
        SaveScenario();
}

void TFormMain::SaveAsScenarioDB1Click()
{
    SaveAsScenario();
}

void TFormMain::SelResults()
{
    ShowResults();
}

void TFormMain::mnExitClick()
{
    // close() goes through closeEvent and its question about unsaved changes.
    close();
}

bool TFormMain::LFormCloseQuery()
{
    if (!scenarioChanged_)
        return true;
    // Yes saves and then allows closing only if scenarioChanged_ is false afterwards; No closes
    // without saving; any other answer keeps the window open.
    switch (prompter_.ask(this, tr("Save the changes to this scenario first?"), true)) {
    case Answer::Yes:
        SelSave();
        return !scenarioChanged_;
    case Answer::No:
        return true;
    default:
        return false;
    }
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    bool canClose = false;
    // canClose stays false if the query does not complete, so a failure keeps the window open.
    ui::Guarded(prompter_, this, [&] { canClose = LFormCloseQuery(); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TFormMain::showEvent(QShowEvent* event)
{
    TLMainForm::showEvent(event);
    // Centres the window on its screen's available area on the first show only; later shows keep
    // the position the window already has.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

// ---------------------------------------------------------------------------
// Exchange file.

QString TFormMain::ExchangeFilter()
{
    // Two filters, exchange files (*.bin) and all files, each a description and a pattern
    // separated by |.
    return QStringLiteral("Binary File (*.bin)|*.bin|All files (*.*)|*.*");
}

void TFormMain::mnExportClick()
{
    const QString name = prompter_.saveFileName(this, tr("Export"), importFileName_, ExchangeFilter());
    if (name.isEmpty())
        return;
    // A user the fixed record cannot hold whole is written cut only when the user agrees.
    CutUsers cut = CutUsers::Refuse;
    // The names of the misfit users are listed in the question; with no misfits the file is
    // written whole without asking.
    if (const std::vector<std::string> misfits = ExchangeFileMisfits(scenario_.WatUserRec); !misfits.empty()) {
        const QString question =
            tr("The exchange file cannot hold these water users whole:\n%1\n\nWrite them with only what fits, "
               "their needs and those of their groups worked out again? No writes nothing.")
                .arg(ui::FromModel(MisfitsText(misfits)));
        if (prompter_.ask(this, question) != Answer::Yes)
            return;
        cut = CutUsers::Cut;
    }
    // A failed write leaves the caption and the changed mark as they were.
    if (!ui::Guarded(prompter_, this,
                     [&] { WriteExchangeFile(QFile::encodeName(name).toStdString(), scenario_.WatUserRec, cut); }))
        return;
    // A successful export counts as saving: the file's name becomes the caption and the changed
    // mark is cleared.
    SetFormCaption(QFileInfo(name).fileName());
    SetScenarioChanged(false);
}

void TFormMain::mnImportClick()
{
    // Asks only when a changed scenario with users would be lost, and only Yes goes on.
    if (!scenario_.WatUserRec.empty() && scenarioChanged_ &&
        prompter_.ask(this, tr("Current scenario not saved. Proceed?")) != Answer::Yes)
        return;
    const QString name = prompter_.openFileName(this, tr("Import"), importFileName_, ExchangeFilter());
    if (name.isEmpty())
        return;
    importFileName_ = name;
    // The whole file is read and checked first; only a complete read replaces
    // the working scenario.
    WaterUserList users;
    std::size_t ignoredBytes = 0;
    if (!ui::Guarded(prompter_, this,
                     [&] { users = ReadExchangeFile(QFile::encodeName(name).toStdString(), &ignoredBytes); }))
        return;
    recreateWorkingScenario();
    scenario_.WatUserRec = std::move(users);
    SetFormCaption(QFileInfo(name).fileName());
    refreshForm();
    // Cleared after refreshForm, so the imported scenario starts out unchanged.
    SetScenarioChanged(false);
    if (ignoredBytes > 0)
        prompter_.showMessage(this, tr("The last %1 bytes of the file make no whole water user and were ignored.")
                                        .arg(ignoredBytes));
}

// ---------------------------------------------------------------------------
// Help, about, preferences.

void TFormMain::mnVelnorHelpClick()
{
    showHelp(ctxtMain);
}

void TFormMain::mnAboutClick()
{
    // Created on first use and then kept, parented to the window.
    if (!about_)
        about_ = new TKyAboutInfo(this);
    prompter_.exec(*about_);
}

void TFormMain::PrefClick()
{
    // Nothing opens when no preferences form was handed in.
    if (formPref_)
        prompter_.exec(*formPref_);
}

} // namespace velnor::app
