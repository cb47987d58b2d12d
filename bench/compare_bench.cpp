// Compares two scenarios of 100,000 water users on the three views, once both
// are in memory, and prints how long it took.
#include "BenchScenario.h"

#include "core/Compare.h"

#include <chrono>
#include <cstdio>

using namespace velnor;

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    StaticToDynamic();
    TScenario a, b;
    bench::Generate(a, n);
    bench::Generate(b, n);
    // B: a tenth renumbered, one in fifty renamed, one in seven needing 10 % more,
    // the last hundredth gone, and as many new towns.
    WaterUserList& users = b.WatUserRec;
    for (std::size_t i = 0; i < users.size(); ++i) {
        if (users[i].Category == CatGroup)
            continue;
        if (i % 7 == 0) {
            Months months = users[i].TblMonthNeeds;
            for (double& v : months)
                v *= 1.1;
            users.setNeeds(i, users[i].YearNeeds * 1.1, months);
        }
        if (i % 10 == 3)
            users.edit(i)->Geo_id += 10 * n;
        else if (i % 50 == 1)
            users.edit(i)->Toponym = "Renamed " + std::to_string(i);
    }
    const std::size_t gone = users.size() / 100;
    for (std::size_t k = 0; k < gone; ++k)
        users.erase(users.size() - 1);
    Months cons;
    cons.fill(130);
    for (std::size_t k = 0; k < gone; ++k) {
        users.append();
        const int irec = static_cast<int>(users.size()) - 1;
        AddRecordSup(users, 20 * n + int(k), "New town " + std::to_string(k), 2000, cons, irec);
    }

    const auto start = std::chrono::steady_clock::now();
    const ScenarioComparison c = CompareScenarios(a.WatUserRec, b.WatUserRec);
    std::size_t rows = 0;
    for (const CompareView view : {CompareView::Totals, CompareView::Categories, CompareView::Users})
        rows += ViewTable(c, view, VolumeUnit::Hm3).rows.size();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("compare %zu and %zu water users, three views (%zu rows): %.0f ms (target: under 1000 ms)\n",
                a.WatUserRec.size(), b.WatUserRec.size(), rows, ms);
    return 0;
}
