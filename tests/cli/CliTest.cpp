/*
 * Drives the eto, compute and report commands in-process through string streams, and the built
 * program through the shell, checking their tables, messages and exit statuses. The Cli fixture
 * prepares the core and the exchange code page before each test and gives each test a TestDir for
 * its inputs and exported files. Across the tests the statuses follow one rule: 0 for success, 1
 * when a file cannot be read or written, and 2 when arguments or data are refused. On a refusal
 * standard output stays empty, and compute leaves no export file behind.
 */
#include "cli/Commands.h"
#include "CliSupport.h"

#include "core/DataTables.h"
#include "core/ExchangeFile.h"
#include "core/RcrdFuncs.h"
#include "core/Text.h"
#include "core/WaterNeedFnct.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace velnor;
using namespace velnor::cli;
using velnor::cli::test::Lines;
using velnor::cli::test::ReadAll;
using velnor::cli::test::Result;

namespace {

// Fixture for the in-process tests; gtest builds a fresh one for each test, so each test gets its
// own TestDir and a freshly applied setup.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        StaticToDynamic();
        // Set before every test. The Greek toponym check in
        // FullScenarioExportReportAndSecondExport relies on Windows-1253 being the page used when
        // no --code-page is given.
        SetExchangeCodePage("WINDOWS-1253");
    }

    std::string Path(const std::string& name) const { return dir_.path(name); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // Binary mode lets CR bytes and NULs reach the file unchanged, which EtoReadsAFile and the
        // NUL test rely on. The temporary stream is closed at the end of this statement, so the
        // file is complete before its path is handed to a command.
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

    // Runs eto with input as its standard input and returns the exit status, standard output and
    // standard error together; Compute and Report below capture the same way, without standard
    // input.
    static Result Eto(const std::vector<std::string>& args, const std::string& input)
    {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = RunEto(args, in, out, err);
        return {status, out.str(), err.str()};
    }
    static Result Compute(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = RunCompute(args, out, err);
        return {status, out.str(), err.str()};
    }
    static Result Report(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = RunReport(args, out, err);
        return {status, out.str(), err.str()};
    }

    test::TestDir dir_{"velnor-cli-"};
};

// Builds twelve newline-terminated copies of one line, one per month. Repeat12("20") is "20\n"
// twelve times, 36 characters, so substr(3) later drops exactly one month.
std::string Repeat12(const std::string& line)
{
    std::string text;
    for (int m = 0; m < 12; ++m)
        text += line + "\n";
    return text;
}

// Parses what follows the last comma of a CSV row: for "January,80.83" rfind finds the comma at
// index 7 and stod reads "80.83". A tail that is not a number makes stod throw, which fails the
// test.
double ValueOf(const std::string& csvLine)
{
    return std::stod(csvLine.substr(csvLine.rfind(',') + 1));
}

} // namespace

TEST_F(Cli, EtoTablesOfEveryMethod)
{
    // Twelve identical five-column months. The output must be a header, twelve month rows and a
    // Total row, 14 lines in all, with values checked to two decimals.
    const Result pm = Eto({"--method", "penman-monteith", "--latitude", "38"}, Repeat12("20\t30\t0.6\t0.7\t2"));
    ASSERT_EQ(pm.status, 0) << pm.err;
    const auto lines = Lines(pm.out);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "month,eto_mm");
    EXPECT_EQ(lines[1].rfind("January,", 0), 0u);
    EXPECT_NEAR(ValueOf(lines[1]), 80.83, 0.005);
    EXPECT_NEAR(ValueOf(lines[7]), 168.98, 0.005);
    EXPECT_EQ(lines[13].rfind("Total,", 0), 0u);

    const Result water = Eto({"--method", "penman-monteith", "--latitude", "38", "--water"}, Repeat12("20 30 60 70 2"));
    ASSERT_EQ(water.status, 0) << water.err;
    EXPECT_NEAR(ValueOf(Lines(water.out)[1]), 59.07, 0.005);

    // --latitude=38 checks that the option is also read in its joined form.
    const Result bc = Eto({"--method", "blaney-criddle", "--latitude=38"}, Repeat12("20"));
    ASSERT_EQ(bc.status, 0) << bc.err;
    EXPECT_NEAR(ValueOf(Lines(bc.out)[1]), 117.92, 0.005);

    // Empirical input is one integer per month. With zone 2 and value 2 each month reads 180, so
    // the Total is 12 × 180 = 2160.
    const Result emp = Eto({"--method", "empirical", "--zone", "2"}, Repeat12("2"));
    ASSERT_EQ(emp.status, 0) << emp.err;
    EXPECT_EQ(Lines(emp.out)[5], "May,180");
    EXPECT_EQ(Lines(emp.out)[13], "Total,2160");

    // Columns may also be separated by commas.
    const Result mbc = Eto({"--method", "mod-blaney-criddle", "--latitude", "38"}, Repeat12("20,60,70,2"));
    ASSERT_EQ(mbc.status, 0) << mbc.err;
    Months expected{};
    // The expected value comes straight from the core. Its input is laid out variable by variable:
    // twelve months of 20, then of 60, of 70 and of 2, 48 values in all. The CLI row must equal
    // FormatGeneral of the result exactly.
    std::vector<double> data;
    for (double v : {20.0, 60.0, 70.0, 2.0})
        data.insert(data.end(), 12, v);
    WrapPotEvap(MeteoInput{MethModBlaneyCriddle, 38, 0, data}, expected, true);
    EXPECT_EQ(Lines(mbc.out)[1], "January," + FormatGeneral(expected[0]));
}

TEST_F(Cli, EtoReadsAFile)
{
    // Each line ends in CR LF, so the reader must drop the CR before it parses the integer.
    const std::string file = Write("meteo.txt", Repeat12("2\r"));
    const Result r = Eto({"--method", "empirical", "--zone", "1", file}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out)[1], "January,210");
    // A missing input file is an I/O failure, status 1, whereas refused data gives 2.
    EXPECT_EQ(Eto({"--method", "empirical", "--zone", "1", Path("missing.txt")}, "").status, 1);
}

TEST_F(Cli, EtoChecksAsTheMeteorologicalForm)
{
    // Each case pairs arguments and standard input with a piece of the expected error text.
    // Matching a substring lets a case check only the detail line it cares about.
    const struct {
        std::vector<std::string> args;
        std::string input;
        const char* message;
    } cases[] = {
        {{"--method", "blaney-criddle"}, Repeat12("20"), "Latitude must be a real number between (-66.5, 66.5)!"},
        {{"--method", "blaney-criddle", "--latitude", "66.6"}, Repeat12("20"),
         "Latitude must be a real number between (-66.5, 66.5)!"},
        {{"--method", "penman-monteith", "--latitude", "38"}, "-95 30 60 70 2\n" + Repeat12("10 30 60 70 2").substr(14),
         "Temperatures must lie between -90 and 60 \u00b0C!\nmonth 1, column 1: -95 is below -90"},
        {{"--method", "penman-monteith", "--latitude", "38"}, Repeat12("10 30 60 70 2").substr(14) + "10 30 -6 70 2\n",
         "Meteorological data must be positive and empirical method uses only Integers!\nmonth 12, column 3: -6 is "
         "below 0"},
        {{"--method", "mod-blaney-criddle", "--latitude", "38"}, Repeat12("10 60 70 2").substr(11) + "10 60 70 55\n",
         "Wind speed must not be above 50 m/s!\nmonth 12, column 4: 55 is above 50"},
        {{"--method", "blaney-criddle", "--latitude", "38"}, Repeat12("abc"),
         "Meteorological data must be positive and empirical method uses only Integers!"},
        {{"--method", "empirical", "--zone", "2"}, Repeat12("2.0"),
         "Meteorological data must be positive and empirical method uses only Integers!"},
        {{"--method", "empirical", "--zone", "2"}, Repeat12("4"), "Values from 1 to 3 are expected as heat index!"},
        {{"--method", "empirical"}, Repeat12("2"), "A climatic zone must be selected!"},
        {{"--method", "empirical", "--zone", "5"}, Repeat12("2"), "A climatic zone must be selected!"},
        {{"--method", "blaney-criddle", "--latitude", "38"}, "20\n20\n",
         "Meteorological data must be positive and empirical method uses only Integers!"},
        {{"--method", "blaney-criddle", "--latitude", "38", "--water"}, Repeat12("20"),
         "--water is for the penman-monteith method only"},
        {{"--method", "hargreaves", "--latitude", "38"}, Repeat12("20"), "Unknown method"},
        {{"--latitude", "38"}, Repeat12("20"), "Usage"},
        {{"--method", "blaney-criddle", "--latitude", "38"}, Repeat12("1e308"),
         "\nmonth 1, column 1: 1e+308 is above 60"},
        // An empty cell is refused where it is, rather than moving the values after it.
        {{"--method", "penman-monteith", "--latitude", "38"}, "20,,30,60,8,2\n" + Repeat12("20,30,60,8,2").substr(13),
         "Integers!\nmonth 1, column 2 is empty"},
        {{"--method", "penman-monteith", "--latitude", "38"}, Repeat12("20,30,60,8,2").substr(13) + "20\t30\t60\t8\t\n",
         "\nmonth 12, column 5 is empty"},
        {{"--method", "mod-blaney-criddle", "--latitude", "38"}, Repeat12("20, 60,70,2").substr(12) + " , 60, 70, 2\n",
         "\nmonth 12, column 1 is empty"},
        {{"--method", "blaney-criddle", "--latitude", "38"}, Repeat12("20").substr(3) + "1e400\n",
         "\nmonth 12, column 1 is out of range"},
        {{"--method", "empirical", "--zone", "99999999999999999999"}, Repeat12("2"), "A climatic zone must be selected!"},
    };
    // Every refusal must exit 2 and print nothing to standard output. Cases built with substr drop
    // the first month of Repeat12, whose lines are 14, 11, 13, 12 or 3 characters long. They then
    // add one faulty month at the start or the end, so the month reported is 1 or 12.
    for (const auto& c : cases) {
        const Result r = Eto(c.args, c.input);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // The bound itself is accepted: -66.5 succeeds, while 66.6 is refused above.
    EXPECT_EQ(Eto({"--method", "blaney-criddle", "--latitude", "-66.5"}, Repeat12("20")).status, 0);
}

// Temperatures below zero are accepted; a month a formula makes negative is 0.
TEST_F(Cli, EtoOfWintersBelowZero)
{
    const Months tmin = {-45, -42, -30, -15, -2, 7, 10, 6, -2, -15, -35, -43};
    const Months tmax = {-35, -30, -15, 0, 12, 21, 24, 20, 10, -4, -25, -33};
    std::string text;
    // Each row gives tmin, tmax, then 75, 30 and 1. The reference Penman call below receives these
    // as 0.75, 0.3 and 1.
    for (std::size_t m = 0; m < 12; ++m)
        text += FormatGeneral(tmin[m]) + " " + FormatGeneral(tmax[m]) + " 75 30 1\n";
    // Both runs are checked against a direct Penman call, whose last argument is the negation of
    // the --water flag.
    for (const bool water : {false, true}) {
        std::vector<std::string> args = {"--method", "penman-monteith", "--latitude", "62"};
        if (water)
            args.push_back("--water");
        const Result r = Eto(args, text);
        ASSERT_EQ(r.status, 0) << r.err;
        Months formula{};
        Penman(tmax, tmin, Months{0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75, 0.75},
               Months{0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3},
               Months{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, formula, 62, 100, !water);
        const auto lines = Lines(r.out);
        // Counts the months the formula puts below zero. The CLI must print those as 0, and every
        // other month within a relative 1e-12, or an absolute 1e-12 when the value is below 1.
        int zeros = 0;
        for (std::size_t m = 0; m < 12; ++m) {
            const double shown = ValueOf(lines[m + 1]);
            if (formula[m] < 0) {
                ++zeros;
                EXPECT_EQ(shown, 0) << m;
            } else {
                EXPECT_NEAR(shown, formula[m], 1e-12 * std::max(1.0, formula[m])) << m;
            }
        }
        EXPECT_EQ(zeros, water ? 3 : 0); // open water in December, January and February
    }
}

TEST_F(Cli, EtoReadsSpreadsheetText)
{
    // The plain blank-separated run is the reference that every variant below must reproduce byte
    // for byte.
    const Result plain = Eto({"--method", "penman-monteith", "--latitude", "38"}, Repeat12("20 30 60 8 2"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    // A byte-order mark, separators with blanks around them, aligned blanks, CRLF.
    for (const std::string& text : {"\xEF\xBB\xBF" + Repeat12("20\t30\t60\t8\t2"), Repeat12("20 , 30,60 ,8,  2\r"),
                                    Repeat12("  20   30  60 8 2  ")}) {
        const Result r = Eto({"--method", "penman-monteith", "--latitude", "38"}, text);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, plain.out);
    }
}

TEST_F(Cli, FullScenarioExportReportAndSecondExport)
{
    // VELNOR_CLI_TEST_DATA is a macro naming the directory that holds the five-user scenario.
    const std::string scenario = std::string(VELNOR_CLI_TEST_DATA) + "/five-categories.json";
    const Result first = Compute({scenario, "--export", Path("a.bin")});
    ASSERT_EQ(first.status, 0) << first.err;
    const auto rows = Lines(first.out);
    // A header plus one row per water user.
    ASSERT_EQ(rows.size(), 6u);
    // A name holding a comma and quotes is written as a quoted CSV field with each inner quote
    // doubled. The last column is the year: 12 × 0.0366 = 0.4392.
    EXPECT_EQ(rows[1], "1,Water Supply,\"Town, \"\"Old\"\"\",10000,0.0366,0.0366,0.0366,0.0366,0.0366,0.0366,"
                       "0.0366,0.0366,0.0366,0.0366,0.0366,0.0366,0.4392");
    EXPECT_EQ(rows[2].rfind("2,Farming,Farm,300,0.000305,", 0), 0u);
    EXPECT_EQ(rows[5].rfind("5,Group,Coast,3,", 0), 0u);

    const Result report = Report({Path("a.bin")});
    ASSERT_EQ(report.status, 0) << report.err;
    // Reading the export back must reproduce the computed table exactly, so nothing shown is lost
    // in the file.
    EXPECT_EQ(report.out, first.out);

    ASSERT_EQ(Compute({scenario, "--export", Path("b.bin")}).status, 0);
    // Two exports of the same scenario must be byte-identical, and the file holds one fixed-size
    // record per user.
    EXPECT_EQ(ReadAll(Path("a.bin")), ReadAll(Path("b.bin")));
    EXPECT_EQ(ReadAll(Path("a.bin")).size(), 5 * ExchangeRecordSize);

    // The Greek toponym survives Windows-1253; under Windows-1252 it cannot be held.
    EXPECT_NE(report.out.find("\u03a0\u03b5\u03b4\u03b9\u03ac\u03b4\u03b1"), std::string::npos);
    // Exported with a code page that cannot hold these letters, the name comes back with a
    // question mark for each of its seven letters.
    ASSERT_EQ(Compute({scenario, "--export", Path("c.bin"), "--code-page", "WINDOWS-1252"}).status, 0);
    EXPECT_NE(Report({Path("c.bin")}).out.find(",???????,"), std::string::npos);

    // In m3 the year column is a million times the hm3 figure: 0.4392 becomes 439200.
    const Result m3 = Report({Path("a.bin"), "--unit", "m3"});
    EXPECT_EQ(Lines(m3.out)[1].substr(Lines(m3.out)[1].rfind(',')), ",439200");
}

TEST_F(Cli, ComputeFollowsTheEditorsStoring)
{
    const std::string file = Write("s.json", R"({"water_users": [
        {"category": "Industry", "toponym": "Plant", "branches": [{"branch": "Food", "units": 2,
          "intake": [0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02,0.02],
          "discharge": [0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.01,0.015]}]},
        {"category": "Farming", "toponym": "Farm", "animals": [{"animal": "Cattles", "count": 10,
          "consumption": [0,50,50,50,50,50,50,50,50,50,50,50]}, {"animal": 7, "count": 0}]},
        {"category": "Water Supply", "toponym": "Village", "population": 500,
          "consumption": [100,100,100,100,100,100,100,100,100,100,100,200]},
        {"category": "Water Supply", "population": 1},
        {"category": "Group", "members": [3, 4]}
    ]})");
    // Ids are given in file order because none of these users sets an id.
    const Result r = Compute({file});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(r.out);
    // Consumption is intake minus discharge; ids follow in file order.
    EXPECT_EQ(rows[1].rfind("1,Industry,Plant,2,0.02,", 0), 0u) << rows[1];
    // Plant has 2 units, each consuming 0.02 − 0.01 = 0.01 a month and 0.005 in December. January
    // therefore shows 0.02, December 0.01, and the year 2 × (11 × 0.01 + 0.005) = 0.23.
    EXPECT_NE(rows[1].find(",0.01,0.23"), std::string::npos) << rows[1];
    // A typed 0 for January is kept; the chickens count nothing.
    EXPECT_EQ(rows[2].rfind("2,Farming,Farm,10,0,", 0), 0u) << rows[2];
    // 500 people at 100 litres a day over 30.5 days make 1525 m3, shown as 0.001525 hm3.
    EXPECT_EQ(rows[3].rfind("3,Water Supply,Village,500,0.001525,", 0), 0u) << rows[3];
    // Names left out: empty, as the editors start; "new Group", as the group panel.
    EXPECT_EQ(rows[4].rfind("4,Water Supply,,1,", 0), 0u) << rows[4];
    // The group's units column shows 2 for its two members, 3 and 4.
    EXPECT_EQ(rows[5].rfind("5,Group,new Group,2,", 0), 0u) << rows[5];
}

TEST_F(Cli, ComputeRefusesBadDescriptions)
{
    // Meteorological fields for the Irrigation cases that must get past the meteo check to reach
    // the crop checks.
    const std::string meteo = R"("method": "blaney-criddle", "latitude": 38, "meteo": [20,20,20,20,20,20,20,20,20,20,20,20])";
    const struct {
        std::string users;
        const char* message;
    } cases[] = {
        {R"({"category": "Water Supply", "population": -5})", "A positive integer value expected for population!"},
        {R"({"category": "Water Supply", "population": 12.5})", "A positive integer value expected for population!"},
        {R"({"category": "Water Supply", "population": 5, "consumption": [1,2,3]})",
         "A positive real number for consumption is expected for all months!"},
        {R"({"category": "Farming", "animals": []})", "Nothing to add!"},
        {R"({"category": "Farming", "animals": [{"animal": "Dogs", "count": -1}]})",
         "Error Messages:\nNo Animal selected\nThe population must be a positive integer number"},
        {R"({"category": "Industry", "branches": [{"branch": 1, "units": "x", "intake": [1,1,-1,1,1,1,1,1,1,1,1,1],
            "discharge": [2,1,1,1,1,1,1,1,1,1,1,1]}]})",
         "Error Messages:\nThe number of units must be a positive integer number\n"
         "The water discharge for month 1 must be less or equal to the intake\n"
         "The Value of water intake for month 3 must be a positive real number"},
        {R"({"category": "Irrigation", "crops": [{"crop": 1, "area": 1, "sowing_day": 1}]})",
         "Meteorological Data must be given first!"},
        {R"({"category": "Irrigation", )" + meteo + R"(, "crops": [{"crop": 1, "area": 1, "sowing_day": 366, "kc": []}]})",
         "Error Messages:\nThe semination day must be an integer between 1 and 365\n"
         "Coefficient Kc mid must be a positive real number\nCoefficient Kc late must be a positive real number\n"
         "Coefficient Kc ini must be a positive real number\nCoefficient L ini must be a positive real number\n"
         "Coefficient L dev must be a positive real number\nCoefficient L mid must be a positive real number\n"
         "Coefficient L late must be a positive real number"},
        {R"({"category": "Irrigation", "method": "blaney-criddle", "latitude": 70, "meteo": [], "crops": []})",
         "Latitude must be a real number between (-66.5, 66.5)!"},
        {R"({"category": "Group", "members": [1]})", "Group member 1 is not a water user defined before the group"},
        {R"({"category": "Water Supply", "id": 1, "population": 1}, {"category": "Group", "members": [1, 1]})",
         "Group member 1 is listed twice"},
        {R"({"category": "Water Supply", "id": 1, "population": 1}, {"category": "Group", "id": 2, "members": [1]},
            {"category": "Group", "members": [2]})",
         "Group member 2 is a group"},
        {R"({"category": "Water Supply", "id": 1, "population": 1}, {"category": "Water Supply", "id": 1, "population": 1})",
         "The id 1 is used twice"},
        {R"({"category": "Town"})", "Unknown category \"Town\""},
        {R"({"category": "Water Supply", "id": 18446744073709551615, "population": 1})", "The id must be a whole number"},
        {R"({"category": "Water Supply", "toponym": "Big", "population": 1000,
            "consumption": [1e308,0,0,0,0,0,0,0,0,0,0,0]})",
         "Water user 1 (\"Big\"): Floating point overflow"},
        {R"({"category": "Water Supply", "population": 18446744073709551615})",
         "A positive integer value expected for population!"},
        {R"({"category": "Water Supply", "id": 2147483647, "population": 1}, {"category": "Water Supply", "population": 1})",
         "Water user 2: No new water-user identifier: 2147483647 is in use"},
        {R"({"category": "Farming", "animals": [{"animal": 1, "count": 2147483647}, {"animal": 2, "count": 1}]})",
         "Water user 1: The units of the water user add up to 2147483648"},
        {R"({"category": "Farming", "toponym": "Farm", "animals": [3]})",
         "Water user 1 (\"Farm\"): Animal 1 must be an object such as {\"animal\": \"Cattles\", \"count\": 100}, "
         "not a number"},
        {R"({"category": "Industry", "branches": [{"branch": 1, "units": 1}, "Food"]})",
         "Water user 1: Branch 2 must be an object such as {\"branch\": \"Food\", \"units\": 2}, not a text"},
        {R"({"category": "Irrigation", "method": "empirical", "zone": 1, "meteo": [2,2,2,2,2,2,2,2,2,2,2,2],
            "crops": [[1, 10, 100]]})",
         "Water user 1: Crop 1 must be an object such as {\"crop\": \"Cereals: Wheat\""},
        {R"({"category": 4})",
         "Water user 1: \"category\" must be a text (Water Supply, Farming, Industry, Irrigation or Group), not a number"},
        {R"({"category": "Irrigation", "method": ["empirical"], "meteo": [], "crops": []})",
         "Water user 1: \"method\" must be a text (penman-monteith, mod-blaney-criddle, blaney-criddle or empirical), "
         "not a list"},
        {R"({"category": "Water Supply", "toponym": null, "population": 1})",
         "Water user 1: \"toponym\" must be a text (the water user's name), not null"},
        {R"({"category": "Water Supply", "id": true, "population": 1})", "The id must be a whole number, not true or false"},
        {R"(7)", "Water user 1: A water user must be an object, not a number"},
        {R"({"category": "Water Supply", "id": 1, "population": 1}, {"category": "Group", "members": [1, {"id": 1}]})",
         "Water user 2: Group member {...} is not a water user defined before the group"},
    };
    // Each case becomes the whole water_users list of its own file. A refused description must
    // exit 2, print nothing and leave no export file, even when the users before the faulty one
    // are valid.
    for (const auto& c : cases) {
        const std::string file = Write("bad.json", "{\"water_users\": [" + c.users + "]}");
        const Result r = Compute({file, "--export", Path("out.bin")});
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    }
    const Result broken = Compute({Write("broken.json", "{\"water_users\": [")});
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("broken.json: not a valid description: parse error at line 1, column 18"), std::string::npos)
        << broken.err;
    // A number beyond double range is refused while parsing, and its text is quoted as written.
    const Result huge =
        Compute({Write("huge.json", "{\"water_users\": [{\"category\": \"Water Supply\", \"population\": 1e400}]}")});
    EXPECT_EQ(huge.status, 2);
    EXPECT_NE(huge.err.find("huge.json: the number 1e400 is out of range"), std::string::npos) << huge.err;
    // A missing description gives 1. An unknown --unit such as km3 is refused with 2, even for an
    // empty valid list.
    EXPECT_EQ(Compute({Path("missing.json")}).status, 1);
    EXPECT_EQ(Compute({Write("ok.json", R"({"water_users": []})"), "--unit", "km3"}).status, 2);
}

// The description is read as it is parsed: the water users one at a time, anything
// else beside them parsed and left aside.
TEST_F(Cli, DescriptionsAroundTheListOfWaterUsers)
{
    const std::string town = R"({"category": "Water Supply", "toponym": "Town", "population": 100})";
    // Values beside water_users are parsed and ignored, whether they are nested under an unrelated
    // key or come after the list. The output is the header plus one user.
    const Result ok = Compute({Write("extra.json", R"({"note": {"a": [1, {"b": null}]}, "water_users": [)" + town +
                                                       R"(], "more": [true, "x"]})")});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(Lines(ok.out).size(), 2u);
    const struct {
        std::string text;
        std::string message;
    } refused[] = {
        {"[" + town + "]", "The scenario must be an object with a list \"water_users\""},
        {R"({"water_users": 3})", "The scenario must be an object with a list \"water_users\""},
        {R"({"water_users": {"a": 1}})", "The scenario must be an object with a list \"water_users\""},
        {R"({"users": []})", "The scenario must be an object with a list \"water_users\""},
        {R"({"water_users": [], "water_users": [)" + town + "]}", "\"water_users\" is given twice"},
        {R"({"water_users": [)" + town + R"(, {"category": "Town"}]})", "Water user 2: Unknown category \"Town\""},
        {R"({"water_users": [)" + town + ", 7]}", "Water user 2: A water user must be an object, not a number"},
        {R"({"water_users": [)" + town + "]", "not a valid description: parse error"},
    };
    // Each refused shape exits 2 with no output and no export file. In the last case the one user
    // is read in full, but the missing closing brace still fails the parse, so a truncated file is
    // never exported.
    for (const auto& c : refused) {
        const Result r = Compute({Write("bad.json", c.text), "--export", Path("out.bin")});
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    }
}

TEST_F(Cli, ExportRefusesWhatTheFileCannotHoldUnlessCut)
{
    // Empty holds one animal counted 0. Mixed holds one counted 0 beside one counted 5. Both hold
    // a consumptor without units.
    const std::string file = Write("zero.json", R"({"water_users": [
        {"category": "Water Supply", "toponym": "Town", "population": 100},
        {"category": "Farming", "toponym": "Empty", "animals": [{"animal": 1, "count": 0}]},
        {"category": "Farming", "toponym": "Mixed", "animals": [{"animal": 1, "count": 0}, {"animal": 2, "count": 5}]}]})");
    const Result refused = Compute({file, "--export", Path("out.bin")});
    EXPECT_EQ(refused.status, 2);
    // Without --cut the whole export is refused, and every offending user is listed, not only the
    // first.
    EXPECT_EQ(refused.err, "velnor-cli: The exchange file cannot hold these water users whole; nothing was written "
                           "(--cut writes them with what fits):\n"
                           "Water user 'Empty' (id 2): 1 consumptor without units (id 1), which the file cannot hold\n"
                           "Water user 'Mixed' (id 3): 1 consumptor without units (id 1), which the file cannot hold\n");
    EXPECT_TRUE(refused.out.empty());
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));

    // With --cut an export into a directory that does not exist still fails with 1; --cut without
    // --export is a usage error, 2.
    EXPECT_EQ(Compute({file, "--cut", "--export", Path("no-such-dir/out.bin")}).status, 1);
    EXPECT_EQ(Compute({file, "--cut"}).status, 2); // --cut without --export
    // --cut may follow --export. The printed table shows the scenario as computed, including
    // Empty's zero row, while the file keeps only what fits.
    const Result cut = Compute({file, "--export", Path("out.bin"), "--cut"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(Lines(cut.out)[2], "2,Farming,Empty,0,0,0,0,0,0,0,0,0,0,0,0,0,0"); // the scenario as computed
    const auto rows = Lines(Report({Path("out.bin")}).out);
    ASSERT_EQ(rows.size(), 3u); // the file: "Empty" had nothing the file can hold
    EXPECT_EQ(rows[2].rfind("3,Farming,Mixed,5,", 0), 0u) << rows[2];
}

TEST_F(Cli, NulCharactersInToponymsAreRefused)
{
    const Result json = Compute({Write("nul.json", R"({"water_users": [
        {"category": "Water Supply", "toponym": "To\u0000wn", "population": 100}]})")});
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.err, "velnor-cli: Water user 1 (\"To\\0wn\"): \"toponym\": holds a NUL character, which no text "
                        "may hold\n");
    const std::string good = Write("s.json", R"({"water_users": [{"category": "Water Supply", "toponym": "Town",
        "population": 100}]})");
    ASSERT_EQ(Compute({good, "--export", Path("s.bin")}).status, 0);
    // Overwrites byte 10 of a valid export, which lands in the toponym, as 'T\0wn' in the message
    // shows. Report must refuse the file with 2.
    std::string bytes = ReadAll(Path("s.bin"));
    bytes[10] = '\0';
    const Result file = Report({Write("nul.bin", bytes)});
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, "velnor-cli: Invalid VELNOR file!\nRecord 1: Water user 'T\\0wn' (id 1): toponym: holds a "
                        "NUL character, which no text may hold\n");
}

TEST_F(Cli, ReportSaysHowManyTrailingBytesItIgnored)
{
    const std::string good = Write("s.json", R"({"water_users": [{"category": "Water Supply", "toponym": "Town",
        "population": 100}]})");
    ASSERT_EQ(Compute({good, "--export", Path("s.bin")}).status, 0);
    const std::string bytes = ReadAll(Path("s.bin"));
    const Result whole = Report({Path("s.bin")});
    EXPECT_EQ(whole.err, "");
    // Appends 100 bytes that make no whole record. Report still exits 0 with the same table and
    // names the count on standard error; a whole file leaves standard error empty.
    const std::string longer = Write("t.bin", bytes + std::string(100, 'x'));
    const Result r = Report({longer});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, whole.out);
    EXPECT_EQ(r.err, "velnor-cli: " + longer + ": the last 100 bytes of the file make no whole water user and were "
                     "ignored\n");
}

TEST_F(Cli, ReportRefusesBadFiles)
{
    // An empty or three-byte file cannot be read up to its first record, which gives 1. A
    // full-size record of 0xff bytes is read, but its content is refused with 2.
    const Result empty = Report({Write("empty.bin", "")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "velnor-cli: Read beyond end of file\n");
    EXPECT_EQ(Report({Write("short.bin", std::string("\x01\x00\x00", 3))}).status, 1);
    const Result group = Report({Write("group.bin", std::string(ExchangeRecordSize, '\xff'))});
    EXPECT_EQ(group.status, 2);
    EXPECT_NE(group.err.find("Invalid VELNOR file!"), std::string::npos);
    EXPECT_EQ(Report({Path("missing.bin")}).status, 1);
    // With an unknown code page the status is 2 even though the file is missing, so refusing the
    // option takes precedence over the missing file.
    EXPECT_EQ(Report({Path("missing.bin"), "--code-page", "NO-SUCH-PAGE"}).status, 2);
    EXPECT_EQ(Report({}).status, 2);
}

TEST_F(Cli, DeepNestingIsRefused)
{
    // Deep enough to exhaust the stack of anything that walks it by recursion.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // The deep text sits inside a group's members, as the value of water_users, and as the whole
    // document. Each must be refused at the 64-level limit, with exit 2 and no export.
    for (const std::string& text : {"{\"water_users\": [{\"category\": \"Group\", \"members\": [" + deep + "]}]}",
                                    "{\"water_users\": " + deep + "}", deep}) {
        const std::string file = Write("deep.json", text);
        const Result r = Compute({file, "--export", Path("out.bin")});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "velnor-cli: " + file + ": values are nested more than 64 levels deep\n");
        EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    }
    // A description nests five levels; its meteorological rows six.
    // Brackets inside texts do not count.
    const std::string nested = R"({"water_users": [{"category": "Irrigation", "method": "blaney-criddle",
        "toponym": "\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\\",
        "latitude": 38, "meteo": [[20],[20],[20],[20],[20],[20],[20],[20],[20],[20],[20],[20]],
        "crops": [{"crop": 1, "area": 1, "sowing_day": 1, "kc": [20, 40, 100, 150, 0.3, 1.2, 0.6]}]}]})";
    // Accepted: meteo given as twelve one-element rows reaches six levels. The toponym's brackets
    // sit inside a string that opens with an escaped quote and ends with an escaped backslash, so
    // the closing quote is still found.
    EXPECT_EQ(Compute({Write("ok.json", nested)}).status, 0);
}

TEST(CliBinary, ExitStatusesOfTheProgram)
{
    // VELNOR_CLI_BINARY names the built program. These checks go through the shell so that real
    // process exit statuses are seen.
    const std::string cli = VELNOR_CLI_BINARY;
    // std::system returns a wait status, and shifting it right by 8 gives the exit code on POSIX.
    // No command and an unknown command are usage errors, 2; --help gives 0.
    EXPECT_EQ(std::system((cli + " > /dev/null 2>&1").c_str()) >> 8, 2);
    EXPECT_EQ(std::system((cli + " frobnicate > /dev/null 2>&1").c_str()) >> 8, 2);
    EXPECT_EQ(std::system((cli + " --help > /dev/null").c_str()) >> 8, 0);
    // The argument "-" makes eto read the twelve integers from standard input.
    const std::string eto =
        "printf '2\\n2\\n2\\n2\\n2\\n2\\n2\\n2\\n2\\n2\\n2\\n2\\n' | " + cli + " eto --method empirical --zone 2 - > /dev/null";
    EXPECT_EQ(std::system(eto.c_str()) >> 8, 0);
    // The table cannot be written: an I/O failure, not a success.
    if (std::filesystem::exists("/dev/full")) {
        // /dev/full refuses every write, so eto must report the lost table with status 1.
        EXPECT_EQ(std::system((eto + " 2>/dev/null >/dev/full").c_str()) >> 8, 1);
    }
}
