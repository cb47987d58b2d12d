/*
 * Checks values entered in forms and values stored in scenarios. The entry checks return the
 * forms' own messages, where %1 stands for a month number that MessageText fills in. The
 * meteorological check is a single template run over any grid of cells: rows read from text, or a
 * stored user's series. UserCheck checks one stored user, stops at the first failing field and
 * phrases it as "field: rule". FindStoredUsersFailure then checks what spans users: unique
 * identifiers and group members. Sums of needs must also stay finite with room to spare.
 */
#include "core/Checks.h"

#include "core/Errors.h"
#include "core/RcrdFuncs.h"
#include "core/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace velnor {

namespace {

bool Bad(const Entry& value)
{
    // A missing or negative entry fails; zero passes.
    return !value || *value < 0;
}

bool BadCount(WholeEntry value)
{
    // Zero passes here as well, although the messages ask for a positive number.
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
    // Only the first %1 is replaced: "month %1" with month 3 gives "month 3".
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, std::to_string(message.month));
    return text;
}

std::optional<CheckMessage> CheckWaterSupply(WholeEntry population, std::span<const Entry> consumption)
{
    // Only the first failure is returned here, while the farm, industry and crop checks collect
    // every message.
    if (BadCount(population))
        return Message("A positive integer value expected for population!");
    // Any count other than 12 fails, and all months share one message.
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
        // A month beyond the end of a span counts as bad, so a short span reports each missing
        // month.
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
    // With no coefficients at all, only the three checks above run.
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

namespace {

// The bounds of one kind of meteorological value: what refuses a value below the
// lower bound and one above the upper.
struct MeteoBounds {
    double low, high;
    const char* belowText;
    const char* aboveText;
};

MeteoBounds BoundsOf(MeteoKind kind)
{
    // An infinite upper bound means the heat index has no upper limit in this pass.
    const double none = std::numeric_limits<double>::infinity();
    switch (kind) {
    case MeteoKind::Temperature:
        // Only temperature has its own lower bound and a single message for both sides. The other
        // kinds start at 0 and report a negative value with the general data message.
        return {MinTemperature, MaxTemperature, TemperatureMessage, TemperatureMessage};
    case MeteoKind::Humidity:
        return {0, MaxHumidity, MeteoDataMessage, HumidityMessage};
    case MeteoKind::Sunshine:
        return {0, MaxSunshine, MeteoDataMessage, SunshineMessage};
    case MeteoKind::WindSpeed:
        return {0, MaxWindSpeed, MeteoDataMessage, WindSpeedMessage};
    default: // the heat index: 1 to 3 is checked after the signs of all cells
        return {0, none, MeteoDataMessage, MeteoDataMessage};
    }
}

// The checks of meteorological data over any grid of cells: rows() months,
// size(m) cells in month m, cell(m, c).
template <typename Grid>
std::optional<CheckMessage> CheckMeteoGrid(int method, const Grid& grid, std::optional<double> latitude,
                                           WholeEntry zone)
{
    const bool empirical = method == MethEmpirical;
    // The latitude is checked first, and not at all for the empirical method.
    if (!empirical && !(latitude && *latitude >= MinLatitude && *latitude <= MaxLatitude))
        return Message(LatitudeMessage);

    const auto data = [](const char* text, std::string detail) { return CheckMessage{text, 0, std::move(detail)}; };
    const std::span<const MeteoSeries> series = MethodInputs(method);
    const std::size_t columns = series.size();
    if (grid.rows() != 12)
        return data(MeteoDataMessage, "12 months of data expected, " + std::to_string(grid.rows()) + " given");
    const auto where = [](std::size_t m, std::size_t c) {
        return "month " + std::to_string(m + 1) + ", column " + std::to_string(c + 1);
    };
    for (std::size_t m = 0; m < 12; ++m) {
        // An empty cell would move the values after it one column to the left.
        for (std::size_t c = 0; c < grid.size(m); ++c)
            if (grid.cell(m, c).empty)
                return data(MeteoDataMessage, where(m, c) + " is empty");
        if (grid.size(m) != columns)
            return data(MeteoDataMessage, "month " + std::to_string(m + 1) + ": " + std::to_string(columns) +
                                              " values expected, " + std::to_string(grid.size(m)) + " given");
        for (std::size_t c = 0; c < columns; ++c) {
            const MeteoCell cell = grid.cell(m, c);
            if (cell.outOfRange)
                return data(MeteoDataMessage, where(m, c) + " is out of range");
            // The empirical method needs whole numbers in every column.
            if (!cell.value || !std::isfinite(*cell.value) || (empirical && !cell.integral))
                return data(MeteoDataMessage, where(m, c) + " is not a" + (empirical ? " whole" : "") + " number");
        }
    }
    // The zone is checked only once every cell is a number, so a data error is reported before a
    // zone error.
    if (empirical && !(zone && *zone >= 1 && *zone <= 4))
        return Message(ClimaticZoneMessage);
    // Bounds are checked month by month and left to right, so the earliest month and then the
    // leftmost column are reported.
    for (std::size_t m = 0; m < 12; ++m)
        for (std::size_t c = 0; c < columns; ++c) {
            const double v = *grid.cell(m, c).value;
            const MeteoBounds b = BoundsOf(series[c].kind);
            if (v < b.low)
                return data(b.belowText, where(m, c) + ": " + FormatGeneral(v) + " is below " + FormatGeneral(b.low));
            if (v > b.high)
                return data(b.aboveText, where(m, c) + ": " + FormatGeneral(v) + " is above " + FormatGeneral(b.high));
        }
    // For the empirical method the first column must lie between 1 and 3 in every month.
    if (empirical)
        for (std::size_t m = 0; m < 12; ++m)
            if (const double v = *grid.cell(m, 0).value; v < 1 || v > 3)
                return data(HeatIndexMessage, where(m, 0) + ": " + FormatGeneral(v));
    return std::nullopt;
}

// Rows of cells as read from a form or a text.
struct CellRows {
    // The reference must outlive the check; rows may hold different numbers of cells.
    const std::vector<std::vector<MeteoCell>>& rows_;
    std::size_t rows() const { return rows_.size(); }
    std::size_t size(std::size_t m) const { return rows_[m].size(); }
    const MeteoCell& cell(std::size_t m, std::size_t c) const { return rows_[m][c]; }
};

} // namespace

std::optional<CheckMessage> CheckMeteoEntry(int method, const std::vector<std::vector<MeteoCell>>& rows,
                                            std::optional<double> latitude, WholeEntry zone)
{
    // Wrapping the rows lets the same template also check a stored user's series.
    return CheckMeteoGrid(method, CellRows{rows}, latitude, zone);
}

const char* CheckGroupMember(const TWaterUser& member)
{
    // A null result means the member is acceptable.
    return member.Category == CatGroup ? "is a group; groups cannot contain groups" : nullptr;
}

std::optional<std::string> CheckToponym(std::string_view toponym)
{
    if (toponym.find('\0') != std::string_view::npos)
        return "holds a NUL character, which no text may hold";
    if (const std::size_t n = CharCount(toponym); n > 120)
        return std::to_string(n) + " characters, more than 120";
    return std::nullopt;
}

namespace {

// Sums of needs stay finite with room for rounding: four times this is still finite.
bool Roomy(double sum)
{
    // For example, 1e308 fails because four times it overflows to infinity, while 1e307 passes.
    return std::isfinite(sum * 4);
}

bool FiniteNonNegative(double v)
{
    return std::isfinite(v) && v >= 0;
}

Entry EntryOf(double v)
{
    // NaN and infinity become no entry, which the entry checks refuse as missing.
    return std::isfinite(v) ? Entry(v) : Entry();
}

// The first N values as the entry checks take them; not a number is no entry.
template <std::size_t N, std::size_t M>
std::array<Entry, N> EntriesOf(const std::array<double, M>& values)
{
    static_assert(N <= M);
    std::array<Entry, N> entries;
    for (std::size_t i = 0; i < N; ++i)
        entries[i] = EntryOf(values[i]);
    return entries;
}

std::string Shown(double v)
{
    return FormatGeneral(v);
}

// The failure of one water user, built up as "field: rule".
class UserCheck {
public:
    // A table absent from `tables` falls back to the built-in one. The members are references, so
    // a UserCheck must not outlive the user or the tables.
    UserCheck(const TWaterUser& user, const ReferenceTables& tables)
        : user_(user),
          industries_(tables.industries ? *tables.industries : IndustRec),
          animals_(tables.animals ? *tables.animals : AnimalsRec),
          crops_(tables.crops ? *tables.crops : CropsRec)
    {
    }

    std::optional<std::string> run();

private:
    using Failure = std::optional<std::string>;

    Failure consumptor(std::size_t k);
    Failure units() const;
    Failure meteo() const;
    Failure needs() const;
    Failure computable() const;
    Failure irrigationComputable() const;

    std::string consumptorName(std::size_t k) const;
    static Failure months(const char* what, const Months& values);

    const TWaterUser& user_;
    const std::vector<TStr12R12R12R>& industries_;
    const std::vector<TStrInt12R>& animals_;
    const std::vector<TStrInt7R>& crops_;
};

const char* ConsumptorKind(int category)
{
    switch (category) {
    case CatFarming:
        return "animal";
    case CatIndustry:
        return "branch";
    case CatIrrigation:
        return "crop";
    default:
        return "member";
    }
}

std::string UserCheck::consumptorName(std::size_t k) const
{
    // For example, "consumptor 2 (crop 5)".
    return "consumptor " + std::to_string(k + 1) + " (" + ConsumptorKind(user_.Category) + " " +
           std::to_string(user_.WatConsRec[k].CnsmpId) + ")";
}

UserCheck::Failure UserCheck::months(const char* what, const Months& values)
{
    for (std::size_t m = 0; m < 12; ++m)
        if (!FiniteNonNegative(values[m]))
            return std::string(what) + " of " + TblDataMonths[m] + " " + Shown(values[m]) +
                   ": must be a finite number of 0 or more";
    return std::nullopt;
}

std::string FirstOf(const std::vector<CheckMessage>& messages)
{
    return MessageText(messages.front());
}

// Whether a reference table has a row of this identifier (identifier k is row k - 1).
template <typename Table>
bool Known(const Table& table, int id)
{
    // With 3 rows, ids 1 to 3 are known, and 0 and 4 are not.
    return id >= 1 && static_cast<std::size_t>(id) <= table.size();
}

UserCheck::Failure UserCheck::consumptor(std::size_t k)
{
    const TWaterConsumptor& c = user_.WatConsRec[k];
    const auto fail = [&](const std::string& rule) { return consumptorName(k) + ": " + rule; };
    // A NUL in the name is refused before any other rule.
    if (c.CnsmpType.str().find('\0') != std::string::npos)
        return fail("its name holds a NUL character, which no text may hold");
    const auto unknown = [&](std::size_t rows) {
        return fail(std::string("not one of the ") + std::to_string(rows) + " " + ConsumptorKind(user_.Category) +
                    "s of the reference table");
    };
    switch (user_.Category) {
    case CatFarming: {
        if (!Known(animals_, c.CnsmpId))
            return unknown(animals_.size());
        // The form's check gets `true` for the choice, since a stored consumptor has one; only its
        // first message is kept.
        const auto messages = CheckFarmEntry(true, c.UnitsNum, EntriesOf<12>(c.TblConsp));
        if (!messages.empty())
            return fail(FirstOf(messages));
        break;
    }
    case CatIndustry: {
        if (!Known(industries_, c.CnsmpId))
            return unknown(industries_.size());
        const auto messages =
            CheckIndustryEntry(true, c.UnitsNum, EntriesOf<12>(c.TblIntake), EntriesOf<12>(c.TblDisch));
        if (!messages.empty())
            return fail(FirstOf(messages));
        // The entry check covers intake and discharge only, so consumption is checked separately.
        if (auto bad = months("consumption", c.TblConsp))
            return fail(*bad);
        break;
    }
    case CatIrrigation: {
        if (!Known(crops_, c.CnsmpId))
            return unknown(crops_.size());
        const auto messages =
            CheckCropEntry(true, c.UnitsNum, c.Sem_day, EntriesOf<7>(c.TblKc));
        if (!messages.empty())
            return fail(FirstOf(messages));
        if (auto bad = months("crop water need", c.TblConsp))
            return fail(*bad);
        break;
    }
    default: // a group member counts once; its needs are a copy of the member's
        if (c.UnitsNum != 1)
            return fail("units " + std::to_string(c.UnitsNum) + ": a member counts 1");
        if (auto bad = months("needs", c.TblConsp))
            return fail(*bad);
        break;
    }
    // The yearly needs are checked for every category.
    if (!FiniteNonNegative(c.yearneeds))
        return fail("yearly needs " + Shown(c.yearneeds) + ": must be a finite number of 0 or more");
    return std::nullopt;
}

UserCheck::Failure UserCheck::units() const
{
    const int units = user_.UnitsNum;
    // A water-supply user holds its population in UnitsNum and has no consumptors.
    if (user_.Category == CatWaterSupply) {
        if (!user_.WatConsRec.empty())
            return "holds " + std::to_string(user_.WatConsRec.size()) +
                   " consumptor(s): a water-supply user holds none";
        if (const auto failure = CheckWaterSupply(units, EntriesOf<12>(user_.TblConsumpt)))
            return "population " + std::to_string(units) + ", consumption: " + MessageText(*failure);
        return std::nullopt;
    }
    if (user_.Category == CatGroup) {
        if (user_.WatConsRec.empty())
            return std::string("no members: a group has at least one");
        // std::max keeps a negative count from wrapping when cast to size_t; `units < 0` refuses
        // it anyway.
        if (static_cast<std::size_t>(std::max(units, 0)) != user_.WatConsRec.size() || units < 0)
            return "units " + std::to_string(units) + ": must be its number of members, " +
                   std::to_string(user_.WatConsRec.size());
        return std::nullopt;
    }
    // The sum is kept in long long, so adding many int units cannot overflow before it is compared
    // with the int limit.
    long long sum = 0;
    for (const TWaterConsumptor& c : user_.WatConsRec)
        sum += c.UnitsNum;
    if (sum > std::numeric_limits<int>::max())
        return "units of its consumptors add up to " + std::to_string(sum) + ", more than " +
               std::to_string(std::numeric_limits<int>::max());
    if (sum != units)
        return "units " + std::to_string(units) + ": must be the sum of its consumptors' units, " + std::to_string(sum);
    return std::nullopt;
}

UserCheck::Failure UserCheck::meteo() const
{
    const int method = user_.MethId;
    if (method < MethEmpirical || method > MethPenmanMonteith)
        return "method " + std::to_string(method) +
               ": must be 1 (empirical), 2 (Blaney-Criddle), 3 (modified Blaney-Criddle) or 4 (Penman-Monteith)";
    // The stored series as the method's grid.
    struct StoredRows {
        const TWaterUser& user;
        std::span<const MeteoSeries> inputs;
        std::size_t rows() const { return 12; }
        std::size_t size(std::size_t) const { return inputs.size(); }
        MeteoCell cell(std::size_t m, std::size_t c) const
        {
            MeteoCell cell;
            // Each series names the Months field of its column through a pointer to member.
            const double v = (user.*inputs[c].field)[m];
            cell.value = v;
            cell.integral = std::isfinite(v) && v == std::trunc(v);
            return cell;
        }
    };
    WholeEntry zone;
    // The empirical method stores its zone in the first month of TblRelHum. It is used only when
    // whole and within 1e9 of zero, so the cast cannot overflow; otherwise the zone counts as
    // missing.
    if (method == MethEmpirical) {
        const double stored = user_.TblRelHum[0];
        if (stored == std::trunc(stored) && std::abs(stored) <= 1e9)
            zone = static_cast<int>(stored);
    }
    const auto failure =
        CheckMeteoGrid(method, StoredRows{user_, MethodInputs(method)},
                       method == MethEmpirical ? std::nullopt : std::optional<double>(user_.Latitude), zone);
    if (!failure)
        return std::nullopt;
    std::string text = "meteorological data: " + MessageText(*failure);
    // The message constants are compared by content, and the stored latitude or zone is appended
    // to them.
    if (std::string_view(failure->text) == LatitudeMessage)
        text += " (latitude " + Shown(user_.Latitude) + ")";
    else if (std::string_view(failure->text) == ClimaticZoneMessage)
        text += " (zone " + Shown(user_.TblRelHum[0]) + ")";
    else if (!failure->detail.empty())
        text += " (" + failure->detail + ")";
    return text;
}

UserCheck::Failure UserCheck::needs() const
{
    if (auto bad = months("needs", user_.TblMonthNeeds))
        return bad;
    if (!FiniteNonNegative(user_.YearNeeds))
        return "yearly needs " + Shown(user_.YearNeeds) + ": must be a finite number of 0 or more";
    // A water-supply user's TblConsumpt was already checked by units().
    if (user_.Category != CatWaterSupply)
        if (auto bad = months("mean value per unit", user_.TblConsumpt))
            return bad;
    return std::nullopt;
}

// The needs the core would compute from the stored values: those of a town
// (AddRecordSup), of each consumptor (AddExRec*) and their sums (ExToIntRec).
UserCheck::Failure UserCheck::computable() const
{
    const std::string overflow = "its needs cannot be computed: they overflow the range of a real number";
    const int category = user_.Category;
    if (category == CatWaterSupply) {
        double year = 0;
        for (const double v : user_.TblConsumpt)
            year += MonthNeedHm3(category, user_.UnitsNum * v);
        return Roomy(year) ? std::nullopt : Failure(overflow);
    }
    if (category == CatIrrigation)
        return irrigationComputable();
    Months total{};
    double year = 0;
    for (const TWaterConsumptor& c : user_.WatConsRec) {
        double own = 0;
        for (std::size_t m = 0; m < 12; ++m) {
            // Each consumptor's own converted sum and the raw monthly totals across consumptors
            // must both stay roomy; the totals are converted below.
            const double x = c.UnitsNum * c.TblConsp[m];
            own += MonthNeedHm3(category, x);
            total[m] += x;
        }
        if (!Roomy(own))
            return overflow;
        year += c.yearneeds;
    }
    double months = 0;
    for (const double t : total) {
        if (!Roomy(t))
            return overflow;
        months += MonthNeedHm3(category, t);
    }
    return Roomy(year) && Roomy(months) ? std::nullopt : Failure(overflow);
}

// An irrigation user's crop needs follow from its evapotranspiration, which the
// bounds of its meteorological data keep below EtoBound, and its Kc curves: a
// crop's coefficient never exceeds the largest of Kc ini, mid and end. Only where
// that bound is not enough are the needs worked out.
UserCheck::Failure UserCheck::irrigationComputable() const
{
    double bound = 0;
    bool roomy = true;
    for (const TWaterConsumptor& c : user_.WatConsRec) {
        // Kc ini, mid and late are entries 4 to 6. The quick bound requires each crop's largest
        // coefficient times EtoBound, over twelve 31-day months, and the units-weighted sum times
        // 24 to stay roomy. Only when this fails are the needs worked out in full.
        const double kc = std::max({c.TblKc[4], c.TblKc[5], c.TblKc[6]}) * EtoBound;
        roomy = roomy && Roomy(kc * 31 * 12);
        bound += c.UnitsNum * kc * 12 * 2;
    }
    if (roomy && Roomy(bound))
        return std::nullopt;

    const std::string overflow = "its crop needs cannot be computed: they overflow the range of a real number";
    // The needs are recomputed on a copy, so the stored user stays unchanged.
    ConsumptorList crops = user_.WatConsRec;
    try {
        RecomputeCrops(crops, MeteoDataOf(user_), crops_);
    } catch (const VelnorError& e) {
        // A core error raised while recomputing becomes the failure text.
        return std::string("its crop needs cannot be computed: ") + e.what();
    }
    Months total{};
    double year = 0;
    for (const TWaterConsumptor& c : crops) {
        if (!Roomy(c.yearneeds))
            return overflow;
        year += c.yearneeds;
        for (std::size_t m = 0; m < 12; ++m)
            total[m] += c.UnitsNum * c.TblConsp[m];
    }
    double months = 0;
    for (const double t : total)
        months += MonthNeedHm3(CatIrrigation, t) + t;
    return Roomy(year) && Roomy(months) ? std::nullopt : Failure(overflow);
}

std::optional<std::string> UserCheck::run()
{
    const int category = user_.Category;
    // Group (-1) lies outside the range 1 to 4 and is accepted separately.
    if (category != CatGroup && (category < CatWaterSupply || category > CatIrrigation))
        return "category " + std::to_string(category) +
               ": must be 1 (Water Supply), 2 (Farming), 3 (Industry), 4 (Irrigation) or -1 (Group)";
    if (auto bad = CheckToponym(user_.Toponym.str()))
        return "toponym: " + *bad;
    // Water-supply users are skipped here; units() refuses any consumptor they hold.
    if (category != CatWaterSupply)
        for (std::size_t k = 0; k < user_.WatConsRec.size(); ++k)
            if (auto bad = consumptor(k))
                return bad;
    if (auto bad = units())
        return bad;
    if (category == CatIrrigation)
        if (auto bad = meteo())
            return bad;
    if (auto bad = needs())
        return bad;
    // computable() runs last because it relies on every value having passed the finite,
    // non-negative checks above.
    return computable();
}

} // namespace

// A NUL character is shown as \0.
std::string DescribeWaterUser(const TWaterUser& user)
{
    std::string name;
    for (const char ch : user.Toponym.str()) {
        if (ch == '\0')
            name += "\\0";
        else
            name += ch;
    }
    // For example, "Water user 'A\0B' (id 7)".
    return "Water user '" + name + "' (id " + std::to_string(user.Geo_id) + ")";
}

std::optional<std::string> CheckStoredUser(const TWaterUser& user, const ReferenceTables& tables)
{
    if (auto failure = UserCheck(user, tables).run())
        return DescribeWaterUser(user) + ": " + *failure;
    return std::nullopt;
}

std::optional<StoredUsersFailure> FindStoredUsersFailure(const WaterUserList& users, bool eachUser,
                                                        const ReferenceTables& tables)
{
    const std::size_t n = users.size();
    // With eachUser false, only the checks that span users run.
    if (eachUser)
        for (std::size_t i = 0; i < n; ++i)
            if (auto failure = CheckStoredUser(users[i], tables))
                return StoredUsersFailure{i, std::move(*failure)};

    std::unordered_set<int> seen;
    // Each user must be the last one with its id, so a duplicate id is reported at its earlier
    // position.
    for (std::size_t i = 0; i < n; ++i) {
        const TWaterUser& user = users[i];
        const auto fail = [&](const std::string& rule) {
            return StoredUsersFailure{i, DescribeWaterUser(user) + ": " + rule};
        };
        // The last user with an identifier is the one lookups find.
        if (users.findLast(user.Geo_id) != static_cast<int>(i))
            return fail("id " + std::to_string(user.Geo_id) + " is used by a later water user too");
        if (user.Category != CatGroup)
            continue;
        // The set of seen ids is reset for each group.
        seen.clear();
        Months months{};
        double year = 0;
        for (std::size_t k = 0; k < user.WatConsRec.size(); ++k) {
            const int id = user.WatConsRec[k].CnsmpId;
            const auto member = [&](const char* rule) {
                return fail("member " + std::to_string(k + 1) + " (id " + std::to_string(id) + "): " + rule);
            };
            // Members are resolved with findLast, the same way lookups resolve ids.
            const int at = users.findLast(id);
            if (at < 0)
                return member("no water user of the scenario has this id");
            const TWaterUser& source = users[static_cast<std::size_t>(at)];
            if (const char* rule = CheckGroupMember(source))
                return member(rule);
            // The same member listed twice in one group is refused.
            if (!seen.insert(id).second)
                return member("listed twice");
            year += source.YearNeeds;
            for (std::size_t m = 0; m < 12; ++m)
                months[m] += source.TblMonthNeeds[m];
        }
        // The members' yearly sum and each monthly sum must stay roomy.
        if (!Roomy(year) || !std::all_of(months.begin(), months.end(), Roomy))
            return fail("the needs of its members add up beyond the range of a real number");
    }
    return std::nullopt;
}

std::optional<std::string> CheckStoredUsers(const WaterUserList& users, const ReferenceTables& tables)
{
    // Only the message is returned; the index of the failing user is dropped.
    if (auto failure = FindStoredUsersFailure(users, true, tables))
        return std::move(failure->message);
    return std::nullopt;
}

} // namespace velnor
