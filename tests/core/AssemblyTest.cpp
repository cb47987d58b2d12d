/*
 * Tests the core routines that turn entered data into water users and their consumptors. These
 * create farm, industry and irrigation consumptors with reference-table defaults, assemble them
 * into a user with ExToIntRec, store meteorological data, and compute evapotranspiration through
 * WrapPotEvap. Group totals are kept in step with their members, either after each change or once
 * at the end of a GroupRefreshBatch. Most tests work on the global lists WatUserRec and
 * WatConsRec; some pass lists of their own to show the explicit forms touch only those. Needs are
 * in hm3: litres per unit per day times 30.5 days over 1e9, or millimetres times area units over
 * 1e6.
 */
#include "Fixture.h"

#include "core/Errors.h"
#include "core/VolumeUnit.h"
#include "core/WaterNeedFnct.h"

#include <limits>

using namespace velnor;

using Assembly = CoreTest;

namespace {

// Twelve equal months, used both as input and as an expected table.
Months All(double v)
{
    Months m;
    m.fill(v);
    return m;
}

} // namespace

TEST_F(Assembly, WaterSupply)
{
    // 10000 inhabitants at 120 each give 10000 × 120 × 30.5 / 1e9 = 0.0366 hm3 a month and 12 ×
    // 0.0366 = 0.4392 a year.
    const int irec = AddTown(1, 10000, 120);
    const TWaterUser& u = WatUserRec[static_cast<std::size_t>(irec)];
    EXPECT_EQ(u.Category, CatWaterSupply);
    for (double v : u.TblMonthNeeds)
        EXPECT_NEAR(v, 0.0366, 1e-15);
    EXPECT_NEAR(u.YearNeeds, 0.4392, 1e-14);
}

TEST_F(Assembly, FarmingConsumptorsAndUser)
{
    AddExRecFarm(WatConsRec, 1, 100, 0); // cattle, 70 l/day
    // 100 cattle × 70 × 30.5 × 12 / 1e9 = 0.002562 hm3 a year.
    EXPECT_NEAR(WatConsRec[0].yearneeds, 0.002562, 1e-15);
    EXPECT_EQ(WatConsRec[0].CnsmpType, "Cattles");
    AddExRecFarm(WatConsRec, 2, 200, 1); // sheep, 15 l/day
    WatUserRec.append();
    ExToIntRec(WatUserRec, WatConsRec, CatFarming, "Farm", 1, 0);
    const TWaterUser& u = WatUserRec[0];
    EXPECT_EQ(u.UnitsNum, 300);
    // The user adds both consumptors: (100 × 70 + 200 × 15) × 30.5 / 1e9 = 0.000305 hm3 a month
    // and 300 head in all.
    EXPECT_NEAR(u.TblMonthNeeds[3], 0.000305, 1e-15);
    EXPECT_NEAR(u.TblConsumpt[3], 10000.0 / 2 / 300, 1e-12);
    EXPECT_NEAR(u.YearNeeds, 0.00366, 1e-15);
    EXPECT_EQ(u.WatConsRec.size(), 2u);
}

TEST_F(Assembly, IndustryDefaults)
{
    AddExRecInd(WatConsRec, 1, 2, 0); // "Food"
    const TWaterConsumptor& c = WatConsRec[0];
    // The values are branch 1's defaults. A yearly need of 0.0466 for 2 units is the same per-unit
    // need that gives 0.0466 × 2 for 4 units further down.
    EXPECT_NEAR(2 * c.TblConsp[0], 0.0032, 1e-15);
    EXPECT_NEAR(c.yearneeds, 0.0466, 1e-14);
    EXPECT_DOUBLE_EQ(c.TblIntake[0], 0.0144);
    EXPECT_DOUBLE_EQ(c.TblDisch[11], 0.013);
}

TEST_F(Assembly, DefaultsOnlyForCreatedConsumptors)
{
    // Adding at a position that already holds a consumptor keeps the values there; defaults fill
    // only a record the call creates.
    AddExRecFarm(WatConsRec, 1, 10, 0);
    WatConsRec[0].TblConsp[0] = 80;
    AddExRecFarm(WatConsRec, 1, 10, 0);
    EXPECT_DOUBLE_EQ(WatConsRec[0].TblConsp[0], 80);
    EXPECT_DOUBLE_EQ(WatConsRec[0].TblConsp[1], 70);

    // A user's 0 for January is kept too, with the other months.
    WatConsRec[0].TblConsp[0] = 0;
    WatConsRec[0].TblConsp[1] = 33;
    AddExRecFarm(WatConsRec, 1, 10, 0);
    EXPECT_DOUBLE_EQ(WatConsRec[0].TblConsp[0], 0);
    EXPECT_DOUBLE_EQ(WatConsRec[0].TblConsp[1], 33);

    // For a branch, the emptied tables stay empty, and the yearly need is worked out from them
    // again, giving 0.
    AddExRecInd(WatConsRec, 3, 1, 1);
    WatConsRec[1].TblIntake = {};
    WatConsRec[1].TblConsp = {};
    AddExRecInd(WatConsRec, 3, 1, 1);
    EXPECT_DOUBLE_EQ(WatConsRec[1].TblIntake[0], 0);
    EXPECT_DOUBLE_EQ(WatConsRec[1].yearneeds, 0);

    const MeteoInput meteo{MethEmpirical, 0, 2, Repeat({2})};
    // The arguments are the sowing day, crop id, area and list position. Index 3 of TblKc is the
    // fourth stage length, 135 for crop 7.
    AddExRecIrig(WatConsRec, meteo, 100, 7, 10, 2);
    EXPECT_DOUBLE_EQ(WatConsRec[2].TblKc[3], 135);
    WatConsRec[2].TblKc[0] = 0; // L ini of 0 typed by the user
    AddExRecIrig(WatConsRec, meteo, 100, 7, 10, 2);
    EXPECT_DOUBLE_EQ(WatConsRec[2].TblKc[0], 0);
    EXPECT_DOUBLE_EQ(WatConsRec[2].TblKc[3], 135);
}

TEST_F(Assembly, BranchFlowsAndTheRecomputingPass)
{
    // A branch consumes what it takes in less what it discharges.
    AddExRecInd(WatConsRec, 1, 4, 0);
    // Consumption is intake less discharge, 0.5 − 0.125 = 0.375 each month; the yearly need is not
    // touched here.
    SetBranchFlows(WatConsRec[0], All(0.5), All(0.125));
    EXPECT_EQ(WatConsRec[0].TblIntake, All(0.5));
    EXPECT_EQ(WatConsRec[0].TblDisch, All(0.125));
    EXPECT_EQ(WatConsRec[0].TblConsp, All(0.375));
    EXPECT_NEAR(WatConsRec[0].yearneeds, 0.0466 * 2, 1e-14); // still the default's until recomputed

    // The pass takes the name from the table again and the yearly need from
    // the units and values as they stand.
    ConsumptorList farm;
    AddExRecFarm(farm, 1, 100, 0);
    farm[0].CnsmpType = "typed";
    farm[0].UnitsNum = 200;
    farm[0].TblConsp = All(10);
    // The name comes from the reference table for the id. The yearly need comes from the stored
    // units and values: 12 × 200 × 10 × 30.5 / 1e9.
    RecomputeConsumptors(CatFarming, farm);
    EXPECT_EQ(farm[0].CnsmpType, "Cattles");
    EXPECT_NEAR(farm[0].yearneeds, 12 * 200 * 10 * 30.5 / 1e9, 1e-15);
    // Branch values are already hm3 per unit and month, so 12 × 4 × 0.375 = 18 and the intake
    // gives 12 × 4 × 0.5 = 24.
    RecomputeConsumptors(CatIndustry, WatConsRec);
    EXPECT_EQ(WatConsRec[0].CnsmpType, "Food");
    EXPECT_DOUBLE_EQ(WatConsRec[0].yearneeds, 18);
    EXPECT_DOUBLE_EQ(YearNeedHm3(CatIndustry, 4, WatConsRec[0].TblIntake), 24);

    // Only farming and industry can be recomputed; the other categories throw and leave the list
    // unchanged.
    for (int category : {CatWaterSupply, CatIrrigation, CatGroup})
        EXPECT_THROW(RecomputeConsumptors(category, farm), VelnorError) << category;
    EXPECT_EQ(farm[0].UnitsNum, 200);
}

TEST(VolumeUnits, CubicMetresAreAMillionPerHm3AndNamesReadBack)
{
    // Only M3 scales, by 1e6. Names match exactly: no case folding, no trimming, and no
    // superscript form.
    EXPECT_EQ(InVolumeUnit(0.000012, VolumeUnit::Hm3), 0.000012);
    EXPECT_EQ(InVolumeUnit(0.000012, VolumeUnit::M3), 0.000012 * 1e6);
    EXPECT_STREQ(VolumeUnitName(VolumeUnit::Hm3), "hm3");
    EXPECT_STREQ(VolumeUnitName(VolumeUnit::M3), "m3");
    for (const VolumeUnit unit : {VolumeUnit::Hm3, VolumeUnit::M3})
        EXPECT_EQ(VolumeUnitNamed(VolumeUnitName(unit)), unit);
    for (const char* name : {"", "HM3", "M3", "hm3 ", "m\u00b3", "km3"})
        EXPECT_EQ(VolumeUnitNamed(name), std::nullopt) << name;
}

TEST_F(Assembly, UnknownReferenceIdIsRefused)
{
    // Animal 8, branch 0 and crop 51 are not in the reference tables; each call throws before
    // adding anything to the list.
    EXPECT_THROW(AddExRecFarm(WatConsRec, 8, 1, 0), InputError);
    EXPECT_THROW(AddExRecInd(WatConsRec, 0, 1, 0), InputError);
    EXPECT_THROW(AddExRecIrig(WatConsRec, MeteoInput{MethEmpirical, 0, 2, Repeat({2})}, 1, 51, 1, 0), InputError);
    EXPECT_TRUE(WatConsRec.empty());
}

TEST_F(Assembly, IrrigationNeeds)
{
    // Empirical zone 2, heat index 2: 180 mm every month; wheat sown on day 300.
    const MeteoInput meteo{MethEmpirical, 0, 2, Repeat({2})};
    // Each month's need is the crop formula for 180 mm, and the yearly need sums 10 area units ×
    // mm / 1e6 hm3.
    AddExRecIrig(WatConsRec, meteo, 300, 7, 10, 0);
    const TWaterConsumptor& c = WatConsRec[0];
    const std::array<double, 8> wheat = {20, 45, 105, 135, 0.3, 1.15, 0.25, 0};
    double year = 0;
    for (int m = 0; m < 12; ++m) {
        EXPECT_DOUBLE_EQ(c.TblConsp[static_cast<std::size_t>(m)], CropNeed(180, wheat, 300, m));
        year += 10 * c.TblConsp[static_cast<std::size_t>(m)] / 1e6;
    }
    EXPECT_DOUBLE_EQ(c.yearneeds, year);
    EXPECT_EQ(c.Sem_day, 300);

    WatUserRec.append();
    AddMeteoData(WatUserRec, meteo, 0);
    ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, "Plain", 1, 0);
    const TWaterUser& u = WatUserRec[0];
    // The empirical method is stored as method 1. Its zone, 2 here, lands in TblRelHum[0], where
    // the stored-user checks read a zone from.
    EXPECT_EQ(u.MethId, 1);
    EXPECT_DOUBLE_EQ(u.TblRelHum[0], 2);
    EXPECT_NEAR(u.TblMonthNeeds[0], 10 * c.TblConsp[0] / 1e6, 1e-18);
    // 10 units of area with 115 mm: 0.00115 hm3
    EXPECT_NEAR(10 * 115 / 1e6, 0.00115, 1e-18);
}

TEST_F(Assembly, MeteoDataStoredAndReadBack)
{
    struct Case {
        int method;
        std::vector<double> data;
    };
    // Each method's series is repeated for twelve months. Reading back must return the same data,
    // the zone for the empirical method and the latitude for the others.
    const Case cases[] = {
        {MethPenmanMonteith, Repeat({10, 25, 65, 60, 2})},
        {MethModBlaneyCriddle, Repeat({18, 0.5, 8, 3})},
        {MethBlaneyCriddle, Repeat({21})},
        {MethEmpirical, Repeat({3})},
    };
    for (const Case& c : cases) {
        WatUserRec.clear();
        WatUserRec.append();
        AddMeteoData(WatUserRec, MeteoInput{c.method, 38.5, 4, c.data}, 0);
        const MeteoInput back = MeteoDataOf(WatUserRec[0]);
        EXPECT_EQ(back.method, c.method);
        EXPECT_EQ(back.data, c.data) << c.method;
        if (c.method == MethEmpirical) {
            EXPECT_EQ(back.arid, 4);
        } else {
            EXPECT_DOUBLE_EQ(back.phi, 38.5);
        }
    }
    // With no method, AddMeteoData leaves the record as it was, so the method id set by hand
    // survives.
    WatUserRec.edit(0)->MethId = 3;
    AddMeteoData(WatUserRec, MeteoInput{MethNone, 1, 1, {}}, 0); // no method: nothing changes
    EXPECT_EQ(WatUserRec[0].MethId, 3);
}

TEST_F(Assembly, WrapPotEvapNormalisesHumidityAndSunshine)
{
    // Penman here takes the maximum temperature first, while the stored data list the minimum
    // first. WrapPotEvap is expected to reorder and to turn percentages into fractions.
    const auto expectSameAs = [](const std::vector<double>& data, const Months& rh, const Months& sun) {
        Months got{}, expected{};
        WrapPotEvap(MeteoInput{MethPenmanMonteith, 38, 0, data}, got, true);
        Penman(All(30), All(20), rh, sun, All(2), expected, 38, 100, true);
        for (std::size_t m = 0; m < 12; ++m)
            EXPECT_NEAR(got[m], expected[m], 1e-9) << "month " << m;
    };
    // Humidity 65 or 0.65 and sunshine 60 or 0.6 all give the same result, as fractions 0.65 and
    // 0.6.
    for (double rh : {65.0, 0.65})
        for (double sun : {60.0, 0.6})
            expectSameAs(Repeat({20, 30, rh, sun, 2}), All(0.65), All(0.6));
    // Humidity of exactly 1 is a fraction; a sunshine sum of exactly 1200 is percentages.
    expectSameAs(Repeat({20, 30, 1, 100, 2}), All(1), All(1));
    // Sunshine hours (sum 3000) are divided by the month's daylight hours.
    Months ratios{};
    // 250 hours repeated make a yearly sum of 3000, read as hours and divided by each month's
    // daylight hours at latitude 38.
    for (int m = 0; m < 12; ++m)
        ratios[static_cast<std::size_t>(m)] = 250 / DayHoursOfMonth(38, m + 1);
    expectSameAs(Repeat({20, 30, 0.65, 250, 2}), All(0.65), ratios);
}

TEST_F(Assembly, WrapPotEvapLeavesNoMonthUndefined)
{
    Months got;
    // The 99s show that every month is written, including the one the formula cannot compute.
    got.fill(99);
    auto data = Repeat({20, 0.5, 0.7, 2});
    data[0] = -3; // January below 0 degC under modified Blaney-Criddle
    WrapPotEvap(MeteoInput{MethModBlaneyCriddle, 38, 0, data}, got, true);
    EXPECT_EQ(got[0], 0);
    EXPECT_GT(got[1], 0);
    got.fill(99);
    WrapPotEvap(MeteoInput{MethNone, 38, 0, {}}, got, true);
    for (double v : got)
        EXPECT_EQ(v, 0);
    // Penman-Monteith needs five values a month; one value repeated twelve times is refused.
    EXPECT_THROW(WrapPotEvap(MeteoInput{MethPenmanMonteith, 38, 0, Repeat({20})}, got, true), InputError);
}

// A month a formula makes negative is 0; the others are the formula's own values.
TEST_F(Assembly, WrapPotEvapMakesNegativeMonthsZero)
{
    // Counts the months the formula made negative and checks each is 0 in the result, with every
    // other month passed through unchanged.
    const auto expectClamped = [](const Months& formula, const Months& got, int negatives) {
        int zeros = 0;
        for (std::size_t m = 0; m < 12; ++m) {
            if (formula[m] < 0) {
                ++zeros;
                EXPECT_EQ(got[m], 0) << "month " << m;
            } else {
                EXPECT_EQ(got[m], formula[m]) << "month " << m;
            }
        }
        EXPECT_EQ(zeros, negatives);
    };
    Months formula{}, got{};
    // Blaney-Criddle below -17.8 degC.
    Months temps = All(-10);
    // Only the two months at −20 fall below −17.8, so exactly two months are clamped; the −10
    // months stay as computed.
    temps[0] = temps[1] = -20;
    Blaney(temps, formula, 60);
    WrapPotEvap(MeteoInput{MethBlaneyCriddle, 60, 0, std::vector<double>(temps.begin(), temps.end())}, got, true);
    expectClamped(formula, got, 2);
    // Penman-Monteith in saturated polar air, for the reference crop and open water.
    for (const bool refcrop : {true, false}) {
        // The direct call takes humidity as the fraction 1, while the stored data give 100 per
        // cent. The test expects three negative months at latitude 66.
        Penman(All(-30), All(-40), All(1), All(0), All(1), formula, 66, 100, refcrop);
        WrapPotEvap(MeteoInput{MethPenmanMonteith, 66, 0, Repeat({-40, -30, 100, 0, 1})}, got, refcrop);
        expectClamped(formula, got, 3);
    }
    // Modified Blaney-Criddle: saturated, sunless and calm at the equator, b x f + a < 0.
    Blaney_mod(All(0), All(1), All(0), All(0), formula, 0);
    WrapPotEvap(MeteoInput{MethModBlaneyCriddle, 0, 0, Repeat({0, 100, 0, 0})}, got, true);
    expectClamped(formula, got, 12);
}

TEST_F(Assembly, EmptyConsumptorListDropsTheUser)
{
    AddTown(1, 10);
    AddGroup(2, {1});
    // Position 2 is prepared for user 3, but an empty consumptor list adds nothing, so the list
    // keeps its two users.
    WatUserRec.append(); // the record reserved for user 1's edit
    WatConsRec.clear();
    ExToIntRec(WatUserRec, WatConsRec, CatFarming, "Farm", 3, 2);
    EXPECT_EQ(WatUserRec.size(), 2u);

    // The group's only member is rewritten with no consumptors: both go.
    WatConsRec.clear();
    // Rewriting the group's only member with no consumptors removes the member and then the group
    // it left empty.
    ExToIntRec(WatUserRec, WatConsRec, CatFarming, "Town", 1, 0);
    EXPECT_TRUE(WatUserRec.empty());
}

TEST_F(Assembly, ZeroUnitsStoreNormally)
{
    // Zero units are stored, with zero consumption and needs, rather than refused.
    AddExRecFarm(WatConsRec, 1, 0, 0);
    AddExRecInd(WatConsRec, 1, 0, 1);
    WatUserRec.append();
    ExToIntRec(WatUserRec, WatConsRec, CatFarming, "Empty farm", 1, 0);
    const TWaterUser& u = WatUserRec[0];
    EXPECT_EQ(u.UnitsNum, 0);
    for (std::size_t m = 0; m < 12; ++m) {
        EXPECT_EQ(u.TblConsumpt[m], 0);
        EXPECT_EQ(u.TblMonthNeeds[m], 0);
    }
    EXPECT_EQ(u.YearNeeds, 0);
}

TEST_F(Assembly, UnitsBeyondAnIntegerAreRefused)
{
    const int most = std::numeric_limits<int>::max();
    // INT_MAX + 1 head cannot be held in an int, so the call throws and leaves the record as it
    // was.
    AddExRecFarm(WatConsRec, 1, most, 0);
    AddExRecFarm(WatConsRec, 2, 1, 1);
    WatUserRec.append();
    EXPECT_THROW(ExToIntRec(WatUserRec, WatConsRec, CatFarming, "Farm", 1, 0), InputError);
    EXPECT_EQ(WatUserRec[0].Category, 0); // unchanged
    EXPECT_TRUE(WatUserRec[0].WatConsRec.empty());
    WatConsRec[1].UnitsNum = 0;
    // With the second count at 0 the sum is exactly INT_MAX, which is accepted.
    ExToIntRec(WatUserRec, WatConsRec, CatFarming, "Farm", 1, 0);
    EXPECT_EQ(WatUserRec[0].UnitsNum, most);
}

TEST_F(Assembly, GroupsFollowTheirMembers)
{
    AddTown(1, 10000);
    AddTown(2, 2000);
    AddGroup(3, {1, 2});
    const TWaterUser& g = WatUserRec[2];
    // A group counts one unit per member, and its needs are the sum of its members' needs.
    EXPECT_EQ(g.UnitsNum, 2);
    EXPECT_NEAR(g.YearNeeds, WatUserRec[0].YearNeeds + WatUserRec[1].YearNeeds, 1e-15);

    Months cons;
    cons.fill(200);
    // Rewriting member 1 after its group exists updates the group's yearly and monthly totals.
    AddRecordSup(WatUserRec, 1, "Town 1", 30000, cons, 0);
    EXPECT_NEAR(g.YearNeeds, WatUserRec[0].YearNeeds + WatUserRec[1].YearNeeds, 1e-15);
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_NEAR(g.TblMonthNeeds[m], WatUserRec[0].TblMonthNeeds[m] + WatUserRec[1].TblMonthNeeds[m], 1e-15);
}

TEST_F(Assembly, MemberMatchingNoUserContributesNothing)
{
    AddTown(1, 10000);
    AddGroup(3, {1, 77});
    const TWaterUser& g = WatUserRec[1];
    // Id 77 matches no user: it still counts as a unit but adds 0 to the needs.
    EXPECT_EQ(g.UnitsNum, 2);
    EXPECT_EQ(g.WatConsRec[1].yearneeds, 0);
    EXPECT_DOUBLE_EQ(g.YearNeeds, WatUserRec[0].YearNeeds);
}

TEST_F(Assembly, BatchGivesTheTotalsOfStepByStepRefreshing)
{
    const auto build = [this] {
        AddTown(1, 10000);
        AddGroup(2, {1});
        AddTown(3, 777, 99.5);
        AddGroup(4, {3, 1});
        Months cons;
        cons.fill(130.25);
        AddRecordSup(WatUserRec, 1, "Town 1", 12345, cons, 0); // a member changes after its groups exist
        AddTown(5, 31);
        AddGroup(6, {5, 3});
    };
    build();
    const WaterUserList stepByStep = WatUserRec;
    WatUserRec.clear();
    {
        // While the batch object lives, group refreshing is gathered. The totals, compared after
        // the block, must equal those of step-by-step refreshing exactly, not just closely.
        const GroupRefreshBatch batch(WatUserRec);
        build();
    }
    ASSERT_EQ(WatUserRec.size(), stepByStep.size());
    for (std::size_t i = 0; i < WatUserRec.size(); ++i) {
        EXPECT_EQ(WatUserRec[i].YearNeeds, stepByStep[i].YearNeeds) << i;
        EXPECT_EQ(WatUserRec[i].TblMonthNeeds, stepByStep[i].TblMonthNeeds) << i;
        EXPECT_EQ(WatUserRec[i].UnitsNum, stepByStep[i].UnitsNum) << i;
    }
}

TEST_F(Assembly, ExplicitListsLeaveTheGlobalsAlone)
{
    const MeteoInput meteo{MethPenmanMonteith, 38, 0, Repeat({10, 25, 65, 60, 2})};
    // The same scenario through the global operations ...
    AddTown(1, 5000);
    WatConsRec.clear();
    AddExRecIrig(WatConsRec, meteo, 90, 3, 12, 0);
    AddExRecIrig(WatConsRec, meteo, 200, 9, 4, 1);
    WatUserRec.append();
    AddMeteoData(WatUserRec, meteo, 1);
    ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, "Plain", 2, 1);
    AddGroup(3, {1, 2});
    const WaterUserList global = WatUserRec;
    const ConsumptorList globalCons = WatConsRec;

    // ... and through the explicit ones, on lists of their own.
    WaterUserList users;
    ConsumptorList cons;
    {
        // The batch is given the own list, so only that list's groups are refreshed at the end of
        // the block.
        const GroupRefreshBatch batch(users);
        users.append();
        AddRecordSup(users, 1, "Town 1", 5000, All(120), 0);
        AddExRecIrig(cons, meteo, 90, 3, 12, 0);
        AddExRecIrig(cons, meteo, 200, 9, 4, 1);
        users.append();
        AddMeteoData(users, meteo, 1);
        ExToIntRec(users, cons, CatIrrigation, "Plain", 2, 1);
        cons.clear();
        // The arguments are the member id, its index in users and the position in cons.
        AddExRecGrpAt(cons, users, 1, FindWatUsIndxId(users, 1), 0);
        AddExRecGrpAt(cons, users, 2, FindWatUsIndxId(users, 2), 1);
        users.append();
        ExToIntRec(users, cons, CatGroup, "Group 3", 3, 2);
    }
    // The next free id after users 1 to 3.
    EXPECT_EQ(NewWUId(users), 4);

    ASSERT_EQ(WatUserRec.size(), global.size());
    EXPECT_EQ(WatConsRec.size(), globalCons.size());
    ASSERT_EQ(users.size(), global.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        EXPECT_EQ(WatUserRec[i].YearNeeds, global[i].YearNeeds) << i;
        EXPECT_EQ(users[i].YearNeeds, global[i].YearNeeds) << i;
        EXPECT_EQ(users[i].TblMonthNeeds, global[i].TblMonthNeeds) << i;
        EXPECT_EQ(users[i].UnitsNum, global[i].UnitsNum) << i;
    }

    // Deleting from the own list empties its group there, and only there.
    DelRecordData(users, 1);
    DelRecordData(users, 0);
    DelEmptyGrp(users);
    EXPECT_TRUE(users.empty());
    EXPECT_EQ(WatUserRec.size(), global.size());
}

TEST_F(Assembly, RecomputeCropsAsAddingThemAgain)
{
    const MeteoInput first{MethPenmanMonteith, 40, 0, Repeat({10, 25, 65, 60, 2})};
    const MeteoInput second{MethPenmanMonteith, 40, 0, Repeat({14, 31, 50, 70, 3})};
    ConsumptorList crops;
    AddExRecIrig(crops, first, 120, 5, 20, 0);
    AddExRecIrig(crops, first, 250, 11, 7, 1);
    crops[1].TblKc[5] = 0.9; // an edited curve stays
    crops[0].CnsmpType = "renamed";
    // The expected result re-adds each crop at its own position with the new data. Re-adding keeps
    // edited Kc values and names, so RecomputeCrops must keep them too.
    ConsumptorList expected = crops;
    for (std::size_t i = 0; i < expected.size(); ++i)
        AddExRecIrig(expected, second, expected[i].Sem_day, expected[i].CnsmpId, expected[i].UnitsNum,
                     static_cast<int>(i));

    RecomputeCrops(crops, second, CropsRec);
    for (std::size_t i = 0; i < crops.size(); ++i) {
        EXPECT_EQ(crops[i].TblConsp, expected[i].TblConsp) << i;
        EXPECT_EQ(crops[i].yearneeds, expected[i].yearneeds) << i;
        EXPECT_EQ(crops[i].TblKc, expected[i].TblKc) << i;
        EXPECT_EQ(crops[i].CnsmpType.str(), expected[i].CnsmpType.str()) << i;
    }

    // All or nothing: incomplete data or an unknown crop changes no crop.
    const ConsumptorList before = crops;
    // Incomplete data and an unknown crop id both throw before any crop changes, so all tables
    // stay as they were.
    EXPECT_THROW(RecomputeCrops(crops, MeteoInput{MethPenmanMonteith, 40, 0, Repeat({10, 25})}, CropsRec), InputError);
    crops[1].CnsmpId = 51;
    EXPECT_THROW(RecomputeCrops(crops, first, CropsRec), InputError);
    crops[1].CnsmpId = before[1].CnsmpId;
    for (std::size_t i = 0; i < crops.size(); ++i)
        EXPECT_EQ(crops[i].TblConsp, before[i].TblConsp) << i;
}

TEST_F(Assembly, RecomputeIrrigationUserFromItsStoredData)
{
    const MeteoInput meteo{MethModBlaneyCriddle, 35, 0, Repeat({18, 0.5, 8, 3})};
    WatConsRec.clear();
    AddExRecIrig(WatConsRec, meteo, 60, 2, 30, 0);
    WatUserRec.append();
    AddMeteoData(WatUserRec, meteo, 0);
    ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, "Valley", 1, 0);
    AddGroup(2, {1});
    const TWaterUser built = WatUserRec[0];

    // Stored without needs, as a load reads it: the recompute gives them back.
    WaterUserList users = WatUserRec;
    users.edit(0)->TblMonthNeeds = {};
    users.edit(0)->YearNeeds = 0;
    users.edit(0)->WatConsRec[0].TblConsp = {};
    // The needs are rebuilt from the stored meteorological data and curves. The group holding user
    // 1 follows, and the global list is not touched.
    RecomputeIrrigationUser(users, 0, CropsRec);
    EXPECT_EQ(users[0].TblMonthNeeds, built.TblMonthNeeds);
    EXPECT_EQ(users[0].YearNeeds, built.YearNeeds);
    EXPECT_EQ(users[0].WatConsRec[0].TblConsp, built.WatConsRec[0].TblConsp);
    EXPECT_EQ(users[1].YearNeeds, built.YearNeeds); // its group follows
    EXPECT_EQ(WatUserRec[0].YearNeeds, built.YearNeeds);
}
