/*
 * Tests for the water-need formulas: calendar helpers, daylight hours, reference
 * evapotranspiration by Blaney-Criddle, its modified form, an empirical table and Penman-Monteith,
 * and the crop coefficient curve with the monthly crop need built from it. Most cases compare
 * against golden values with the tolerance noted beside them.
 */
#include "core/Errors.h"
#include "core/WaterNeedFnct.h"

#include <gtest/gtest.h>

#include <array>

using namespace velnor;

namespace {

Months All(double v)
{
    Months m;
    m.fill(v);
    return m;
}

// Crop parameters of eight numbers used by Kc and CropNeed; the curve tests below show how they
// shape the coefficient.
const std::array<double, 8> Barley = {20, 45, 105, 135, 0.3, 1.15, 0.25, 0};

} // namespace

TEST(Calendar, Months)
{
    EXPECT_EQ(DaysOfMonth(2), 28);
    EXPECT_EQ(DaysOfMonth(12), 31);
    // DaysOfMonth is 1-based and returns -1 for any month outside 1 to 12.
    EXPECT_EQ(DaysOfMonth(13), -1);
    EXPECT_EQ(DaysOfMonth(0), -1);
    const int middle[12] = {15, 46, 76, 107, 137, 167, 198, 228, 259, 289, 319, 350};
    // These first days are spaced as if each month lasted about 30.4 days, not by the calendar
    // lengths DaysOfMonth gives: the second month starts at 30 though the first has 31 days.
    const int first[12] = {0, 30, 61, 91, 122, 152, 182, 213, 243, 274, 304, 334};
    for (int m = 0; m < 12; ++m) {
        // MidleMonthDay takes a 1-based month and FirstMonthDay a 0-based one, hence m + 1 against
        // m.
        EXPECT_EQ(MidleMonthDay(m + 1), middle[m]) << m;
        EXPECT_EQ(FirstMonthDay(m), first[m]) << m;
    }
}

// Golden values, tolerance 0.005 (values are given to two decimals) unless stated.
TEST(SolarGeometry, DaylightHours)
{
    // At the equator each day has 12 hours, so January gives about 31 × 12 = 372.
    EXPECT_NEAR(DayHoursOfMonth(0, 1), 372.0003, 0.00005);
    EXPECT_NEAR(DayHoursOfMonth(38, 1), 299.04, 0.005);
    EXPECT_NEAR(DayHoursOfMonth(38, 7), 444.62, 0.005);
    EXPECT_NO_THROW(DayHoursOfMonth(66.5, 6));
    EXPECT_NO_THROW(DayHoursOfMonth(-66.5, 12));
    // At latitude 80 in June the formula is out of range and throws, while the polar circle at
    // ±66.5 is still accepted.
    EXPECT_THROW(DayHoursOfMonth(80, 6), VelnorError);
}

TEST(ReferenceEvapotranspiration, BlaneyCriddle)
{
    Months eto{};
    Blaney(All(20), eto, 38);
    EXPECT_NEAR(eto[0], 117.92, 0.005);
    EXPECT_NEAR(eto[6], 175.33, 0.005);
}

TEST(ReferenceEvapotranspiration, Empirical)
{
    Months eto{};
    // A constant input gives the same value in every month, which the loop checks.
    Empirical(All(2), eto, 2);
    for (double v : eto)
        EXPECT_DOUBLE_EQ(v, 180);
    Empirical(All(3), eto, 1);
    EXPECT_DOUBLE_EQ(eto[0], 270);
    Empirical(All(1), eto, 4);
    EXPECT_DOUBLE_EQ(eto[0], 30);
}

TEST(ReferenceEvapotranspiration, EmpiricalOutOfTableIsAnError)
{
    Months eto{};
    // Input 4 with column 4, or column 0, falls outside the table and throws rather than
    // extrapolating.
    EXPECT_THROW(Empirical(All(4), eto, 4), VelnorError);
    EXPECT_THROW(Empirical(All(1), eto, 0), VelnorError);
}

// Winters below zero. Golden values worked out by hand from the formulas (to the
// digits given; tolerance half the last digit). The formulas themselves may go
// below zero; WrapPotEvap makes such months 0 (see the assembly tests).
TEST(ReferenceEvapotranspiration, BlaneyCriddleBelowZero)
{
    Months eto{};
    Blaney(All(-10), eto, 45);
    EXPECT_NEAR(eto[0], 22.53816, 5e-6);
    EXPECT_NEAR(eto[6], 37.828979, 5e-7);
    Blaney(All(-20), eto, 60); // below -17.8 degC the formula is negative
    EXPECT_NEAR(eto[0], -4.579223, 5e-7);
    EXPECT_NEAR(eto[6], -12.656605, 5e-7);
}

TEST(PenmanMonteith, WintersBelowZero)
{
    // A mountain station at latitude 42: minimums below zero from November to March.
    const Months tmin = {-5, -4, -1, 3, 7, 11, 13, 13, 9, 5, 0, -3};
    const Months tmax = {3, 5, 9, 14, 19, 24, 27, 27, 22, 15, 8, 4};
    const double mountain[12] = {18.6617, 26.1751, 41.7936, 64.3967, 87.3501, 107.3961,
                                 114.8526, 106.772, 78.5877, 49.5673, 28.4027, 19.2852};
    Months eto{};
    Penman(tmax, tmin, All(0.75), All(0.45), All(2), eto, 42, 100, true);
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_NEAR(eto[m], mountain[m], 5e-5) << m;

    // Saturated polar winter air at latitude 66: the reference crop's formula goes
    // below zero in November, December and January.
    const double polar[12] = {-0.15202, 0.18046, 0.88793, 1.84937, 2.68977, 3.11407,
                              2.85902, 2.10287, 1.13989, 0.3494, -0.0885, -0.19773};
    Penman(All(-30), All(-40), All(1), All(0), All(1), eto, 66, 100, true);
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_NEAR(eto[m], polar[m], 5e-6) << m;
}

TEST(ReferenceEvapotranspiration, ModifiedBlaneyCriddle)
{
    // Prefilled with -7 so a month the function skips can be recognised by keeping that value.
    Months eto = All(-7);
    Months temps = All(20);
    temps[0] = -1;  // skipped
    temps[1] = 0.5; // f below 61 mm: f itself
    Blaney_mod(temps, All(0.6), All(0.7), All(2), eto, 38);
    EXPECT_DOUBLE_EQ(eto[0], -7);
    Months f{};
    Blaney(temps, f, 38);
    // Guards the premise of the next check: month 2 must take the branch where f is below 61 mm.
    ASSERT_LT(f[1], 61);
    EXPECT_DOUBLE_EQ(eto[1], f[1]);
    const double RH = 0.6, nN = 0.7, U = 2;
    const double a = (0.43 * RH - nN - 1.41) * 30.5;
    const double b = 0.82 - 0.41 * RH + 1.07 * nN + 0.066 * U - 0.6 * RH * nN - 0.06 * RH * U;
    // For the normal month the result is b × f + a with these coefficients, traced from the same
    // humidity, sunshine and wind inputs.
    EXPECT_NEAR(eto[6], b * f[6] + a, 1e-9);
}

TEST(PenmanMonteith, BuildingBlocks)
{
    EXPECT_NEAR(Gama(100), 0.066556, 5e-7);
    EXPECT_NEAR(Delta(25), 0.188682, 5e-7);
    EXPECT_NEAR(PresVap(20), 2.338281, 5e-7);
    Months t{};
    for (int m = 0; m < 12; ++m)
        t[static_cast<std::size_t>(m)] = m;
    // The flux is 0.07 × (next month's temperature − previous month's), wrapping around the year:
    // month 0 takes month 11 as its previous and month 11 takes month 0 as its next.
    EXPECT_DOUBLE_EQ(SoilHeatFlux(t, 0), 0.07 * (1 - 11));
    EXPECT_DOUBLE_EQ(SoilHeatFlux(t, 11), 0.07 * (0 - 10));
    EXPECT_DOUBLE_EQ(SoilHeatFlux(t, 5), 0.07 * 2);
}

TEST(PenmanMonteith, ReferenceCropAndOpenWater)
{
    struct Case {
        bool refcrop;
        double january, july;
    };
    for (const Case& c : {Case{true, 80.83, 168.98}, Case{false, 59.07, 183.06}}) {
        Months eto{};
        Penman(All(30), All(20), All(0.6), All(0.7), All(2), eto, 38, 100, c.refcrop);
        EXPECT_NEAR(eto[0], c.january, 0.005) << c.refcrop;
        EXPECT_NEAR(eto[6], c.july, 0.005) << c.refcrop;
        Months swapped{};
        // Swapping the maximum and minimum temperatures gives identical results, so the formula is
        // symmetric in the two.
        Penman(All(20), All(30), All(0.6), All(0.7), All(2), swapped, 38, 100, c.refcrop);
        EXPECT_EQ(eto, swapped);
    }
}

TEST(PenmanMonteith, NegativeHumidityFails)
{
    Months eto{};
    // A negative humidity throws instead of giving a number.
    EXPECT_THROW(Penman(All(30), All(20), All(-0.6), All(0.7), All(2), eto, 38, 100, true), VelnorError);
}

TEST(CropCoefficient, BarleyCurve)
{
    const struct {
        int day;
        double kc;
    } cases[] = {{0, 0.3}, {19, 0.3}, {20, 0.3}, {32, 0.708}, {45, 1.15}, {104, 1.15}, {134, 0.28}, {135, 0}, {300, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(Kc(Barley, c.day), c.kc, 1e-12) << "day " << c.day;
}

TEST(CropCoefficient, MonthlyNeed)
{
    // 115 is 100 × the mid-season coefficient 1.15; a month where the coefficient is 0 gives 0.
    EXPECT_NEAR(CropNeed(100, Barley, 300, 0), 115, 1e-9);
    EXPECT_NEAR(CropNeed(100, Barley, 60, 0), 0, 1e-12);
    EXPECT_NEAR(CropNeed(100, Barley, 60, 1), 1.935, 0.0005);
    EXPECT_NEAR(CropNeed(100, Barley, 60, 4), 115, 1e-9);
}
