#include "core/Checks.h"

#include "core/RcrdFuncs.h"

namespace velnor {

namespace {

bool Bad(const Entry& value)
{
    return !value || *value < 0;
}

bool BadCount(WholeEntry value)
{
    return !value || *value < 0;
}

CheckMessage Message(const char* text, int month = 0)
{
    return {text, month, {}};
}

} // namespace

std::string MessageText(const CheckMessage& message)
{
    std::string text = message.text;
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, std::to_string(message.month));
    return text;
}

std::optional<CheckMessage> CheckWaterSupply(WholeEntry population, std::span<const Entry> consumption)
{
    if (BadCount(population))
        return Message("A positive integer value expected for population!");
    bool bad = consumption.size() != 12;
    for (const Entry& value : consumption)
        bad = bad || Bad(value);
    if (bad)
        return Message("A positive real number for consumption is expected for all months!");
    return std::nullopt;
}

std::vector<CheckMessage> CheckFarmEntry(bool animalChosen, WholeEntry population, std::span<const Entry> needs)
{
    std::vector<CheckMessage> messages;
    if (!animalChosen)
        messages.push_back(Message("No Animal selected"));
    if (BadCount(population))
        messages.push_back(Message("The population must be a positive integer number"));
    for (std::size_t m = 0; m < needs.size(); ++m)
        if (Bad(needs[m]))
            messages.push_back(
                Message("The Value of water needs for month %1 must be a positive real number", int(m) + 1));
    return messages;
}

std::vector<CheckMessage> CheckIndustryEntry(bool branchChosen, WholeEntry units, std::span<const Entry> intake,
                                             std::span<const Entry> discharge)
{
    std::vector<CheckMessage> messages;
    if (!branchChosen)
        messages.push_back(Message("No Industry selected"));
    if (BadCount(units))
        messages.push_back(Message("The number of units must be a positive integer number"));
    for (std::size_t m = 0; m < 12; ++m) {
        const bool badIn = m >= intake.size() || Bad(intake[m]);
        const bool badOut = m >= discharge.size() || Bad(discharge[m]);
        const int month = int(m) + 1;
        if (badIn)
            messages.push_back(Message("The Value of water intake for month %1 must be a positive real number", month));
        if (badOut)
            messages.push_back(
                Message("The Value of water discharge for month %1 must be a positive real number", month));
        // Compared only when both passed their own checks.
        if (!badIn && !badOut && *discharge[m] > *intake[m])
            messages.push_back(Message("The water discharge for month %1 must be less or equal to the intake", month));
    }
    return messages;
}

std::vector<CheckMessage> CheckCropEntry(bool cropChosen, WholeEntry area, WholeEntry sowingDay,
                                         std::span<const Entry> kc)
{
    std::vector<CheckMessage> messages;
    if (!cropChosen)
        messages.push_back(Message("No Crop selected"));
    if (BadCount(area))
        messages.push_back(Message("The area must be a positive integer number"));
    if (!sowingDay || *sowingDay < 1 || *sowingDay > 365)
        messages.push_back(Message("The semination day must be an integer between 1 and 365"));
    if (kc.empty())
        return messages;
    // The coefficients in the order of the crop form's boxes, with their TblKc entries.
    static const std::pair<std::size_t, const char*> coefficients[] = {
        {5, "Coefficient Kc mid must be a positive real number"},
        {6, "Coefficient Kc late must be a positive real number"},
        {4, "Coefficient Kc ini must be a positive real number"},
        {0, "Coefficient L ini must be a positive real number"},
        {1, "Coefficient L dev must be a positive real number"},
        {2, "Coefficient L mid must be a positive real number"},
        {3, "Coefficient L late must be a positive real number"},
    };
    for (const auto& [k, text] : coefficients)
        if (k >= kc.size() || Bad(kc[k]))
            messages.push_back(Message(text));
    return messages;
}

std::optional<CheckMessage> CheckMeteoEntry(int method, const std::vector<std::vector<MeteoCell>>& rows,
                                            std::optional<double> latitude, WholeEntry zone)
{
    const bool empirical = method == MethEmpirical;
    if (!empirical && !(latitude && *latitude >= -66.5 && *latitude <= 66.5))
        return Message("Latitude must be a real number between (-66.5, 66.5)!");

    const auto data = [](std::string detail) { return CheckMessage{MeteoDataMessage, 0, std::move(detail)}; };
    const auto columns = static_cast<std::size_t>(MeteoSeriesCount(method));
    if (rows.size() != 12)
        return data("12 months of data expected, " + std::to_string(rows.size()) + " given");
    const auto where = [](std::size_t m, std::size_t c) {
        return "month " + std::to_string(m + 1) + ", column " + std::to_string(c + 1);
    };
    for (std::size_t m = 0; m < 12; ++m) {
        // An empty cell would move the values after it one column to the left.
        for (std::size_t c = 0; c < rows[m].size(); ++c)
            if (rows[m][c].empty)
                return data(where(m, c) + " is empty");
        if (rows[m].size() != columns)
            return data("month " + std::to_string(m + 1) + ": " + std::to_string(columns) + " values expected, " +
                        std::to_string(rows[m].size()) + " given");
        for (std::size_t c = 0; c < columns; ++c) {
            const MeteoCell& cell = rows[m][c];
            if (cell.outOfRange)
                return data(where(m, c) + " is out of range");
            if (!cell.value || (empirical && !cell.integral))
                return data(where(m, c) + " is not a" + (empirical ? " whole" : "") + " number");
        }
    }
    if (empirical && !(zone && *zone >= 1 && *zone <= 4))
        return Message("A climatic zone must be selected!");
    for (const auto& row : rows)
        for (const MeteoCell& cell : row)
            if (*cell.value < 0)
                return data({});
    if (empirical)
        for (const auto& row : rows)
            for (const MeteoCell& cell : row)
                if (*cell.value < 1 || *cell.value > 3)
                    return Message("Values from 1 to 3 are expected as heat index!");
    return std::nullopt;
}

} // namespace velnor
