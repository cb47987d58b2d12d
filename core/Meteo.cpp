/*
 * Builds a MeteoInput from a grid of cells, one row per month and one column per series. Every
 * cell the method needs must hold a number.
 */
#include "Meteo.h"

#include "Errors.h"
#include "RcrdFuncs.h"

#include <string>

namespace velnor {

MeteoInput MeteoInputOf(int method, const std::vector<std::vector<MeteoCell>>& rows, double latitude, int zone)
{
    MeteoInput input;
    input.method = method;
    const auto columns = static_cast<std::size_t>(MeteoSeriesCount(method));
    input.data.assign(columns * 12, 0);
    for (std::size_t m = 0; m < 12; ++m)
        for (std::size_t c = 0; c < columns; ++c) {
            const MeteoCell* cell = m < rows.size() && c < rows[m].size() ? &rows[m][c] : nullptr;
            if (!cell || !cell->value)
                throw InputError("Meteorological data: month " + std::to_string(m + 1) + ", column " +
                                 std::to_string(c + 1) + " is not a number");
            // The grid holds months by series, but data holds each series' 12 months in a row. For
            // example, month 3 of column 2 (m = 2, c = 1) lands at 1 * 12 + 2 = 14.
            input.data[c * 12 + m] = *cell->value;
        }
    if (method == MethEmpirical)
        input.arid = zone;
    else
        input.phi = latitude;
    return input;
}

} // namespace velnor
