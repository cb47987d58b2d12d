// velnor-cli db: save, list and load through the command words.
#include "DbFixture.h"

#include "cli/Commands.h"
#include "cli/DbCommand.h"
#include "core/ExchangeFile.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace velnor::db::test {
namespace {

// Sets PGDATABASE to the test database so that the CLI, which builds its own connection, reaches
// it. Gives each test a temporary directory named after the database.
class DbCliTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Returning here leaves dir_ empty, so TearDown does not touch PGDATABASE.
        if (IsSkipped() || HasFailure())
            return;
        // The earlier value is kept so TearDown can restore it, or unset the variable if there was
        // none.
        if (const char* db = std::getenv("PGDATABASE"))
            savedDb_ = db;
        setenv("PGDATABASE", DbName().c_str(), 1);
        dir_ = std::filesystem::temp_directory_path() / ("velnor-db-cli-" + DbName());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
            if (savedDb_)
                setenv("PGDATABASE", savedDb_->c_str(), 1);
            else
                unsetenv("PGDATABASE");
        }
        DbTest::TearDown();
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    // Runs the db command in-process and returns its exit status together with everything written
    // to stdout and stderr.
    static Run Db(const std::vector<std::string>& args)
    {
        std::ostringstream out, err;
        const int status = cli::RunDbCommand(args, out, err);
        return {status, out.str(), err.str()};
    }
    // Parses the last word of the output as an integer after trimming trailing spaces and
    // newlines. For "Saved scenario 17\n", end points at '7', begin at the space before it, and
    // the result is 17. With no separator, begin + 1 is 0 and the whole text is parsed; stoi
    // throws on non-digits.
    static int LastWord(const std::string& text)
    {
        const auto end = text.find_last_not_of(" \n");
        const auto begin = text.find_last_of(" \n", end);
        return std::stoi(text.substr(begin + 1, end - begin));
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    std::optional<std::string> savedDb_;
};

TEST_F(DbCliTest, SaveListLoadRoundTrip)
{
    const int town = AddWaterSupply("Town", 10000, 120);
    AddConsumptorUser(CatFarming, "Farm", {{1, 100}, {2, 200}});
    AddConsumptorUser(CatIndustry, "Plant", {{1, 2}});
    // A Greek name checks that non-ASCII text survives save, list, load and export.
    const int field = AddIrrigation("Πεδιάδα", 4, {{1, 10}, {11, 5}}, 60);
    AddGroup("Coast", {town, field});
    WriteExchangeFile(Path("in.bin"), WatUserRec);
    const WaterUserList original = WatUserRec;

    const Run saved = Db({"save", Path("in.bin"), "--project", "Prj", "--scenario", "Base", "--description", "first"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const int first = LastWord(saved.out);
    const Run again = Db({"save", Path("in.bin"), "--project", "Prj", "--scenario", "Other"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Count("projects"), 1); // the project of that name is reused
    // The replace save creates a new version of scenario first, and its id is read from the
    // output.
    const Run replaced = Db({"save", Path("in.bin"), "--replace", std::to_string(first)});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    const int second = LastWord(replaced.out);

    const Run list = Db({"scenarios", "--project", "Prj"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::istringstream lines(list.out);
    std::string header, newest, older;
    std::getline(lines, header);
    std::getline(lines, newest);
    std::getline(lines, older);
    // Rows follow the header newest first. The replacement keeps the name and description of Base,
    // and its last field, parent, is first.
    EXPECT_EQ(header, "id,project,name,description,last_user,last_date,parent");
    EXPECT_EQ(newest.substr(0, newest.find(',')), std::to_string(second));
    EXPECT_NE(newest.find(",Base,first,"), std::string::npos) << newest;
    EXPECT_EQ(newest.substr(newest.rfind(',') + 1), std::to_string(first));
    EXPECT_NE(older.find(",Other,"), std::string::npos) << older;
    EXPECT_NE(Db({"projects"}).out.find(",Prj,"), std::string::npos);

    // Exports in m3, and each user's monthly needs must come back within 1e-15 of the originals.
    const Run loaded = Db({"load", std::to_string(second), "--export", Path("out.bin"), "--unit", "m3"});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("Πεδιάδα"), std::string::npos);
    const WaterUserList back = ReadExchangeFile(Path("out.bin"));
    ASSERT_EQ(back.size(), original.size());
    for (const TWaterUser& o : original) {
        // Users are matched by toponym because a save may renumber ids.
        const auto it = std::find_if(back.begin(), back.end(), [&](const TWaterUser& u) { return u.Toponym == o.Toponym; });
        ASSERT_NE(it, back.end()) << o.Toponym.str();
        for (int m = 0; m < 12; ++m)
            EXPECT_NEAR(it->TblMonthNeeds[m], o.TblMonthNeeds[m], 1e-15) << o.Toponym.str();
        EXPECT_EQ(it->WatConsRec.size(), o.WatConsRec.size());
    }
}

TEST_F(DbCliTest, ANameTheClientEncodingCannotHoldIsRefusedNotFolded)
{
    AddWaterSupply("Town", 100, 120);
    WriteExchangeFile(Path("in.bin"), WatUserRec);
    // Folded to "?????", the two names would be one project.
    for (const char* project : {"Αθήνα", "Πάτρα"}) {
        // ISO_8859_1 cannot hold Greek letters, so each save must fail with status 2 and store
        // nothing.
        const Run r = Db({"save", Path("in.bin"), "--project", project, "--scenario", "A", "--client-encoding",
                          "ISO_8859_1"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("cannot store"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Count("projects"), 0);
    EXPECT_EQ(Count("scenarios"), 0);
    // The encodings that hold the name find the one project again.
    for (const char* encoding : {"ISO_8859_7", "UTF8"})
        for (const char* scenario : {"A", "B"}) {
            const Run r = Db({"save", Path("in.bin"), "--project", "Έργο", "--scenario", scenario,
                              "--client-encoding", encoding});
            ASSERT_EQ(r.status, 0) << encoding << " " << r.err;
        }
    EXPECT_EQ(Count("projects"), 1);
    const Run list = Db({"scenarios", "--project", "Έργο", "--client-encoding", "ISO_8859_1"});
    // Expects the header line plus one line for each of the four scenarios.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1 + 4) << list.out;
}

// Two projects share the name "Same". Listing by that name must put the newest version first,
// whichever project it belongs to: the replacement of older, then newer.
TEST_F(DbCliTest, ScenariosOfProjectsSharingANameAreListedNewestFirst)
{
    AddWaterSupply("Town", 100, 120);
    WriteExchangeFile(Path("in.bin"), WatUserRec);
    TKyWnScenario older;
    SaveAsNew(Conn(), older, "Same", "A"); // a first project named "Same"
    TKyWnScenario newer;
    SaveAsNew(Conn(), newer, "Same", "B"); // a second one
    const Run again = Db({"save", Path("in.bin"), "--replace", std::to_string(older.id)});
    ASSERT_EQ(again.status, 0) << again.err;

    const Run list = Db({"scenarios", "--project", "Same"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::istringstream lines(list.out);
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.substr(0, first.find(',')), std::to_string(LastWord(again.out))) << list.out;
    EXPECT_EQ(second.substr(0, second.find(',')), std::to_string(newer.id)) << list.out;
}

// compare reads stored scenarios beside files: a scenario compared with the file
// it was saved from differs by nothing, every user matched.
TEST_F(DbCliTest, CompareReadsStoredScenarios)
{
    const int town = AddWaterSupply("Town", 10000, 120);
    AddConsumptorUser(CatIndustry, "Plant", {{1, 2}});
    AddGroup("All", {town});
    WriteExchangeFile(Path("in.bin"), WatUserRec);
    const Run saved = Db({"save", Path("in.bin"), "--project", "Prj", "--scenario", "Base"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The "db:" prefix makes compare read a stored scenario instead of a file.
    const std::string stored = "db:" + std::to_string(LastWord(saved.out));

    const auto compare = [](const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = cli::RunCompare(args, out, err);
        return Run{status, out.str(), err.str()};
    };
    const Run users = compare({Path("in.bin"), stored, "--by", "user"});
    ASSERT_EQ(users.status, 0) << users.err;
    std::istringstream lines(users.out);
    std::string line;
    std::getline(lines, line); // header
    int rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        // Matched (by identifier, or by name where a save renumbered), B - A and the change 0.
        EXPECT_TRUE(line.rfind(",", 0) == 0 || line.rfind("renumbered,", 0) == 0) << line;
        EXPECT_EQ(line.substr(line.size() - 4), ",0,0") << line;
    }
    // Three rows: Town, Plant and the group All.
    EXPECT_EQ(rows, 3);
    const Run same = compare({stored, stored, "--by", "total"});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("Year,"), std::string::npos) << same.out;

    // An unknown stored id gives status 2, no output, and an error that names the id.
    const Run missing = compare({Path("in.bin"), "db:999999"});
    EXPECT_EQ(missing.status, 2) << missing.out;
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("999999"), std::string::npos) << missing.err;
}

TEST_F(DbCliTest, ExitStatusOfBadInputAndDatabaseFailures)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 covers usage errors and unknown commands, ids, units, encodings, options and roles.
    // Status 1 covers a file or database that cannot be reached.
    const Case cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"save", "x.bin"}, 2},
        {{"save", "x.bin", "--replace", "1", "--project", "P"}, 2},
        {{"load", "abc"}, 2},
        {{"load", "1", "--unit", "l"}, 2},
        {{"load", "4242"}, 2},
        {{"projects", "--client-encoding", "KOI8"}, 2},
        {{"projects", "--bogus", "1"}, 2},
        {{"grant"}, 2},
        {{"grant", "velnor_no_such_role"}, 2},
        {{"save", "/nonexistent/x.bin", "--project", "P", "--scenario", "S"}, 1},
        {{"projects", "--dbname", "velnor_no_such_database"}, 1},
    };
    for (const Case& c : cases) {
        const Run r = Db(c.args);
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args[0]) << " " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // Running init on an existing schema still succeeds.
    EXPECT_EQ(Db({"init"}).status, 0); // idempotent
}

// What the exchange file cannot hold, or holds wrongly, is said: nothing is
// stored or written without the user knowing.
TEST_F(DbCliTest, FilesInAndOutSayWhatTheyCannotTake)
{
    // A file of one water user and 10 bytes more: saved, the 10 bytes named.
    const int town = AddWaterSupply("Town", 100, 120);
    WriteExchangeFile(Path("in.bin"), WatUserRec);
    {
        // Appends 10 stray bytes. The save must still succeed and report them on stderr.
        std::ofstream(Path("in.bin"), std::ios::app | std::ios::binary) << "0123456789";
    }
    Run r = Db({"save", Path("in.bin"), "--project", "P", "--scenario", "S"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the last 10 bytes"), std::string::npos) << r.err;

    // A value the editors refuse: nothing saved, the user and field named.
    std::string bytes = SerializeExchangeData(WatUserRec);
    const double refused = -1; // March's consumption (offset 288 + 2 reals)
    // Two 8-byte reals past offset 288 is byte 304. Writing -1 there must make the save fail with
    // status 2, name the user, and leave only the first scenario.
    std::memcpy(bytes.data() + 288 + 16, &refused, sizeof refused);
    std::ofstream(Path("bad.bin"), std::ios::binary) << bytes;
    r = Db({"save", Path("bad.bin"), "--project", "P", "--scenario", "Bad"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Water user 'Town'"), std::string::npos) << r.err;
    EXPECT_EQ(Count("scenarios"), 1);

    // A group of 60 members does not fit the file's record: refused, unless cut,
    // and then the file reads back as the group of 51 it holds.
    WatUserRec.clear();
    std::vector<int> members;
    for (int k = 0; k < 60; ++k)
        members.push_back(AddWaterSupply("T" + std::to_string(k), 100 + k, 120));
    WatConsRec.clear();
    for (std::size_t i = 0; i < members.size(); ++i)
        AddExRecGrp(WatConsRec, WatUserRec, members[i], 1, static_cast<int>(i));
    WatUserRec.append();
    ExToIntRec(WatUserRec, WatConsRec, CatGroup, "Coast", NewWUId(WatUserRec), static_cast<int>(WatUserRec.size()) - 1);
    TKyWnScenario big;
    SaveAsNew(Conn(), big, "P", "Big");
    // Without --cut the export is refused with status 2, names the group, and writes no file.
    r = Db({"load", std::to_string(big.id), "--export", Path("out.bin")});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Coast"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    // With --cut the group is written with 51 members, and its year needs equal the sum of those
    // 51 members' needs.
    r = Db({"load", std::to_string(big.id), "--export", Path("out.bin"), "--cut"});
    ASSERT_EQ(r.status, 0) << r.err;
    const WaterUserList back = ReadExchangeFile(Path("out.bin"));
    const TWaterUser& group = back.back();
    ASSERT_EQ(group.WatConsRec.size(), 51u);
    double sum = 0;
    for (const TWaterConsumptor& m : group.WatConsRec)
        sum += back[static_cast<std::size_t>(FindWatUsIndxId(back, m.CnsmpId))].YearNeeds;
    EXPECT_NEAR(group.YearNeeds, sum, 1e-12) << "the totals of the members it holds";
    (void)town;
}

// --replace accepts only the current version of a scenario of this model. A replaced version is
// refused with status 3 (and so is loading it); another model's scenario is refused with status 2
// and its rows stay.
TEST_F(DbCliTest, ReplaceTakesOnlyTheCurrentVersionOfThisModelsScenario)
{
    AddWaterSupply("Town", 100, 120);
    WriteExchangeFile(Path("in.bin"), WatUserRec);
    const Run first = Db({"save", Path("in.bin"), "--project", "P", "--scenario", "S"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string base = std::to_string(LastWord(first.out));
    const Run second = Db({"save", Path("in.bin"), "--replace", base});
    ASSERT_EQ(second.status, 0) << second.err;

    // The version it replaced: refused (3), naming the newer one.
    const Run stale = Db({"save", Path("in.bin"), "--replace", base});
    EXPECT_EQ(stale.status, 3) << stale.err;
    EXPECT_NE(stale.err.find("saved a newer version (ID " + std::to_string(LastWord(second.out)) + ")"),
              std::string::npos)
        << stale.err;
    EXPECT_EQ(Db({"load", base}).status, 3);

    // Another model's scenario: refused (2), and its data stay.
    Sql("INSERT INTO models VALUES (2, 'another model') ON CONFLICT DO NOTHING;"
        "INSERT INTO projects (id, model, short_descr) VALUES (500, 2, 'Theirs');"
        "INSERT INTO scenarios (id, project, short_descr) VALUES (600, 500, 'Their scenario');"
        "INSERT INTO gentities (id, name) SELECT g, 'entity ' || g FROM generate_series(9001, 9005) g;"
        "INSERT INTO gentities_scenarios SELECT g, 600 FROM generate_series(9001, 9005) g");
    const Run theirs = Db({"save", Path("in.bin"), "--replace", "600"});
    EXPECT_EQ(theirs.status, 2) << theirs.err;
    EXPECT_NE(theirs.err.find("holds no data of this model"), std::string::npos) << theirs.err;
    EXPECT_EQ(Count("gentities", "id BETWEEN 9001 AND 9005"), 5);
    EXPECT_EQ(Count("scenarios", "project = 500"), 1);
    EXPECT_EQ(Count("wn_scenarios"), 1);
}

} // namespace
} // namespace velnor::db::test
