#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velnor {

// The checks of the data entered for a water user, shared by the dialogs and
// the command line. Each reader turns its own input (typed text, JSON) into
// the values below: an empty optional stands for something that is not a
// number of the kind asked for. The messages are the English texts, which the
// dialogs translate; "%1" in a text stands for the month.

// Title of a report that lists several failed checks, one a line.
inline constexpr const char* ErrorReportTitle = "Error Messages:";
// A list of consumptors to be added is empty.
inline constexpr const char* NothingToAddMessage = "Nothing to add!";
// Crops are added to an irrigation user before its meteorological data.
inline constexpr const char* MeteoFirstMessage = "Meteorological Data must be given first!";
// The meteorological data themselves (also the head of the command line's details).
inline constexpr const char* MeteoDataMessage =
    "Meteorological data must be positive and empirical method uses only Integers!";

// A failed check.
struct CheckMessage {
    const char* text = nullptr; // English, "%1" for the month
    int month = 0;              // 1 to 12 where the text names one
    std::string detail;         // where in a text input it failed, for the command line (may be empty)
};

// The English message, its month put in.
std::string MessageText(const CheckMessage& message);

using Entry = std::optional<double>;
using WholeEntry = std::optional<int>;

// Population and monthly consumptions of a town; the first failure.
std::optional<CheckMessage> CheckWaterSupply(WholeEntry population, std::span<const Entry> consumption);

// A farm's animal: type chosen, population, and the monthly needs (none when
// the animal's defaults stand). All failures in their order.
std::vector<CheckMessage> CheckFarmEntry(bool animalChosen, WholeEntry population, std::span<const Entry> needs);

// An industry branch: type chosen, units, monthly intake and discharge (twelve each).
std::vector<CheckMessage> CheckIndustryEntry(bool branchChosen, WholeEntry units, std::span<const Entry> intake,
                                             std::span<const Entry> discharge);

// A crop: type chosen, area, sowing day, and the seven coefficients in the
// order of TblKc (none when the crop's defaults stand).
std::vector<CheckMessage> CheckCropEntry(bool cropChosen, WholeEntry area, WholeEntry sowingDay,
                                         std::span<const Entry> kc);

// One value of the meteorological grid as read.
struct MeteoCell {
    std::optional<double> value; // none when it is not a number
    bool integral = false;       // written as a whole number
    bool empty = false;          // nothing was given
    bool outOfRange = false;     // a number beyond the range of a double
};

// The meteorological data of an evapotranspiration method: rows are the 12
// months with the method's series left to right; zone 1 to 4 for the
// empirical method, latitude for the others. The first failure.
std::optional<CheckMessage> CheckMeteoEntry(int method, const std::vector<std::vector<MeteoCell>>& rows,
                                            std::optional<double> latitude, WholeEntry zone);

} // namespace velnor
