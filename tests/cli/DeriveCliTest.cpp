/*
 * Runs the derive command of the command-line tool from start to finish. SetUp computes a
 * five-category scenario, exports it to base.bin and keeps its printed table as the baseline. Each
 * test then calls RunDerive through Derive, which collects status, output and error text into a
 * Result. It compares those with the baseline and with the exported file. Figures turns a row's
 * trailing cells into numbers so that figures can be compared numerically. The last test also runs
 * the built binary through the shell to check exit codes as a caller sees them.
 */
#include "cli/Commands.h"
#include "CliSupport.h"

#include "core/DataTables.h"
#include "core/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace velnor;
using namespace velnor::cli;
using velnor::cli::test::Lines;
using velnor::cli::test::ReadAll;
using velnor::cli::test::Result;

namespace {

// The cells of a needs-table row after its category and toponym (units, months, year).
std::vector<double> Figures(const std::string& row)
{
    std::vector<double> values;
    std::size_t at = row.size();
    // Works backwards from the end of the row, taking the text after each earlier comma and
    // inserting it at the front, so the 14 cells come out in row order. Splitting from the left
    // would break on a toponym that holds commas, such as 'Town, "Old"'. For a row ending
    // ",10,20", the first step takes 20 and the second puts 10 before it.
    for (int k = 0; k < 14; ++k) {
        const std::size_t comma = row.rfind(',', at - 1);
        values.insert(values.begin(), std::stod(row.substr(comma + 1, at - comma - 1)));
        at = comma;
    }
    return values;
}

// The scenario of five categories, exported, as the baseline every test derives from.
class DeriveCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both settings are in place before RunCompute, so the baseline table and base.bin are
        // produced under them, as every later derive is.
        StaticToDynamic();
        SetExchangeCodePage("WINDOWS-1253");
        std::ostringstream out, err;
        // A fatal failure in SetUp skips the test body, so no test runs against a missing or
        // partial baseline.
        ASSERT_EQ(RunCompute({std::string(VELNOR_CLI_TEST_DATA) + "/five-categories.json", "--export", base()}, out,
                             err),
                  0)
            << err.str();
        // The reference that every derive's printed table is compared with.
        baseTable_ = out.str();
    }
    std::string Path(const std::string& name) const { return dir_.path(name); }
    std::string base() const { return Path("base.bin"); }

    static Result Derive(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = RunDerive(args, out, err);
        return {status, out.str(), err.str()};
    }

    // Each test gets its own directory with this prefix; Path and base() resolve names inside it.
    test::TestDir dir_{"velnor-derive-"};
    std::string baseTable_;
};

} // namespace

TEST_F(DeriveCli, NoChangesWriteTheSameFile)
{
    // Both an empty option list and factors that change nothing must give back the baseline byte
    // for byte, in the printed table and in the exported file.
    for (const std::vector<std::string>& changes :
         {std::vector<std::string>{}, {"--population", "1", "--temperature", "0", "--wind", "1.0"}}) {
        // The lambda builds the arguments in place, so the changes always follow the base file and
        // --export.
        const Result r = Derive([&] {
            std::vector<std::string> args{base(), "--export", Path("same.bin")};
            args.insert(args.end(), changes.begin(), changes.end());
            return args;
        }());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, baseTable_);
        EXPECT_EQ(ReadAll(Path("same.bin")), ReadAll(base()));
    }
}

TEST_F(DeriveCli, ChangesReachTheTableAndTheFile)
{
    const Result r = Derive({base(), "--population", "2", "--temperature", "+2", "--export", Path("2030.bin")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(r.out);
    const auto before = Lines(baseTable_);
    // The header plus one row per category of the scenario.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], before[0]);
    // The town: 20000 inhabitants, every need twice the baseline's.
    const std::vector<double> town = Figures(rows[1]), oldTown = Figures(before[1]);
    // Cell 0 is the unit count, 10000 doubled; cells 1 to 13 are the monthly and yearly needs,
    // each of which must double too.
    EXPECT_EQ(town[0], 20000);
    for (std::size_t k = 1; k < 14; ++k)
        EXPECT_DOUBLE_EQ(town[k], 2 * oldTown[k]) << k;
    EXPECT_EQ(rows[2], before[2]); // the farm and the plant stay
    EXPECT_EQ(rows[3], before[3]);
    // Cell 13 is the yearly total. Only a rise is checked, since warming does not scale the need
    // by a fixed factor.
    EXPECT_GT(Figures(rows[4])[13], Figures(before[4])[13]); // warmer: the plain needs more
    EXPECT_GT(Figures(rows[5])[13], Figures(before[5])[13]); // and so does the group

    std::ostringstream report, err;
    // Reading the exported file back prints exactly what derive printed, so the changes reach the
    // file as well as the table.
    ASSERT_EQ(RunReport({Path("2030.bin")}, report, err), 0) << err.str();
    EXPECT_EQ(report.str(), r.out);

    // Only the category asked for.
    const Result farms = Derive({base(), "--animals", "2", "--population", "3", "--category", "Farming", "--export",
                                 Path("farms.bin")});
    // With --category Farming, the population factor leaves the town row untouched, while the
    // animals factor changes the farm's unit count to 600.
    ASSERT_EQ(farms.status, 0) << farms.err;
    EXPECT_EQ(Lines(farms.out)[1], before[1]);
    EXPECT_EQ(Figures(Lines(farms.out)[2])[0], 600);
}

TEST_F(DeriveCli, ErrorsAndExitStatuses)
{
    // Each case gives the options after base.bin, the exit status expected (2 for a refused
    // command line or value, 1 for a failing file), and text the error output must contain. An
    // empty message matches any error text. "@out" stands for out.bin in the test directory, and
    // "@name" for name inside it.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--population", "2"}, 2, "Usage: velnor-cli derive"},
        {{"--population", "two", "--export", "@out"}, 2, "--population: a number is expected, not \"two\""},
        {{"--wind", "-1", "--export", "@out"}, 2, "The factor for wind must be a number of 0 or more"},
        {{"--category", "Group", "--area", "2", "--export", "@out"}, 2, "--category:"},
        {{"--temperature", "45", "--export", "@out"}, 2, "Water user '\xce\xa0"},
        {{"--population", "1e6", "--export", "@out"}, 2, "Water user 'Town, \"Old\"' (id 1)"},
        {{"--frobnicate", "--export", "@out"}, 2, "Unknown option: --frobnicate"},
        {{"--area", "2", "--export", "@missing/out.bin"}, 1, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{base()};
        for (const std::string& a : c.args)
            args.push_back(a == "@out" ? Path("out.bin") : a.rfind('@', 0) == 0 ? Path(a.substr(1)) : a);
        const Result r = Derive(args);
        EXPECT_EQ(r.status, c.status) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A failing run prints no table and leaves no out.bin behind, so a refused change writes
        // nothing.
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(std::filesystem::exists(Path("out.bin"))) << c.message;
    }
    // A base file that does not exist fails like an I/O error, with status 1.
    const Result missing = Derive({Path("nowhere.bin"), "--export", Path("out.bin")});
    EXPECT_EQ(missing.status, 1) << missing.err;

    const std::string cli = VELNOR_CLI_BINARY;
    // std::system returns a wait status; on POSIX the exit code sits in its second byte, hence the
    // shift by 8. The redirections assume a POSIX shell.
    EXPECT_EQ(std::system((cli + " derive > /dev/null 2>&1").c_str()) >> 8, 2);
    EXPECT_EQ(std::system((cli + " derive " + base() + " --area 1.5 --export " + Path("cli.bin") + " > /dev/null")
                              .c_str()) >> 8,
              0);
    EXPECT_TRUE(std::filesystem::exists(Path("cli.bin")));
}
