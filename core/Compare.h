#pragma once

#include "core/VolumeUnit.h"
#include "core/WaterUser.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velnor {

// Two scenarios side by side: A (the reference) and B. Pure functions over two
// water-user lists; nothing is changed, nothing is shared.

// A need in A and in B, month by month, in hm3; the year is the sum of the months.
struct NeedsAB {
    Months a{};
    Months b{};
    double yearA = 0;
    double yearB = 0;

    double change() const { return yearB - yearA; }
};

// How a water user of one scenario was paired with one of the other.
enum class UserMatch {
    Same,       // same category, identifier and name
    Renumbered, // same category and name, another identifier (a stored scenario renumbers)
    Renamed,    // same category and identifier, another name
    Added,      // only in B
    Removed,    // only in A
};

// "", "renumbered", "renamed", "added", "removed".
const char* UserMatchText(UserMatch match);

struct ComparedUser {
    int category = 0;
    std::optional<int> idA, idB;
    std::string nameA, nameB;
    UserMatch match = UserMatch::Same;
    NeedsAB needs;
};

struct ComparedCategory {
    int category = 0;
    NeedsAB needs;
};

struct ScenarioComparison {
    // Every water user but groups (a group repeats its members' needs).
    NeedsAB totals;
    // The categories present in A or B, by category number; no groups.
    std::vector<ComparedCategory> categories;
    // Every water user and group of A and B, paired: the largest yearly change
    // (in absolute value) first, equal changes in A's order, then B's.
    std::vector<ComparedUser> users;
};

// Pairs the users of `a` and `b`: first those alike in category, identifier and
// name, then, of the rest, by category and name, then by category and
// identifier; each key pairs in list order. What is left is removed (A) or added (B).
ScenarioComparison CompareScenarios(const WaterUserList& a, const WaterUserList& b);

// The change from a to b in percent. Against a need of zero it has no number:
// `New` when b needs something, `None` when neither does. Never infinite or NaN.
struct PercentChange {
    enum class Kind { Percent, New, None };
    Kind kind = Kind::None;
    double percent = 0;
};
PercentChange ChangeInPercent(double a, double b);
// "new" or "—" for a change without a number; `number` texts the percent.
template <typename NumberText>
std::string PercentChangeText(const PercentChange& c, NumberText&& number)
{
    switch (c.kind) {
    case PercentChange::Kind::Percent:
        return number(c.percent);
    case PercentChange::Kind::New:
        return "new";
    case PercentChange::Kind::None:
        break;
    }
    return "\u2014";
}

// The views as plain tables, for a grid, a CSV file or a report: each cell is a
// label, a volume in the table's unit, or a change in percent.
enum class ColumnKind { Label, Volume, Percent };
struct CompareColumn {
    std::string title;
    ColumnKind kind = ColumnKind::Label;
};
using CompareCell = std::variant<std::string, double, PercentChange>;
struct CompareTable {
    std::vector<CompareColumn> columns;
    std::vector<std::vector<CompareCell>> rows;
};

enum class CompareView { Totals, Categories, Users };

// Totals: a row per month and "Year"; Month, A, B, B − A, Change %.
CompareTable TotalsTable(const ScenarioComparison& c, VolumeUnit unit);
// Categories side by side: a row per month and "Year"; A, B, B − A and
// Change % of each category.
CompareTable CategoriesTable(const ScenarioComparison& c, VolumeUnit unit);
// Users: a row per user in the comparison's order; its match, category,
// identifiers and names, and its yearly A, B, B − A, Change %.
CompareTable UsersTable(const ScenarioComparison& c, VolumeUnit unit);
// One pair of needs month by month, as the totals.
CompareTable MonthsTable(const NeedsAB& needs, VolumeUnit unit);
CompareTable ViewTable(const ScenarioComparison& c, CompareView view, VolumeUnit unit);

// The name of a category ("Water Supply" ... "Group"), or its number.
std::string CategoryName(int category);

} // namespace velnor
