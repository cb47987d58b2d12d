/*
 * Builds a scenario of n water users for the database benchmarks. User i takes its category from i
 * % 4 and gets i + 1 as id. Groups come after all users, one per hundred, with ids above n.
 */
#pragma once
// The scenario the database benchmarks save and open.
#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "core/Scenario.h"
#include "core/WaterUser.h"

#include <string>
#include <vector>

namespace velnor::bench {

// n water users, a quarter of each category, and a group per 100 users.
inline void Generate(TScenario& scenario, int n)
{
    WaterUserList& WatUserRec = scenario.WatUserRec;
    ConsumptorList& WatConsRec = scenario.WatConsRec;
    WatUserRec.clear();
    // The batch object lives until the function returns, spanning every append and conversion
    // below.
    const GroupRefreshBatch batch(WatUserRec);
    Months cons;
    cons.fill(150);
    MeteoInput meteo{MethPenmanMonteith, 38, 0, {}};
    // Five values, each repeated for twelve months, give sixty meteo data entries.
    for (double v : {12.0, 26.0, 65.0, 70.0, 2.5})
        meteo.data.insert(meteo.data.end(), 12, v);
    for (int i = 0; i < n; ++i) {
        WatUserRec.append();
        // The index of the record just appended, which the Add and ExToInt calls fill.
        const int irec = static_cast<int>(WatUserRec.size()) - 1;
        const std::string name = "User " + std::to_string(i + 1);
        WatConsRec.clear();
        switch (i % 4) {
        case 0:
            AddRecordSup(WatUserRec, i + 1, name, 1000 + i, cons, irec);
            // A water supply takes its monthly consumption directly and needs no consumptor
            // records.
            continue;
        case 1:
            for (int k = 0; k < 3; ++k)
                AddExRecFarm(WatConsRec, 1 + (i + k) % 7, 10 + k, k);
            ExToIntRec(WatUserRec, WatConsRec, CatFarming, name, i + 1, irec);
            break;
        case 2:
            for (int k = 0; k < 3; ++k)
                AddExRecInd(WatConsRec, 1 + (i + k) % 15, 1 + k, k);
            ExToIntRec(WatUserRec, WatConsRec, CatIndustry, name, i + 1, irec);
            break;
        default:
            for (int k = 0; k < 5; ++k)
                AddExRecIrig(WatConsRec, meteo, 60 + 30 * k, 1 + (i + k) % 50, 10 + k, k);
            AddMeteoData(WatUserRec, meteo, irec);
            ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, name, i + 1, irec);
            break;
        }
    }
    // Here n = 250 gives 2 groups. Group g lists ids g*100 + 1, +11, up to +91, from users i =
    // g*100 + k*10. Since i % 4 alternates between 0 and 2, its members alternate between water
    // supplies and industries.
    for (int g = 0; g < n / 100; ++g) {
        WatConsRec.clear();
        for (int k = 0; k < 10; ++k)
            AddExRecGrp(WatConsRec, WatUserRec, g * 100 + k * 10 + 1, 1, k);
        WatUserRec.append();
        ExToIntRec(WatUserRec, WatConsRec, CatGroup, "Group " + std::to_string(g + 1), n + g + 1,
                   static_cast<int>(WatUserRec.size()) - 1);
    }
}

} // namespace velnor::bench
