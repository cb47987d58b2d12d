#pragma once
// The desktop program's forms for the window benchmarks: the offscreen
// platform (unless a display is asked for), the application set up as at
// start-up, and every form created on a prompter the benchmark answers.
#include "ScriptedPrompter.h"
#include "app/AppStart.h"
#include "app/FrmMain.h"
#include "core/Scenario.h"
#include "core/WaterUser.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velnor::bench {

class BenchApp {
    // The application comes first and goes last.
    static int& Offscreen(int& argc)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return argc;
    }
    QApplication qapp_;

public:
    BenchApp(int& argc, char** argv) : qapp_(Offscreen(argc), argv)
    {
        app::InitApplication(qapp_);
        main = app::CreateForms(prompter, scenario);
    }

    test::ScriptedPrompter prompter;
    TScenario scenario;
    std::unique_ptr<app::TFormMain> main;
};

inline double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median time of `runs` runs of f, in milliseconds.
inline double TimeMs(const std::function<void()>& f, int runs)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        t.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    return Median(t);
}

// A list of `users` water users as the windows show them, without computing
// needs: every tenth is a group, the others take the four categories in turn;
// a few identifiers repeat, as after an import of merged files. With
// `consumptors` every user but a water supply gets one to five of them (the
// records then lie farther apart in memory).
inline void ListScenario(WaterUserList& WatUserRec, int users, bool consumptors)
{
    WatUserRec.clear();
    WatUserRec.reserve(std::size_t(users));
    for (int i = 0; i < users; ++i) {
        const auto added = WatUserRec.append();
        TWaterUser& u = *added;
        u.Category = (i % 10 == 9) ? CatGroup : 1 + i % 4;
        u.Geo_id = (i % 1000 == 999) ? i : i + 1;
        u.Toponym = "Water user " + std::to_string(i + 1);
        u.UnitsNum = 100 + i;
        for (int m = 0; m < 12; ++m)
            u.TblMonthNeeds[std::size_t(m)] = 0.0001 * (1 + (i + m) % 17);
        u.YearNeeds = 0.0012 * (1 + i % 17);
        const int count = !consumptors || u.Category == CatWaterSupply ? 0 : 1 + i % 5;
        for (int c = 0; c < count; ++c) {
            TWaterConsumptor w;
            w.CnsmpId = u.Category == CatGroup ? i - c : c + 1;
            w.UnitsNum = 10;
            w.yearneeds = u.YearNeeds / count;
            u.WatConsRec.push_back(w);
        }
    }
}

} // namespace velnor::bench
