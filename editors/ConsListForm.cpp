/*
 * Implements the list dialog that the industry, farming and irrigation lists share. The
 * constructor builds the tool bar, the grid, the toponym box and the OK / Cancel row, then
 * connects every widget signal to a handler. Subclasses supply RefreshGrid, PrepareDataDialog,
 * DataDialog and RecalculateList. RunDataDialog calls them in a fixed order: prepare, show
 * modally, recompute, redraw. Row 0 of the grid holds the headings, so grid row r is consumptor
 * r-1. The list is read through services_ on every call and is never cached.
 */
#include "editors/ConsListForm.h"

#include "widgets/EditorSupport.h"
#include "widgets/GridCells.h"

#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velnor::ui {

namespace {
// Creates a tool button owned by the bar, adds it to the bar and returns it so the caller can keep
// the pointer. Qt::TabFocus lets the keyboard reach the button but keeps a mouse click from taking
// focus.
QToolButton* MakeToolButton(QToolBar* bar, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(bar->style()->standardIcon(icon));
    button->setFocusPolicy(Qt::TabFocus);
    bar->addWidget(button);
    return button;
}
} // namespace

TConsListForm::TConsListForm(AppServices& services, const Design& design, QWidget* parent)
    : TLForm(parent), services_(services), helpContext_(design.helpContext)
{
    setObjectName(QLatin1String(design.objectName));
    setWindowTitle(design.caption);
    SetFormColor(*this, design.color);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBtnAdd = MakeToolButton(ToolBar1, "ToolBtnAdd", design.addHint, QStyle::SP_FileIcon);
    ToolBtnDel = MakeToolButton(ToolBar1, "ToolBtnDel", design.delHint, QStyle::SP_TrashIcon);
    ToolButton1 = MakeToolButton(ToolBar1, "ToolButton1", tr("Help"), QStyle::SP_DialogHelpButton);

    // The grid is read-only and selects whole rows; the heading row stays fixed and column 0 takes
    // up the spare width.
    Grid = MakeGrid(this, services, design.gridName);
    SetGridEditable(*Grid, false);
    SetRowSelect(*Grid, true);
    SetGridFixed(*Grid, 0, 1);
    SetFitColumn(*Grid, 0);

    Label2 = new QLabel(tr("Toponym"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    EdtTopo = new QLineEdit(this);
    EdtTopo->setObjectName(QStringLiteral("EdtTopo"));
    BtnAdd = MakeDefaultButton(this, "BtnAdd", tr("OK"));
    BtnCancel = MakeButton(this, design.cancelName, tr("Cancel"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    auto* topo = new QHBoxLayout;
    topo->addWidget(Label2);
    topo->addWidget(EdtTopo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Image1);
    buttons->addStretch();
    buttons->addWidget(BtnAdd);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    // As the layout's menu bar, the tool bar sits above the grid and takes no share of the
    // stretch.
    layout->setMenuBar(ToolBar1);
    layout->addWidget(Grid, 1);
    layout->addLayout(topo);
    layout->addLayout(buttons);
    SetTabOrder({ToolBtnAdd, ToolBtnDel, ToolButton1, Grid, EdtTopo, BtnAdd, BtnCancel});
    InitForm(*this, services, design.helpContext, 520, 360);

    connect(ToolBtnAdd, &QToolButton::clicked, this, [this] { ToolBtnAddClick(); });
    connect(ToolBtnDel, &QToolButton::clicked, this, [this] { ToolBtnDelClick(); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // The doubleClicked signal carries no position, so the press position is kept here for
    // GridDblClick to use.
    connect(Grid, &TKyStringGrid::mousePressed, this,
            [this](Qt::MouseButton, const QPoint& pos) { GridMouseDown(pos.x(), pos.y()); });
    connect(Grid, &TKyStringGrid::doubleClicked, this, [this] { GridDblClick(); });
    connect(Grid, &TKyStringGrid::enterPressed, this, [this] { GridEnter(); });
}

void TConsListForm::GetRecData(int irec)
{
    // Shows the toponym of that water user, then redraws the list from the current WatConsRec.
    EdtTopo->setText(FromModel(services_.scenario().WatUserRec[static_cast<std::size_t>(irec)].Toponym.str()));
    RefreshGrid();
}

void TConsListForm::LayoutList(const QStringList& headings, int consumptors)
{
    TKyStringGrid& grid = *Grid;
    const bool any = consumptors > 0;
    // There is one row per consumptor plus the heading row; for example, 3 consumptors give 4
    // rows. The fixed heading row is set again after the resize.
    SetGridSize(grid, static_cast<int>(headings.size()), consumptors + 1);
    SetGridFixed(grid, 0, 1);
    for (int c = 0; c < headings.size(); ++c)
        SetCell(grid, c, 0, headings[c]);
    // With no consumptors the toponym text is cleared, and both the box and its label are
    // disabled. Otherwise they are enabled and the text is kept.
    if (!any)
        EdtTopo->clear();
    EdtTopo->setEnabled(any);
    Label2->setEnabled(any);
}

void TConsListForm::SetRow(int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        SetCell(*Grid, c, row, cells[c]);
}

void TConsListForm::RunDataDialog(int index)
{
    PrepareDataDialog(index);
    services_.prompter().exec(DataDialog());
    // RecalculateList runs through Guarded. RefreshGrid follows outside it, whatever the dialog
    // returned.
    Guarded(services_, this, [this] { RecalculateList(); });
    RefreshGrid();
}

void TConsListForm::ToolBtnAddClick()
{
    RunDataDialog(-1);
}

void TConsListForm::ToolBtnDelClick()
{
    // Nothing is deleted unless the answer is Yes.
    if (services_.prompter().ask(this, tr("Delete selected records!")) != Answer::Yes)
        return;
    std::vector<int> rows = SelectedRows(*Grid);
    // Rows are deleted in descending order so that each deletion leaves the lower rows still to
    // delete in place. For example, rows 4 and 2 remove consumptor 3 first, then consumptor 1.
    std::sort(rows.rbegin(), rows.rend());
    Guarded(services_, this, [this, &rows] {
        ConsumptorList& cons = Consumptors();
        // Row 0 (headings) and rows past the end are skipped; row - 1 turns a grid row into a list
        // index.
        for (int row : rows)
            if (row >= 1 && row <= static_cast<int>(cons.size()))
                DelConsRecord(cons, row - 1);
    });
    RefreshGrid();
}

void TConsListForm::ToolButton1Click()
{
    services_.showHelp(helpContext_);
}

void TConsListForm::BtnAddClick()
{
    // OK is refused while the list is empty. Otherwise the scenario is marked changed and the
    // dialog is accepted.
    if (Consumptors().empty()) {
        services_.prompter().showError(this, CheckText(NothingToAddMessage));
        return;
    }
    services_.SetScenarioChanged(true);
    accept();
}

void TConsListForm::BtnCancelClick()
{
    reject();
}

void TConsListForm::GridMouseDown(int x, int y)
{
    mouseX = x;
    mouseY = y;
}

void TConsListForm::GridEnter()
{
    int col = -1, row = -1;
    Grid->CurrentCell(col, row);
    // CurrentCell can leave row at -1; that value and the heading row both fall outside 1..size
    // and are ignored.
    if (row >= 1 && row <= static_cast<int>(Consumptors().size()))
        RunDataDialog(row - 1);
}

void TConsListForm::GridDblClick()
{
    // Uses the position stored by the last GridMouseDown.
    const int row = GridRowAt(*Grid, mouseX, mouseY);
    if (row >= 1 && row <= static_cast<int>(Consumptors().size()))
        RunDataDialog(row - 1);
}

} // namespace velnor::ui
