// velnor-screenshot FILE.png [COMPARE.png]: the main window with a sample
// scenario of every category and a group, and the comparison form of that
// scenario with a future one, saved as pictures (for the README; run it under
// a display, e.g. xvfb-run).

#include "app/AppStart.h"
#include "app/FrmMain.h"
#include "results/FrmCompare.h"
#include "core/RcrdFuncs.h"
#include "core/Scenario.h"
#include "widgets/KyStringGrid.h"
#include "widgets/QtPrompter.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

using namespace velnor;

namespace {

// Fills the scenario with five users: a water supply, farming with three consumptors, industry
// with two, irrigation with two, and a group. The consumptor list is cleared before each user, so
// each ExToIntRec call gets only the records added for that user. The last clear leaves the list
// empty.
void SampleScenario(TScenario& scenario)
{
    WaterUserList& users = scenario.WatUserRec;
    ConsumptorList& cons = scenario.WatConsRec;
    users.clear();
    Months consumption{};
    consumption.fill(180);
    // Each user is first appended, then filled at its index, given as the last argument (0 here, 4
    // for the group).
    users.append();
    AddRecordSup(users, 1, "Kalamaki", 12400, consumption, 0);

    cons.clear();
    AddExRecFarm(cons, 1, 420, 0);
    AddExRecFarm(cons, 2, 1800, 1);
    AddExRecFarm(cons, 3, 950, 2);
    users.append();
    ExToIntRec(users, cons, CatFarming, "Upper valley farms", 2, 1);

    cons.clear();
    AddExRecInd(cons, 1, 3, 0);
    AddExRecInd(cons, 2, 1, 1);
    users.append();
    ExToIntRec(users, cons, CatIndustry, "Harbour industrial zone", 3, 2);

    const MeteoInput temperatures{
        MethBlaneyCriddle, 38.0, 0, {9.5, 10.2, 12.4, 15.8, 20.3, 24.9, 27.6, 27.2, 23.8, 19.1, 14.6, 11.0}};
    cons.clear();
    // Both irrigation records and the user's meteo data share the same monthly temperatures.
    AddExRecIrig(cons, temperatures, 100, 2, 250, 0);
    AddExRecIrig(cons, temperatures, 120, 5, 80, 1);
    users.append();
    AddMeteoData(users, temperatures, 3);
    ExToIntRec(users, cons, CatIrrigation, "Coastal plain", 4, 3);

    cons.clear();
    // The ids 1 and 4 match those given above to the water supply and the irrigation.
    AddExRecGrp(cons, users, 1, 1, 0);
    AddExRecGrp(cons, users, 4, 1, 1);
    users.append();
    ExToIntRec(users, cons, CatGroup, "Coast", 5, 4);
    cons.clear();
}

// The sample's future: the town grows by 15 %, a suburb comes, the industry goes.
WaterUserList FutureScenario()
{
    TScenario future;
    SampleScenario(future);
    WaterUserList& users = future.WatUserRec;
    Months consumption{};
    consumption.fill(180);
    // Rewrites record 0, the town, with 14260 units: 12400 × 1.15.
    AddRecordSup(users, 1, "Kalamaki", 14260, consumption, 0);
    // Index 2 is the industrial zone; the new suburb then goes to the new last index.
    users.erase(2);
    users.append();
    AddRecordSup(users, 6, "New suburb", 3100, consumption, int(users.size()) - 1);
    // users belongs to the local scenario, so the list is moved out rather than copied.
    return std::move(users);
}

bool Save(QWidget& widget, const char* file)
{
    // The widget's rendering is saved in the format given by the file's extension.
    if (widget.grab().save(QString::fromLocal8Bit(file)))
        return true;
    std::fprintf(stderr, "cannot write %s\n", file);
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    // Exit status 2 means wrong arguments, 1 a picture that could not be written.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: velnor-screenshot FILE.png [COMPARE.png]\n");
        return 2;
    }
    app::InitApplication(qapp);
    ui::QtPrompter prompter;
    TScenario scenario;
    const auto main = app::CreateForms(prompter, scenario);
    // The forms exist before the sample fills the shared scenario, so refreshForm makes them show
    // it.
    SampleScenario(scenario);
    main->SetFormCaption(QStringLiteral("coast.bin"));
    main->SetScenarioChanged(true);
    main->refreshForm();
    main->resize(528, 250);
    main->show();
    main->StrGrdAllNeeds()->selectRow(2);
    // Pending layout and painting run before grab, so the picture shows the finished window.
    QApplication::processEvents();
    if (!Save(*main, argv[1]))
        return 1;
    if (argc == 3) {
        ui::TFormCompare compare(*main, main.get());
        compare.Compare(QStringLiteral("Baseline"), QStringLiteral("2030"), FutureScenario());
        compare.resize(900, 560);
        compare.show();
        compare.StrGrdCmpUsers->selectRow(0);
        // Details of user 1 are shown and the third page is opened before the picture is taken.
        compare.ShowUser(1);
        compare.PageControl->setCurrentIndex(2);
        QApplication::processEvents();
        if (!Save(compare, argv[2]))
            return 1;
    }
    return 0;
}
