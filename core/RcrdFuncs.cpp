/*
 * Computes the water needs of water users and of their consumptors (supply, farms, industries,
 * irrigated crops and groups) and converts them to hm3. Irrigation needs come from a reference
 * evapotranspiration that WrapPotEvap derives from the per-method series tables, which also drive
 * how AddMeteoData and MeteoDataOf store and read meteorological input. StoreConsumptors writes a
 * consumptor list into a user, together with the user's units and needs. After a user changes,
 * RefreshGroups re-sums every group through RefreshYrNeeds, unless this thread has a
 * GroupRefreshBatch open on the same list, in which case the batch's destructor does it once.
 */
#include "RcrdFuncs.h"

#include "Errors.h"
#include "WaterNeedFnct.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace velnor {
namespace {

// A hm3 is 1e6 m3, so dividing units of 1000 m2 times mm by this gives hm3. For example, 20 units
// at 500 mm give 10000 / 1e6 = 0.01 hm3.
constexpr double MmTimes1000m2PerHm3 = 1e6; // 1 mm on 1000 m2 is 1 m3

// Negative indices and indices past the end throw VelnorError, and the message carries the index.
const TWaterUser& UserAt(const WaterUserList& users, int irec)
{
    if (irec < 0 || static_cast<std::size_t>(irec) >= users.size())
        throw VelnorError("List index out of bounds (" + std::to_string(irec) + ")");
    return users[static_cast<std::size_t>(irec)];
}

// Record irec of the list, open for changing.
WaterUserList::Edit EditAt(WaterUserList& users, int irec)
{
    // Called only for its bounds check, so edit never receives an index outside the list.
    UserAt(users, irec);
    return users.edit(static_cast<std::size_t>(irec));
}

// Grows `cons` to reach irec; tells whether entry irec was created.
bool ReachConsumptor(ConsumptorList& cons, int irec)
{
    // Refused before the cast to size_t, where a negative index would wrap to a huge size.
    if (irec < 0)
        throw VelnorError("List index out of bounds (" + std::to_string(irec) + ")");
    const auto needed = static_cast<std::size_t>(irec) + 1;
    if (cons.size() >= needed)
        return false;
    // Entries between the old end and irec are value-initialised. For example, irec 3 on an empty
    // list gives 4 entries and returns true.
    cons.resize(needed);
    return true;
}

// Any position outside the table, such as one from a failed id lookup, is reported by the id it
// was looked up from.
template <typename Table>
const auto& ReferenceRow(const Table& table, int position, const char* what, int id)
{
    if (position < 0 || static_cast<std::size_t>(position) >= table.size())
        throw InputError(std::string("Unknown ") + what + " id " + std::to_string(id));
    return table[static_cast<std::size_t>(position)];
}

// No bounds check here; callers run RequireSeries first, so series s covers entries s * 12 to s *
// 12 + 11.
const double* Series(const std::vector<double>& data, int s)
{
    return data.data() + static_cast<std::ptrdiff_t>(s) * 12;
}

Months SeriesMonths(const std::vector<double>& data, int s)
{
    Months m{};
    std::copy_n(Series(data, s), 12, m.begin());
    return m;
}

// A lower bound only: extra values are ignored. For example, Penman-Monteith has 5 series and
// needs 60 values.
void RequireSeries(const std::vector<double>& data, int method)
{
    const auto needed = static_cast<std::size_t>(MeteoSeriesCount(method)) * 12;
    if (data.size() < needed)
        throw InputError("Meteorological data incomplete: " + std::to_string(needed) +
                         " values expected, " + std::to_string(data.size()) + " given");
}

// Each month is judged on its own, so 65 becomes 0.65 while 0.7 stays 0.7; exactly 1 counts as a
// fraction.
Months NormalisedHumidity(const Months& values)
{
    Months out = values;
    for (double& v : out)
        if (HumidityIsPercentage(v))
            v /= 100;
    return out;
}

// The form is judged on the whole year. Hours are divided by the day length for the latitude and
// the month (m + 1 is the month number from 1 to 12), and percentages by 100; ratios pass through
// unchanged.
Months NormalisedSunshine(const Months& values, double phi)
{
    const SunshineForm form = SunshineFormOf(values);
    Months out = values;
    if (form == SunshineForm::Hours) {
        for (int m = 0; m < 12; ++m)
            out[static_cast<std::size_t>(m)] /= DayHoursOfMonth(phi, m + 1);
    } else if (form == SunshineForm::Percentages) {
        for (double& v : out)
            v /= 100;
    }
    return out;
}

// The same elevation is passed to Penman for every user; no elevation of the user's own is read
// here.
constexpr double PenmanElevation = 100;

// Monthly and yearly needs of a crop from the month's ETo, with this sowing day.
void CropNeeds(TWaterConsumptor& c, const Months& eto, int semd)
{
    for (int m = 0; m < 12; ++m)
        c.TblConsp[static_cast<std::size_t>(m)] = CropNeed(eto[static_cast<std::size_t>(m)], c.TblKc, semd, m);
    c.yearneeds = YearNeedHm3(CatIrrigation, c.UnitsNum, c.TblConsp);
    c.Sem_day = semd;
}

using U = TWaterUserFields;

// Every evaluation method's series: its inputs first, then what it stores besides.
using K = MeteoKind;
// The order of each table is the order of data in a MeteoInput and of grid columns. Every
// temperature-like first input, including the empirical heat index, lives in TblMnthMinT.
constexpr MeteoSeries PenmanSeries[] = {{&U::TblMnthMinT, 1, "Min Temp.(C)", K::Temperature},
                                        {&U::TblMnthMaxT, 2, "Max Temp.(C)", K::Temperature},
                                        {&U::TblRelHum, 3, "Rel.Humidity", K::Humidity},
                                        {&U::TblRelSun, 4, "Rel.Sunshine", K::Sunshine},
                                        {&U::TblWindSp, 5, "Wnd.Speed (m/s)", K::WindSpeed}};
constexpr MeteoSeries ModBlaneySeries[] = {{&U::TblMnthMinT, 1, "Temperature (C)", K::Temperature},
                                           {&U::TblRelHum, 3, "Rel.Humidity", K::Humidity},
                                           {&U::TblRelSun, 4, "Rel.Sunshine", K::Sunshine},
                                           {&U::TblWindSp, 5, "Wnd.Speed (m/s)", K::WindSpeed}};
constexpr MeteoSeries BlaneySeries[] = {{&U::TblMnthMinT, 1, "Temperature (C)", K::Temperature}};
// The zone entry has a null heading and lies beyond the method's single input, so MethodInputs
// leaves it out and MethodStoredSeries keeps it.
constexpr MeteoSeries EmpiricalSeries[] = {{&U::TblMnthMinT, 6, "Heat index", K::HeatIndex},
                                           {&U::TblRelHum, 3, nullptr, K::ClimaticZone}};

// stored lists every series a method keeps; inputs says how many of them, from the front, are
// meteorological input.
struct MethodTable {
    std::span<const MeteoSeries> stored;
    std::size_t inputs;
};

MethodTable TableOf(int method)
{
    switch (method) {
    case MethPenmanMonteith:
        return {PenmanSeries, 5};
    case MethModBlaneyCriddle:
        return {ModBlaneySeries, 4};
    case MethBlaneyCriddle:
        return {BlaneySeries, 1};
    case MethEmpirical:
        return {EmpiricalSeries, 1};
    // An unknown method gets an empty span and 0 inputs, which AddMeteoData and WrapPotEvap take
    // as nothing to do.
    default:
        return {};
    }
}

// Open batches, one entry per batch, by the list they defer (per thread: a
// batch is opened and closed by the code that builds the list).
thread_local std::vector<const WaterUserList*> openBatches;

// Keeps group totals current after a user changed, unless a batch defers it.
void RefreshGroups(WaterUserList& users)
{
    // Matched by address: a batch open on another list, or on a copy of this one, does not defer
    // this refresh.
    if (std::find(openBatches.begin(), openBatches.end(), &users) == openBatches.end())
        RefreshYrNeeds(users);
}

} // namespace

bool HumidityIsPercentage(double value)
{
    return value > 1;
}

SunshineForm SunshineFormOf(const Months& values)
{
    double sum = 0;
    for (const double v : values)
        sum += v;
    if (sum > 1200)
        return SunshineForm::Hours;
    // Sums above 1200 are read as hours. For example, a year of 200 h a month sums to 2400
    // (hours), and 60 a month sums to 720 (percentages).
    return sum > 12 ? SunshineForm::Percentages : SunshineForm::Ratios;
}

// Each month is units times value, converted by category. For example, water supply with 1000
// people at 150 l/d gives 150000 * 30.5 / 1e9 = 0.004575 hm3 a month.
double YearNeedHm3(int category, int units, const Months& perUnit)
{
    double year = 0;
    for (const double v : perUnit)
        year += MonthNeedHm3(category, units * v);
    return year;
}

double MonthNeedHm3(int category, double unitsTimesValue)
{
    switch (category) {
    case CatWaterSupply:
    case CatFarming:
        return LitresPerDayToHm3(unitsTimesValue);
    case CatIrrigation:
        return unitsTimesValue / MmTimes1000m2PerHm3;
    // Other categories, groups among them, are taken as hm3 already and pass through unchanged.
    default:
        return unitsTimesValue;
    }
}

std::span<const MeteoSeries> MethodInputs(int method)
{
    const MethodTable t = TableOf(method);
    return t.stored.first(t.inputs);
}

std::span<const MeteoSeries> MethodStoredSeries(int method)
{
    return TableOf(method).stored;
}

int MeteoSeriesCount(int method)
{
    return static_cast<int>(TableOf(method).inputs);
}

void AddRecordSup(WaterUserList& users, int geo_id, std::string_view Toponym, int population,
                  const Months& TblConsumpt, int irec)
{
    {
        // The inner block ends the Edit before RefreshGroups walks the list.
        const auto user = EditAt(users, irec);
        user->Category = CatWaterSupply;
        user->Geo_id = geo_id;
        user->Toponym = Toponym;
        user->UnitsNum = population;
        user->YearNeeds = 0;
        // YearNeeds is the sum of the converted months, not a separate yearly conversion.
        for (std::size_t m = 0; m < 12; ++m) {
            user->TblConsumpt[m] = TblConsumpt[m];
            user->TblMonthNeeds[m] = MonthNeedHm3(CatWaterSupply, population * TblConsumpt[m]);
            user->YearNeeds += user->TblMonthNeeds[m];
        }
    }
    RefreshGroups(users);
}

void AddExRecFarm(ConsumptorList& cons, int Cnsmpid, int n, int irec)
{
    // The lookup runs first, so an unknown id throws before cons grows.
    const TStrInt12R& row = ReferenceRow(AnimalsRec, FindAnimIndxId(Cnsmpid), "animal", Cnsmpid);
    const bool created = ReachConsumptor(cons, irec);
    TWaterConsumptor& c = cons[static_cast<std::size_t>(irec)];
    c.CnsmpType = row.Name;
    c.CnsmpId = Cnsmpid;
    c.UnitsNum = n;
    // Only a new entry takes the table's consumption; an existing one keeps its edited values, but
    // its yearneeds is always recomputed from those values and n.
    if (created)
        c.TblConsp = row.Consumpt;
    c.yearneeds = YearNeedHm3(CatFarming, n, c.TblConsp);
}

void AddExRecInd(ConsumptorList& cons, int CnsmpId, int n, int irec)
{
    const TStr12R12R12R& row = ReferenceRow(IndustRec, FindIndIndxId(CnsmpId), "industrial branch", CnsmpId);
    const bool created = ReachConsumptor(cons, irec);
    TWaterConsumptor& c = cons[static_cast<std::size_t>(irec)];
    c.CnsmpType = row.Name;
    c.CnsmpId = CnsmpId;
    c.UnitsNum = n;
    if (created) {
        c.TblIntake = row.Intake;
        c.TblDisch = row.Disch;
        c.TblConsp = row.Cons;
    }
    c.yearneeds = YearNeedHm3(CatIndustry, n, c.TblConsp);
}

void AddExRecIrig(ConsumptorList& cons, const MeteoInput& meteo, int semd, int CnsmpId, int n, int irec)
{
    // Checked here so that an unknown crop throws before any evapotranspiration is computed.
    ReferenceRow(CropsRec, FindCropIndxId(CnsmpId), "crop", CnsmpId);
    Months eto{};
    WrapPotEvap(meteo, eto, true);
    AddExRecIrigEto(cons, eto, semd, CnsmpId, n, irec);
}

void AddExRecIrigEto(ConsumptorList& cons, const Months& eto, int semd, int CnsmpId, int n, int irec)
{
    const TStrInt7R& row = ReferenceRow(CropsRec, FindCropIndxId(CnsmpId), "crop", CnsmpId);
    const bool created = ReachConsumptor(cons, irec);
    TWaterConsumptor& c = cons[static_cast<std::size_t>(irec)];
    c.CnsmpType = row.Name;
    c.CnsmpId = CnsmpId;
    c.UnitsNum = n;
    // The row's values fill TblKc from its start; later entries of an existing or new consumptor
    // are left as they are.
    if (created)
        std::copy(row.Consumpt.begin(), row.Consumpt.end(), c.TblKc.begin());
    CropNeeds(c, eto, semd);
}

double ConsumptorYearNeeds(int category, const TWaterConsumptor& c)
{
    return YearNeedHm3(category, c.UnitsNum, c.TblConsp);
}

void SetBranchFlows(TWaterConsumptor& c, const Months& intake, const Months& discharge)
{
    c.TblIntake = intake;
    c.TblDisch = discharge;
    // Consumption is not clamped, so a discharge above the intake gives a negative month.
    for (std::size_t m = 0; m < 12; ++m)
        c.TblConsp[m] = intake[m] - discharge[m];
}

void RecomputeConsumptors(int category, ConsumptorList& cons)
{
    if (category != CatFarming && category != CatIndustry)
        throw VelnorError("No consumptors of category " + std::to_string(category) + " to recompute");
    // Each entry already exists, so the call keeps its values and only refreshes its name and
    // yearneeds from its own id and units.
    for (std::size_t i = 0; i < cons.size(); ++i) {
        const int irec = static_cast<int>(i);
        if (category == CatFarming)
            AddExRecFarm(cons, cons[i].CnsmpId, cons[i].UnitsNum, irec);
        else
            AddExRecInd(cons, cons[i].CnsmpId, cons[i].UnitsNum, irec);
    }
}

void RecomputeCrops(ConsumptorList& crops, const MeteoInput& meteo, const std::vector<TStrInt7R>& cropTable)
{
    // Every id is checked before anything changes; together with the copy in
    // RecomputeIrrigationUser, this keeps the update all or nothing.
    for (const TWaterConsumptor& c : crops)
        ReferenceRow(cropTable, FindCropIndxId(c.CnsmpId), "crop", c.CnsmpId);
    // An empty list returns before WrapPotEvap, so incomplete meteorological data does not throw
    // for it.
    if (crops.empty())
        return;
    Months eto{};
    // One ETo serves every crop; each crop differs only by its Kc curve and its stored sowing day.
    WrapPotEvap(meteo, eto, true);
    for (TWaterConsumptor& c : crops) {
        c.CnsmpType = cropTable[static_cast<std::size_t>(FindCropIndxId(c.CnsmpId))].Name;
        CropNeeds(c, eto, c.Sem_day);
    }
}

void RecomputeIrrigationUser(WaterUserList& users, int irec, const std::vector<TStrInt7R>& cropTable)
{
    const TWaterUser& user = UserAt(users, irec);
    // Worked on a copy, so a throw in RecomputeCrops leaves the stored user unchanged.
    ConsumptorList crops = user.WatConsRec;
    RecomputeCrops(crops, MeteoDataOf(user), cropTable);
    // Copied out because ExToIntRec overwrites this user's Toponym, which a view of it would still
    // point into.
    const std::string toponym = user.Toponym.str();
    ExToIntRec(users, crops, CatIrrigation, toponym, user.Geo_id, irec);
}

void AddExRecGrp(ConsumptorList& cons, const WaterUserList& users, int wuId, int /*n: a member always counts once*/,
                 int irec)
{
    AddExRecGrpAt(cons, users, wuId, FindWatUsIndxId(users, wuId), irec);
}

void AddExRecGrpAt(ConsumptorList& cons, const WaterUserList& users, int wuId, int member, int irec)
{
    ReachConsumptor(cons, irec);
    TWaterConsumptor& c = cons[static_cast<std::size_t>(irec)];
    c.CnsmpId = wuId;
    c.UnitsNum = 1;
    // A member with no user found still counts as one unit, with zero needs.
    if (member == NotFound) {
        c.TblConsp = {};
        c.yearneeds = 0;
        return;
    }
    c.TblConsp = users[static_cast<std::size_t>(member)].TblMonthNeeds;
    c.yearneeds = users[static_cast<std::size_t>(member)].YearNeeds;
}

void AddMeteoData(WaterUserList& users, const MeteoInput& meteo, int lrec)
{
    const auto edit = EditAt(users, lrec);
    TWaterUser& user = *edit;
    const int method = meteo.method;
    // A method without series returns here, so the user keeps its MethId and data.
    if (MeteoSeriesCount(method) == 0)
        return;
    RequireSeries(meteo.data, method);
    user.MethId = method;
    int s = 0;
    // s follows the span's order, matching the layout MeteoDataOf produces.
    for (const MeteoSeries& series : MethodInputs(method))
        user.*series.field = SeriesMonths(meteo.data, s++);
    if (method == MethEmpirical)
        user.TblRelHum[0] = meteo.arid;
    else
        user.Latitude = meteo.phi;
}

MeteoInput MeteoDataOf(const TWaterUser& user)
{
    MeteoInput meteo;
    meteo.method = user.MethId;
    meteo.phi = user.Latitude;
    meteo.arid = user.MethId == MethEmpirical ? static_cast<int>(std::lround(user.TblRelHum[0])) : 0;
    // The series are appended in input order, so AddMeteoData with the result stores the same
    // values again.
    for (const MeteoSeries& series : MethodInputs(user.MethId))
        meteo.data.insert(meteo.data.end(), (user.*series.field).begin(), (user.*series.field).end());
    return meteo;
}

void WrapPotEvap(const MeteoInput& meteo, Months& TblMonthEvap, bool refcrop)
{
    // Cleared first, so a method without series, and any month a formula leaves unwritten, yield
    // 0.
    TblMonthEvap = {};
    const int method = meteo.method;
    if (MeteoSeriesCount(method) == 0)
        return;
    const std::vector<double>& TblMeteoData = meteo.data;
    const double phi = meteo.phi;
    RequireSeries(TblMeteoData, method);
    switch (method) {
    case MethPenmanMonteith:
        // Penman takes the maximum temperature (series 1) before the minimum (series 0); the
        // indices follow PenmanSeries.
        Penman(SeriesMonths(TblMeteoData, 1), SeriesMonths(TblMeteoData, 0),
               NormalisedHumidity(SeriesMonths(TblMeteoData, 2)),
               NormalisedSunshine(SeriesMonths(TblMeteoData, 3), phi), SeriesMonths(TblMeteoData, 4),
               TblMonthEvap, phi, PenmanElevation, refcrop);
        break;
    case MethModBlaneyCriddle:
        Blaney_mod(SeriesMonths(TblMeteoData, 0), NormalisedHumidity(SeriesMonths(TblMeteoData, 1)),
                   NormalisedSunshine(SeriesMonths(TblMeteoData, 2), phi), SeriesMonths(TblMeteoData, 3),
                   TblMonthEvap, phi);
        break;
    case MethBlaneyCriddle:
        Blaney(SeriesMonths(TblMeteoData, 0), TblMonthEvap, phi);
        break;
    case MethEmpirical:
        Empirical(SeriesMonths(TblMeteoData, 0), TblMonthEvap, meteo.arid);
        break;
    }
    for (double& v : TblMonthEvap)
        if (v < 0)
            v = 0;
}

namespace {

// ExToIntRec over a list it copies, or takes over when it is given up.
template <typename Cons>
void StoreConsumptors(WaterUserList& users, Cons&& cons, int idwatus, std::string_view Toponym, int geo_id, int wurec)
{
    // Deletion takes the place of storing, and groups left without members go with it.
    if (cons.empty()) {
        DelRecordData(users, wurec);
        DelEmptyGrp(users);
        return;
    }
    // Bounds are checked only after the empty case.
    UserAt(users, wurec);
    const double k = static_cast<double>(cons.size());
    long long U = 0;
    double Y = 0;
    Months T{};
    for (const TWaterConsumptor& c : cons) {
        U += c.UnitsNum;
        Y += c.yearneeds;
        for (std::size_t m = 0; m < 12; ++m)
            T[m] += c.UnitsNum * c.TblConsp[m];
    }
    // The sum is stored in a 32-bit UnitsNum; refuse it before anything changes.
    if (U > std::numeric_limits<int>::max() || U < std::numeric_limits<int>::min())
        throw InputError("The units of the water user add up to " + std::to_string(U) + ", more than " +
                         std::to_string(std::numeric_limits<int>::max()));

    {
        const auto edit = users.edit(static_cast<std::size_t>(wurec));
        TWaterUser& user = *edit;
        user.Category = idwatus;
        user.Geo_id = geo_id;
        user.Toponym = Toponym;
        if constexpr (std::is_rvalue_reference_v<Cons&&>) {
            user.WatConsRec = std::move(cons);
            for (TWaterConsumptor& c : user.WatConsRec)
                c.TblKc[7] = 0; // as a copy leaves it
        } else {
            user.WatConsRec.resize(cons.size());
            CopyArrayWatConsRec(cons, user.WatConsRec);
        }
        for (std::size_t m = 0; m < 12; ++m) {
            // Without units there is no mean value per unit.
            user.TblConsumpt[m] = U == 0 ? 0.0 : T[m] / k / static_cast<double>(U);
            user.TblMonthNeeds[m] = MonthNeedHm3(idwatus, T[m]);
        }
        user.UnitsNum = static_cast<int>(U);
        // YearNeeds sums the consumptors' own yearneeds, not the converted months.
        user.YearNeeds = Y;
    }
    RefreshGroups(users);
}

} // namespace

void ExToIntRec(WaterUserList& users, const ConsumptorList& cons, int idwatus, std::string_view Toponym,
                int geo_id, int wurec)
{
    StoreConsumptors(users, cons, idwatus, Toponym, geo_id, wurec);
}

void ExToIntRec(WaterUserList& users, ConsumptorList&& cons, int idwatus, std::string_view Toponym, int geo_id,
                int wurec)
{
    StoreConsumptors(users, std::move(cons), idwatus, Toponym, geo_id, wurec);
}

GroupRefreshBatch::GroupRefreshBatch(WaterUserList& users) : users_(users)
{
    // One entry per open batch, so batches can nest on the same list.
    openBatches.push_back(&users_);
}

GroupRefreshBatch::~GroupRefreshBatch()
{
    // Removes one entry only. While an outer batch on the same list is still open, its entry makes
    // this RefreshGroups defer again, so the totals are summed once, when the last batch closes.
    openBatches.erase(std::find(openBatches.begin(), openBatches.end(), &users_));
    RefreshGroups(users_);
}

void RefreshYrNeeds(WaterUserList& users)
{
    for (std::size_t i = 0; i < users.size(); ++i) {
        const TWaterUser& group = users[i];
        if (group.Category != CatGroup)
            continue;
        double year = 0;
        Months months{};
        for (const TWaterConsumptor& member : group.WatConsRec) {
            // When several records share the member's id, the last one counts; a member with no
            // record adds nothing.
            const int at = users.findLast(member.CnsmpId);
            if (at < 0)
                continue;
            const TWaterUser& source = users[static_cast<std::size_t>(at)];
            year += source.YearNeeds;
            for (std::size_t m = 0; m < 12; ++m)
                months[m] += source.TblMonthNeeds[m];
        }
        // Groups are refreshed in list order, each from its members' totals as they stand at that
        // moment.
        users.setNeeds(i, year, months);
    }
}

} // namespace velnor
