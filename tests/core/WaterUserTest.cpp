/*
 * Tests for the water user list and its helpers: the identifier index that answers NewWUId and
 * FindWatUsIndxId, deletion of users with the repair of groups that listed them, removal of groups
 * left empty, copies of lists, and length limits of short strings. Plain scans over positions
 * serve as a reference model that the list's index and deletions must match after every kind of
 * change. A long randomized run mixes additions, edits and deletions and compares the list with
 * that model step by step.
 */
#include "Fixture.h"

#include "core/Errors.h"
#include "core/ExchangeFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace velnor;

using WaterUserModel = CoreTest;

namespace {

// What the list's index must agree with: the answers of a scan.
int ScannedNewId(const WaterUserList& users)
{
    // Starts at 0, so a list of only negative or zero ids still gives 1, as NewIdentifiers
    // expects.
    int largest = 0;
    for (std::size_t i = 0; i < users.size(); ++i) // by position: iterating would squeeze the list
        largest = std::max(largest, users[i].Geo_id);
    return largest + 1;
}

int ScannedIndex(const WaterUserList& users, int id)
{
    // Scans from the end so duplicates resolve to the last one, the rule FindWatUsIndxId keeps.
    for (int i = static_cast<int>(users.size()) - 1; i >= 0; --i)
        if (users[static_cast<std::size_t>(i)].Geo_id == id)
            return i;
    return NotFound;
}

// Deletion by scanning every group, and empty groups deleted first to last.
void ScannedDelete(std::vector<TWaterUser>& users, std::size_t irec)
{
    // A copy, since erasing invalidates a reference into the vector.
    const TWaterUser gone = users[irec];
    users.erase(users.begin() + static_cast<std::ptrdiff_t>(irec));
    for (TWaterUser& g : users) {
        if (g.Category != CatGroup)
            continue;
        const auto it = std::find_if(g.WatConsRec.begin(), g.WatConsRec.end(),
                                     [&](const TWaterConsumptor& c) { return c.CnsmpId == gone.Geo_id; });
        if (it == g.WatConsRec.end())
            continue;
        g.WatConsRec.erase(it);
        // Each group member counts one unit, so removing one takes 1 from the group's units; its
        // yearly and monthly needs are subtracted as well.
        g.UnitsNum -= 1;
        g.YearNeeds -= gone.YearNeeds;
        for (std::size_t m = 0; m < 12; ++m)
            g.TblMonthNeeds[m] -= gone.TblMonthNeeds[m];
    }
    for (std::size_t i = 0; i < users.size();) {
        if (users[i].Category == CatGroup && users[i].WatConsRec.empty()) {
            // Deleting a group can empty further groups that listed it, so the scan restarts from
            // position 0 after each deletion instead of continuing.
            ScannedDelete(users, i);
            i = 0;
        } else {
            ++i;
        }
    }
}

} // namespace

TEST_F(WaterUserModel, IdentifierIndexFollowsEveryChange)
{
    const auto expectExact = [this](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(NewWUId(WatUserRec), ScannedNewId(WatUserRec));
        // Probes negative ids, 0 and past the largest id so misses are checked as well as hits.
        for (int id = -3; id <= 1002; ++id)
            if (FindWatUsIndxId(WatUserRec, id) != ScannedIndex(WatUserRec, id))
                ADD_FAILURE() << "FindWatUsIndxId(" << id << ")";
    };
    // 1000 appears twice, so deleting one of them must leave 1000 as the largest.
    for (int id : {5, 1000, 3, 1000, 7})
        AddTown(id, 10);
    expectExact("adding");
    DelRecordData(WatUserRec, 1);
    expectExact("deleting one of two largest");
    EXPECT_EQ(NewWUId(WatUserRec), 1001);
    DelRecordData(WatUserRec, FindWatUsIndxId(WatUserRec, 1000));
    expectExact("deleting the largest");
    EXPECT_EQ(NewWUId(WatUserRec), 8);
    {
        // The edit handle lives only in this block, so it is gone before the record is edited
        // again.
        const auto first = WatUserRec.edit(0);
        *first = TWaterUser{};
    }
    WatUserRec.edit(0)->Geo_id = 900;
    expectExact("replacing a record");
    EXPECT_EQ(NewWUId(WatUserRec), 901);
    AddTown(1, 10, 80);
    // Index 3 is the town just added with id 1; giving it id 2 checks that an edit changing the
    // identifier updates the index.
    AddRecordSup(WatUserRec, 2, "Town", 10, Months{}, 3); // the town that was 1 becomes 2
    expectExact("an edit changing the identifier");
    for (std::size_t i = 0; i < WatUserRec.size(); ++i)
        WatUserRec.edit(i)->Geo_id -= 1;
    expectExact("identifiers changed one by one");
    WatUserRec.edit(WatUserRec.size() - 1)->Geo_id = 950;
    expectExact("the last record changed");
    // Shrinking drops records past index 1, growing adds default ones; the index must follow both.
    WatUserRec.resize(2);
    expectExact("shrinking");
    WatUserRec.resize(4);
    expectExact("growing");
    const WaterUserList copy = WatUserRec;
    WatUserRec.clear();
    expectExact("clearing");
    EXPECT_EQ(NewWUId(WatUserRec), 1);
    WatUserRec = copy;
    expectExact("copying a list in");
    WatUserRec.clear();
    AddTown(40, 10);
    AddTown(12, 10);
    const std::string exchanged = SerializeExchangeData(WatUserRec);
    WatUserRec = copy;
    // Assigning the parsed list replaces the copy just assigned, so the index must reflect only
    // ids 40 and 12.
    WatUserRec = ParseExchangeData(exchanged);
    expectExact("importing");
    EXPECT_EQ(NewWUId(WatUserRec), 41);
    WaterUserList loaded;
    loaded.append()->Geo_id = 17;
    loaded.append()->Geo_id = 4;
    WatUserRec = std::move(loaded);
    expectExact("a loaded list moved in");
    EXPECT_EQ(NewWUId(WatUserRec), 18);
    // The moved-from list is left empty and, as the lines after show, keeps a working index of its
    // own.
    EXPECT_EQ(loaded.size(), 0u);
    loaded.append()->Geo_id = 2;
    EXPECT_EQ(loaded.findLast(2), 0);
    EXPECT_EQ(loaded.largestId(), 2);
}

// Random additions, edits and deletions of users and groups: the index gives
// the answers of a scan, and deleting gives the groups that scanning all of them gives.
TEST_F(WaterUserModel, DeletionsMatchScanningEveryGroup)
{
    // With the list grown as it goes, and with room reserved for every record at once.
    for (const std::size_t reserved : {std::size_t(0), std::size_t(2500)}) {
        WatUserRec.clear();
        WatUserRec.reserve(reserved);
        // A fixed seed makes every run take the same steps, so a failing step number can be
        // reproduced.
        std::mt19937 rng(3);
        std::vector<TWaterUser> expected;
        for (int step = 0; step < 2500; ++step) { // enough additions to renumber the slots
            const int action = std::uniform_int_distribution<int>(0, 9)(rng);
            const bool haveUsers = !WatUserRec.empty();
            // Actions 0 to 3 add a town, and any action adds one while the list is empty, so the
            // other branches always have a record to pick.
            if (action < 4 || !haveUsers) {
                AddTown(std::uniform_int_distribution<int>(1, 80)(rng), 100 + step, 100 + step % 7);
            } else if (action < 6) {
                std::vector<int> members;
                // One to five random members, sorted and made unique so a group never lists the
                // same user twice.
                for (int k = std::uniform_int_distribution<int>(0, 4)(rng); k >= 0; --k)
                    members.push_back(WatUserRec[std::uniform_int_distribution<std::size_t>(0, WatUserRec.size() - 1)(rng)].Geo_id);
                std::sort(members.begin(), members.end());
                members.erase(std::unique(members.begin(), members.end()), members.end());
                // The group takes the next free id, so it cannot share an id with an earlier
                // record.
                AddGroup(NewWUId(WatUserRec), members);
            } else if (action == 6) {
                // An edit of a town keeps its identifier and changes its needs.
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, WatUserRec.size() - 1)(rng);
                if (WatUserRec[at].Category == CatWaterSupply)
                    AddRecordSup(WatUserRec, WatUserRec[at].Geo_id, "Town", 5 + step, Months{}, static_cast<int>(at));
            } else {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, WatUserRec.size() - 1)(rng);
                // Read by position, so the gaps that deletions leave stay until the list squeezes them.
                const WaterUserList& list = WatUserRec;
                expected.clear();
                // The model list is taken right before the deletion, so it starts from exactly
                // what the list holds now.
                for (std::size_t i = 0; i < list.size(); ++i)
                    expected.push_back(list[i]);
                ScannedDelete(expected, at);
                DelRecordData(WatUserRec, static_cast<int>(at));
                // DelRecordData only repairs groups; empty ones are removed by this separate call,
                // which the model does in one go.
                DelEmptyGrp(WatUserRec);
                ASSERT_EQ(WatUserRec.size(), expected.size()) << "step " << step;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    const TWaterUser& u = WatUserRec[i];
                    ASSERT_EQ(u.Geo_id, expected[i].Geo_id) << "step " << step;
                    ASSERT_EQ(u.WatConsRec.size(), expected[i].WatConsRec.size()) << "step " << step;
                    for (std::size_t k = 0; k < u.WatConsRec.size(); ++k)
                        ASSERT_EQ(u.WatConsRec[k].CnsmpId, expected[i].WatConsRec[k].CnsmpId);
                    ASSERT_EQ(u.UnitsNum, expected[i].UnitsNum);
                    // The group's needs come from subtractions in both, so they must agree almost
                    // exactly.
                    ASSERT_NEAR(u.YearNeeds, expected[i].YearNeeds, 1e-15);
                }
            }
            if (step % 97 == 0) { // iterating squeezes the gaps out and keeps the order
                std::vector<int> byPosition;
                for (std::size_t i = 0; i < WatUserRec.size(); ++i)
                    byPosition.push_back(WatUserRec[i].Geo_id);
                std::vector<int> iterated;
                for (const TWaterUser& u : WatUserRec)
                    iterated.push_back(u.Geo_id);
                ASSERT_EQ(iterated, byPosition) << "step " << step;
            }
            ASSERT_EQ(NewWUId(WatUserRec), ScannedNewId(WatUserRec)) << "step " << step;
            const int probe = std::uniform_int_distribution<int>(0, 90)(rng);
            // Probes up to 90, above the largest town id of 80, so ids that no longer exist are
            // probed too.
            ASSERT_EQ(FindWatUsIndxId(WatUserRec, probe), ScannedIndex(WatUserRec, probe)) << "step " << step;
        }
    }
}

TEST_F(WaterUserModel, NewIdentifiers)
{
    EXPECT_EQ(NewWUId(WatUserRec), 1);
    AddTown(3, 10);
    AddTown(7, 10);
    EXPECT_EQ(NewWUId(WatUserRec), 8);
    AddTown(8, 10);
    // Deleting the largest id lowers the next one again; ids are not kept reserved once freed.
    DelRecordData(WatUserRec, FindWatUsIndxId(WatUserRec, 8));
    EXPECT_EQ(NewWUId(WatUserRec), 8);
    WatUserRec.clear();
    // A negative id is below the starting point, so the next id is still 1.
    AddTown(-4, 10);
    EXPECT_EQ(NewWUId(WatUserRec), 1);
}

TEST_F(WaterUserModel, FindByIdentifierTakesTheLast)
{
    AddTown(5, 10);
    AddTown(5, 20);
    // With two records of id 5 the later position, 1, is returned.
    EXPECT_EQ(FindWatUsIndxId(WatUserRec, 5), 1);
    EXPECT_EQ(FindWatUsIndxId(WatUserRec, 6), NotFound);
}

TEST_F(WaterUserModel, ExistCons)
{
    int index = 42;
    EXPECT_FALSE(Exist_cons(WatConsRec, 1, index));
    // A miss sets the index to -1, overwriting the 42 it held.
    EXPECT_EQ(index, -1);
    AddExRecGrp(WatConsRec, WatUserRec, 4, 1, 0);
    AddExRecGrp(WatConsRec, WatUserRec, 9, 1, 1);
    AddExRecGrp(WatConsRec, WatUserRec, 9, 1, 2);
    EXPECT_TRUE(Exist_cons(WatConsRec, 9, index));
    // Unlike FindWatUsIndxId, Exist_cons reports the first of the duplicate ids 9, at position 1.
    EXPECT_EQ(index, 1);
}

TEST_F(WaterUserModel, ShortStringsAreCutToCharacters)
{
    WatUserRec.append();
    AddRecordSup(WatUserRec, 1, std::string(130, 'x'), 1, {}, 0);
    // A 130-character toponym is cut to 120.
    EXPECT_EQ(WatUserRec[0].Toponym.str(), std::string(120, 'x'));
    std::string greek;
    for (int i = 0; i < 130; ++i)
        greek += "\u03A9"; // two bytes each
    WatUserRec.edit(0)->Toponym = greek;
    // The limit counts characters: 120 Greek capitals are 240 bytes.
    EXPECT_EQ(CharCount(WatUserRec[0].Toponym.str()), 120u);
    TWaterConsumptor c;
    c.CnsmpType = std::string(110, 'y');
    EXPECT_EQ(c.CnsmpType.str().size(), 100u);
}

TEST_F(WaterUserModel, ConsumptorCopies)
{
    ConsumptorList from(3), to(2);
    for (int i = 0; i < 3; ++i) {
        from[static_cast<std::size_t>(i)].CnsmpId = i + 1;
        from[static_cast<std::size_t>(i)].TblKc.fill(i + 1);
    }
    // Only as many records as the destination holds are copied: 2 of the 3.
    CopyArrayWatConsRec(from, to);
    ASSERT_EQ(to.size(), 2u);
    EXPECT_EQ(to[1].CnsmpId, 2);
    EXPECT_EQ(to[1].TblKc[6], 2);
    EXPECT_EQ(to[1].TblKc[7], 0); // entry 7 is not copied
}

TEST_F(WaterUserModel, UserListCopies)
{
    AddTown(1, 10);
    WaterUserList other;
    // A destination with fewer records than the source throws.
    EXPECT_THROW(CopyArrayWatUserRec(WatUserRec, other), VelnorError);
    other.resize(1);
    CopyArrayWatUserRec(WatUserRec, other);
    EXPECT_EQ(other[0].Toponym, WatUserRec[0].Toponym);
    EXPECT_EQ(other[0].TblMonthNeeds, WatUserRec[0].TblMonthNeeds);
    WaterUserList empty;
    // An empty source copies nothing and does not throw, even into a non-empty list.
    EXPECT_NO_THROW(CopyArrayWatUserRec(empty, other));
}

TEST_F(WaterUserModel, DeletingTheOnlyUser)
{
    AddTown(1, 10);
    DelRecordData(WatUserRec, 0);
    EXPECT_TRUE(WatUserRec.empty());
    // Deleting from an empty list throws instead of doing nothing.
    EXPECT_THROW(DelRecordData(WatUserRec, 0), VelnorError);
}

TEST_F(WaterUserModel, DeletingAMemberKeepsGroupsConsistent)
{
    AddTown(1, 10000);
    AddTown(2, 5000, 150);
    AddTown(3, 100);
    // Group 10 has user 1 as its only member, so it empties and must go; group 11 keeps members 3
    // and 2 in their order.
    AddGroup(10, {1});       // only member: goes with it
    AddGroup(11, {3, 1, 2}); // keeps 3 and 2
    const TWaterUser deleted = WatUserRec[0];
    const TWaterUser before = WatUserRec[static_cast<std::size_t>(FindWatUsIndxId(WatUserRec, 11))];

    DelRecordData(WatUserRec, 0);
    DelEmptyGrp(WatUserRec);

    EXPECT_EQ(FindWatUsIndxId(WatUserRec, 10), NotFound);
    const TWaterUser& g = WatUserRec[static_cast<std::size_t>(FindWatUsIndxId(WatUserRec, 11))];
    ASSERT_EQ(g.WatConsRec.size(), 2u);
    EXPECT_EQ(g.WatConsRec[0].CnsmpId, 3);
    EXPECT_EQ(g.WatConsRec[1].CnsmpId, 2);
    EXPECT_EQ(g.UnitsNum, before.UnitsNum - 1);
    EXPECT_DOUBLE_EQ(g.YearNeeds, before.YearNeeds - deleted.YearNeeds);
    for (std::size_t m = 0; m < 12; ++m)
        EXPECT_DOUBLE_EQ(g.TblMonthNeeds[m], before.TblMonthNeeds[m] - deleted.TblMonthNeeds[m]);
    EXPECT_EQ(WatUserRec.size(), 3u);
}

TEST_F(WaterUserModel, DeletingAGroupLeavesItsMembers)
{
    AddTown(1, 10);
    AddTown(2, 20);
    AddGroup(3, {1, 2});
    const WaterUserList before = WatUserRec;
    DelRecordData(WatUserRec, 2);
    ASSERT_EQ(WatUserRec.size(), 2u);
    EXPECT_EQ(WatUserRec[0].YearNeeds, before[0].YearNeeds);
    EXPECT_EQ(WatUserRec[1].UnitsNum, 20);
}

TEST_F(WaterUserModel, EmptyGroupsChainedThroughIdentifiers)
{
    // A group whose identifier a (damaged) second group lists as member: deleting
    // the first empty group empties the second, which goes too.
    AddTown(1, 10);
    AddGroup(5, {1});
    // Group 6 lists group 5 as a member, so deleting group 5 must also remove group 6, leaving
    // only the town.
    AddGroup(6, {5});
    // Emptied by hand, without the usual deletion of its member.
    WatUserRec.edit(1)->WatConsRec.clear();
    DelEmptyGrp(WatUserRec);
    ASSERT_EQ(WatUserRec.size(), 1u);
    EXPECT_EQ(WatUserRec[0].Geo_id, 1);
}

TEST_F(WaterUserModel, DelConsRecord)
{
    AddExRecFarm(WatConsRec, 1, 1, 0);
    DelConsRecord(WatConsRec, 0);
    EXPECT_TRUE(WatConsRec.empty());
    for (int i = 0; i < 3; ++i)
        AddExRecFarm(WatConsRec, i + 1, 1, i);
    // Deleting the middle record shifts the last one down, keeping its id 3.
    DelConsRecord(WatConsRec, 1);
    ASSERT_EQ(WatConsRec.size(), 2u);
    EXPECT_EQ(WatConsRec[0].CnsmpId, 1);
    EXPECT_EQ(WatConsRec[1].CnsmpId, 3);
}

TEST_F(WaterUserModel, NoIdentifierBeyondTheLargestInteger)
{
    AddTown(std::numeric_limits<int>::max() - 1, 10);
    // The largest int is still handed out as an id.
    EXPECT_EQ(NewWUId(WatUserRec), std::numeric_limits<int>::max());
    AddTown(std::numeric_limits<int>::max(), 10);
    // Once the largest int is taken there is no next id, and NewWUId throws instead of
    // overflowing.
    EXPECT_THROW(NewWUId(WatUserRec), VelnorError);
    // The same rule for a reader that counts its own identifiers.
    EXPECT_EQ(NewWUIdAfter(0), 1);
    EXPECT_EQ(NewWUIdAfter(std::numeric_limits<int>::max() - 1), std::numeric_limits<int>::max());
    EXPECT_THROW(NewWUIdAfter(std::numeric_limits<int>::max()), VelnorError);
}
