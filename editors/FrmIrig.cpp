/*
 * Implements the irrigation list, which also drives a meteorological dialog for the water user's
 * climate inputs. GetRecData loads the toponym and the stored meteo inputs into that dialog. Crop
 * needs are recomputed from its current inputs through RecalculateNeeds. A crop can be added only
 * once the first month's temperature is filled in. BtnMetDatClick reloads, shows and stores the
 * meteo inputs and recomputes the crops. The crop dialog serves as the list's data dialog.
 */
#include "editors/FrmIrig.h"

#include "widgets/EditorSupport.h"
#include "editors/FrmIrigData.h"
#include "editors/FrmIrrigConsumData.h"
#include "widgets/GridCells.h"

#include "core/Errors.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace velnor::ui {

TFormIrig::TFormIrig(AppServices& services, TFormIrigData& meteo, TFrmIrrigConsData& crop, QWidget* parent)
    : TConsListForm(services,
                    {"FormIrig", tr("Irrigation"), 0xC6EE7B, 34, tr("New crop"), tr("Delete crop"), "StrGrdIrig",
                     "BtnClose"},
                    parent),
      StrGrdIrig(Grid), BtnClose(BtnCancel), meteo_(meteo), crop_(crop)
{
    BtnMetDat = MakeButton(this, "BtnMetDat", tr("Meteorological Data"));
    // Inserts the button just before the last item of the main layout, which is the OK / Close
    // row, so it sits between the toponym row and those buttons.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(box->count() - 1, BtnMetDat, 0, Qt::AlignLeft);
    // Places the new button in the tab chain between the toponym box and OK.
    SetTabOrder({EdtTopo, BtnMetDat, BtnAdd});
    connect(BtnMetDat, &QPushButton::clicked, this, [this] { BtnMetDatClick(); });
    RefreshGrid();
}

void TFormIrig::RefreshGrid()
{
    const bool hm3 = services_.volumeUnit() == VolumeUnit::Hm3;
    const ConsumptorList& crops = Consumptors();
    const int n = static_cast<int>(crops.size());
    LayoutList({tr("Type"), tr("Sem. Day"), tr("1000 m2"), hm3 ? tr("Needs (hm3/year)") : tr("Needs (m3/year)")}, n);
    for (int c = 1; c < 4; ++c)
        SetColWidthForHeading(*Grid, c, 0);
    for (int i = 0; i < n; ++i) {
        const TWaterConsumptor& crop = crops[i];
        // Needs are shown with three decimals in the chosen volume unit.
        SetRow(i + 1, {FromModel(crop.CnsmpType.str()), QString::number(crop.Sem_day),
                       QString::number(crop.UnitsNum),
                       FixedText("%5.3f", InVolumeUnit(crop.yearneeds, services_.volumeUnit()))});
    }
}

void TFormIrig::GetRecData(int irec)
{
    const TWaterUser& user = services_.scenario().WatUserRec[static_cast<std::size_t>(irec)];
    EdtTopo->setText(FromModel(user.Toponym.str()));
    meteo_.SetRecordIndex(irec);
    const TIrrigMethod method = IrrigMethodOf(user.MethId);
    meteo_.SetMethod(method);
    meteo_.ShowStoredInputs(user, MethodCode(method), true);
    // Latitude is shown only for methods above MethEmpirical.
    if (user.MethId > MethEmpirical)
        meteo_.EdtPhi->setText(NumText(user.Latitude));
    RefreshGrid();
}

MeteoInput TFormIrig::ReadMeteoData() const
{
    return meteo_.ReadMeteoData();
}

void TFormIrig::StoreMeteoData(int irec) const
{
    AddMeteoData(services_.scenario().WatUserRec, ReadMeteoData(), irec);
}

void TFormIrig::RecalculateNeeds()
{
    RecomputeCrops(Consumptors(), ReadMeteoData(), CropsRec);
}

void TFormIrig::ToolBtnAddClick()
{
    double first = 0;
    // The first month's temperature must read as a number. Otherwise an error is shown and no crop
    // dialog opens.
    if (!ReadReal(Cell(*meteo_.StrGrdMonthsTemp, 1, 1), first)) {
        services_.prompter().showError(this, CheckText(MeteoFirstMessage));
        return;
    }
    RunDataDialog(-1);
}

void TFormIrig::BtnMetDatClick()
{
    const int index = meteo_.RecordIndex();
    // The meteo dialog's record counts only when it lies within WatUserRec.
    const bool known = index >= 0 && index < static_cast<int>(services_.scenario().WatUserRec.size());
    // Loads the stored values before showing, so the dialog starts from the record.
    if (known)
        GetRecData(index);
    if (services_.prompter().exec(meteo_) == QDialog::Accepted) {
        Guarded(services_, this, [this, known, index] {
            // Needs are recomputed only when crops exist. The inputs are stored only for a known
            // record.
            if (!Consumptors().empty())
                RecalculateNeeds();
            if (known)
                StoreMeteoData(index);
        });
    } else if (known) {
        // On cancel, the stored inputs are reloaded to drop the edits left in the dialog.
        GetRecData(index);
    }
    RefreshGrid();
}

void TFormIrig::PrepareDataDialog(int index)
{
    crop_.updateForm(index);
}

QDialog& TFormIrig::DataDialog()
{
    return crop_;
}

} // namespace velnor::ui
