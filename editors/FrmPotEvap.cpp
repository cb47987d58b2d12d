/*
 * Shows twelve monthly evaporation values and their yearly total in a read-only two-column grid,
 * and copies that grid to the clipboard on request. The constructor builds the grid and the Copy
 * button once. Each ShowValues call rewrites the month names, the values and the total, and it
 * also sets the window title from its flag.
 */
#include "editors/FrmPotEvap.h"

#include "widgets/EditorSupport.h"
#include "widgets/GridCells.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velnor::ui {

TFormPotEvap::TFormPotEvap(AppServices& services, QWidget* parent) : TLForm(parent), services_(services)
{
    setObjectName(QStringLiteral("FormPotEvap"));
    setWindowTitle(tr("Pot. Evap. Refer. Crop."));
    StrGrdTot = MakeGrid(this, services, "StrGrdTot");
    // There are two columns and fourteen rows: row 0 is the heading, rows 1 to 12 are January to
    // December, and row 13 is the total.
    SetGridSize(*StrGrdTot, 2, 14);
    SetGridFixed(*StrGrdTot, 1, 1);
    SetGridEditable(*StrGrdTot, false);
    SetColWidth(*StrGrdTot, 0, MonthColumnWidth);
    SetFitColumn(*StrGrdTot, 1);
    SetCell(*StrGrdTot, 1, 0, QStringLiteral("mm"));
    BtnCopy = new QPushButton(tr("Copy"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    BtnCopy->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnCopy);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StrGrdTot);
    layout->addLayout(buttons);
    // Wide enough for the longer caption in a window manager's title bar.
    QFont titleFont = font();
    titleFont.setBold(true);
    // The width is the bold caption's advance plus a 140 px margin, with 240 as the floor. For
    // example, a caption that measures 150 px gives a width of 290.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(tr("ETo of Reference Crop")) + 140;
    InitForm(*this, services, 34, std::max(240, titleWidth), 340);
    connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnCopyClick(); });
}

void TFormPotEvap::ShowValues(const Months& TblMonthEvap, bool refcrop)
{
    setWindowTitle(refcrop ? tr("ETo of Reference Crop") : tr("ETo of Water"));
    // Only the reference-crop case writes the unit heading again. For water, row 0 keeps whatever
    // column 1 already holds.
    if (refcrop)
        SetCell(*StrGrdTot, 1, 0, QStringLiteral("mm"));
    // The total is summed from the raw values, not from the rounded text. Twelve values of 0.04
    // each show as 0.0 but give a total of 0.5.
    double total = 0;
    for (int m = 0; m < 12; ++m) {
        SetCell(*StrGrdTot, 0, m + 1, FromModel(TblDataMonths[m]));
        SetCell(*StrGrdTot, 1, m + 1, FixedText("%7.1f", TblMonthEvap[m]));
        total += TblMonthEvap[m];
    }
    SetCell(*StrGrdTot, 0, 13, tr("Total"));
    SetCell(*StrGrdTot, 1, 13, FixedText("%7.1f", total));
}

void TFormPotEvap::BtnCopyClick()
{
    Guarded(services_, this, [this] {
        // The range covers every cell from row 0 to the last row, so the heading, the months and
        // the total are all copied.
        StringGridToClipboard(*StrGrdTot, 0, ColCount(*StrGrdTot) - 1, 0, RowCount(*StrGrdTot) - 1);
    });
}

} // namespace velnor::ui
