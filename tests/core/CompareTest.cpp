/*
 * Tests the comparison of two water user lists. A is the fixture's WatUserRec and B is usually a
 * local list built with the same operations; CompareScenarios pairs their users, sums needs per
 * category and in total, and the table builders render a chosen view in a volume unit. The tests
 * check how users are matched, how results are ordered, and how percent changes read against a
 * zero need.
 */
#include "Fixture.h"

#include "core/Compare.h"

#include <cmath>
#include <map>

using namespace velnor;

namespace {

// Adds helpers for filling a second list and for reading results back by name or as text.
class CompareTest : public CoreTest {
protected:
    // A second scenario, built with the same operations on lists of its own.
    int AddTownTo(WaterUserList& list, int id, const std::string& name, int population, double litres = 120)
    {
        // The new empty record must exist before AddRecordSup fills it at index irec, which is
        // always the last one.
        list.append();
        const int irec = static_cast<int>(list.size()) - 1;
        Months cons;
        // Every month gets the same daily litres per person.
        cons.fill(litres);
        AddRecordSup(list, id, name, population, cons, irec);
        return irec;
    }

    // Returns the first compared user whose A or B name matches, so a duplicate name yields only
    // its first entry; a missing name throws rather than failing silently.
    static const ComparedUser& Find(const ScenarioComparison& c, const std::string& name)
    {
        for (const ComparedUser& u : c.users)
            if (u.nameA == name || u.nameB == name)
                return u;
        throw std::runtime_error("no user " + name);
    }

    // A cell holds a string, a double or a PercentChange, and this renders each one as text; the
    // last case goes through the same PercentChangeText the tables use.
    static std::string CellText(const CompareCell& cell)
    {
        if (const auto* s = std::get_if<std::string>(&cell))
            return *s;
        if (const auto* d = std::get_if<double>(&cell))
            return std::to_string(*d);
        return PercentChangeText(std::get<PercentChange>(cell), [](double p) { return std::to_string(p); });
    }
};

TEST_F(CompareTest, AScenarioComparedWithItselfDiffersByNothing)
{
    const int t1 = AddTown(1, 1000);
    const int t2 = AddTown(2, 2500, 95.5);
    AddConsumptors(CatFarming, 3, "Farm", {{1, 40}, {3, 7}});
    AddConsumptors(CatIndustry, 4, "Mill", {{2, 3}});
    AddGroup(5, {1, 2});

    // Both sides are the same list, so every pairing must come out Same and every difference must
    // be zero.
    const ScenarioComparison c = CompareScenarios(WatUserRec, WatUserRec);

    // 1000 people at 120 l a day for 30.5 days, and 2500 at 95.5 l, in hm3.
    const double towns = (1000 * 120.0 + 2500 * 95.5) * 30.5 / 1e9;
    // The towns, the farm and the mill give three categories; the group adds none.
    ASSERT_EQ(c.categories.size(), 3u);
    EXPECT_EQ(c.categories[0].category, CatWaterSupply);
    // In month 0, (120000 + 238750) l/day × 30.5 gives 10941875 l, and dividing by 1e9 l per hm3
    // gives about 0.01094 hm3.
    EXPECT_NEAR(c.categories[0].needs.a[0], towns, 1e-15);
    EXPECT_NEAR(c.categories[0].needs.yearA, 12 * towns, 1e-14);
    EXPECT_NEAR(WatUserRec[static_cast<std::size_t>(t1)].YearNeeds + WatUserRec[static_cast<std::size_t>(t2)].YearNeeds,
                12 * towns, 1e-14);

    // The totals leave the group out: they are the categories' sum.
    double categories = 0;
    for (const ComparedCategory& cat : c.categories)
        categories += cat.needs.yearA;
    EXPECT_NEAR(c.totals.yearA, categories, 1e-12);

    // The group is still compared as a user, so there is one entry per record.
    ASSERT_EQ(c.users.size(), WatUserRec.size());
    for (const ComparedUser& u : c.users) {
        EXPECT_EQ(u.match, UserMatch::Same) << u.nameA;
        EXPECT_EQ(u.needs.a, u.needs.b);
        EXPECT_EQ(u.needs.change(), 0.0);
    }
    EXPECT_EQ(c.totals.a, c.totals.b);
    for (const ComparedCategory& cat : c.categories)
        EXPECT_EQ(cat.needs.change(), 0.0);
    // Every change of every table is 0 or 0 %.
    for (const CompareView view : {CompareView::Totals, CompareView::Categories, CompareView::Users}) {
        const CompareTable t = ViewTable(c, view, VolumeUnit::M3);
        for (const auto& row : t.rows)
            for (std::size_t k = 0; k < row.size(); ++k) {
                // Columns whose titles contain "B − A" (with a Unicode minus) hold the plain
                // difference as a double.
                if (t.columns[k].title.find("B \u2212 A") != std::string::npos) {
                    EXPECT_EQ(std::get<double>(row[k]), 0.0);
                }
                // Percent columns hold a PercentChange, which is expected to be a real 0 % here
                // rather than a dash or "new".
                if (t.columns[k].kind == ColumnKind::Percent) {
                    const auto& p = std::get<PercentChange>(row[k]);
                    EXPECT_EQ(p.kind, PercentChange::Kind::Percent);
                    EXPECT_EQ(p.percent, 0.0);
                }
            }
    }
}

TEST_F(CompareTest, UsersAreMatchedByIdentifierOrByCategoryAndName)
{
    AddTown(1, 1000);                               // kept
    AddTownTo(WatUserRec, 2, "Old name", 1000);     // renamed in B
    AddTownTo(WatUserRec, 3, "Gone", 500);          // removed
    AddConsumptors(CatFarming, 4, "Town 1", {{1, 10}}); // same name, other category
    // B keeps Town 1 with more people, renames id 2, drops Gone and adds Fresh.
    WaterUserList b;
    AddTownTo(b, 1, "Town 1", 1500);
    AddTownTo(b, 2, "New name", 1000);
    AddTownTo(b, 7, "Fresh", 800); // added
    b.append();
    // The shared consumptor list is cleared so the farm in B gets only this one consumptor, the
    // same one it has in A.
    WatConsRec.clear();
    AddExRecFarm(WatConsRec, 1, 10, 0);
    // The farm keeps its category and name but moves from id 4 to id 9.
    ExToIntRec(b, WatConsRec, CatFarming, "Town 1", 9, 3); // renumbered

    const ScenarioComparison c = CompareScenarios(WatUserRec, b);
    // Three users are paired (Town 1, id 2 and the farm), plus Gone only in A and Fresh only in B,
    // which makes five.
    ASSERT_EQ(c.users.size(), 5u);
    struct Expected {
        const char* name;
        UserMatch match;
        std::optional<int> idA, idB;
    };
    for (const Expected& e : {Expected{"Gone", UserMatch::Removed, 3, std::nullopt},
                              Expected{"Fresh", UserMatch::Added, std::nullopt, 7},
                              Expected{"New name", UserMatch::Renamed, 2, 2}}) {
        const ComparedUser& u = Find(c, e.name);
        EXPECT_EQ(u.match, e.match) << e.name;
        EXPECT_EQ(u.idA, e.idA) << e.name;
        EXPECT_EQ(u.idB, e.idB) << e.name;
    }
    // Two A users are called "Town 1", one per category, and each must pair with the B user of its
    // own category.
    int towns1 = 0;
    for (const ComparedUser& u : c.users)
        if (u.nameA == "Town 1") {
            ++towns1;
            EXPECT_EQ(u.nameB, "Town 1");
            EXPECT_EQ(u.match, u.category == CatFarming ? UserMatch::Renumbered : UserMatch::Same);
        }
    EXPECT_EQ(towns1, 2);
    const ComparedUser& gone = Find(c, "Gone");
    EXPECT_EQ(gone.needs.yearB, 0.0);
    // Gone needs 500 × 120 l × 30.5 days × 12 months / 1e9 in A.
    EXPECT_NEAR(gone.needs.yearA, 12 * 500 * 120 * 30.5 / 1e9, 1e-15);

    // Largest yearly change first, whatever its sign.
    for (std::size_t k = 1; k < c.users.size(); ++k)
        EXPECT_GE(std::fabs(c.users[k - 1].needs.change()), std::fabs(c.users[k].needs.change()));
    EXPECT_EQ(c.users.back().match, UserMatch::Renumbered); // no change
}

TEST_F(CompareTest, AStoredScenarioRenumberingItsUsersIsMatchedByName)
{
    // B holds the same towns, one identifier up: identifier 2 names another town.
    AddTownTo(WatUserRec, 1, "Alpha", 100);
    // Matching by identifier would pair A's Beta with B's id 2, which is Alpha; name matching must
    // win instead.
    AddTownTo(WatUserRec, 2, "Beta", 200);
    WaterUserList b;
    AddTownTo(b, 2, "Alpha", 100);
    AddTownTo(b, 3, "Beta", 200);

    const ScenarioComparison c = CompareScenarios(WatUserRec, b);
    ASSERT_EQ(c.users.size(), 2u);
    for (const ComparedUser& u : c.users) {
        EXPECT_EQ(u.match, UserMatch::Renumbered);
        EXPECT_EQ(u.nameA, u.nameB);
        // Each B identifier is one higher than its A identifier.
        EXPECT_EQ(*u.idB, *u.idA + 1);
        EXPECT_EQ(u.needs.change(), 0.0);
    }
}

TEST_F(CompareTest, AChangeAgainstAZeroNeedIsNewOrADash)
{
    // The formatter rounds the percent and fails the test if it is ever given an infinite or NaN
    // percent.
    const auto text = [](double a, double b) {
        return PercentChangeText(ChangeInPercent(a, b), [](double p) {
            EXPECT_TRUE(std::isfinite(p));
            return std::to_string(std::lround(p));
        });
    };
    // Zero to zero shows a dash and zero to anything else shows "new". A subnormal A against a
    // huge B also shows "new", so a percent that would overflow never reaches the formatter.
    const std::map<std::pair<double, double>, std::string> cases = {
        {{0, 0}, "\u2014"}, {{0, 5}, "new"},   {{5, 0}, "-100"}, {{2, 3}, "50"},
        {{4, 3}, "-25"},    {{1e-310, 1e300}, "new"}, {{3, 3}, "0"},
    };
    for (const auto& [ab, expected] : cases)
        EXPECT_EQ(text(ab.first, ab.second), expected) << ab.first << " -> " << ab.second;

    // In the tables: a town of nobody in both, and one added.
    AddTownTo(WatUserRec, 1, "Empty", 0);
    WaterUserList b;
    AddTownTo(b, 1, "Empty", 0);
    AddTownTo(b, 2, "Added", 10);
    const ScenarioComparison c = CompareScenarios(WatUserRec, b);
    const CompareTable users = UsersTable(c, VolumeUnit::Hm3);
    ASSERT_EQ(users.rows.size(), 2u);
    // The added user comes first because its change is the larger one; its first cell is its match
    // status.
    EXPECT_EQ(CellText(users.rows[0][0]), "added");
    EXPECT_EQ(CellText(users.rows[0].back()), "new");
    EXPECT_EQ(CellText(users.rows[1].back()), "\u2014");
    // A's only town needs nothing, so every total row goes from zero to a positive need.
    const CompareTable totals = TotalsTable(c, VolumeUnit::Hm3);
    for (const auto& row : totals.rows)
        EXPECT_EQ(CellText(row.back()), "new");
}

TEST_F(CompareTest, TablesShowTheViewsInTheUnit)
{
    AddTown(1, 1000);
    AddConsumptors(CatIndustry, 2, "Mill", {{2, 3}});
    WaterUserList b;
    AddTownTo(b, 1, "Town 1", 2000);
    const ScenarioComparison c = CompareScenarios(WatUserRec, b);

    const CompareTable totals = TotalsTable(c, VolumeUnit::M3);
    // There are twelve months plus the year row.
    ASSERT_EQ(totals.rows.size(), 13u);
    ASSERT_EQ(totals.columns.size(), 5u);
    EXPECT_EQ(totals.columns[1].title, "A (m3)");
    EXPECT_EQ(CellText(totals.rows[0][0]), TblDataMonths[0]);
    EXPECT_EQ(CellText(totals.rows[12][0]), "Year");
    // The comparison holds hm3, and m3 cells are 1e6 times larger.
    EXPECT_DOUBLE_EQ(std::get<double>(totals.rows[0][1]), c.totals.a[0] * 1e6);
    EXPECT_DOUBLE_EQ(std::get<double>(totals.rows[12][2]), c.totals.yearB * 1e6);

    const CompareTable categories = CategoriesTable(c, VolumeUnit::Hm3);
    // One label column plus A, B, difference and percent for each of the two categories.
    ASSERT_EQ(categories.columns.size(), 1u + 2 * 4);
    EXPECT_EQ(categories.columns[1].title, "Water Supply A (hm3)");
    EXPECT_EQ(categories.columns[5].title, "Industry A (hm3)");
    // The industry is gone in B: -100 %.
    const auto& gone = std::get<PercentChange>(categories.rows[12][8]);
    EXPECT_EQ(gone.kind, PercentChange::Kind::Percent);
    EXPECT_DOUBLE_EQ(gone.percent, -100);
    // The town doubled: +100 %, and its change is what it needed in A.
    EXPECT_DOUBLE_EQ(std::get<PercentChange>(categories.rows[3][4]).percent, 100);
    EXPECT_DOUBLE_EQ(std::get<double>(categories.rows[3][3]), std::get<double>(categories.rows[3][1]));
}

} // namespace
