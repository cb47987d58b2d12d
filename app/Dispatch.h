#pragma once

#include "editors/FrmFarm.h"
#include "editors/FrmFarmData.h"
#include "editors/FrmIndust.h"
#include "editors/FrmIndustData.h"
#include "editors/FrmIrig.h"
#include "editors/FrmIrigData.h"
#include "editors/FrmIrrigConsumData.h"
#include "editors/FrmPotEvap.h"
#include "editors/FrmWatSup.h"
#include "app/MainList.h"
#include "widgets/Services.h"

#include "core/WaterUser.h"

class QWidget;

namespace velnor::app {

// The editing dispatch of the main window: creates the editor forms once,
// reserves or selects the record, prepares and shows the category's editor and,
// after OK, stores the result through the assembly operations of the core and
// rebuilds the main list (services.refreshForm()).
// The forms are the editors' (velnor::ui).
class TEditDispatch {
public:
    TEditDispatch(ui::AppServices& services, MainList& mainList, QWidget* parent);
    ~TEditDispatch();
    TEditDispatch(const TEditDispatch&) = delete;
    TEditDispatch& operator=(const TEditDispatch&) = delete;

    // New water users of each category.
    void SelWaterSupply();
    void SelFarming();
    void SelIndustry();
    void SelIrrigation();
    // Opens the editor of water user selectedRec by its category ("Edit",
    // double-click on the list); a group goes to the group panel. Nothing for
    // an index outside the list or while the group panel is open.
    void editUser(int selectedRec);

    ui::TFormWatSup& FormWatSup() { return watSup_; }
    ui::TFormIndust& FormIndust() { return indust_; }
    ui::TFormIndData& FormIndData() { return indData_; }
    ui::TFormFarm& FormFarm() { return farm_; }
    ui::TFormFarmData& FormFarmData() { return farmData_; }
    ui::TFormIrig& FormIrig() { return irig_; }
    ui::TFormIrigData& FormIrigData() { return irigData_; }
    ui::TFormPotEvap& FormPotEvap() { return potEvap_; }
    ui::TFrmIrrigConsData& FrmIrrigConsData() { return irrigConsData_; }

private:
    ui::TConsListForm& ListForm(int category);
    static void RestoreMeteoData(const TWaterUser& from, TWaterUser& to);
    void NewConsumptorUser(int category);
    void EditConsumptorUser(int category, int recordNr);
    void PrepareNewMeteoData(int lrec);

    ui::AppServices& services_;
    MainList& mainList_;
    QWidget* parent_;
    // The forms, created in the program's fixed order of forms (the editors,
    // the meteorological form and its ETo view, then the data dialogs). A form
    // is handed forms created after it; it only keeps the reference and uses
    // it once all of them exist.
    ui::TFormWatSup watSup_;
    ui::TFormIndust indust_;
    ui::TFormFarm farm_;
    ui::TFormIrig irig_;
    ui::TFormIrigData irigData_;
    ui::TFormPotEvap potEvap_;
    ui::TFormIndData indData_;
    ui::TFormFarmData farmData_;
    ui::TFrmIrrigConsData irrigConsData_;
};

} // namespace velnor::app
