#pragma once

#include "WaterUser.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velnor {

// Changes applied to a scenario in one step, to derive another from it ("what
// if"). Factors multiply, the shift adds; a factor of 1 and a shift of 0 leave
// a value as it is.
struct TScenarioChanges {
    double Population = 1;  // water supply: inhabitants
    double Consumption = 1; // water supply: litres per person and day
    double Animals = 1;     // farming: head counts
    double Units = 1;       // industry: units of every branch
    double Area = 1;        // irrigation: area of every crop
    double Temperature = 0; // irrigation: degrees C added to every temperature series
    double Humidity = 1;    // irrigation: relative humidity
    double Sunshine = 1;    // irrigation: relative sunshine
    double Wind = 1;        // irrigation: wind speed

    // Whether no value would change.
    bool changesNothing() const;
};

// The water users the changes apply to.
struct DeriveScope {
    enum Kind { All, Selected, Category };
    Kind kind = All;
    // Selected: positions in the list; a selected group stands for its members.
    std::vector<std::size_t> positions;
    // Category: CatWaterSupply to CatIrrigation.
    int category = 0;
};

// What is wrong with the changes themselves (a factor that is negative or not
// a number, a shift that is not a number), or nothing.
std::optional<std::string> CheckChanges(const TScenarioChanges& changes);

// A whole number (a population, a head count, units, an area) times a factor,
// rounded to the nearest whole number, halves away from zero (a half in decimals,
// as 10 x 1.15, counts as a half though its binary product falls just short of it). Throws InputError
// when the result does not fit a 32-bit integer.
int ScaledCount(int count, double factor);

// Applies the changes to the users of the scope through the editors'
// operations, so that every need, and the totals of the groups, are worked out
// again as the editors would. All or nothing: when a changed user would break a
// check (or cannot be computed), InputError names every such user and the list
// stays as it was. A user whose values the changes leave as they are is not
// touched, so changes that change nothing leave the list bit for bit as it was.
// Returns the number of water users changed.
std::size_t ApplyChanges(WaterUserList& users, const TScenarioChanges& changes, const DeriveScope& scope = {});

// One line that says what was changed, for the scenario's description
// ("Changes applied to all water users: population x 1.15, temperature +2 C").
// Plain ASCII, so every client encoding can store it.
std::string DescribeChanges(const TScenarioChanges& changes, const DeriveScope& scope = {});

} // namespace velnor
