// Save As, Save and Open of a scenario of 10,000 water users (or the number
// given) through the desktop program's File commands, the login and scenario
// dialogs answered by the benchmark, against the database named by the PG*
// variables (see scripts/pg; the schema from `velnor-cli db init`). For each
// command: its time, when its progress dialog first showed and the longest
// time it went without an update (targets: from the first half second on, at
// least twice a second), and the program's peak memory (target at 100,000
// users: under 1 GiB).
// Usage: dbui_bench [NUMBER_OF_WATER_USERS]
#include "BenchApp.h"
#include "BenchScenario.h"
#include "core/RcrdFuncs.h"
#include "dbui/FormDB.h"
#include "dbui/FrmProjectDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

using namespace velnor;
using velnor::bench::Generate;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
}

// A command's figures: its time, when the progress dialog showed first, and
// the longest time without an update from then to the end.
void Report(const char* what, double seconds, const QList<qint64>& updates)
{
    if (updates.isEmpty()) {
        std::printf("%-8s %7.3f s   no progress dialog\n", what, seconds);
        return;
    }
    qint64 gap = 0;
    for (int i = 1; i < updates.size(); ++i)
        gap = std::max(gap, updates[i] - updates[i - 1]);
    gap = std::max(gap, static_cast<qint64>(seconds * 1000) - updates.last());
    std::printf("%-8s %7.3f s   progress shown after %4lld ms (target <= 600), longest without an update %4lld ms "
                "(target <= 500) %s\n",
                what, seconds, static_cast<long long>(updates.first()), static_cast<long long>(gap),
                updates.first() <= 600 && gap <= 500 ? "ok" : "ABOVE");
}

QString Env(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return QString::fromLocal8Bit(v ? v : fallback);
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    bench::BenchApp forms(argc, argv);
    test::ScriptedPrompter& prompter = forms.prompter;
    WaterUserList& WatUserRec = forms.scenario.WatUserRec;
    app::TFormMain* const main = forms.main.get();
    dbui::TFormDB& formDB = *main->FormDB();
    // Log in to the PG* database without remembering it in the user's options.
    formDB.ApplOptions.LastLogonServer = Env("PGHOST", "localhost");
    formDB.ApplOptions.LastLogonPort = Env("PGPORT", "5432").toInt();
    formDB.ApplOptions.LastLogonService = Env("PGDATABASE", "velnor");
    formDB.ApplOptions.LastLogonUser = Env("PGUSER", "postgres");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/tmp/velnor-dbui-bench"));
    prompter.execQueue.push_back([](QDialog&) { return int(QDialog::Accepted); });
    formDB.DatabaseConnect();
    if (!formDB.ZConnection1.Connected()) {
        std::fprintf(stderr, "no database (set PGHOST, PGPORT, PGDATABASE, PGUSER): %s\n",
                     qPrintable(prompter.messages().join(QStringLiteral("; "))));
        return 1;
    }

    Generate(forms.scenario, n);
    const std::size_t users = WatUserRec.size();
    main->refreshForm();
    main->SetScenarioChanged(true);
    prompter.execQueue.push_back([&prompter](QDialog& d) {
        auto& f = dynamic_cast<dbui::TFrmSaveScenarioDlg&>(d);
        prompter.execQueue.push_front([](QDialog& pd) {
            dynamic_cast<dbui::TFrmProjectDlg&>(pd).Edit1->setText(QStringLiteral("Benchmark"));
            return int(QDialog::Accepted);
        });
        f.ToolButton1Click();
        f.ComboBox2->setEditText(QStringLiteral("10,000 water users"));
        f.Button1Press();
        return f.result();
    });
    const double peakBefore = PeakMiB();
    auto t0 = std::chrono::steady_clock::now();
    main->SaveAsScenarioDB1Click();
    const double saveAs = Seconds(t0);
    if (!prompter.errors().isEmpty() || main->scenarioChanged()) {
        std::fprintf(stderr, "save as failed: %s\n", qPrintable(prompter.errors().join(QStringLiteral("; "))));
        return 1;
    }
    const QList<qint64> saveAsUpdates = formDB.progressUpdates();
    // An edit, then Save: a new version, the previous one cleared.
    WatUserRec.edit(0)->Toponym = "Edited";
    main->SetScenarioChanged(true);
    t0 = std::chrono::steady_clock::now();
    main->SelSave();
    const double save = Seconds(t0);
    if (!prompter.errors().isEmpty() || main->scenarioChanged()) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(prompter.errors().join(QStringLiteral("; "))));
        return 1;
    }
    const QList<qint64> saveUpdates = formDB.progressUpdates();
    const double peakSaving = PeakMiB();
    main->SelNew();
    main->SetScenarioChanged(false);
    prompter.execQueue.push_back([](QDialog&) { return int(QDialog::Accepted); }); // the login again
    prompter.execQueue.push_back([](QDialog& d) {
        auto& f = dynamic_cast<dbui::TFrmOpenScenarioDlg&>(d);
        f.StringGrid1SelectCell(0, 1);
        f.Button1Press();
        return f.result();
    });
    t0 = std::chrono::steady_clock::now();
    main->SelLoad();
    const double open = Seconds(t0);
    if (!prompter.errors().isEmpty() || WatUserRec.size() != users) {
        std::fprintf(stderr, "open failed (%zu users): %s\n", WatUserRec.size(),
                     qPrintable(prompter.errors().join(QStringLiteral("; "))));
        return 1;
    }
    std::printf("water users (and groups): %d (%zu)\n", n, users - std::size_t(n));
    Report("Save As", saveAs, saveAsUpdates);
    Report("Save", save, saveUpdates);
    Report("Open", open, formDB.progressUpdates());
    std::printf("peak memory: %.0f MiB with the scenario built, %.0f MiB after Save As and Save%s\n", peakBefore,
                peakSaving, n >= 100000 ? " (target < 1024 MiB)" : "");
    return 0;
}
