// Deriving a scenario: the planner's changes (population x 1.15, temperature
// +2 C, and every factor at once) applied to 10,000 and 100,000 water users.
#include "BenchScenario.h"

#include "core/Derive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace velnor;

namespace {

double Seconds(const TScenario& base, const TScenarioChanges& changes, std::size_t& changed)
{
    // The best of three, each on a fresh copy of the baseline.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        WaterUserList users = base.WatUserRec;
        const auto start = std::chrono::steady_clock::now();
        changed = ApplyChanges(users, changes);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    StaticToDynamic();
    const int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
    TScenarioChanges planner;
    planner.Population = 1.15;
    planner.Temperature = 2;
    TScenarioChanges every = planner;
    every.Consumption = 0.9;
    every.Animals = 1.2;
    every.Units = 1.1;
    every.Area = 1.3;
    every.Humidity = 0.95;
    every.Sunshine = 1.02;
    every.Wind = 1.1;
    for (const int n : {10000, largest}) {
        TScenario base;
        bench::Generate(base, n);
        std::size_t changed = 0;
        const double p = Seconds(base, planner, changed);
        std::printf("derive %d users, population x 1.15 and +2 C: %.3f s (%zu users changed; target < 2 s)\n", n, p,
                    changed);
        const double e = Seconds(base, every, changed);
        std::printf("derive %d users, every factor and +2 C:      %.3f s (%zu users changed)\n", n, e, changed);
    }
}
