/*
 * Runs the new-user and edit flows for water users. Each flow reserves or picks a record in the
 * scenario's user list, prepares the category's editor and shows it modally through the prompter.
 * On OK it writes the form back with the core's record functions. The scenario's WatConsRec is the
 * working copy of consumptions the editors use, and it is cleared or refilled before a form opens.
 * A new record that is cancelled is erased again. Farming, industry and irrigation share one path
 * through ListForm; water supply has its own.
 */
#include "app/Dispatch.h"

#include "widgets/EditorSupport.h"
#include "widgets/GridCells.h"

#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"

#include <QLineEdit>

namespace velnor::app {

using namespace velnor::ui;

// The members are built in their order of declaration in the header, not in this list's order, so
// indust_, farm_ and irig_ receive data forms that are constructed after them.
TEditDispatch::TEditDispatch(AppServices& services, MainList& mainList, QWidget* parent)
    : services_(services),
      mainList_(mainList),
      parent_(parent),
      watSup_(services),
      indust_(services, indData_),
      farm_(services, farmData_),
      irig_(services, irigData_, irrigConsData_),
      irigData_(services, potEvap_),
      potEvap_(services),
      indData_(services),
      farmData_(services),
      irrigConsData_(services, irigData_)
{
}

TEditDispatch::~TEditDispatch() = default;

void TEditDispatch::SelWaterSupply()
{
    TFormWatSup& form = watSup_;
    TScenario& scenario = services_.scenario();
    WaterUserList& users = scenario.WatUserRec;
    form.PrepareNew();
    scenario.WatConsRec.clear();
    users.append();
    // The appended slot is the last one: with three users before, lrec is 3.
    const int lrec = static_cast<int>(users.size()) - 1;
    if (services_.prompter().exec(form) != QDialog::Accepted) {
        users.erase(lrec);
        return;
    }
    // stored is false when the guarded call did not complete; the reserved slot is then removed,
    // and the list is refreshed below either way.
    const bool stored = Guarded(services_, &form, [&form, &users, lrec] {
        AddRecordSup(users, NewWUId(users), ToModel(form.EdtTopo->text()), form.Population(), form.Consumptions(),
                     lrec);
    });
    if (!stored)
        users.erase(lrec);
    services_.refreshForm();
}

void TEditDispatch::NewConsumptorUser(int category)
{
    TConsListForm& form = ListForm(category);
    TScenario& scenario = services_.scenario();
    WaterUserList& users = scenario.WatUserRec;
    scenario.WatConsRec.clear();
    // Taken before append, so it is the index of the new slot: with three users, 3.
    const int lrec = static_cast<int>(users.size());
    users.append();
    if (category == CatIrrigation)
        PrepareNewMeteoData(lrec);
    form.RefreshGrid();
    // A failed store shows its message and reopens the same form with its entries kept, until a
    // store succeeds or the user cancels.
    for (;;) {
        if (services_.prompter().exec(form) != QDialog::Accepted) {
            users.erase(lrec);
            return;
        }
        try {
            if (category == CatIrrigation)
                irig_.StoreMeteoData(lrec);
            ExToIntRec(users, scenario.WatConsRec, category, ToModel(form.EdtTopo->text()), NewWUId(users), lrec);
        } catch (const std::exception& e) {
            services_.prompter().showMessage(&form, QString::fromUtf8(e.what()));
            continue;
        }
        services_.refreshForm();
        return;
    }
}

// Resets the meteorological form for record lrec: month names in column 0 of rows 1 to 12, two
// columns, empty values, method irmBC and EdtPhi cleared. The method and month names are set again
// after SetRecordIndex and the clearing, so the form ends in this state whatever those steps
// changed.
void TEditDispatch::PrepareNewMeteoData(int lrec)
{
    TFormIrigData& meteo = irigData_;
    TKyStringGrid& grid = *meteo.StrGrdMonthsTemp;
    auto monthNames = [&grid] {
        for (int r = 1; r <= 12; ++r)
            SetCell(grid, 0, r, FromModel(TblDataMonths[r - 1]));
    };
    monthNames();
    SetGridSize(grid, 2, RowCount(grid));
    meteo.SetMethod(irmBC);
    meteo.EdtPhi->clear();
    meteo.SetRecordIndex(lrec);
    for (int r = 1; r <= 12; ++r)
        for (int c = 1; c < ColCount(grid); ++c)
            SetCell(grid, c, r, QString());
    meteo.SetMethod(irmBC);
    monthNames();
    SetCell(grid, 1, 0, QObject::tr("Temp. (C)"));
}

void TEditDispatch::RestoreMeteoData(const TWaterUser& from, TWaterUser& to)
{
    to.MethId = from.MethId;
    to.Latitude = from.Latitude;
    to.TblMnthMinT = from.TblMnthMinT;
    to.TblMnthMaxT = from.TblMnthMaxT;
    to.TblRelHum = from.TblRelHum;
    to.TblRelSun = from.TblRelSun;
    to.TblWindSp = from.TblWindSp;
}

TConsListForm& TEditDispatch::ListForm(int category)
{
    // Any category other than farming and industry yields the irrigation form, so callers pass
    // only the three consumptor categories.
    if (category == CatFarming)
        return farm_;
    if (category == CatIndustry)
        return indust_;
    return irig_;
}

void TEditDispatch::SelFarming()
{
    NewConsumptorUser(CatFarming);
}

void TEditDispatch::SelIndustry()
{
    NewConsumptorUser(CatIndustry);
}

void TEditDispatch::SelIrrigation()
{
    NewConsumptorUser(CatIrrigation);
}

void TEditDispatch::EditConsumptorUser(int category, int recordNr)
{
    TConsListForm& form = ListForm(category);
    TScenario& scenario = services_.scenario();
    WaterUserList& users = scenario.WatUserRec;
    const TWaterUser& user = users[static_cast<std::size_t>(recordNr)];
    // The working consumption list becomes a copy of the record's own, and the form edits that
    // copy.
    scenario.WatConsRec.resize(user.WatConsRec.size());
    CopyArrayWatConsRec(user.WatConsRec, scenario.WatConsRec);
    // Meteorological data accepted while the dialog is open are stored at once;
    // a cancelled dialog puts the stored ones back, so that the record's inputs
    // keep matching its needs.
    const TWaterUser before = user;
    form.GetRecData(recordNr);
    if (services_.prompter().exec(form) != QDialog::Accepted) {
        if (category == CatIrrigation) {
            // users.edit gives writable access to the stored record; its meteorological fields go
            // back to the snapshot taken before the dialog.
            const auto stored = users.edit(static_cast<std::size_t>(recordNr));
            RestoreMeteoData(before, *stored);
        }
        return;
    }
    Guarded(services_, &form, [this, &form, &scenario, category, recordNr] {
        WaterUserList& users = scenario.WatUserRec;
        // An edited user keeps its identifier: its current Geo_id is passed where a new user gets
        // NewWUId.
        const int geoId = users[static_cast<std::size_t>(recordNr)].Geo_id;
        ExToIntRec(users, scenario.WatConsRec, category, ToModel(form.EdtTopo->text()), geoId, recordNr);
        // Here the meteorological data are stored after the consumptions, the reverse of the order
        // for a new user.
        if (category == CatIrrigation)
            irig_.StoreMeteoData(recordNr);
    });
    services_.refreshForm();
}

void TEditDispatch::editUser(int selectedRec)
{
    WaterUserList& users = services_.scenario().WatUserRec;
    if (mainList_.groupPanelOpen() || selectedRec < 0 || selectedRec >= static_cast<int>(users.size()))
        return;
    switch (users[static_cast<std::size_t>(selectedRec)].Category) {
    case CatWaterSupply: {
        TFormWatSup& form = watSup_;
        form.GetRecData(selectedRec);
        if (services_.prompter().exec(form) == QDialog::Accepted) {
            Guarded(services_, &form, [&form, &users, selectedRec] {
                AddRecordSup(users, users[static_cast<std::size_t>(selectedRec)].Geo_id,
                             ToModel(form.EdtTopo->text()), form.Population(), form.Consumptions(), selectedRec);
            });
        }
        break;
    }
    case CatFarming:
    case CatIndustry:
    case CatIrrigation:
        // Returns without the refresh below: EditConsumptorUser refreshes after OK and leaves the
        // list as it is on cancel.
        EditConsumptorUser(users[static_cast<std::size_t>(selectedRec)].Category, selectedRec);
        return;
    case CatGroup:
        mainList_.openGroupPanel(selectedRec);
        break;
    default:
        return;
    }
    services_.refreshForm();
}

} // namespace velnor::app
