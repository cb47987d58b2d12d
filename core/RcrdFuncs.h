#pragma once

#include "Meteo.h"
#include "WaterUser.h"

#include <span>
#include <string_view>
#include <vector>

namespace velnor {

// A month's need in hm3 of `unitsTimesValue` litres a day (a month of 30.5 days).
inline double LitresPerDayToHm3(double unitsTimesValue)
{
    return unitsTimesValue * 30.5 / 1e9;
}

// What a monthly series of meteorological data holds, which sets its bounds.
enum class MeteoKind { Temperature, Humidity, Sunshine, WindSpeed, HeatIndex, ClimaticZone };

// A relative humidity above 1 is a percentage, otherwise a fraction.
bool HumidityIsPercentage(double value);
// How a year of relative sunshine reads, judged on its sum: hours above 1200,
// percentages above 12, otherwise ratios.
enum class SunshineForm { Hours, Percentages, Ratios };
SunshineForm SunshineFormOf(const Months& values);

// A month's need in hm3 of units x the value per unit of a category (litres a day,
// hm3, mm on 1000 m2, or a member's need).
double MonthNeedHm3(int category, double unitsTimesValue);

// One monthly series of an evaluation method's meteorological data.
struct MeteoSeries {
    Months TWaterUserFields::*field; // where an irrigation user keeps it
    int dataType;                    // its wn_irrig_data.data_type in the database
    const char* heading;             // its grid heading (English source text); null: not an input
    MeteoKind kind;
};

// The input series of a method, in input and grid-column order (empty for none).
std::span<const MeteoSeries> MethodInputs(int method);
// The series an irrigation user of the method stores: its inputs, then what the
// method keeps besides (the empirical method's climatic zone, in TblRelHum[0]).
std::span<const MeteoSeries> MethodStoredSeries(int method);
// Number of 12-month series of the meteorological input of a method (0 for none).
int MeteoSeriesCount(int method);

// Water supply: fills users[irec] (population, consumption in l/p/d) and its needs.
void AddRecordSup(WaterUserList& users, int geo_id, std::string_view Toponym, int population,
                  const Months& TblConsumpt, int irec);

// Consumptor irec of `cons`, grown to irec + 1 entries
// when shorter. A consumptor created by the call gets the reference defaults;
// one that existed keeps its values.
void AddExRecFarm(ConsumptorList& cons, int Cnsmpid, int n, int irec);
void AddExRecInd(ConsumptorList& cons, int CnsmpId, int n, int irec);
void AddExRecIrig(ConsumptorList& cons, const MeteoInput& meteo, int semd, int CnsmpId, int n, int irec);
// As AddExRecIrig, from the user's monthly reference evapotranspiration already
// worked out (WrapPotEvap, reference crop): one ETo serves all the crops of a user.
void AddExRecIrigEto(ConsumptorList& cons, const Months& eto, int semd, int CnsmpId, int n, int irec);
// Consumptor irec of `cons`: member wuId of a group, with the needs of the
// water user of that Geo_id in `users` (zeros when there is none).
void AddExRecGrp(ConsumptorList& cons, const WaterUserList& users, int wuId, int n, int irec);
// As AddExRecGrp, for a member already found at users[member] (NotFound when missing).
void AddExRecGrpAt(ConsumptorList& cons, const WaterUserList& users, int wuId, int member, int irec);

// The yearly sum in hm3 of `units` times the per-unit monthly values of a
// category (as MonthNeedHm3 takes them), month by month.
double YearNeedHm3(int category, int units, const Months& perUnit);
// The yearly need in hm3 of a farm's animal or an industry's branch: its units
// times its per-unit values, month by month, as the editors compute it.
double ConsumptorYearNeeds(int category, const TWaterConsumptor& c);

// An industrial branch's monthly intake and discharge per unit; what it
// consumes is the intake less the discharge.
void SetBranchFlows(TWaterConsumptor& c, const Months& intake, const Months& discharge);

// Every consumptor of a farm (CatFarming) or an industry (CatIndustry) again
// through AddExRecFarm or AddExRecInd: its name from the reference table, its
// yearly need from its units and values.
void RecomputeConsumptors(int category, ConsumptorList& cons);

// Recomputes the needs of every crop of `crops` from the meteorological input,
// keeping its Kc curve, sowing day and area, and takes its name from `cropTable`
// again. All or nothing: an unknown crop or incomplete data throws InputError
// and leaves `crops` as it was.
void RecomputeCrops(ConsumptorList& crops, const MeteoInput& meteo, const std::vector<TStrInt7R>& cropTable);
// The irrigation user users[irec] with its crops recomputed from its stored
// meteorological data, and its needs (and its groups', unless a batch is open).
void RecomputeIrrigationUser(WaterUserList& users, int irec, const std::vector<TStrInt7R>& cropTable);

// Stores the meteorological input of the irrigation user users[lrec]; an input
// of no method changes nothing.
void AddMeteoData(WaterUserList& users, const MeteoInput& meteo, int lrec);

// Normalises humidity and sunshine and computes the monthly ETo (mm) with the method.
// Months the method leaves unwritten, and months a formula makes negative, are 0:
// a negative evapotranspiration would lower crop needs and totals.
void WrapPotEvap(const MeteoInput& meteo, Months& TblMonthEvap, bool refcrop);

// Reads the meteorological input back from an irrigation user (the inverse of AddMeteoData).
MeteoInput MeteoDataOf(const TWaterUser& user);

// Writes `cons` into users[wurec] with its needs; an empty `cons` drops the
// user (and groups left empty). Units that add up beyond a 32-bit integer throw
// InputError and change nothing.
void ExToIntRec(WaterUserList& users, const ConsumptorList& cons, int idwatus, std::string_view Toponym,
                int geo_id, int wurec);
// The same, taking the consumptors over rather than copying them.
void ExToIntRec(WaterUserList& users, ConsumptorList&& cons, int idwatus, std::string_view Toponym, int geo_id,
                int wurec);

// Recomputes the totals of every group from its members.
void RefreshYrNeeds(WaterUserList& users);

// While a batch is open on a list, AddRecordSup and ExToIntRec leave its group
// totals to the end of the batch, where one RefreshYrNeeds gives the totals that
// refreshing after every step would have given. For building a whole scenario at
// once; nothing may read a group's YearNeeds or TblMonthNeeds before the batch
// closes. (A deletion in a batch leaves its groups summed afresh rather than
// decreased.) The list must stay where it is while the batch is open.
class GroupRefreshBatch {
public:
    explicit GroupRefreshBatch(WaterUserList& users);
    ~GroupRefreshBatch();
    GroupRefreshBatch(const GroupRefreshBatch&) = delete;
    GroupRefreshBatch& operator=(const GroupRefreshBatch&) = delete;

private:
    WaterUserList& users_;
};

} // namespace velnor
