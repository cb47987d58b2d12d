#include "core/Checks.h"

#include "core/RcrdFuncs.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(Texts(CheckFarmEntry(false, -3, needs)),
              (std::vector<std::string>{"No Animal selected", "The population must be a positive integer number",
                                        "The Value of water needs for month 3 must be a positive real number",
                                        "The Value of water needs for month 11 must be a positive real number"}));
    EXPECT_TRUE(CheckFarmEntry(true, 5, {}).empty()); // the animal's defaults stand

    auto intake = Twelve(2.0), discharge = Twelve(1.0);
    intake[0] = Entry();   // discharge not compared with a bad intake
    discharge[1] = 2.5;    // more than its intake
    discharge[2] = 2.0;    // equal is fine
    discharge[3] = -1.0;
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
    EXPECT_EQ(Texts(CheckCropEntry(false, 10, 0, kc)),
              (std::vector<std::string>{"No Crop selected", "The semination day must be an integer between 1 and 365",
                                        "Coefficient Kc late must be a positive real number",
                                        "Coefficient L ini must be a positive real number"}));
    EXPECT_EQ(Texts(CheckCropEntry(true, WholeEntry(), 366, {})),
              (std::vector<std::string>{"The area must be a positive integer number",
                                        "The semination day must be an integer between 1 and 365"}));
}

std::vector<std::vector<MeteoCell>> Grid(int columns, double value, bool integral)
{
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
        {MethEmpirical, negative, std::nullopt, 2, data, ""},
        {MethEmpirical, Grid(1, 4, true), std::nullopt, 4, "Values from 1 to 3 are expected as heat index!", ""},
        {MethEmpirical, Grid(1, 3, true), std::nullopt, 4, "", ""},
    };
    for (const auto& c : cases) {
        const auto failure = CheckMeteoEntry(c.method, c.rows, c.latitude, c.zone);
        EXPECT_EQ(FirstText(failure), c.expected) << c.detail;
        EXPECT_EQ(failure ? failure->detail : std::string(), c.detail) << c.expected;
    }
}

} // namespace
} // namespace velnor
