/*
 * Implements the farming list. The constructor passes its design to TConsListForm and draws the
 * list at once. RefreshGrid fills one row per livestock consumptor: type, units, yearly needs in
 * the chosen volume unit, and a hidden column with the consumptor id. TFormFarmData is the data
 * dialog that RunDataDialog prepares and shows.
 */
#include "editors/FrmFarm.h"

#include "widgets/EditorSupport.h"
#include "editors/FrmFarmData.h"
#include "widgets/GridCells.h"

#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QLabel>

namespace velnor::ui {

TFormFarm::TFormFarm(AppServices& services, TFormFarmData& data, QWidget* parent)
    : TConsListForm(services,
                    {"FormFarm", tr("Farming"), 0x5A968B, 18, tr("New animal"), tr("Delete animal"), "StrGrdFarm",
                     "BtnCancel"},
                    parent),
      StrGrdFarm(Grid), data_(data)
{
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->hide();
    RefreshGrid();
}

void TFormFarm::RefreshGrid()
{
    const VolumeUnit unit = services_.volumeUnit();
    const bool hm3 = unit == VolumeUnit::Hm3;
    const ConsumptorList& consumptors = Consumptors();
    const int n = static_cast<int>(consumptors.size());
    // The needs heading follows the volume unit. The fourth heading is empty, and that column gets
    // width 0 below, so CnsmpId stays in the grid without being shown.
    LayoutList({tr("Type"), tr("Units"), hm3 ? tr("Needs (hm3/year)") : tr("Needs (m3/year)"), QString()}, n);
    SetColWidthForHeading(*Grid, 1, 80);
    SetColWidthForHeading(*Grid, 2, 90);
    SetColWidth(*Grid, 3, 0);
    for (int i = 0; i < n; ++i) {
        const TWaterConsumptor& cons = consumptors[i];
        SetRow(i + 1, {FromModel(cons.CnsmpType.str()), QString::number(cons.UnitsNum),
                       NumText(InVolumeUnit(cons.yearneeds, unit)), QString::number(cons.CnsmpId)});
    }
}

// Recalculate does not redraw; RunDataDialog calls RefreshGrid after it.
void TFormFarm::Recalculate()
{
    RecomputeConsumptors(CatFarming, Consumptors());
}

void TFormFarm::PrepareDataDialog(int index)
{
    data_.updateForm(index);
}

QDialog& TFormFarm::DataDialog()
{
    return data_;
}

} // namespace velnor::ui
