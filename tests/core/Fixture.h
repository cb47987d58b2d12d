#pragma once

#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "core/Scenario.h"
#include "core/WaterUser.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// Meteorological data of one value per series, each repeated for the 12 months.
inline std::vector<double> Repeat(std::initializer_list<double> perSeries)
{
    std::vector<double> data;
    for (double v : perSeries)
        data.insert(data.end(), 12, v);
    return data;
}

// Every test starts from the built-in reference tables and a scenario of its own.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override { velnor::StaticToDynamic(); }

    // A water-supply user with constant consumption, appended and filled.
    int AddTown(int id, int population, double litres = 120)
    {
        WatUserRec.append();
        const int irec = static_cast<int>(WatUserRec.size()) - 1;
        velnor::Months cons;
        cons.fill(litres);
        velnor::AddRecordSup(WatUserRec, id, "Town " + std::to_string(id), population, cons, irec);
        return irec;
    }

    // A farm (animal, head count) or an industry (branch, units), as its editor stores it.
    int AddConsumptors(int category, int id, const std::string& name, const std::vector<std::pair<int, int>>& entries)
    {
        WatConsRec.clear();
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto [kind, units] = entries[k];
            if (category == velnor::CatFarming)
                velnor::AddExRecFarm(WatConsRec, kind, units, static_cast<int>(k));
            else
                velnor::AddExRecInd(WatConsRec, kind, units, static_cast<int>(k));
        }
        WatUserRec.append();
        const int irec = static_cast<int>(WatUserRec.size()) - 1;
        velnor::ExToIntRec(WatUserRec, WatConsRec, category, name, id, irec);
        return irec;
    }

    // A group of the given members, as the group editor stores it.
    int AddGroup(int id, const std::vector<int>& members)
    {
        WatConsRec.clear();
        for (std::size_t k = 0; k < members.size(); ++k)
            velnor::AddExRecGrp(WatConsRec, WatUserRec, members[k], 1, static_cast<int>(k));
        WatUserRec.append();
        const int irec = static_cast<int>(WatUserRec.size()) - 1;
        velnor::ExToIntRec(WatUserRec, WatConsRec, velnor::CatGroup, "Group " + std::to_string(id), id, irec);
        return irec;
    }

    velnor::TScenario scenario;
    velnor::WaterUserList& WatUserRec = scenario.WatUserRec;
    velnor::ConsumptorList& WatConsRec = scenario.WatConsRec;
};
