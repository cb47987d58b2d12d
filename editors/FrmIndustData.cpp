/*
 * Implements the branch data dialog. updateForm fills the branch list and, for an existing
 * consumptor, its units and its monthly intake and discharge. checkData validates both columns and
 * the units. StoreInputs writes them back, appending a new consumptor when currentWaterConsInd is
 * negative. Button1Click loads the chosen branch's default monthly intake and discharge from
 * IndustRec.
 */
#include "editors/FrmIndustData.h"

#include "widgets/EditorSupport.h"
#include "widgets/GridCells.h"

#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QComboBox>
#include <QLineEdit>

namespace velnor::ui {

TFormIndData::TFormIndData(AppServices& services, QWidget* parent)
    : TConsDataForm(services,
                    {"FormIndData", tr("Industry Data Form"), tr("Industry"), tr("Units"), "EdtUnits",
                     "StrGrdIndCons", {tr("Month"), tr("Intake (hm3)"), tr("Discharge (hm3)")}, 29},
                    parent),
      EdtUnits(UnitsBox), StrGrdIndCons(Grid)
{
    FormCreate();
}

void TFormIndData::FormCreate()
{
    // -1 marks a new consumptor; StoreInputs appends in that case.
    currentWaterConsInd = -1;
}

void TFormIndData::updateForm(int WatConsIndex)
{
    currentWaterConsInd = WatConsIndex;
    QStringList names;
    for (const auto& branch : IndustRec)
        names << FromModel(branch.Name);
    PrepareCommon(names);
    const ConsumptorList& consumptors = Consumptors();
    // A -1 or out-of-range index leaves the fields as PrepareCommon set them.
    if (WatConsIndex < 0 || WatConsIndex >= static_cast<int>(consumptors.size()))
        return;
    const TWaterConsumptor& cons = consumptors[WatConsIndex];
    EdtUnits->setText(QString::number(cons.UnitsNum));
    ShowEntry(FindIndIndxId(cons.CnsmpId));
    // Rows 1..12 are the months. Column 1 holds intake and column 2 discharge.
    for (int m = 0; m < 12; ++m) {
        SetCell(*Grid, 1, m + 1, NumText(cons.TblIntake[m]));
        SetCell(*Grid, 2, m + 1, NumText(cons.TblDisch[m]));
    }
}

bool TFormIndData::checkData()
{
    ErrorReport report;
    std::vector<Entry> intake, discharge;
    for (int m = 1; m <= 12; ++m) {
        intake.push_back(SingleEntry(Cell(*Grid, 1, m)));
        discharge.push_back(SingleEntry(Cell(*Grid, 2, m)));
    }
    // Every month's intake and discharge are checked together with the units; any error blocks the
    // store.
    report.add(CheckIndustryEntry(CmbType->currentIndex() >= 0, IntEntry(EdtUnits->text()), intake, discharge));
    if (report.empty())
        return true;
    services_.prompter().showError(this, report.text());
    return false;
}

void TFormIndData::StoreInputs()
{
    const int units = StrToInt(EdtUnits->text());
    Months intake{}, disch{};
    for (int m = 0; m < 12; ++m) {
        intake[m] = StrToReal(Cell(*Grid, 1, m + 1));
        disch[m] = StrToReal(Cell(*Grid, 2, m + 1));
    }
    ConsumptorList& consumptors = Consumptors();
    // A new record is appended with the current length. currentWaterConsInd then points at it, so
    // a second store updates it instead of appending again.
    if (currentWaterConsInd < 0) {
        const int length = static_cast<int>(consumptors.size());
        AddExRecInd(consumptors, IndustRec.at(CmbType->currentIndex()).Id, units, length);
        currentWaterConsInd = static_cast<int>(consumptors.size()) - 1;
    }
    TWaterConsumptor& cons = consumptors.at(currentWaterConsInd);
    cons.UnitsNum = units;
    cons.CnsmpType = ToModel(CmbType->currentText());
    // Intake and discharge are stored through SetBranchFlows rather than by assigning the tables
    // directly.
    SetBranchFlows(cons, intake, disch);
}

void TFormIndData::Button1Click()
{
    // The branch is found by the combo's text. An unknown name leaves the grid untouched.
    const int pos = FindIndIndxName(ToModel(CmbType->currentText()));
    if (pos < 0 || pos >= static_cast<int>(IndustRec.size()))
        return;
    for (int m = 0; m < 12; ++m) {
        SetCell(*Grid, 1, m + 1, NumText(IndustRec[pos].Intake[m]));
        SetCell(*Grid, 2, m + 1, NumText(IndustRec[pos].Disch[m]));
    }
}

} // namespace velnor::ui
