/*
 * Checks the compare command, which reads two exchange files, A and B, and prints their monthly
 * and yearly water use side by side as CSV, by total, by category or by water user. The CompareCli
 * fixture writes two JSON scenarios and turns each into an exchange file with compute before every
 * test. The base holds 1500 people. The future holds 2250 people and a farm, keeping user 1,
 * dropping user 2 and adding users 3 and 4.
 */
#include "CliSupport.h"

#include "cli/Commands.h"

#include "core/DataTables.h"
#include "core/ExchangeFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace velnor;
using namespace velnor::cli;
using velnor::cli::test::Result;
using velnor::cli::test::TestDir;

namespace {

// Splits rows into cells at every comma and ignores quoting. That is enough here, because no name
// or header used holds a comma.
std::vector<std::vector<std::string>> Csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, ',');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// A town of `population` at 100 litres a day.
std::string Town(int id, const std::string& name, int population)
{
    // Ids and names are inserted as given, so names must need no JSON escaping; consumption is 100
    // in each of the 12 months.
    return R"({"category": "Water Supply", "id": )" + std::to_string(id) + R"(, "toponym": ")" + name +
           R"(", "population": )" + std::to_string(population) + R"(, "consumption": [100,100,100,100,100,100,100,100,100,100,100,100]})";
}

class CompareCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        StaticToDynamic();
        SetExchangeCodePage("WINDOWS-1253");
        // The directory must exist before the scenarios are built, because Scenario writes into
        // it.
        dir_ = std::make_unique<TestDir>("velnor-compare-");
        base_ = Scenario("base", {Town(1, "Alpha", 1000), Town(2, "Beta", 500)});
        future_ = Scenario("future", {Town(1, "Alpha", 2000), Town(3, "Gamma", 250),
                                      R"({"category": "Farming", "id": 4, "toponym": "Farm",
                                          "animals": [{"animal": 1, "count": 10}]})"});
    }
    std::string Path(const std::string& name) const { return dir_->path(name); }

    // An exchange file of the given water users, written by compute.
    std::string Scenario(const std::string& name, const std::vector<std::string>& users) const
    {
        // Joins the users into a water_users list, writes it as name.json and exports name.bin. A
        // failed compute is recorded as a test failure, but the path is still returned.
        std::string text = R"({"water_users": [)";
        for (std::size_t k = 0; k < users.size(); ++k)
            text += (k ? "," : "") + users[k];
        text += "]}";
        std::ofstream(Path(name + ".json")) << text;
        std::ostringstream out, err;
        EXPECT_EQ(RunCompute({Path(name + ".json"), "--export", Path(name + ".bin")}, out, err), 0) << err.str();
        return Path(name + ".bin");
    }

    static Result Compare(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = RunCompare(args, out, err);
        return {status, out.str(), err.str()};
    }

    std::unique_ptr<TestDir> dir_;
    std::string base_, future_;
};

TEST_F(CompareCli, TotalsAndCategoriesAsCsv)
{
    const Result r = Compare({base_, future_, "--unit", "m3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = Csv(r.out);
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Month", "A (m3)", "B (m3)", "B \u2212 A (m3)", "Change %"}));
    EXPECT_EQ(rows[1][0], TblDataMonths[0]);
    // A: 1500 people, B: 2250 people and a farm, at 100 l a day for 30.5 days.
    const double a = 1500 * 100 * 30.5 / 1000, townsB = 2250 * 100 * 30.5 / 1000;
    // Base January is 1500 × 100 × 30.5 / 1000 = 4575 m3, so the year is 54900.
    EXPECT_NEAR(std::stod(rows[1][1]), a, 1e-9);
    EXPECT_GT(std::stod(rows[1][2]), townsB);
    EXPECT_EQ(rows[13][0], "Year");
    EXPECT_NEAR(std::stod(rows[13][1]), 12 * a, 1e-8);
    EXPECT_NEAR(std::stod(rows[13][3]), std::stod(rows[13][2]) - std::stod(rows[13][1]), 1e-8);
    // Change % is (B / A − 1) × 100.
    EXPECT_NEAR(std::stod(rows[13][4]), (std::stod(rows[13][2]) / std::stod(rows[13][1]) - 1) * 100, 1e-9);

    const Result byCategory = Compare({base_, future_, "--by", "category"});
    ASSERT_EQ(byCategory.status, 0) << byCategory.err;
    const auto cats = Csv(byCategory.out);
    ASSERT_EQ(cats.size(), 14u);
    // Without --unit the values are in hm3. Each category takes four columns after Month (A, B, B
    // − A and change), so 1 + 2 × 4 = 9.
    ASSERT_EQ(cats[0].size(), 9u);
    EXPECT_EQ(cats[0][1], "Water Supply A (hm3)");
    EXPECT_EQ(cats[0][5], "Farming A (hm3)");
    EXPECT_EQ(cats[13][5], "0");
    EXPECT_EQ(cats[13][8], "new"); // a farm where there was none
    EXPECT_NEAR(std::stod(cats[13][4]), 50, 1e-9); // 1500 -> 2250 people
}

TEST_F(CompareCli, UsersMatchedAddedAndRemoved)
{
    const Result r = Compare({base_, future_, "--by", "user", "--unit", "m3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Csv(r.out);
    // A header plus four users: Alpha matched by id, Beta removed, Gamma and the farm added.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Change", "Category", "Id A", "Name A", "Id B", "Name B",
                                                 "Year A (m3)", "Year B (m3)", "Year B \u2212 A (m3)",
                                                 "Year Change %"}));
    // Largest change first: Alpha doubles (+36600), Beta goes (-18300), Gamma comes (+9150).
    EXPECT_EQ(std::vector<std::string>(rows[1].begin(), rows[1].begin() + 6),
              (std::vector<std::string>{"", "Water Supply", "1", "Alpha", "1", "Alpha"}));
    // Alpha grows from 1000 to 2000 people, a change of 100%.
    EXPECT_EQ(rows[1][9], "100");
    EXPECT_EQ(std::vector<std::string>(rows[2].begin(), rows[2].begin() + 6),
              (std::vector<std::string>{"removed", "Water Supply", "2", "Beta", "", ""}));
    EXPECT_EQ(rows[2][9], "-100");
    EXPECT_EQ(rows[3][0], "added");
    EXPECT_EQ(rows[3][5], "Gamma");
    EXPECT_EQ(rows[3][9], "new");

    // A file compared with itself: nothing changes.
    const Result same = Compare({future_, future_, "--by", "user"});
    ASSERT_EQ(same.status, 0) << same.err;
    const auto sameRows = Csv(same.out);
    // Each of the three future users is matched with itself, so there is no Change label and every
    // difference is 0.
    ASSERT_EQ(sameRows.size(), 4u);
    for (std::size_t k = 1; k < sameRows.size(); ++k) {
        EXPECT_EQ(sameRows[k][0], "");
        EXPECT_EQ(sameRows[k][8], "0");
        EXPECT_EQ(sameRows[k][9], "0");
    }
}

TEST_F(CompareCli, ErrorsAndTheirExitStatus)
{
    std::ofstream(Path("bad.bin"), std::ios::binary) << std::string(ExchangeRecordSize, '\xff');
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Usage errors, option errors and unreadable content exit 2, and only the missing file exits
    // 1. Every case must leave standard output empty.
    const std::vector<Case> cases = {
        {{base_}, 2, "Usage: velnor-cli compare A B"},
        {{base_, future_, future_}, 2, "Usage: velnor-cli compare A B"},
        {{base_, future_, "--by", "month"}, 2, "--by must be total, category or user"},
        {{base_, future_, "--unit", "l"}, 2, "The unit must be hm3 or m3"},
        {{base_, future_, "--colour", "red"}, 2, "--colour"},
        {{base_, Path("missing.bin")}, 1, "missing.bin"},
        {{Path("bad.bin"), future_}, 2, "Invalid VELNOR file!"},
        {{base_, "db:seven"}, 2, "db:seven"},
    };
    for (const Case& c : cases) {
        const Result r = Compare(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.args.back();
    }
}

} // namespace
