#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velnor {

struct TWaterUser;
class WaterUserList;
struct TStr12R12R12R;
struct TStrInt12R;
struct TStrInt7R;

// The reference tables whose identifiers a stored water user names: the
// working ones (a null entry), or those a scenario was read with.
struct ReferenceTables {
    const std::vector<TStr12R12R12R>* industries = nullptr;
    const std::vector<TStrInt12R>* animals = nullptr;
    const std::vector<TStrInt7R>* crops = nullptr;
};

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
inline constexpr const char* LatitudeMessage = "Latitude must be a real number between (-66.5, 66.5)!";
inline constexpr const char* ClimaticZoneMessage = "A climatic zone must be selected!";
inline constexpr const char* HeatIndexMessage = "Values from 1 to 3 are expected as heat index!";

// Bounds of the meteorological inputs, both ends included. Temperatures are
// monthly means of the air in degrees C, and may be negative: the lowest air
// temperature ever measured is -89.2 C, the highest 56.7 C. Humidity is a
// percentage (1 or less: a fraction); sunshine is hours, a percentage or a ratio,
// and no month has more than 744 hours; the wind is a monthly mean in m/s.
// Humidity, sunshine and wind are 0 or more. Within these bounds and the
// latitude's every formula gives a finite evapotranspiration.
inline constexpr double MinLatitude = -66.5, MaxLatitude = 66.5;
inline constexpr double MinTemperature = -90, MaxTemperature = 60;
inline constexpr double MaxHumidity = 100;
inline constexpr double MaxSunshine = 744;
inline constexpr double MaxWindSpeed = 50;
// Within these bounds no method's evapotranspiration of a month comes near this (mm).
inline constexpr double EtoBound = 1e6;
inline constexpr const char* TemperatureMessage = "Temperatures must lie between -90 and 60 \u00b0C!";
inline constexpr const char* HumidityMessage = "Relative humidity must not be above 100!";
inline constexpr const char* SunshineMessage = "Relative sunshine must not be above 744 (hours of a month)!";
inline constexpr const char* WindSpeedMessage = "Wind speed must not be above 50 m/s!";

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
// empirical method, latitude for the others. The first failure; a refused
// cell or value is named in the detail ("month 3, column 2: -95 is below -90").
std::optional<CheckMessage> CheckMeteoEntry(int method, const std::vector<std::vector<MeteoCell>>& rows,
                                            std::optional<double> latitude, WholeEntry zone);

// A water user's name: no NUL character (no text store holds one) and at most
// 120 characters. What is wrong with it, or nothing.
std::optional<std::string> CheckToponym(std::string_view toponym);

// Why a water user cannot be a member of a group (a group holds no groups), or
// null when it can.
const char* CheckGroupMember(const TWaterUser& member);

// "Water user 'Dam 3' (id 17)": how messages name a water user.
std::string DescribeWaterUser(const TWaterUser& user);

// The first rule a stored water user breaks, as one line naming the user, the
// field and the rule, e.g. "Water user 'Dam 3' (id 17): latitude 95: ..."; nothing
// when it passes. Data from outside (a file, a database) meet the rules the
// editors apply to typed input, and nothing in them makes the computation of the
// user's needs fail or overflow. What an irrigation method does not use, and the
// meteorological fields of other categories, carry no information and are not looked at.
std::optional<std::string> CheckStoredUser(const TWaterUser& user, const ReferenceTables& tables = {});

// Every user, then what concerns the list: identifiers used once, group members
// naming water users of the list that are not groups, each once, and group
// totals that stay finite.
std::optional<std::string> CheckStoredUsers(const WaterUserList& users, const ReferenceTables& tables = {});

// The first failure of CheckStoredUsers with the position of the user it names.
// With `eachUser` false only what concerns the list is checked (for a reader that
// checked each user as it came).
struct StoredUsersFailure {
    std::size_t position = 0;
    std::string message;
};
std::optional<StoredUsersFailure> FindStoredUsersFailure(const WaterUserList& users, bool eachUser = true,
                                                        const ReferenceTables& tables = {});

} // namespace velnor
