#pragma once

#include "WaterUser.h"

namespace velnor {

// A scenario in memory: its water users in display order, and the scratch list
// of the consumptors of the water user being created or edited. The desktop
// program owns one, the working scenario, and hands it to its forms; nothing
// else is shared between two scenarios but the reference tables.
struct TScenario {
    WaterUserList WatUserRec;
    ConsumptorList WatConsRec;

    // Empties both lists.
    void clear() noexcept
    {
        WatUserRec.clear();
        WatConsRec.clear();
    }
};

} // namespace velnor
