/*
 * Tests the validation routines: the entry checks behind each editor's form, and the checks of a
 * whole stored scenario. The water-supply and meteorological checks stop at the first failure and
 * return an optional. The farm, industry and crop checks gather every failure in a fixed order.
 * MessageText turns a CheckMessage into the text shown. One test sweeps the boundary inputs of
 * every evapotranspiration method for finite, non-negative results. The StoredUsers fixture builds
 * one user of each category plus a group through the editors' operations. Each case breaks one
 * rule on a copy and compares the message CheckStoredUsers gives.
 */
#include "Fixture.h"

#include "core/Checks.h"
#include "core/RcrdFuncs.h"
#include "core/WaterNeedFnct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace velnor {
namespace {

std::vector<std::string> Texts(const std::vector<CheckMessage>& messages)
{
    std::vector<std::string> texts;
    for (const CheckMessage& m : messages)
        texts.push_back(MessageText(m));
    return texts;
}

std::string FirstText(const std::optional<CheckMessage>& failure)
{
    // An empty text stands for no failure, so an expected "" means the entry passes.
    return failure ? MessageText(*failure) : std::string();
}

std::vector<Entry> Twelve(Entry value)
{
    return std::vector<Entry>(12, value);
}

TEST(ChecksTest, WaterSupplyStopsAtTheFirstFailure)
{
    const std::string population = "A positive integer value expected for population!";
    const std::string consumption = "A positive real number for consumption is expected for all months!";
    auto oneNegative = Twelve(150.0);
    oneNegative[11] = -1;
    const struct {
        WholeEntry population;
        std::vector<Entry> consumption;
        std::string expected;
    } cases[] = {
        {1000, Twelve(150.0), ""},
        {0, Twelve(0.0), ""},
        {-1, Twelve(Entry()), population},
        {WholeEntry(), Twelve(150.0), population},
        {1000, Twelve(Entry()), consumption},
        {1000, oneNegative, consumption},
        {1000, std::vector<Entry>(11, 150.0), consumption},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstText(CheckWaterSupply(c.population, c.consumption)), c.expected) << c.expected;
}

TEST(ChecksTest, FarmAndIndustryReportEveryFailureInOrder)
{
    auto needs = Twelve(10.0);
    needs[2] = Entry();
    needs[10] = -0.5;
    // Months are numbered from 1 in the messages, so needs[2] is month 3. All failures appear, in
    // field order.
    EXPECT_EQ(Texts(CheckFarmEntry(false, -3, needs)),
              (std::vector<std::string>{"No Animal selected", "The population must be a positive integer number",
                                        "The Value of water needs for month 3 must be a positive real number",
                                        "The Value of water needs for month 11 must be a positive real number"}));
    // With an animal selected and no needs typed, nothing fails.
    EXPECT_TRUE(CheckFarmEntry(true, 5, {}).empty()); // the animal's defaults stand

    auto intake = Twelve(2.0), discharge = Twelve(1.0);
    intake[0] = Entry();   // discharge not compared with a bad intake
    discharge[1] = 2.5;    // more than its intake
    discharge[2] = 2.0;    // equal is fine
    discharge[3] = -1.0;
    // Month 1's bad intake gives only the intake message. A discharge of 2.5 over an intake of 2.0
    // fails, while an equal one passes. A negative discharge gives only the positive-number
    // message.
    EXPECT_EQ(Texts(CheckIndustryEntry(true, WholeEntry(), intake, discharge)),
              (std::vector<std::string>{"The number of units must be a positive integer number",
                                        "The Value of water intake for month 1 must be a positive real number",
                                        "The water discharge for month 2 must be less or equal to the intake",
                                        "The Value of water discharge for month 4 must be a positive real number"}));
}

TEST(ChecksTest, CropChecksTheCoefficientsInTheFormsOrder)
{
    std::vector<Entry> kc = {10.0, 20.0, 30.0, 40.0, 0.3, 1.1, 0.6};
    EXPECT_TRUE(CheckCropEntry(true, 10, 365, kc).empty());
    kc[0] = Entry();  // L ini
    kc[6] = -1.0;     // Kc late
    // Kc late is reported before L ini, so the coefficients follow the form's order rather than
    // their index. Sowing day 0 is out of range.
    EXPECT_EQ(Texts(CheckCropEntry(false, 10, 0, kc)),
              (std::vector<std::string>{"No Crop selected", "The semination day must be an integer between 1 and 365",
                                        "Coefficient Kc late must be a positive real number",
                                        "Coefficient L ini must be a positive real number"}));
    // Day 366 is refused too. An empty coefficient list with a crop selected gives no coefficient
    // message.
    EXPECT_EQ(Texts(CheckCropEntry(true, WholeEntry(), 366, {})),
              (std::vector<std::string>{"The area must be a positive integer number",
                                        "The semination day must be an integer between 1 and 365"}));
}

std::vector<std::vector<MeteoCell>> Grid(int columns, double value, bool integral)
{
    // Twelve rows of equal cells; integral marks whether a cell was typed as a whole number.
    MeteoCell cell;
    cell.value = value;
    cell.integral = integral;
    return std::vector<std::vector<MeteoCell>>(12, std::vector<MeteoCell>(static_cast<std::size_t>(columns), cell));
}

TEST(ChecksTest, MeteorologicalDataStopAtTheFirstFailure)
{
    const std::string data = MeteoDataMessage;
    const std::string latitude = "Latitude must be a real number between (-66.5, 66.5)!";
    auto notNumber = Grid(5, 12, false);
    notNumber[3][1].value.reset();
    auto negative = Grid(1, 2, true);
    negative[5][0].value = -1;
    auto short_ = Grid(4, 1, false);
    short_.pop_back();
    const struct {
        int method;
        std::vector<std::vector<MeteoCell>> rows;
        std::optional<double> latitude;
        WholeEntry zone;
        std::string expected;
        // Latitude −66.5 passes while 66.6 fails, and Blaney-Criddle without a latitude fails. For
        // the empirical method, zones 1 to 4 pass and 5 fails; heat indices must be whole numbers
        // from 1 to 3.
        std::string detail;
    } cases[] = {
        {MethPenmanMonteith, Grid(5, 12, false), 45.0, WholeEntry(), "", ""},
        {MethPenmanMonteith, Grid(5, 12, false), 66.6, WholeEntry(), latitude, ""},
        {MethBlaneyCriddle, Grid(1, 12, false), std::nullopt, WholeEntry(), latitude, ""},
        {MethPenmanMonteith, notNumber, -66.5, WholeEntry(), data, "month 4, column 2 is not a number"},
        {MethModBlaneyCriddle, short_, 10.0, WholeEntry(), data, "12 months of data expected, 11 given"},
        {MethModBlaneyCriddle, Grid(5, 1, false), 10.0, WholeEntry(), data, "month 1: 4 values expected, 5 given"},
        {MethEmpirical, Grid(1, 2, false), std::nullopt, 1, data, "month 1, column 1 is not a whole number"},
        {MethEmpirical, Grid(1, 2, true), std::nullopt, 5, "A climatic zone must be selected!", ""},
        {MethEmpirical, negative, std::nullopt, 2, data, "month 6, column 1: -1 is below 0"},
        {MethEmpirical, Grid(1, 4, true), std::nullopt, 4, "Values from 1 to 3 are expected as heat index!",
         "month 1, column 1: 4"},
        {MethEmpirical, Grid(1, 3, true), std::nullopt, 4, "", ""},
    };
    for (const auto& c : cases) {
        const auto failure = CheckMeteoEntry(c.method, c.rows, c.latitude, c.zone);
        EXPECT_EQ(FirstText(failure), c.expected) << c.detail;
        EXPECT_EQ(failure ? failure->detail : std::string(), c.detail) << c.expected;
    }
}

TEST(ChecksTest, MeteorologicalBoundsByKindOfColumn)
{
    // Penman-Monteith: min temp, max temp, humidity, sunshine, wind; January changed.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::size_t column;
        double value;
        const char* expected;
        std::string detail;
    } cases[] = {
        {0, -90, nullptr, ""},
        {0, -90.5, TemperatureMessage, "month 1, column 1: -90.5 is below -90"},
        {1, 60, nullptr, ""},
        {1, 1e308, TemperatureMessage, "month 1, column 2: 1e+308 is above 60"},
        {2, 100, nullptr, ""},
        {2, 100.5, HumidityMessage, "month 1, column 3: 100.5 is above 100"},
        {2, -1, MeteoDataMessage, "month 1, column 3: -1 is below 0"},
        {3, 744, nullptr, ""},
        {3, 745, SunshineMessage, "month 1, column 4: 745 is above 744"},
        {4, 50, nullptr, ""},
        {4, 50.5, WindSpeedMessage, "month 1, column 5: 50.5 is above 50"},
        {4, -0.1, MeteoDataMessage, "month 1, column 5: -0.1 is below 0"},
        {4, nan, MeteoDataMessage, "month 1, column 5 is not a number"},
    };
    for (const auto& c : cases) {
        auto rows = Grid(5, 10, false);
        rows[0][c.column].value = c.value;
        const auto failure = CheckMeteoEntry(MethPenmanMonteith, rows, 45.0, WholeEntry());
        EXPECT_EQ(FirstText(failure), c.expected ? c.expected : "") << c.detail;
        EXPECT_EQ(failure ? failure->detail : std::string(), c.detail);
    }
    // Winters below zero for every method that takes temperatures.
    EXPECT_FALSE(CheckMeteoEntry(MethBlaneyCriddle, Grid(1, -25, false), 60.0, WholeEntry()));
    auto modified = Grid(4, 60, false);
    for (auto& row : modified) {
        row[0].value = -2;
        row[3].value = 2; // wind
    }
    EXPECT_FALSE(CheckMeteoEntry(MethModBlaneyCriddle, modified, 60.0, WholeEntry()));
}

// Within the bounds of the inputs every method gives a finite ETo of 0 or more,
// far below the bound the stored checks reckon with.
TEST(ChecksTest, EvapotranspirationStaysFiniteWithinTheBounds)
{
    double largest = 0;
    // Each value in the series is repeated for twelve months. Any result that is not finite, or is
    // negative, stops the test and names the method, latitude and value.
    const auto run = [&](int method, std::vector<double> series, double latitude, bool refcrop) {
        std::vector<double> data;
        for (const double v : series)
            data.insert(data.end(), 12, v);
        Months eto{};
        WrapPotEvap(MeteoInput{method, latitude, 2, data}, eto, refcrop);
        for (const double v : eto) {
            ASSERT_TRUE(std::isfinite(v) && v >= 0) << method << " " << latitude << " " << v;
            largest = std::max(largest, v);
        }
    };
    const double temperatures[] = {MinTemperature, 0, MaxTemperature};
    const double humidities[] = {0, 1, MaxHumidity};
    const double sunshines[] = {0, 1, 100, MaxSunshine};
    const double winds[] = {0, MaxWindSpeed};
    // Every combination of the boundary values is tried at four latitudes, including both ends;
    // Penman-Monteith also runs for both reference surfaces.
    for (const double latitude : {MinLatitude, 0.0, 23.5, MaxLatitude})
        for (const double t1 : temperatures) {
            run(MethBlaneyCriddle, {t1}, latitude, true);
            for (const double rh : humidities)
                for (const double sun : sunshines)
                    for (const double u : winds) {
                        run(MethModBlaneyCriddle, {t1, rh, sun, u}, latitude, true);
                        for (const double t2 : temperatures)
                            for (const bool refcrop : {true, false})
                                run(MethPenmanMonteith, {t1, t2, rh, sun, u}, latitude, refcrop);
                    }
        }
    EXPECT_LT(largest, EtoBound / 10);
}

// A scenario of every category, built by the editors' operations: it passes.
class StoredUsers : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        AddTown(1, 10000);
        // Farm 2 holds 100 head of animal 1 and 200 of animal 2, so its units are 300.
        AddConsumptors(CatFarming, 2, "Farm", {{1, 100}, {2, 200}});
        AddConsumptors(CatIndustry, 3, "Plant", {{1, 2}});
        // WatConsRec is cleared before each irrigation user, since ExToIntRec takes the whole list
        // as that user's consumptors.
        WatConsRec.clear();
        const MeteoInput meteo{MethBlaneyCriddle, 38, 0, std::vector<double>(12, 20.0)};
        AddExRecIrig(WatConsRec, meteo, 300, 1, 10, 0);
        WatUserRec.append();
        AddMeteoData(WatUserRec, meteo, 3);
        ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, "Plain", 4, 3);
        WatConsRec.clear();
        // The empirical user has zone 2 and heat indices 1 to 3 over the year.
        const MeteoInput heat{MethEmpirical, 0, 2, {1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 1}};
        AddExRecIrig(WatConsRec, heat, 100, 2, 5, 0);
        WatUserRec.append();
        AddMeteoData(WatUserRec, heat, 4);
        ExToIntRec(WatUserRec, WatConsRec, CatIrrigation, "Hills", 5, 4);
        AddGroup(6, {1, 2});
    }

    // The message for the list changed by `change`, or "" when it passes.
    std::string After(const std::function<void(WaterUserList&)>& change) const
    {
        // The change is made on a copy, so the fixture's list stays valid for every case.
        WaterUserList users = WatUserRec;
        change(users);
        return CheckStoredUsers(users).value_or("");
    }
};

TEST_F(StoredUsers, EveryRuleNamesTheUserTheFieldAndTheRule)
{
    ASSERT_EQ(CheckStoredUsers(WatUserRec), std::nullopt);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string town = "Water user 'Town 1' (id 1): ", farm = "Water user 'Farm' (id 2): ",
                      plant = "Water user 'Plant' (id 3): ", plain = "Water user 'Plain' (id 4): ",
                      hills = "Water user 'Hills' (id 5): ", group = "Water user 'Group 6' (id 6): ";
    const struct {
        const char* what;
        std::function<void(WaterUserList&)> change;
        std::string expected;
    } cases[] = {
        {"unused meteorological fields", [](WaterUserList& u) { u.edit(0)->Latitude = 95; u.edit(1)->TblRelHum[3] = -5;
                                                                // Fields a category or method does not use are not
                                                                // checked: the town's latitude, the farm's humidity,
                                                                // and the humidity cell of Plain's Blaney-Criddle
                                                                // data.
                                                                u.edit(3)->TblRelHum[0] = -5; }, ""},
        {"category", [](WaterUserList& u) { u.edit(0)->Category = 7; },
         town + "category 7: must be 1 (Water Supply), 2 (Farming), 3 (Industry), 4 (Irrigation) or -1 (Group)"},
        {"NUL", [](WaterUserList& u) { u.edit(0)->Toponym = std::string("Town\0 1", 7); },
         "Water user 'Town\\0 1' (id 1): toponym: holds a NUL character, which no text may hold"},
        {"population", [](WaterUserList& u) { u.edit(0)->UnitsNum = -5; },
         town + "population -5, consumption: A positive integer value expected for population!"},
        {"consumption", [](WaterUserList& u) { u.edit(0)->TblConsumpt[2] = nan; },
         town + "population 10000, consumption: A positive real number for consumption is expected for all months!"},
        {"town with a consumptor", [](WaterUserList& u) { u.edit(0)->WatConsRec.resize(1); },
         town + "holds 1 consumptor(s): a water-supply user holds none"},
        {"needs", [](WaterUserList& u) { u.edit(0)->TblMonthNeeds[2] = nan; },
         town + "needs of March nan: must be a finite number of 0 or more"},
        {"yearly needs", [](WaterUserList& u) { u.edit(0)->YearNeeds = -1; },
         town + "yearly needs -1: must be a finite number of 0 or more"},
        {"overflow", [](WaterUserList& u) { u.edit(0)->UnitsNum = 2147483647; u.edit(0)->TblConsumpt.fill(1e300); },
         town + "its needs cannot be computed: they overflow the range of a real number"},
        {"head count", [](WaterUserList& u) { u.edit(1)->WatConsRec[0].UnitsNum = -100; u.edit(1)->UnitsNum = 100; },
         farm + "consumptor 1 (animal 1): The population must be a positive integer number"},
        {"units", [](WaterUserList& u) { u.edit(1)->UnitsNum = 7; },
         farm + "units 7: must be the sum of its consumptors' units, 300"},
        {"units beyond 32 bits", [](WaterUserList& u) { u.edit(1)->WatConsRec[0].UnitsNum = 2147483647; },
         farm + "units of its consumptors add up to 2147483847, more than 2147483647"},
        {"animal", [](WaterUserList& u) { u.edit(1)->WatConsRec[1].CnsmpId = 8; },
         farm + "consumptor 2 (animal 8): not one of the 7 animals of the reference table"},
        {"animal's consumption", [](WaterUserList& u) { u.edit(1)->WatConsRec[1].TblConsp[4] = -1; },
         farm + "consumptor 2 (animal 2): The Value of water needs for month 5 must be a positive real number"},
        {"discharge", [](WaterUserList& u) { u.edit(2)->WatConsRec[0].TblDisch[2] = 1; },
         plant + "consumptor 1 (branch 1): The water discharge for month 3 must be less or equal to the intake"},
        {"branch", [](WaterUserList& u) { u.edit(2)->WatConsRec[0].CnsmpId = -2147483647 - 1; },
         plant + "consumptor 1 (branch -2147483648): not one of the 15 branchs of the reference table"},
        {"method 0", [](WaterUserList& u) { u.edit(3)->MethId = 0; },
         plain + "method 0: must be 1 (empirical), 2 (Blaney-Criddle), 3 (modified Blaney-Criddle) or 4 "
                 "(Penman-Monteith)"},
        {"method 99", [](WaterUserList& u) { u.edit(3)->MethId = 99; }, plain + "method 99: must be 1 (empirical),"},
        {"latitude", [](WaterUserList& u) { u.edit(3)->Latitude = 95; },
         plain + "meteorological data: Latitude must be a real number between (-66.5, 66.5)! (latitude 95)"},
        {"temperature", [](WaterUserList& u) { u.edit(3)->TblMnthMinT[0] = 1e308; },
         plain + "meteorological data: Temperatures must lie between -90 and 60 \u00b0C! (month 1, column 1: "
                 "1e+308 is above 60)"},
        {"winter", [](WaterUserList& u) { u.edit(3)->TblMnthMinT[0] = -30; }, ""},
        {"sowing day", [](WaterUserList& u) { u.edit(3)->WatConsRec[0].Sem_day = 400; },
         plain + "consumptor 1 (crop 1): The semination day must be an integer between 1 and 365"},
        {"Kc", [](WaterUserList& u) { u.edit(3)->WatConsRec[0].TblKc[5] = nan; },
         plain + "consumptor 1 (crop 1): Coefficient Kc mid must be a positive real number"},
        {"crop need", [](WaterUserList& u) { u.edit(3)->WatConsRec[0].TblConsp[0] = -1; },
         plain + "consumptor 1 (crop 1): crop water need of January -1: must be a finite number of 0 or more"},
        {"huge Kc that computes", [](WaterUserList& u) { u.edit(3)->WatConsRec[0].TblKc[5] = 1e300; }, ""},
        {"Kc that overflows", [](WaterUserList& u) { u.edit(3)->WatConsRec[0].TblKc[5] = 1e307; },
         plain + "its crop needs cannot be computed: they overflow the range of a real number"},
        {"zone", [](WaterUserList& u) { u.edit(4)->TblRelHum[0] = 7; },
         hills + "meteorological data: A climatic zone must be selected! (zone 7)"},
        {"heat index", [](WaterUserList& u) { u.edit(4)->TblMnthMinT[5] = 2.5; },
         hills + "meteorological data: Meteorological data must be positive and empirical method uses only "
                 "Integers! (month 6, column 1 is not a whole number)"},
        {"group's units", [](WaterUserList& u) { u.edit(5)->UnitsNum = 5; },
         group + "units 5: must be its number of members, 2"},
        {"member's units", [](WaterUserList& u) { u.edit(5)->WatConsRec[1].UnitsNum = 2; },
         group + "consumptor 2 (member 2): units 2: a member counts 1"},
        {"empty group", [](WaterUserList& u) { u.edit(5)->WatConsRec.clear(); u.edit(5)->UnitsNum = 0; },
         group + "no members: a group has at least one"},
        {"missing member", [](WaterUserList& u) { u.edit(5)->WatConsRec[1].CnsmpId = 99; },
         group + "member 2 (id 99): no water user of the scenario has this id"},
        {"group in a group", [](WaterUserList& u) { u.edit(5)->WatConsRec[1].CnsmpId = 6; },
         group + "member 2 (id 6): is a group; groups cannot contain groups"},
        {"member twice", [](WaterUserList& u) { u.edit(5)->WatConsRec[1].CnsmpId = 1; },
         group + "member 2 (id 1): listed twice"},
        {"identifier twice", [](WaterUserList& u) { u.edit(2)->Geo_id = 3; u.edit(4)->Geo_id = 3; },
         plant.substr(0, plant.size() - 2) + ": id 3 is used by a later water user too"},
    };
    // Only the start of the message is compared, so a message may carry further detail after the
    // expected text.
    for (const auto& c : cases) {
        const std::string got = After(c.change);
        if (c.expected.empty())
            EXPECT_EQ(got, "") << c.what;
        else
            EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.what << "\n" << got;
    }
}

TEST_F(StoredUsers, OnlyAGroupIsRefusedAsAMember)
{
    for (std::size_t i = 0; i < WatUserRec.size(); ++i) {
        const TWaterUser& user = WatUserRec[i];
        // Only a group is refused as a member; for any other user the rule is nullptr.
        const char* rule = CheckGroupMember(user);
        if (user.Category == CatGroup)
            EXPECT_STREQ(rule, "is a group; groups cannot contain groups");
        else
            EXPECT_EQ(rule, nullptr) << user.Category;
    }
}

TEST_F(StoredUsers, GroupTotalsThatOverflowAreRefused)
{
    // Four plants of 1e306 hm3 a month each: each one's needs are finite, their sum is not.
    WaterUserList users;
    ConsumptorList members;
    for (int id = 1; id <= 4; ++id) {
        ConsumptorList branch;
        // Adding again at position 0 keeps the filled tables and works the yearly need out from
        // them.
        AddExRecInd(branch, 1, 1, 0);
        branch[0].TblIntake.fill(1e306);
        branch[0].TblDisch.fill(0);
        branch[0].TblConsp.fill(1e306);
        AddExRecInd(branch, 1, 1, 0);
        users.append();
        ExToIntRec(users, branch, CatIndustry, "Big", id, id - 1);
        // Each plant alone passes the stored-user check.
        ASSERT_EQ(CheckStoredUser(users[static_cast<std::size_t>(id - 1)]), std::nullopt);
        AddExRecGrpAt(members, users, id, id - 1, id - 1);
        // Zeroed copies make the group's own record look small, so the group alone passes
        // CheckStoredUser.
        members.back().TblConsp = {}; // copies taken when the members were small
        members.back().yearneeds = 0;
    }
    users.append();
    ExToIntRec(users, members, CatGroup, "All", 5, 4);
    users.setNeeds(4, 0, {});
    ASSERT_EQ(CheckStoredUser(users[4]), std::nullopt);
    // FindStoredUsersFailure sums the members' needs from the list itself. This is what catches
    // the overflow, at the group's position 4.
    const auto failure = FindStoredUsersFailure(users);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->position, 4u);
    EXPECT_EQ(failure->message, "Water user 'All' (id 5): the needs of its members add up beyond the range of a real number");
}

} // namespace
} // namespace velnor
