/*
 * Computes monthly reference evapotranspiration in three ways: by a table lookup, by a
 * temperature-and-daylight formula with an optional humidity, sunshine and wind correction, and by
 * a radiation and vapour pressure balance. It also derives daily crop coefficients and monthly
 * crop needs from those values. Every monthly routine fills a 12-entry Months array in place, and
 * they share one solar geometry helper for latitude in radians, mid-month day, declination and
 * sunset hour angle. A non-finite acos or sqrt result throws VelnorError instead of spreading NaN.
 * Crop coefficients come from a 7-value curve: four day thresholds and three coefficients, checked
 * for size before use.
 */
#include "WaterNeedFnct.h"

#include "Errors.h"

#include <cmath>

namespace velnor {
namespace {

constexpr double Pi = 3.14159;
constexpr double TwoPi = 6.28318;

// Rounds halves to the even neighbour (the default floating-point rounding mode).
double Round(double x)
{
    // std::nearbyint follows the current rounding mode without raising the inexact flag.
    return std::nearbyint(x);
}

double CheckedResult(double value)
{
    // Catches NaN from acos or sqrt of an out-of-range argument, and infinities, before they reach
    // any result.
    if (!std::isfinite(value))
        throw VelnorError("Invalid floating point operation");
    return value;
}

struct SolarGeometry {
    double phi;   // latitude, radians
    int J;        // day of the year of the middle of the month
    double delta; // solar declination
    double omegaS; // sunset hour angle
};

SolarGeometry SolarGeometryOf(double Phi, int imonth)
{
    SolarGeometry g{};
    g.phi = Phi * Pi / 180;
    g.J = MidleMonthDay(imonth);
    g.delta = 0.409 * std::sin(TwoPi * g.J / 365 - 1.39);
    // acos is defined only when -tan(phi) tan(delta) lies in [-1, 1]. At latitudes where the sun
    // does not set, or does not rise, in that month, the argument leaves this range and the NaN
    // throws.
    g.omegaS = CheckedResult(std::acos(-std::tan(g.phi) * std::tan(g.delta)));
    return g;
}

// The month's share of the daytime hours of the year, percent of 365 x 12 hours.
double DaytimeShare(double Phi, int imonth)
{
    // The month's daylight hours times 100, divided by the 4380 hours of 365 half-days.
    return DayHoursOfMonth(Phi, imonth) * 100 / 365 / 12;
}

double BlaneyFactor(double p, double t)
{
    // 1.8 t + 32 is the Celsius temperature t expressed in Fahrenheit.
    return p * 0.254 * (1.8 * t + 32);
}

} // namespace

int DaysOfMonth(int imonth)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February always has 28 days; a month outside 1..12 gives -1.
    return imonth >= 1 && imonth <= 12 ? days[imonth - 1] : -1;
}

int MidleMonthDay(int imonth)
{
    // Example: month 2 gives round(60.8 - 15) = 46, and month 1 gives round(15.4) = 15.
    return static_cast<int>(Round(imonth * 30.4 - 15));
}

int FirstMonthDay(int imonth)
{
    // Example: month 3 gives round(91.2) = 91; CropNeed counts its 31 days from the day after this
    // one.
    return static_cast<int>(Round(imonth * 30.4));
}

double DayHoursOfMonth(double Phi, int imonth)
{
    const SolarGeometry g = SolarGeometryOf(Phi, imonth);
    // omegaS x 24 / Pi is the day length in hours; multiplying by the days of the month gives the
    // month's daytime hours.
    return g.omegaS * 24 / Pi * DaysOfMonth(imonth);
}

void Empirical(const Months& TblMonthTemps, Months& TblMonthEvap, int arid)
{
    for (std::size_t i = 0; i < 12; ++i) {
        // The index grows by 3 per aridity step and by 1 per degree, less 4. Example: arid 1 and
        // 10 degrees give round(9) = 9.
        const double k = Round(arid * 3 + TblMonthTemps[i] - 4);
        // The negated test also throws when k is NaN, since every comparison with NaN is false.
        if (!(k >= 0 && k <= 11))
            throw VelnorError("Range check error");
        TblMonthEvap[i] = IndicatEToRec.TblETo[static_cast<std::size_t>(k)] * 30;
    }
}

void Blaney(const Months& TblMonthTemps, Months& TblMonthEvap, double Phi)
{
    for (int i = 0; i < 12; ++i) {
        const auto m = static_cast<std::size_t>(i);
        // Month i + 1 is passed because the solar helpers number months from 1, while the array is
        // 0-based.
        TblMonthEvap[m] = BlaneyFactor(DaytimeShare(Phi, i + 1), TblMonthTemps[m]);
    }
}

void Blaney_mod(const Months& TblMonthTemps, const Months& TblRelHum, const Months& TblRelSun,
                const Months& TblWindSp, Months& TblMonthEvap, double Phi)
{
    for (int i = 0; i < 12; ++i) {
        const auto m = static_cast<std::size_t>(i);
        const double T = TblMonthTemps[m];
        // A month below 0 degrees leaves its entry in TblMonthEvap as the caller passed it.
        if (T < 0)
            continue;
        const double f = BlaneyFactor(DaytimeShare(Phi, i + 1), T);
        // Below 61 the uncorrected factor is kept. From 61 on, the humidity, sunshine ratio and
        // wind of that month give the linear correction b x f + a.
        if (f < 61) {
            TblMonthEvap[m] = f;
            continue;
        }
        const double RH = TblRelHum[m];
        const double nN = TblRelSun[m];
        const double U = TblWindSp[m];
        const double a = (0.43 * RH - nN - 1.41) * 30.5;
        const double b = 0.82 - 0.41 * RH + 1.07 * nN + 0.066 * U - 0.6 * RH * nN - 0.06 * RH * U;
        TblMonthEvap[m] = b * f + a;
    }
}

double SoilHeatFlux(const Months& TblMnthMeanT, int imonth)
{
    // imonth is 0-based here and the indices wrap, so January (0) uses December (11) and February
    // (1).
    const auto next = static_cast<std::size_t>((imonth + 1) % 12);
    const auto prev = static_cast<std::size_t>((imonth + 11) % 12);
    return 0.07 * (TblMnthMeanT[next] - TblMnthMeanT[prev]);
}

double RadSol(double phi, double n_N, int imonth, bool refcrop)
{
    const double albedo = refcrop ? 0.23 : 0.08;
    const SolarGeometry g = SolarGeometryOf(phi, imonth);
    // dr follows the cosine of the day's angle in the year: it is highest near day 0 and lowest
    // near mid-year.
    const double dr = 1 + 0.033 * std::cos(TwoPi * g.J / 365);
    // 24 x 60 x Gsc (0.082) / pi
    const double Ra = 37.58606310817134 * dr *
                      (g.omegaS * std::sin(g.phi) * std::sin(g.delta) +
                       std::cos(g.phi) * std::cos(g.delta) * std::sin(g.omegaS));
    // refcrop selects the albedo 0.23 instead of 0.08. The part not reflected, (1 - albedo), is
    // applied to the radiation scaled by 0.25 + 0.5 n_N.
    return (1 - albedo) * (0.25 + 0.5 * n_N) * Ra;
}

double RadLong(double tmax, double tmin, double rhmean, double n_N, double z, bool refcrop)
{
    // r divides the sunshine-scaled term by a clear-sky term whose coefficient grows with
    // elevation z.
    const double r = (0.25 + 0.5 * n_N) / (0.75 + 0.00002 * z);
    const double ea = ActPrsVap(tmax, tmin, rhmean);
    // A negative ea, which comes from a negative mean relative humidity, makes sqrt return NaN,
    // and the call throws.
    const double sqrtEa = CheckedResult(std::sqrt(ea));
    const double e = refcrop ? 0.34 - 0.14 * sqrtEa : 0.56 - 0.25 * sqrtEa;
    // Adding 273 turns the temperatures into kelvin; the fourth powers of the maximum and the
    // minimum are averaged.
    return 0.0000000049 * (std::pow(tmax + 273, 4) + std::pow(tmin + 273, 4)) / 2 * e * (1.35 * r - 0.35);
}

double PresVap(double t)
{
    // Vapour pressure at t degrees; at t = 0 the exponent is 0, so the value is 0.6108.
    return 0.6108 * std::exp(17.27 * t / (t + 237.3));
}

double SatPrsVap(double tmax, double tmin)
{
    // Averages the pressures at the maximum and minimum temperatures, rather than taking the
    // pressure at the mean temperature.
    return (PresVap(tmin) + PresVap(tmax)) / 2;
}

double ActPrsVap(double tmax, double tmin, double rhmean)
{
    // rhmean multiplies the saturation pressure directly, so it is a fraction of 1.
    return SatPrsVap(tmax, tmin) * rhmean;
}

double Delta(double t)
{
    // The slope of the PresVap curve at t. Differentiating PresVap gives the same exponential over
    // (t + 237.3) squared, times a constant close to 2503.
    return 2503.0584 * std::exp(17.27 * t / (t + 237.3)) / ((t + 237.3) * (t + 237.3));
}

double Gama(double z)
{
    // Pressure falls with elevation z, starting from 101.3 at z = 0.
    const double P = 101.3 * std::pow((293 - 0.0065 * z) / 293, 5.26);
    return 0.001013 * P / 1.5239;
}

void Penman(const Months& TblMnthMaxT, const Months& TblMnthMinT, const Months& TblRelHum,
            const Months& TblRelSun, const Months& TblWindSp, Months& TblMonthEvap, double Phi,
            double z, bool refcrop)
{
    // The mean temperatures of all 12 months are needed first, because each month's soil heat flux
    // uses its neighbouring months.
    Months Tm{};
    for (std::size_t i = 0; i < 12; ++i)
        Tm[i] = (TblMnthMaxT[i] + TblMnthMinT[i]) / 2;

    // gama depends only on elevation, so it is computed once for all months.
    const double gama = Gama(z);
    for (int i = 0; i < 12; ++i) {
        const auto m = static_cast<std::size_t>(i);
        const double tmax = TblMnthMaxT[m];
        const double tmin = TblMnthMinT[m];
        const double t = (tmax + tmin) / 2;
        const double RH = TblRelHum[m];
        const double nN = TblRelSun[m];
        const double u = TblWindSp[m];
        // With refcrop the wind term uses 900 and the denominator factor 1 + 0.34 u; otherwise it
        // uses 436 and a factor of 1.
        const double fu = refcrop ? 900 / (t + 273) * u : 436 / (t + 273) * u;
        const double c = refcrop ? 1 + 0.34 * u : 1;
        // The radiation helpers take months numbered from 1, but SoilHeatFlux takes them from 0.
        const double Rn = RadSol(Phi, nN, i + 1, refcrop) - RadLong(tmax, tmin, RH, nN, z, refcrop);
        const double G = SoilHeatFlux(Tm, i);
        // The deficit equals SatPrsVap x (1 - RH).
        const double D = SatPrsVap(tmax, tmin) - ActPrsVap(tmax, tmin, RH);
        const double delta = Delta(t);
        TblMonthEvap[m] = (0.408 * delta * (Rn - G) + gama * fu * D) / (delta + gama * c) * 30.5;
    }
}

namespace {

// The coefficient of a curve whose size was checked.
inline double KcOf(const double* TblKc, int Day)
{
    // Example: S1 = 10, S2 = 30, Kini = 0.3, Kmid = 1.1 and day 20 give 0.3 + 0.8 x 10 / 20 = 0.7.
    const double S1 = TblKc[0], S2 = TblKc[1], S3 = TblKc[2], S4 = TblKc[3];
    const double Kini = TblKc[4], Kmid = TblKc[5], Kend = TblKc[6];
    const double d = Day;
    if (d < S1)
        return Kini;
    if (d < S2)
        return Kini + (Kmid - Kini) * (d - S1) / (S2 - S1);
    if (d < S3)
        return Kmid;
    if (d < S4)
        return Kmid + (Kend - Kmid) * (d - S3) / (S4 - S3);
    // From day S4 on, the coefficient is 0, so the crop adds no need.
    return 0;
}

// KcOf reads indexes 0 to 6 through a raw pointer, so shorter curves are refused first.
void RequireCurve(std::span<const double> TblKc)
{
    if (TblKc.size() < 7)
        throw VelnorError("A crop-coefficient curve needs 7 values");
}

} // namespace

double Kc(std::span<const double> TblKc, int Day)
{
    RequireCurve(TblKc);
    return KcOf(TblKc.data(), Day);
}

double CropNeed(double refevap, std::span<const double> TblKc, int semDay, int month)
{
    RequireCurve(TblKc);
    const double* curve = TblKc.data();
    // Each of the 31 days adds one thirty-first of refevap times that day's coefficient, so a
    // constant Kc of 1 returns refevap.
    const int first = FirstMonthDay(month);
    double need = 0;
    for (int i = 1; i <= 31; ++i) {
        const int dayrank = first + i;
        // d is the day of the season, counted from semDay. Example: month 3 with i = 1 gives day
        // 92; with semDay 100 that is -8, so d = 365 - 100 + 92 = 357.
        int d = dayrank - semDay;
        if (d < 0)
            d = 365 - semDay + dayrank; // the season started the year before
        need += KcOf(curve, d) * refevap / 31;
    }
    return need;
}

} // namespace velnor
