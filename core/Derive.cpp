/*
 * Derives a scenario from another by applying one set of factors and one temperature shift to a
 * water-user list. ApplyChanges checks the changes and marks the positions its scope takes in. It
 * then works on a copy, inside one GroupRefreshBatch: each chosen user of an affected category is
 * rebuilt by ChangeUser through the same record operations the editors use. Per-user checks and a
 * whole-list check collect every failure. Any failure throws and leaves the caller's list as it
 * was; otherwise the copy replaces it. DescribeChanges turns the same changes and scope into one
 * line of text.
 */
#include "Derive.h"

#include "Checks.h"
#include "DataTables.h"
#include "Errors.h"
#include "RcrdFuncs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

namespace velnor {
namespace {

// Water users named in one refusal; the rest are counted.
constexpr std::size_t NamedFailures = 10;

// Fifteen significant digits print a typed factor such as 1.15 as "1.15" rather than its longer
// binary expansion, so refusals and descriptions show what the user entered.
std::string Number(double value)
{
    std::ostringstream out;
    out.precision(15);
    out << value;
    return out.str();
}

// The temperature is a shift, so its neutral value is 0; humidity, sunshine and wind are factors,
// neutral at 1. Any non-neutral one means the meteorological series of an irrigation user change.
bool AffectsMeteo(const TScenarioChanges& c)
{
    return c.Temperature != 0 || c.Humidity != 1 || c.Sunshine != 1 || c.Wind != 1;
}

// Only the four user categories can be affected; a group, or any other category, gives false.
// ApplyChanges therefore never rebuilds a group itself, only its members. Irrigation counts as
// affected by an area factor or by any meteorological change.
bool Affects(const TScenarioChanges& c, int category)
{
    switch (category) {
    case CatWaterSupply:
        return c.Population != 1 || c.Consumption != 1;
    case CatFarming:
        return c.Animals != 1;
    case CatIndustry:
        return c.Units != 1;
    case CatIrrigation:
        return c.Area != 1 || AffectsMeteo(c);
    default:
        return false;
    }
}

// Which positions of the list the scope takes in.
std::vector<char> Chosen(const WaterUserList& users, const DeriveScope& scope)
{
    // n positions, one flag per user in list order; a char vector rather than vector<bool> keeps
    // plain element access.
    const std::size_t n = users.size();
    // All starts with every flag set; Category and Selected start cleared and set their own.
    std::vector<char> chosen(n, scope.kind == DeriveScope::All ? 1 : 0);
    if (scope.kind == DeriveScope::Category) {
        for (std::size_t i = 0; i < n; ++i)
            chosen[i] = users[i].Category == scope.category;
    } else if (scope.kind == DeriveScope::Selected) {
        // A repeated position just sets its flag again. An index past the end throws before
        // anything is changed, and it does so even when the changes would change nothing, since
        // Chosen runs before that test.
        for (const std::size_t i : scope.positions) {
            if (i >= n)
                throw VelnorError("List index out of bounds (" + std::to_string(i) + ")");
            chosen[i] = 1;
            // A selected group also selects its members: each member's CnsmpId is looked up with
            // findLast, and a member not found in the list (at < 0) is skipped. The group's own
            // flag is set, but Affects is false for a group, so it is not rebuilt.
            if (users[i].Category != CatGroup)
                continue;
            for (const TWaterConsumptor& member : users[i].WatConsRec) {
                const int at = users.findLast(member.CnsmpId);
                if (at >= 0)
                    chosen[static_cast<std::size_t>(at)] = 1;
            }
        }
    }
    return chosen;
}

// Relative humidity times a factor, kept in the form it was given in where that
// still reads the same: a percentage that drops to 1 or below becomes a fraction.
double ScaledHumidity(double value, double factor, int month)
{
    // A fraction (not read as a percentage) may not pass 1 after scaling and throws with the
    // month. A percentage that no longer reads as one after scaling is divided by 100 to stay the
    // same humidity: 60 x 0.015 = 0.9, which would read as a fraction, so 0.009 is stored, still
    // 0.9%.
    const double scaled = value * factor;
    if (!HumidityIsPercentage(value)) {
        if (scaled > 1)
            throw InputError("relative humidity of month " + std::to_string(month) + " would be above 100%");
        return scaled;
    }
    return HumidityIsPercentage(scaled) ? scaled : scaled / 100;
}

// The changed meteorological input of an irrigation user, by the kind of each series.
MeteoInput ChangedMeteo(const TWaterUser& user, const TScenarioChanges& c)
{
    // The meteo data holds 12 months per series, in the order MethodInputs lists the series of the
    // user's method.
    MeteoInput meteo = MeteoDataOf(user);
    std::size_t s = 0;
    for (const MeteoSeries& series : MethodInputs(user.MethId)) {
        // s advances for every series, including kinds that are left as they are, so each pointer
        // lands on its own 12 months.
        double* months = meteo.data.data() + s++ * 12;
        switch (series.kind) {
        case MeteoKind::Temperature:
            if (c.Temperature != 0)
                for (int m = 0; m < 12; ++m)
                    months[m] += c.Temperature;
            break;
        case MeteoKind::Humidity:
            if (c.Humidity != 1)
                for (int m = 0; m < 12; ++m)
                    months[m] = ScaledHumidity(months[m], c.Humidity, m + 1);
            break;
        case MeteoKind::Sunshine:
            if (c.Sunshine != 1) {
                // The 12 months are copied before and after scaling so the sunshine form can be
                // judged on both; a change of form throws rather than store a series that would be
                // read in another unit.
                Months before{};
                std::copy_n(months, 12, before.begin());
                for (int m = 0; m < 12; ++m)
                    months[m] *= c.Sunshine;
                Months after{};
                std::copy_n(months, 12, after.begin());
                // The form of the series follows from its sum, which the factor moves.
                if (SunshineFormOf(after) != SunshineFormOf(before))
                    throw InputError("relative sunshine x " + Number(c.Sunshine) +
                                     ": the year's sum would read in another unit (hours, percentages or ratios)");
            }
            break;
        case MeteoKind::WindSpeed:
            // Wind speed is scaled month by month with no range check.
            if (c.Wind != 1)
                for (int m = 0; m < 12; ++m)
                    months[m] *= c.Wind;
            break;
        default:
            break; // a heat index or a climatic zone is no temperature
        }
    }
    return meteo;
}

// A factor of exactly 1 leaves the counts untouched, so an unscaled list keeps its values bit for
// bit.
void ScaleUnits(ConsumptorList& cons, double factor)
{
    if (factor != 1)
        for (TWaterConsumptor& c : cons)
            c.UnitsNum = ScaledCount(c.UnitsNum, factor);
}

// Changes users[i] through the operations of its editor; false when nothing of it changes.
bool ChangeUser(WaterUserList& users, std::size_t i, const TScenarioChanges& c)
{
    // `user` refers into `users`, which the record operations below rewrite, so the index,
    // category and toponym are taken first.
    const TWaterUser& user = users[i];
    const int irec = static_cast<int>(i);
    const int category = user.Category;
    const std::string toponym = user.Toponym.str();
    // Water supply always goes through AddRecordSup, which writes the record at irec with the
    // scaled population and per-month consumption. ApplyChanges only calls here when Affects
    // holds, so at least one of the two differs from 1.
    if (category == CatWaterSupply) {
        Months cons = user.TblConsumpt;
        if (c.Consumption != 1)
            for (double& v : cons)
                v *= c.Consumption;
        const int population = c.Population != 1 ? ScaledCount(user.UnitsNum, c.Population) : user.UnitsNum;
        AddRecordSup(users, user.Geo_id, toponym, population, cons, irec);
        return true;
    }
    if (category == CatFarming || category == CatIndustry) {
        // A farming or industry user with no consumptors has nothing to scale and is left
        // untouched.
        if (user.WatConsRec.empty())
            return false;
        ConsumptorList cons = user.WatConsRec;
        ScaleUnits(cons, category == CatFarming ? c.Animals : c.Units);
        // The scaled consumptors have their needs recomputed before ExToIntRec stores them back at
        // irec under the same toponym and Geo_id.
        RecomputeConsumptors(category, cons);
        ExToIntRec(users, std::move(cons), category, toponym, user.Geo_id, irec);
        return true;
    }
    // Irrigation.
    ConsumptorList crops = user.WatConsRec;
    ScaleUnits(crops, c.Area);
    // The meteorological changes count only when the user's method reads at least one meteo
    // series; otherwise the stored data is used for the crops.
    const bool meteoChanges = AffectsMeteo(c) && MeteoSeriesCount(user.MethId) > 0;
    const MeteoInput meteo = meteoChanges ? ChangedMeteo(user, c) : MeteoDataOf(user);
    // With unchanged meteo, an empty crop list or an area factor of 1 means nothing would change,
    // so the user is left untouched and not counted.
    if (!meteoChanges && (crops.empty() || c.Area == 1))
        return false;
    // Geo_id is copied before AddMeteoData rewrites the list.
    const int geoId = user.Geo_id;
    // The changed meteo is stored first. A user with no crops ends there and still counts as
    // changed.
    if (meteoChanges)
        AddMeteoData(users, meteo, irec);
    if (crops.empty())
        return true;
    // Crop needs are worked out again from the changed meteo, then stored through ExToIntRec as
    // the editor would.
    RecomputeCrops(crops, meteo, CropsRec);
    ExToIntRec(users, std::move(crops), CatIrrigation, toponym, geoId, irec);
    return true;
}

// The category name is looked up in WatUsTypRec; an unknown number is shown as the number itself.
std::string ScopeText(const DeriveScope& scope)
{
    switch (scope.kind) {
    case DeriveScope::Selected:
        return "the selected water users";
    case DeriveScope::Category:
        for (const TStrInt& t : WatUsTypRec)
            if (t.id == scope.category)
                return "the water users of category " + t.Name;
        return "the water users of category " + std::to_string(scope.category);
    default:
        return "all water users";
    }
}

} // namespace

// Tests the four user categories with Affects; groups are never affected, so they need no test.
bool TScenarioChanges::changesNothing() const
{
    for (const int category : {CatWaterSupply, CatFarming, CatIndustry, CatIrrigation})
        if (Affects(*this, category))
            return false;
    return true;
}

// Every factor must be finite and at least 0; 0 is allowed. The temperature shift may be any
// finite number, negative included. Only the first failure is reported.
std::optional<std::string> CheckChanges(const TScenarioChanges& c)
{
    const std::pair<const char*, double> factors[] = {
        {"population", c.Population}, {"consumption", c.Consumption}, {"animals", c.Animals},
        {"units", c.Units},           {"area", c.Area},               {"humidity", c.Humidity},
        {"sunshine", c.Sunshine},     {"wind", c.Wind},
    };
    for (const auto& [name, factor] : factors)
        if (!std::isfinite(factor) || factor < 0)
            return std::string("The factor for ") + name + " must be a number of 0 or more (" + Number(factor) + ")";
    if (!std::isfinite(c.Temperature))
        return "The temperature shift must be a number of degrees C (" + Number(c.Temperature) + ")";
    return std::nullopt;
}

// For 10 x 1.15, a product a few ulps below 11.5 is lifted by 4·ε·|product| (about 1e-14 here)
// past 11.5, so std::round gives 12. copysign nudges a negative product downward, keeping halves
// away from zero on both sides. A result outside the int range throws.
int ScaledCount(int count, double factor)
{
    // A factor typed in decimals is seldom exact in binary (1.15 is a little
    // less), so a product that is a half in decimals (10 x 1.15) may fall a few
    // units in the last place short of it. Such a product is taken as the half.
    const double product = static_cast<double>(count) * factor;
    const double scaled = std::round(product + std::copysign(4 * std::numeric_limits<double>::epsilon() *
                                                                 std::fabs(product), product));
    if (!(scaled >= std::numeric_limits<int>::min() && scaled <= std::numeric_limits<int>::max()))
        throw InputError(std::to_string(count) + " x " + Number(factor) + " is more than " +
                         std::to_string(std::numeric_limits<int>::max()));
    return static_cast<int>(scaled);
}

// The changes are checked first, and the scope is resolved next so that a bad position throws.
// Only then are neutral changes allowed to return 0 without touching the list.
std::size_t ApplyChanges(WaterUserList& users, const TScenarioChanges& changes, const DeriveScope& scope)
{
    if (auto bad = CheckChanges(changes))
        throw InputError(*bad);
    const std::vector<char> chosen = Chosen(users, scope);
    if (changes.changesNothing())
        return 0;

    // All work goes to a copy; the caller's list is only replaced once every check has passed.
    WaterUserList work = users;
    std::vector<std::string> failures;
    std::size_t changed = 0;
    {
        // Group totals once, when every user has changed.
        GroupRefreshBatch batch(work);
        for (std::size_t i = 0; i < work.size(); ++i) {
            // Unchosen users and users of categories the changes do not reach keep their records
            // as they are.
            if (!chosen[i] || !Affects(changes, work[i].Category))
                continue;
            try {
                if (!ChangeUser(work, i, changes))
                    continue;
                ++changed;
                // A changed user is checked as it would be stored. A failure is collected rather
                // than thrown, so every breaking user can be named.
                if (auto failure = CheckStoredUser(work[i]))
                    failures.push_back(std::move(*failure));
            } catch (const VelnorError& e) {
                // The description uses the caller's unchanged user, since work[i] may be half
                // rebuilt when the operation threw.
                failures.push_back(DescribeWaterUser(users[i]) + ": " + e.what());
            }
        }
    }
    // The whole-list check runs only after the batch has ended and only when no single user
    // failed, so it sees the refreshed group totals.
    if (failures.empty())
        if (auto failure = FindStoredUsersFailure(work, false))
            failures.push_back(std::move(failure->message));
    // Failures are counted in full, but at most NamedFailures are listed: with 13 failures, 10
    // lines follow and then "... and 3 more".
    if (!failures.empty()) {
        std::string text = "The changes were not applied: " + std::to_string(failures.size()) +
                           " water user(s) would break a check.";
        for (std::size_t k = 0; k < failures.size() && k < NamedFailures; ++k)
            text += "\n" + failures[k];
        if (failures.size() > NamedFailures)
            text += "\n... and " + std::to_string(failures.size() - NamedFailures) + " more";
        throw InputError(text);
    }
    // When no user changed, the caller's list is left exactly as it was.
    if (changed > 0)
        users = std::move(work);
    return changed;
}

// Only non-neutral values are listed, in a fixed order. A factor reads "population x 1.15"; a
// shift of 2 reads "temperature +2 C", and one of -1.5 reads "temperature -1.5 C", since Number
// carries the minus.
std::string DescribeChanges(const TScenarioChanges& c, const DeriveScope& scope)
{
    std::string parts;
    const auto add = [&](const char* name, double value, bool shift = false) {
        if (shift ? value == 0 : value == 1)
            return;
        if (!parts.empty())
            parts += ", ";
        parts += name;
        parts += shift ? (value > 0 ? " +" : " ") + Number(value) + " C" : " x " + Number(value);
    };
    add("population", c.Population);
    add("consumption per person", c.Consumption);
    add("animals", c.Animals);
    add("industrial units", c.Units);
    add("irrigated area", c.Area);
    add("temperature", c.Temperature, true);
    add("humidity", c.Humidity);
    add("sunshine", c.Sunshine);
    add("wind", c.Wind);
    if (parts.empty())
        parts = "none";
    return "Changes applied to " + ScopeText(scope) + ": " + parts;
}

} // namespace velnor
