/*
 * Maps volume units to their display names and back.
 */
#include "core/VolumeUnit.h"

namespace velnor {

const char* VolumeUnitName(VolumeUnit unit)
{
    // Any unit other than Hm3 is named "m3".
    return unit == VolumeUnit::Hm3 ? "hm3" : "m3";
}

std::optional<VolumeUnit> VolumeUnitNamed(std::string_view name)
{
    for (const VolumeUnit unit : {VolumeUnit::Hm3, VolumeUnit::M3})
        if (name == VolumeUnitName(unit))
            return unit;
    return std::nullopt;
}

} // namespace velnor
