/*
 * Tests for writing and reading the binary exchange file of water users: round trips through
 * memory and disk, the byte layout of a record and its consumptor slots, refusal of malformed or
 * unwritable data, and text conversion through the chosen code page. Each test builds a scenario
 * with the fixture's helpers, serializes it with SerializeExchangeData or WriteExchangeFile, and
 * then inspects the raw bytes or parses them back. The exchange code page is global state, so the
 * fixture resets it before and after every test. Each test also gets its own temporary directory
 * for its files.
 */
#include "Fixture.h"

#include "core/Errors.h"
#include "core/ExchangeFile.h"

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <limits>

#include <unistd.h>

using namespace velnor;

namespace {

class ExchangeFile : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The code page is process-wide, so each test starts from the same one whatever an earlier
        // test chose.
        SetExchangeCodePage("WINDOWS-1253");
        // The process id and test name make the directory unique, so parallel runs or tests do not
        // share files.
        dir_ = std::filesystem::temp_directory_path() /
               ("velnor-exchange-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        // Restored again so a test that switched code page, such as TextsInTheChosenCodePage, does
        // not leak its choice into later suites.
        SetExchangeCodePage("WINDOWS-1253");
        CoreTest::TearDown();
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // A farm of `n` consumptors with distinct values.
    void AddFarm(int id, int n)
    {
        // AddExRecFarm appends to the shared scratch list, so it is emptied first; otherwise
        // consumptors of the previous farm would join this one.
        WatConsRec.clear();
        for (int k = 0; k < n; ++k)
            AddExRecFarm(WatConsRec, k % 7 + 1, 10 + k, k);
        WatUserRec.append();
        ExToIntRec(WatUserRec, WatConsRec, CatFarming, "Farm", id, static_cast<int>(WatUserRec.size()) - 1);
    }

    // Height is not compared here; RoundTripThroughAFile checks it on its own.
    static void ExpectSameUsers(const WaterUserList& a, const WaterUserList& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const TWaterUser& x = a[i];
            const TWaterUser& y = b[i];
            EXPECT_EQ(x.Category, y.Category);
            EXPECT_EQ(x.Geo_id, y.Geo_id);
            EXPECT_EQ(x.Toponym, y.Toponym);
            EXPECT_EQ(x.UnitsNum, y.UnitsNum);
            EXPECT_EQ(x.MethId, y.MethId);
            EXPECT_EQ(x.Latitude, y.Latitude);
            EXPECT_EQ(x.YearNeeds, y.YearNeeds);
            EXPECT_EQ(x.TblConsumpt, y.TblConsumpt);
            EXPECT_EQ(x.TblMnthMinT, y.TblMnthMinT);
            EXPECT_EQ(x.TblRelHum, y.TblRelHum);
            EXPECT_EQ(x.TblMonthNeeds, y.TblMonthNeeds);
            // ASSERT stops on a size mismatch before the inner loop indexes past the shorter list.
            ASSERT_EQ(x.WatConsRec.size(), y.WatConsRec.size());
            for (std::size_t k = 0; k < x.WatConsRec.size(); ++k) {
                EXPECT_EQ(x.WatConsRec[k].CnsmpType, y.WatConsRec[k].CnsmpType);
                EXPECT_EQ(x.WatConsRec[k].CnsmpId, y.WatConsRec[k].CnsmpId);
                EXPECT_EQ(x.WatConsRec[k].UnitsNum, y.WatConsRec[k].UnitsNum);
                EXPECT_EQ(x.WatConsRec[k].yearneeds, y.WatConsRec[k].yearneeds);
                EXPECT_EQ(x.WatConsRec[k].TblConsp, y.WatConsRec[k].TblConsp);
                EXPECT_EQ(x.WatConsRec[k].TblIntake, y.WatConsRec[k].TblIntake);
            }
        }
    }

    std::filesystem::path dir_;
};

// Reads a 4-byte integer at any offset in native byte order; memcpy avoids an unaligned pointer
// cast.
int32_t IntAt(const std::string& bytes, std::size_t at)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

} // namespace

TEST_F(ExchangeFile, RoundTripThroughAFile)
{
    AddTown(1, 10000);
    AddFarm(2, 2);
    AddGroup(3, {1, 2});
    WatUserRec.edit(0)->Toponym = "\u0391\u03b8\u03ae\u03bd\u03b1, \"centre\"";
    WatUserRec.edit(0)->Height = 120;
    WriteExchangeFile(Path("s.bin"), WatUserRec);
    // Three records of ExchangeRecordSize each: 960 bytes of user data plus 51 slots of 480 bytes
    // is 25440, and 3 × 25440 = 76320.
    EXPECT_EQ(std::filesystem::file_size(Path("s.bin")), 76320u);
    const WaterUserList back = ReadExchangeFile(Path("s.bin"));
    ExpectSameUsers(WatUserRec, back);
    EXPECT_EQ(back[0].Height, 120);
}

TEST_F(ExchangeFile, SlotLayout)
{
    AddTown(1, 10);
    AddFarm(2, 2);
    // Layout checked below: category at offset 0, identifier at 4, the toponym's length byte at 8,
    // and from 960 the consumptor slots of 480 bytes, each with its id at +104 and its units at
    // +108.
    const std::string bytes = SerializeExchangeData(WatUserRec);
    ASSERT_EQ(bytes.size(), 2 * ExchangeRecordSize);
    EXPECT_EQ(IntAt(bytes, 0), 1);
    EXPECT_EQ(IntAt(bytes, 4), 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 6u); // "Town 1"
    for (int k = 0; k < ExchangeSlots; ++k)
        EXPECT_EQ(IntAt(bytes, 960 + 480 * static_cast<std::size_t>(k) + 108), 0);
    const std::size_t farm = ExchangeRecordSize;
    // The farm's first two slots carry 10 and 11 units, the values AddFarm gives for k = 0 and 1;
    // the third slot is empty.
    EXPECT_EQ(IntAt(bytes, farm + 960 + 108), 10);
    EXPECT_EQ(IntAt(bytes, farm + 960 + 480 + 108), 11);
    EXPECT_EQ(IntAt(bytes, farm + 960 + 960 + 108), 0);
    // Slot 1's id 2 is the kind AddFarm gives for k = 1: 1 % 7 + 1.
    EXPECT_EQ(IntAt(bytes, farm + 960 + 480 + 104), 2); // sheep
    const WaterUserList back = ParseExchangeData(bytes);
    EXPECT_TRUE(back[0].WatConsRec.empty());
    EXPECT_EQ(back[1].WatConsRec.size(), 2u);
}

// A slot without units ends a reader's list; the units that remain must still add up.
TEST_F(ExchangeFile, ZeroUnitsEndTheConsumptorList)
{
    AddFarm(1, 3);
    std::string bytes = SerializeExchangeData(WatUserRec);
    const int32_t none = 0, ten = 10;
    // With slot 1's units zeroed the reader keeps only slot 0 (10 units), while the user's stored
    // total at offset 252 is still 10 + 11 + 12 = 33, hence the mismatch.
    std::memcpy(bytes.data() + 960 + 480 + 108, &none, 4); // slot 1
    try {
        ParseExchangeData(bytes);
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "Invalid VELNOR file!\nRecord 1: Water user 'Farm' (id 1): units 33: must be the sum "
                               "of its consumptors' units, 10");
    }
    // Making the stored total 10 agrees with the one slot that remains, so the same bytes now
    // parse with a single consumptor.
    std::memcpy(bytes.data() + 252, &ten, 4);
    EXPECT_EQ(ParseExchangeData(bytes)[0].WatConsRec.size(), 1u);
}

TEST_F(ExchangeFile, UsersTheFileCannotHoldAreRefusedUnlessCut)
{
    AddTown(1, 100);
    AddFarm(2, 60); // more than 51 consumptors
    AddConsumptors(CatFarming, 3, "Mixed", {{1, 10}, {2, 0}, {3, 20}}); // the second without head count
    AddConsumptors(CatFarming, 4, "Empty", {{4, 0}});
    AddGroup(5, {1, 2});
    AddGroup(6, {4});
    AddGroup(7, {1});
    WatUserRec.edit(6)->YearNeeds = 123; // stored totals of a group that holds no misfit stay as stored
    const WaterUserList before = WatUserRec;

    const std::vector<std::string> misfits = {
        "Water user 'Farm' (id 2): 60 consumptors, of which the file holds 51",
        "Water user 'Mixed' (id 3): 1 consumptor without units (id 2), which the file cannot hold",
        "Water user 'Empty' (id 4): 1 consumptor without units (id 4), which the file cannot hold"};
    EXPECT_EQ(ExchangeFileMisfits(WatUserRec), misfits);
    // An empty list writes a zero-byte file; the refused write below must leave that size
    // unchanged.
    WriteExchangeFile(Path("keep.bin"), WaterUserList());
    try {
        WriteExchangeFile(Path("keep.bin"), WatUserRec);
        ADD_FAILURE() << "written";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "The exchange file cannot hold these water users whole; nothing was "
                                         "written:\n" + misfits[0] + "\n" + misfits[1] + "\n" + misfits[2]);
    }
    EXPECT_EQ(std::filesystem::file_size(Path("keep.bin")), 0u);

    // CutUsers::Cut drops what the file cannot hold instead of refusing: the farm keeps its first
    // 51 consumptors, Mixed loses its zero-unit one, Empty and the group of Empty alone go, and
    // group totals are recomputed.
    const std::string cut = SerializeExchangeData(WatUserRec, CutUsers::Cut);
    const WaterUserList back = ParseExchangeData(cut);
    // "Empty" lost its only animal and went, and so did the group of it alone.
    std::vector<int> ids;
    for (const TWaterUser& u : back)
        ids.push_back(u.Geo_id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5, 7}));
    const TWaterUser& farm = back[1];
    ASSERT_EQ(farm.WatConsRec.size(), 51u);
    // The first 51 consumptors carry units 10 to 60, an arithmetic series of 51 terms with mean
    // 35.
    EXPECT_EQ(farm.UnitsNum, 51 * 35); // 10 + 11 + ... + 60
    double year = 0;
    for (std::size_t k = 0; k < 51; ++k)
        year += before[1].WatConsRec[k].yearneeds;
    EXPECT_DOUBLE_EQ(farm.YearNeeds, year);
    const TWaterUser& mixed = back[2];
    ASSERT_EQ(mixed.WatConsRec.size(), 2u);
    EXPECT_EQ(mixed.TblMonthNeeds, before[2].TblMonthNeeds); // an animal without head count adds nothing
    EXPECT_DOUBLE_EQ(mixed.TblConsumpt[0], before[2].TblConsumpt[0] * 3 / 2); // the mean over two consumptors now
    // Group 5 holds town 1 and the cut farm, so its needs are recomputed from their cut values.
    EXPECT_DOUBLE_EQ(back[3].YearNeeds, back[0].YearNeeds + farm.YearNeeds);
    EXPECT_EQ(back[3].WatConsRec[1].yearneeds, farm.YearNeeds);
    // back[4] is group 7, which holds only the unchanged town, so the 123 set on it survives.
    EXPECT_EQ(back[4].YearNeeds, 123);
    // The file reads back as exactly what it holds, and the scenario is left as it was.
    EXPECT_EQ(SerializeExchangeData(back), cut);
    EXPECT_EQ(WatUserRec[1].WatConsRec.size(), 60u);
    EXPECT_EQ(WatUserRec.size(), 7u);
}

TEST_F(ExchangeFile, RecordCountAndTrailingBytes)
{
    AddTown(1, 10);
    AddTown(2, 10);
    std::string bytes = SerializeExchangeData(WatUserRec);
    // 100 bytes less than a record, so the parser ignores them instead of reading a third record.
    bytes.append(100, '\x7f');
    EXPECT_EQ(ParseExchangeData(bytes).size(), 2u);
    EXPECT_EQ(ParseExchangeData(bytes.substr(0, 4)).size(), 0u); // valid signature, no whole record

    // Reading a file says how many bytes it ignored.
    for (const std::size_t extra : {std::size_t(0), std::size_t(100), ExchangeRecordSize - 1}) {
        std::ofstream(Path("t.bin"), std::ios::binary)
            << bytes.substr(0, 2 * ExchangeRecordSize) + std::string(extra, '\x7f');
        // Seeded with a non-zero value so the extra = 0 case proves the reader writes the count.
        std::size_t ignored = 12345;
        EXPECT_EQ(ReadExchangeFile(Path("t.bin"), &ignored).size(), 2u);
        EXPECT_EQ(ignored, extra);
    }
}

TEST_F(ExchangeFile, RefusedFiles)
{
    AddTown(1, 10);
    AddTown(2, 10);
    AddGroup(3, {1, 2});
    const std::string good = SerializeExchangeData(WatUserRec);

    // Copies the valid bytes and overwrites the 4-byte integer at offset `at`, so each case
    // differs from a good file in one field.
    const auto withInt = [&](std::size_t at, int32_t v) {
        std::string b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    std::string nan = good;
    const double q = std::numeric_limits<double>::quiet_NaN();
    // Puts a NaN among the doubles of record 2, at offset 864 + 24.
    std::memcpy(nan.data() + ExchangeRecordSize + 864 + 8 * 3, &q, 8);

    std::string nul = good;
    // Index 8 is the length byte and 9 to 14 hold "Town 1", so index 11 is its 'w'; the message
    // shows the NUL escaped as \0.
    nul[11] = '\0'; // "To\0n 1"

    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"group first", withInt(0, -1), "Invalid VELNOR file!"},
        {"negative population", withInt(ExchangeRecordSize + 252, -5),
         "Invalid VELNOR file!\nRecord 2: Water user 'Town 2' (id 2): population -5, consumption: A positive integer "
         "value expected for population!"},
        {"NUL in a toponym", nul,
         "Invalid VELNOR file!\nRecord 1: Water user 'To\\0n 1' (id 1): toponym: holds a NUL character, which no "
         "text may hold"},
        {"group member that is no user", withInt(2 * ExchangeRecordSize + 960 + 480 + 104, 9),
         "Invalid VELNOR file!\nRecord 3: Water user 'Group 3' (id 3): member 2 (id 9): no water user of the scenario "
         "has this id"},
        {"category 5 first", withInt(0, 5), "Invalid VELNOR file!"},
        {"unknown category later", withInt(ExchangeRecordSize, 7), "Invalid VELNOR file!\nRecord 2: unknown category 7."},
        {"not a number", nan, "Invalid VELNOR file!\nRecord 2: a value is not a finite number."},
    };
    for (const auto& c : cases) {
        try {
            ParseExchangeData(c.bytes);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const InputError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // Too short for a signature: a read error, from memory as from a file.
    for (const std::string& bytes : {std::string(), good.substr(0, 3)}) {
        std::ofstream(Path("short.bin"), std::ios::binary) << bytes;
        for (const auto& read : {std::function([&] { ParseExchangeData(bytes); }),
                                 std::function([&] { ReadExchangeFile(Path("short.bin")); })}) {
            try {
                read();
                ADD_FAILURE() << bytes.size() << " bytes were accepted";
            } catch (const IoError& e) {
                EXPECT_STREQ(e.what(), "Read beyond end of file");
            }
        }
    }
}

TEST_F(ExchangeFile, ReadingIsAllOrNothing)
{
    AddTown(1, 10);
    AddTown(2, 10);
    std::string bytes = SerializeExchangeData(WatUserRec);
    int32_t bad = 9;
    // Category 9 in record 2 makes the whole read throw; the valid first record is not returned on
    // its own.
    std::memcpy(bytes.data() + ExchangeRecordSize, &bad, 4);
    std::ofstream(Path("bad.bin"), std::ios::binary) << bytes;
    EXPECT_THROW(ReadExchangeFile(Path("bad.bin")), InputError);
    EXPECT_THROW(ReadExchangeFile(Path("missing.bin")), IoError);
    // A directory cannot be read as a file, which also gives an IoError.
    EXPECT_THROW(ReadExchangeFile(dir_.string()), IoError);
}

TEST_F(ExchangeFile, WritingNeverLeavesAPartialFile)
{
    AddTown(1, 10);
    WriteExchangeFile(Path("keep.bin"), WatUserRec);
    const auto before = std::filesystem::file_size(Path("keep.bin"));
    // A missing parent directory and a directory as target both fail as IoError.
    EXPECT_THROW(WriteExchangeFile(Path("no-such-dir/x.bin"), WatUserRec), IoError);
    EXPECT_THROW(WriteExchangeFile(dir_.string(), WatUserRec), IoError); // a directory
    EXPECT_EQ(std::filesystem::file_size(Path("keep.bin")), before);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_))
        ++files;
    // Only keep.bin remains, so a failed write leaves no temporary file behind in the target
    // directory.
    EXPECT_EQ(files, 1u); // no temporary left behind
}

TEST_F(ExchangeFile, ValuesThatWouldNotReadBackAreNotWritten)
{
    AddTown(1, 10);
    WriteExchangeFile(Path("keep.bin"), WatUserRec);
    AddFarm(2, 2);
    const double inf = std::numeric_limits<double>::infinity();
    // Index 4 is month 5 in the message, and consumptor index 1 is reported as consumptor 2.
    WatUserRec.edit(1)->WatConsRec[1].TblConsp[4] = inf; // a huge typed consumption
    try {
        WriteExchangeFile(Path("keep.bin"), WatUserRec);
        ADD_FAILURE() << "written";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "Water user 'Farm' (id 2): consumptor 2 (animal 2): The Value of water needs for month "
                               "5 must be a positive real number");
    }
    // The refused write left keep.bin as the single town record written at the start.
    EXPECT_EQ(std::filesystem::file_size(Path("keep.bin")), ExchangeRecordSize);
    // Fields no rule looks at must still be numbers, since a reader refuses any that is not.
    WatUserRec.edit(1)->WatConsRec[1].TblConsp[4] = 1;
    // Relative humidity is not among the values the error message above checks, yet -inf is still
    // refused, by the serializer itself with this different message.
    WatUserRec.edit(0)->TblRelHum[2] = -inf;
    try {
        SerializeExchangeData(WatUserRec);
        ADD_FAILURE() << "written";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "Water user 1 (\"Town 1\"): a value is not a finite number.");
    }
}

TEST_F(ExchangeFile, TextsInTheChosenCodePage)
{
    AddTown(1, 10);
    WatUserRec.edit(0)->Toponym = "\u041c\u043e\u0441\u043a\u0432\u0430 \u4e2d";
    SetExchangeCodePage("WINDOWS-1251");
    const std::string bytes = SerializeExchangeData(WatUserRec);
    // Offset 8 is the length byte followed by the encoded text; the character the code page cannot
    // represent becomes '?', as the read-back below shows.
    EXPECT_EQ(bytes.substr(8, 9), std::string("\x08\xCC\xEE\xF1\xEA\xE2\xE0 ?"));
    EXPECT_EQ(ParseExchangeData(bytes)[0].Toponym, "\u041c\u043e\u0441\u043a\u0432\u0430 ?");
    // A 120-character Greek name fills the field exactly.
    std::string greek;
    for (int i = 0; i < 120; ++i)
        greek += "\u03A9";
    WatUserRec.edit(0)->Toponym = greek;
    SetExchangeCodePage("WINDOWS-1253");
    // The field holds 120 characters, and each Greek capital is one byte in WINDOWS-1253, so the
    // name fits without being cut and reads back unchanged.
    EXPECT_EQ(ParseExchangeData(SerializeExchangeData(WatUserRec))[0].Toponym, greek);
}
