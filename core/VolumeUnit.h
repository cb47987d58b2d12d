#pragma once

#include <optional>
#include <string_view>

namespace velnor {

// The unit volumes are shown in. Needs are always held in hm3; m3 is a matter
// of display.
enum class VolumeUnit { Hm3, M3 };

inline constexpr double M3PerHm3 = 1e6;

// A volume held in hm3, as shown in `unit`.
constexpr double InVolumeUnit(double hm3, VolumeUnit unit)
{
    return unit == VolumeUnit::Hm3 ? hm3 : hm3 * M3PerHm3;
}

// "hm3" or "m3".
const char* VolumeUnitName(VolumeUnit unit);
// The unit of that name, or none.
std::optional<VolumeUnit> VolumeUnitNamed(std::string_view name);

} // namespace velnor
