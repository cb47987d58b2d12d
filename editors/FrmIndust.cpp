/*
 * Implements the industry list. The constructor passes its design to TConsListForm, adds a hint to
 * the toponym box and draws the list at once. RefreshGrid fills one row per branch consumptor:
 * type, units, and yearly intake, discharge and needs in hm3. TFormIndData is the data dialog that
 * RunDataDialog prepares and shows.
 */
#include "editors/FrmIndust.h"

#include "widgets/EditorSupport.h"
#include "editors/FrmIndustData.h"
#include "widgets/GridCells.h"

#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QLineEdit>

namespace velnor::ui {

TFormIndust::TFormIndust(AppServices& services, TFormIndData& data, QWidget* parent)
    : TConsListForm(services,
                    {"FormIndust", tr("Industry"), 0xCCCCCC, 26, tr("New industry"), tr("Delete Industry"),
                     "StrGrdIndust", "BtnCancel"},
                    parent),
      StrGrdIndust(Grid), data_(data)
{
    EdtTopo->setToolTip(tr("No industries!"));
    RefreshGrid();
}

void TFormIndust::RefreshGrid()
{
    const ConsumptorList& consumptors = Consumptors();
    // Every yearly column is in hm3 here, whatever volume unit the services hold.
    LayoutList({tr("Type"), tr("Units"), tr("Intake (hm3/y)"), tr("Discharge (hm3/y)"), tr("Needs (hm3/y)")},
               static_cast<int>(consumptors.size()));
    SetColWidthForHeading(*Grid, 1, 50);
    for (int c = 2; c < 5; ++c)
        SetColWidthForHeading(*Grid, c, 0);
    for (std::size_t i = 0; i < consumptors.size(); ++i) {
        const TWaterConsumptor& cons = consumptors[i];
        // Turns a table of twelve per-unit monthly values into the yearly hm3 total for this
        // consumptor's units.
        const auto yearly = [&cons](const Months& perUnit) {
            return NumText(YearNeedHm3(CatIndustry, cons.UnitsNum, perUnit));
        };
        SetRow(static_cast<int>(i) + 1, {FromModel(cons.CnsmpType.str()), QString::number(cons.UnitsNum),
                                         yearly(cons.TblIntake), yearly(cons.TblDisch), yearly(cons.TblConsp)});
    }
}

// Unlike the farming list, this redraws after recomputing, and RunDataDialog then redraws once
// more.
void TFormIndust::Recalculate()
{
    RecomputeConsumptors(CatIndustry, Consumptors());
    RefreshGrid();
}

void TFormIndust::PrepareDataDialog(int index)
{
    data_.updateForm(index);
}

QDialog& TFormIndust::DataDialog()
{
    return data_;
}

} // namespace velnor::ui
