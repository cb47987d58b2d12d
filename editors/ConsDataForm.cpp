/*
 * Builds the shared branch/animal data dialog from a Design. The Design supplies the title,
 * labels, object names, grid headings and help context. Subclasses provide checkData, StoreInputs
 * and Button1Click. PrepareCommon resets the entries, units and the 13-row month grid. ShowEntry
 * then selects and locks an entry when editing an existing consumptor. OK runs checkData, then
 * StoreInputs under Guarded, and accepts only if both succeed.
 */
#include "editors/ConsDataForm.h"

#include "widgets/EditorSupport.h"
#include "widgets/GridCells.h"
#include "widgets/LForm.h"

#include "core/DataTables.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velnor::ui {

TConsDataForm::TConsDataForm(AppServices& services, const Design& design, QWidget* parent)
    : QDialog(parent), services_(services), headings_(design.headings), helpContext_(design.helpContext)
{
    setObjectName(QLatin1String(design.objectName));
    setWindowTitle(design.caption);
    InstallHelpKey(*this, services, design.helpContext);

    Label4 = new QLabel(design.typeLabel, this);
    Label4->setObjectName(QStringLiteral("Label4"));
    CmbType = new QComboBox(this);
    CmbType->setObjectName(QStringLiteral("CmbType"));
    CmbType->setMinimumWidth(200);
    Label3 = new QLabel(design.unitsLabel, this);
    Label3->setObjectName(QStringLiteral("Label3"));
    UnitsBox = new QLineEdit(this);
    UnitsBox->setObjectName(QLatin1String(design.unitsName));
    SpeedButton1 = MakeHelpButton(this);
    // One column per heading. The 13 rows are the heading row plus one per month.
    const int columns = static_cast<int>(design.headings.size());
    Grid = MakeGrid(this, services, design.gridName);
    SetGridSize(*Grid, columns, 13);
    // Row 0 and column 0 stay fixed, holding the headings and month names.
    SetGridFixed(*Grid, 1, 1);
    SetGridEditable(*Grid, true);
    SetColWidth(*Grid, 0, MonthColumnWidth);
    SetFitColumn(*Grid, columns - 1);
    // Gives the grid 13 rows of 18 pixels plus 8, which is 242 pixels, so all months fit without
    // scrolling.
    Grid->setMinimumHeight(13 * 18 + 8);
    BtnUpdate = MakeDefaultButton(this, "BtnUpdate", tr("OK"));
    Button1 = MakeButton(this, "Button1", tr("Default"));
    BtnRestore = MakeButton(this, "BtnRestore", tr("Cancel"));

    auto* top = new QGridLayout;
    top->addWidget(Label4, 0, 0);
    top->addWidget(CmbType, 0, 1);
    top->addWidget(SpeedButton1, 0, 2);
    top->addWidget(Label3, 1, 0);
    top->addWidget(UnitsBox, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnUpdate);
    buttons->addWidget(Button1);
    buttons->addWidget(BtnRestore);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    SetTabOrder({CmbType, UnitsBox, Grid, BtnUpdate, Button1, BtnRestore, SpeedButton1});
    StartAtFirstInput(*this);
    resize(380, 420);

    connect(BtnUpdate, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BtnRestore, &QPushButton::clicked, this, [this] { BtnRestoreClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

void TConsDataForm::PrepareCommon(const QStringList& entries)
{
    TKyStringGrid& grid = *Grid;
    for (int c = 0; c < headings_.size(); ++c)
        SetCell(grid, c, 0, headings_[c]);
    // Only the middle columns are sized to their headings. Column 0 has MonthColumnWidth and the
    // last column fills the rest: with 4 headings, columns 1 and 2.
    for (int c = 1; c < ColCount(grid) - 1; ++c)
        SetColWidthForHeading(grid, c, 0);
    // This clear also blanks column 0, so the month names are written afterwards.
    for (int r = 1; r <= 12; ++r)
        for (int c = 0; c < ColCount(grid); ++c)
            SetCell(grid, c, r, QString());
    UnitsBox->clear();
    CmbType->setEnabled(true);
    CmbType->clear();
    CmbType->addItems(entries);
    // An empty list selects nothing (index -1), so the first entry is never assumed to exist.
    CmbType->setCurrentIndex(entries.isEmpty() ? -1 : 0);
    for (int r = 1; r <= 12; ++r)
        SetCell(grid, 0, r, FromModel(TblDataMonths[r - 1]));
}

void TConsDataForm::ShowEntry(int position)
{
    // An out-of-range position keeps the selection PrepareCommon made, but the choice is still
    // disabled.
    if (position >= 0 && position < CmbType->count())
        CmbType->setCurrentIndex(position);
    CmbType->setEnabled(false);
}

void TConsDataForm::BtnUpdateClick()
{
    if (!checkData())
        return;
    // The dialog is accepted only when Guarded returns true. Otherwise it stays open with the
    // inputs as typed.
    if (Guarded(services_, this, [this] { StoreInputs(); }))
        accept();
}

void TConsDataForm::BtnRestoreClick()
{
    reject();
}

void TConsDataForm::SpeedButton1Click()
{
    services_.showHelp(helpContext_);
}

} // namespace velnor::ui
