/*
 * Implements the animal data dialog. updateForm fills the type list and, for an existing
 * consumptor, its units and twelve monthly needs. checkData validates the entries and reports
 * errors. StoreInputs writes them back, appending a new consumptor when currentAnimal is negative.
 * Button1Click fills the grid with the chosen animal's monthly values from AnimalsRec.
 */
#include "editors/FrmFarmData.h"

#include "widgets/EditorSupport.h"
#include "widgets/GridCells.h"

#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QComboBox>
#include <QLineEdit>

namespace velnor::ui {

TFormFarmData::TFormFarmData(AppServices& services, QWidget* parent)
    : TConsDataForm(services,
                    {"FormFarmData", tr("Farm Data Form"), tr("Animal"), tr("Population"), "EdtPopulation",
                     "StrGrdFarmCons", {tr("Month"), tr("L/animal/d")}, 21},
                    parent),
      EdtPopulation(UnitsBox), StrGrdFarmCons(Grid)
{
    setSizeGripEnabled(true);
    FormCreate();
}

void TFormFarmData::FormCreate()
{
    // -1 marks a new consumptor; StoreInputs appends in that case.
    currentAnimal = -1;
}

void TFormFarmData::updateForm(int WatConsIndex)
{
    currentAnimal = WatConsIndex;
    QStringList names;
    for (const auto& animal : AnimalsRec)
        names << FromModel(animal.Name);
    PrepareCommon(names);
    const ConsumptorList& consumptors = Consumptors();
    // A -1 or out-of-range index leaves the fields as PrepareCommon set them, which is how a new
    // entry starts.
    if (WatConsIndex < 0 || WatConsIndex >= static_cast<int>(consumptors.size()))
        return;
    const TWaterConsumptor& cons = consumptors[WatConsIndex];
    EdtPopulation->setText(QString::number(cons.UnitsNum));
    ShowEntry(FindAnimIndxId(cons.CnsmpId));
    // Grid rows 1..12 hold the months, column 1 the needs.
    for (int m = 0; m < 12; ++m)
        SetCell(*Grid, 1, m + 1, NumText(cons.TblConsp[m]));
}

bool TFormFarmData::checkData()
{
    ErrorReport report;
    std::vector<Entry> needs;
    for (int m = 1; m <= 12; ++m)
        needs.push_back(SingleEntry(Cell(*Grid, 1, m)));
    // A type counts as chosen when the combo's index is 0 or more.
    report.add(CheckFarmEntry(CmbType->currentIndex() >= 0, IntEntry(EdtPopulation->text()), needs));
    if (report.empty())
        return true;
    services_.prompter().showError(this, report.text());
    return false;
}

void TFormFarmData::StoreInputs()
{
    const int population = StrToInt(EdtPopulation->text());
    Months consumption{};
    for (int m = 0; m < 12; ++m)
        consumption[m] = StrToReal(Cell(*Grid, 1, m + 1));
    ConsumptorList& consumptors = Consumptors();
    // When a record is stored for the first time, it is appended with the current list length.
    // currentAnimal then points at the new last element, so a second store updates that element
    // instead of appending again.
    if (currentAnimal < 0) {
        const int length = static_cast<int>(consumptors.size());
        AddExRecFarm(consumptors, AnimalsRec.at(CmbType->currentIndex()).Id, population, length);
        currentAnimal = static_cast<int>(consumptors.size()) - 1;
    }
    // at throws if currentAnimal no longer lies within the list.
    TWaterConsumptor& cons = consumptors.at(currentAnimal);
    cons.UnitsNum = population;
    cons.CnsmpType = ToModel(CmbType->currentText());
    cons.TblConsp = consumption;
}

void TFormFarmData::Button1Click()
{
    // The animal is found by the combo's text. An unknown name leaves the grid untouched.
    const int pos = FindAnimIndxName(ToModel(CmbType->currentText()));
    if (pos < 0 || pos >= static_cast<int>(AnimalsRec.size()))
        return;
    for (int m = 0; m < 12; ++m)
        SetCell(*Grid, 1, m + 1, NumText(AnimalsRec[pos].Consumpt[m]));
}

} // namespace velnor::ui
