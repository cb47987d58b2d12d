/*
 * Compares two scenarios' water user lists. Users of A are paired with users of B in three passes
 * of ever looser keys, and each pair is labelled same, renumbered or renamed; users left over are
 * labelled removed or added. The users are then sorted by how much their needs change, and monthly
 * needs are summed per category and in all. CompareScenarios must run first; its result feeds the
 * table builders, which turn each A and B pair into A, B, B − A and a percent change in a chosen
 * volume unit, with ViewTable choosing the view.
 */
#include "core/Compare.h"

#include "core/DataTables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

namespace velnor {

namespace {

// Marks an index of bOfA or aOfB that has no partner yet; the largest size_t is never a valid
// index.
constexpr std::size_t Unpaired = static_cast<std::size_t>(-1);

double SumOf(const Months& months)
{
    double sum = 0;
    for (const double v : months)
        sum += v;
    return sum;
}

void Add(Months& to, const Months& from)
{
    for (std::size_t m = 0; m < to.size(); ++m)
        to[m] += from[m];
}

// The year values are sums of the twelve months, so this must run after the months are final, or
// the years go stale.
void CloseYears(NeedsAB& n)
{
    n.yearA = SumOf(n.a);
    n.yearB = SumOf(n.b);
}

// Pairs the users of A still unpaired with those of B still unpaired whose key
// is the same, in list order.
template <typename Key>
void PairBy(const WaterUserList& a, const WaterUserList& b, std::vector<std::size_t>& bOfA,
            std::vector<std::size_t>& aOfB, Key key)
{
    // Holds B's unpaired indices with one key, in list order; `next` is the first one not yet
    // handed out. Equal keys therefore pair one to one in order: with B's key k at 2 and 5 and A's
    // at 0, 3 and 7, A0 takes B2, A3 takes B5, and A7 stays unpaired.
    struct Waiting {
        std::vector<std::size_t> indices;
        std::size_t next = 0;
    };
    std::unordered_map<std::string, Waiting> waiting;
    waiting.reserve(b.size());
    for (std::size_t j = 0; j < b.size(); ++j)
        if (aOfB[j] == Unpaired)
            waiting[key(b[j])].indices.push_back(j);
    // Every user of B is already paired, so there is no need to scan A.
    if (waiting.empty())
        return;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (bOfA[i] != Unpaired)
            continue;
        const auto it = waiting.find(key(a[i]));
        if (it == waiting.end() || it->second.next == it->second.indices.size())
            continue;
        const std::size_t j = it->second.indices[it->second.next++];
        bOfA[i] = j;
        aOfB[j] = i;
    }
}

// The '\x1f' separator keeps category 1 with id 23 ("1\x1f23") apart from category 12 with id 3
// ("12\x1f3").
std::string IdKey(const TWaterUser& u)
{
    return std::to_string(u.Category) + '\x1f' + std::to_string(u.Geo_id);
}

std::string NameKey(const TWaterUser& u)
{
    return std::to_string(u.Category) + '\x1f' + u.Toponym.str();
}

// The strictest key: category, id and name must all be equal.
std::string UserKey(const TWaterUser& u)
{
    return IdKey(u) + '\x1f' + u.Toponym.str();
}

// Gives A and B in the unit, their difference, and the percent change taken from the raw values,
// so the percent does not depend on the unit.
std::vector<CompareCell> ChangeCells(double a, double b, VolumeUnit unit)
{
    const double va = InVolumeUnit(a, unit);
    const double vb = InVolumeUnit(b, unit);
    return {va, vb, vb - va, ChangeInPercent(a, b)};
}

// Adds the four headers in the order in which ChangeCells fills its cells.
void AddChangeColumns(std::vector<CompareColumn>& columns, const std::string& prefix, VolumeUnit unit)
{
    const std::string u = std::string(" (") + VolumeUnitName(unit) + ")";
    columns.push_back({prefix + "A" + u, ColumnKind::Volume});
    columns.push_back({prefix + "B" + u, ColumnKind::Volume});
    columns.push_back({prefix + "B \u2212 A" + u, ColumnKind::Volume});
    columns.push_back({prefix + "Change %", ColumnKind::Percent});
}

// A side without a user shows an empty id.
std::string IdText(const std::optional<int>& id)
{
    return id ? std::to_string(*id) : std::string();
}

} // namespace

const char* UserMatchText(UserMatch match)
{
    switch (match) {
    case UserMatch::Same:
        // An unchanged user leaves the Change cell blank.
        return "";
    case UserMatch::Renumbered:
        return "renumbered";
    case UserMatch::Renamed:
        return "renamed";
    case UserMatch::Added:
        return "added";
    case UserMatch::Removed:
        return "removed";
    }
    return "";
}

std::string CategoryName(int category)
{
    // A category missing from WatUsTypRec is shown by its number.
    const int row = FindWatUsTypeIndxId(category);
    return row == NotFound ? std::to_string(category) : WatUsTypRec[static_cast<std::size_t>(row)].Name;
}

// With a zero or non-finite base no percent is possible. The result is New when b is a nonzero
// number, infinite included, and None otherwise. For a = 200 and b = 150 the percent is (150 −
// 200) / 200 * 100 = −25.
PercentChange ChangeInPercent(double a, double b)
{
    if (a == 0 || !std::isfinite(a) || !std::isfinite(b))
        return {b != 0 && !std::isnan(b) ? PercentChange::Kind::New : PercentChange::Kind::None, 0};
    const double percent = (b - a) / a * 100;
    // A need so small that the quotient overflows is as good as none.
    if (!std::isfinite(percent))
        return {PercentChange::Kind::New, 0};
    return {PercentChange::Kind::Percent, percent};
}

ScenarioComparison CompareScenarios(const WaterUserList& a, const WaterUserList& b)
{
    ScenarioComparison out;

    // The strictest pass runs first, so a user that keeps its id and name is not taken by another
    // user's looser match. Say A has 'Well' with id 4 and with id 9, and B has only 'Well' with id
    // 9: A's id 9 pairs as Same and id 4 is Removed. With the name pass first, id 4 would have
    // taken B's user as Renumbered.
    std::vector<std::size_t> bOfA(a.size(), Unpaired), aOfB(b.size(), Unpaired);
    PairBy(a, b, bOfA, aOfB, UserKey);
    PairBy(a, b, bOfA, aOfB, NameKey);
    PairBy(a, b, bOfA, aOfB, IdKey);

    out.users.reserve(a.size() + b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TWaterUser& ua = a[i];
        ComparedUser c;
        c.category = ua.Category;
        c.idA = ua.Geo_id;
        c.nameA = ua.Toponym.str();
        c.needs.a = ua.TblMonthNeeds;
        if (const std::size_t j = bOfA[i]; j != Unpaired) {
            const TWaterUser& ub = b[j];
            c.idB = ub.Geo_id;
            c.nameB = ub.Toponym.str();
            c.needs.b = ub.TblMonthNeeds;
            // A change of id outranks a change of name, so a pair from the name pass is Renumbered
            // and one from the id pass is Renamed.
            c.match = ub.Geo_id != ua.Geo_id   ? UserMatch::Renumbered
                      : c.nameA != c.nameB     ? UserMatch::Renamed
                                               : UserMatch::Same;
        } else {
            c.match = UserMatch::Removed;
        }
        CloseYears(c.needs);
        out.users.push_back(std::move(c));
    }
    // Users of B that no pass paired are reported as Added, with only a B side.
    for (std::size_t j = 0; j < b.size(); ++j) {
        if (aOfB[j] != Unpaired)
            continue;
        const TWaterUser& ub = b[j];
        ComparedUser c;
        c.category = ub.Category;
        c.idB = ub.Geo_id;
        c.nameB = ub.Toponym.str();
        c.needs.b = ub.TblMonthNeeds;
        c.match = UserMatch::Added;
        CloseYears(c.needs);
        out.users.push_back(std::move(c));
    }
    // The sort is stable, so users whose changes are equal in size keep their order: A's order
    // first, then the added users.
    std::stable_sort(out.users.begin(), out.users.end(), [](const ComparedUser& x, const ComparedUser& y) {
        return std::fabs(x.needs.change()) > std::fabs(y.needs.change());
    });

    // Categories in their numbers' order; the sums run over each list in its
    // own order, so a scenario compared with itself differs by exactly zero.
    std::vector<int> present;
    // Groups (CatGroup) get no category here. As a result, slot finds none for them, and their
    // needs enter neither the category sums nor the totals.
    const auto note = [&present](int category) {
        if (category != CatGroup && std::find(present.begin(), present.end(), category) == present.end())
            present.push_back(category);
    };
    for (const TWaterUser& u : a)
        note(u.Category);
    for (const TWaterUser& u : b)
        note(u.Category);
    std::sort(present.begin(), present.end());
    for (const int category : present)
        out.categories.push_back({category, {}});
    // A linear search over the few categories; it gives null only for categories that note left
    // out.
    const auto slot = [&out](int category) -> NeedsAB* {
        for (ComparedCategory& c : out.categories)
            if (c.category == category)
                return &c.needs;
        return nullptr;
    };
    for (const TWaterUser& u : a)
        if (NeedsAB* n = slot(u.Category)) {
            Add(n->a, u.TblMonthNeeds);
            Add(out.totals.a, u.TblMonthNeeds);
        }
    for (const TWaterUser& u : b)
        if (NeedsAB* n = slot(u.Category)) {
            Add(n->b, u.TblMonthNeeds);
            Add(out.totals.b, u.TblMonthNeeds);
        }
    for (ComparedCategory& c : out.categories)
        CloseYears(c.needs);
    CloseYears(out.totals);
    return out;
}

CompareTable MonthsTable(const NeedsAB& needs, VolumeUnit unit)
{
    CompareTable t;
    t.columns.push_back({"Month", ColumnKind::Label});
    AddChangeColumns(t.columns, "", unit);
    // Twelve month rows named from TblDataMonths, then the Year row from yearA and yearB.
    for (std::size_t m = 0; m < 12; ++m) {
        std::vector<CompareCell> row{TblDataMonths[m]};
        for (CompareCell& cell : ChangeCells(needs.a[m], needs.b[m], unit))
            row.push_back(std::move(cell));
        t.rows.push_back(std::move(row));
    }
    std::vector<CompareCell> year{std::string("Year")};
    for (CompareCell& cell : ChangeCells(needs.yearA, needs.yearB, unit))
        year.push_back(std::move(cell));
    t.rows.push_back(std::move(year));
    return t;
}

CompareTable TotalsTable(const ScenarioComparison& c, VolumeUnit unit)
{
    return MonthsTable(c.totals, unit);
}

CompareTable CategoriesTable(const ScenarioComparison& c, VolumeUnit unit)
{
    CompareTable t;
    t.columns.push_back({"Month", ColumnKind::Label});
    for (const ComparedCategory& cat : c.categories)
        AddChangeColumns(t.columns, CategoryName(cat.category) + " ", unit);
    // The pass with m equal to 12 builds the Year row; each category adds four cells to every row.
    for (std::size_t m = 0; m <= 12; ++m) {
        std::vector<CompareCell> row{m < 12 ? TblDataMonths[m] : std::string("Year")};
        for (const ComparedCategory& cat : c.categories) {
            const NeedsAB& n = cat.needs;
            for (CompareCell& cell : m < 12 ? ChangeCells(n.a[m], n.b[m], unit) : ChangeCells(n.yearA, n.yearB, unit))
                row.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

CompareTable UsersTable(const ScenarioComparison& c, VolumeUnit unit)
{
    CompareTable t;
    t.columns = {{"Change", ColumnKind::Label}, {"Category", ColumnKind::Label}, {"Id A", ColumnKind::Label},
                 {"Name A", ColumnKind::Label}, {"Id B", ColumnKind::Label},     {"Name B", ColumnKind::Label}};
    AddChangeColumns(t.columns, "Year ", unit);
    t.rows.reserve(c.users.size());
    // Rows follow c.users, which is already sorted by the size of the change.
    for (const ComparedUser& u : c.users) {
        std::vector<CompareCell> row{std::string(UserMatchText(u.match)), CategoryName(u.category), IdText(u.idA),
                                     u.nameA, IdText(u.idB), u.nameB};
        for (CompareCell& cell : ChangeCells(u.needs.yearA, u.needs.yearB, unit))
            row.push_back(std::move(cell));
        t.rows.push_back(std::move(row));
    }
    return t;
}

CompareTable ViewTable(const ScenarioComparison& c, CompareView view, VolumeUnit unit)
{
    switch (view) {
    case CompareView::Totals:
        return TotalsTable(c, unit);
    case CompareView::Categories:
        return CategoriesTable(c, unit);
    case CompareView::Users:
        // Users, and any value outside the enum, fall through to the users table.
        break;
    }
    return UsersTable(c, unit);
}

} // namespace velnor
