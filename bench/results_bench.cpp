// Results form figures with 10,000 and 100,000 water users: opening the form
// (the totals shown and painted), filling the water-user chooser, showing one
// user. Target for each: under 100 ms. Prints the figures; it is not a test.

#include "BenchApp.h"
#include "results/FrmResults.h"
#include "results/ResultSums.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>

#include <cstdio>

using namespace velnor;
using namespace velnor::bench;

namespace {

void Line(const char* what, double ms)
{
    std::printf("  %-36s %8.2f ms   target < 100 ms  %s\n", what, ms, ms < 100 ? "ok" : "SLOW");
}

} // namespace

int main(int argc, char** argv)
{
    BenchApp forms(argc, argv);
    test::ScriptedPrompter& prompter = forms.prompter;
    const WaterUserList& WatUserRec = forms.scenario.WatUserRec;
    app::TFormMain* const main = forms.main.get();
    main->show();
    QApplication::processEvents();
    ui::TFormResults& form = *main->FormResults();

    double distinct10k = 0;
    for (const int users : {10000, 100000}) {
        ListScenario(forms.scenario.WatUserRec, users, false);
        main->refreshForm();
        QApplication::processEvents();

        // Opening: the main window's command runs the form; here the modal
        // run shows it, lets it paint and closes it.
        prompter.onExec = [](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            dialog.hide();
            return int(QDialog::Rejected);
        };
        const double open = TimeMs([&] { main->SelResults(); }, 7);

        form.show();
        QApplication::processEvents();
        form.PageControl->setCurrentWidget(form.GeoID);
        QApplication::processEvents();
        const double fill = TimeMs([&] { form.PrepareWUCombo(); }, 7);
        const double page = TimeMs(
            [&] {
                form.PageControl->setCurrentWidget(form.Totals);
                form.PageControl->setCurrentWidget(form.GeoID);
                QApplication::processEvents();
            },
            7);
        int entry = form.CmbGeoIds->count() / 2;
        const double one = TimeMs(
            [&] {
                form.CmbGeoIds->setCurrentIndex(++entry);
                QApplication::processEvents();
            },
            7);
        const double distinct = TimeMs([&] { (void)DistinctUsers(WatUserRec); }, 7);
        if (users == 10000)
            distinct10k = distinct;
        form.hide();

        std::printf("water users %d (chooser entries %d)\n", users, form.CmbGeoIds->count());
        Line("opening the form (shown, painted)", open);
        Line("filling the water-user chooser", fill);
        Line("Totals -> Water User page (painted)", page);
        Line("showing one water user (painted)", one);
        std::printf("  %-36s %8.2f ms\n", "distinct identifiers alone", distinct);
        if (users == 100000)
            std::printf("  distinct identifiers 100,000 / 10,000 %6.1f (10 for linear work)\n",
                        distinct / distinct10k);
    }
    return 0;
}
