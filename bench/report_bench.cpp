// The PDF report of a scenario of 10,000 and 100,000 water users (a group per
// 100): building the report and writing the file. Target for 100,000 users:
// under 10 s in all. Prints the figures; it is not a test.

#include "BenchScenario.h"
#include "results/Report.h"
#include "results/ScenarioReport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <cstdio>

using namespace velnor;

namespace {

// Wall time of one call of fn, in seconds, measured with steady_clock.
template <typename Fn>
double Seconds(Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    // Without a platform setting the offscreen platform is used, so the benchmark runs without a
    // screen; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StaticToDynamic();
    // One temporary directory holds both reports and is removed when dir goes out of scope.
    QTemporaryDir dir;
    // Each size gets a freshly generated scenario.
    for (const int users : {10000, 100000}) {
        TScenario scenario;
        bench::Generate(scenario, users);
        const ui::ScenarioReportInfo info{QStringLiteral("Benchmark"), QStringLiteral("Bench"), {},
                                          QDateTime::currentDateTime(), VolumeUnit::Hm3};
        ui::ReportModel model;
        // Only building the model is timed here; writing the file is timed separately below.
        const double build = Seconds([&] { model = ui::ScenarioReport(scenario.WatUserRec, info); });
        const QString file = dir.filePath(QStringLiteral("report-%1.pdf").arg(users));
        int pages = 0;
        // std::clock measures processor time, so the PDF's CPU time can be set beside its wall
        // time.
        const std::clock_t cpu = std::clock();
        const double write = Seconds([&] { pages = ui::WriteReportPdf(model, file); });
        const double writeCpu = double(std::clock() - cpu) / CLOCKS_PER_SEC;
        // The target covers the model and the PDF together.
        const double total = build + write;
        std::printf("report of %6d users: model %6.2f s, PDF %6.2f s, total %6.2f s   target < 10 s  %s\n"
                    "                       %d pages, %.1f MB; the PDF took %.2f s of processor time\n",
                    users, build, write, total, total < 10 ? "ok" : "SLOW", pages,
                    double(QFileInfo(file).size()) / 1e6, writeCpu);
    }
    return 0;
}
