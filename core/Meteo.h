#pragma once

#include "Checks.h"

#include <vector>

namespace velnor {

// Evapotranspiration method codes (TWaterUser::MethId).
enum : int {
    MethNone = 0,
    MethEmpirical = 1,
    MethBlaneyCriddle = 2,
    MethModBlaneyCriddle = 3,
    MethPenmanMonteith = 4,
};

// The meteorological input of an evapotranspiration method, as it travels from
// a form or a text to the computation: the method's monthly series one after
// the other (entry s * 12 + m is month m of series s), with the latitude beside
// them for methods 2 to 4 and the climatic zone (1 to 4) for the empirical one.
// A value of method MethNone holds nothing.
struct MeteoInput {
    int method = MethNone;
    double phi = 0;      // latitude, degrees
    int arid = 0;        // climatic zone
    std::vector<double> data;
};

// The input of `method` from its cells (the 12 months, each with the method's
// series left to right), all of them numbers; the zone counts for the empirical
// method, the latitude for the others. A cell that is not a number throws InputError.
MeteoInput MeteoInputOf(int method, const std::vector<std::vector<MeteoCell>>& rows, double latitude, int zone);

} // namespace velnor
