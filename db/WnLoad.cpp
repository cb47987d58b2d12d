// Reading a stored scenario and the reference tables.
#include "db/WnScenario.h"

#include "core/Checks.h"
#include "core/RcrdFuncs.h"
#include "db/Copy.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace velnor::db {

namespace {

// Names come back exactly as stored.
std::string Name(const pqxx::field& f)
{
    // A NULL field gives an empty string; otherwise the text is built from the field's pointer and
    // its size, so any byte the server sends, including an embedded zero, is kept.
    return f.is_null() ? std::string() : std::string(f.c_str(), f.size());
}

// Rows of a reference query taken in blocks of `blockSize` rows per identifier;
// identifiers must run 1, 2, 3 ... in the order returned.
template <typename OnBlock>
void ReadBlocks(const pqxx::result& r, const char* idColumn, std::size_t blockSize, const char* what,
                OnBlock onBlock)
{
    // Checked before any block is read: 24 rows with blocks of 12 pass, while 25 rows are refused
    // here, before any entry is handed to `onBlock`.
    if (r.size() % blockSize != 0)
        throw VelnorError(std::string("Reference table of ") + what + ": " + std::to_string(r.size()) +
                          " rows are not blocks of " + std::to_string(blockSize));
    // Each pass covers one block. With 24 rows and blocks of 12, `first` takes 0 and then 12.
    for (std::size_t first = 0; first < r.size(); first += blockSize) {
        const int id = r[static_cast<pqxx::result::size_type>(first)][idColumn].as<int>();
        // Position of the block, counted from 1: first = 12 with blocks of 12 gives 2. This is
        // what lets RefEntry later find an entry by `id - 1`.
        const int expected = static_cast<int>(first / blockSize) + 1;
        for (std::size_t k = 0; k < blockSize; ++k)
            if (r[static_cast<pqxx::result::size_type>(first + k)][idColumn].as<int>() != id)
                throw VelnorError(std::string("Reference table of ") + what + ": entry " + std::to_string(id) +
                                  " does not have " + std::to_string(blockSize) + " rows");
        // Only checked once every row of the block shares one identifier, so a short block is
        // reported as a count error, not as a sequence error.
        if (id != expected)
            throw VelnorError(std::string("Reference table of ") + what + ": identifier " + std::to_string(id) +
                              " found where " + std::to_string(expected) + " was expected");
        // `first` is the index of the block's first row, and the callback reads rows `first` to
        // `first + blockSize - 1` itself.
        onBlock(first, id);
    }
}

// The 7 curve values of five points: stage ends x2..x5, Kc y2, y3, y5.
template <typename Array>
void PointsToCurve(const double (&x)[5], const double (&y)[5], Array& kc)
{
    // Only x2..x5 and the y of points 2, 3 and 5 are kept. Point 1's x and y, and point 4's y, are
    // not kept. CurvePoints in WnSave.cpp rebuilds the five points from these seven values: kc =
    // {10, 40, 80, 120, 0.3, 1.1, 0.6} gives back x = 0, 10, 40, 80, 120 and y = 0.3, 0.3, 1.1,
    // 1.1, 0.6.
    kc[0] = x[1];
    kc[1] = x[2];
    kc[2] = x[3];
    kc[3] = x[4];
    kc[4] = y[1];
    kc[5] = y[2];
    kc[6] = y[4];
}

// Value rows of every owner of one scenario, `width` values a row, as a query
// gives them: the owner (or two key columns, packed), then the values, ordered
// by owner and then by the row number (which the query orders by without
// selecting it, sparing the transfer of a column in millions of rows). The
// rows are read as the server sends them.
class SeriesMap {
public:
    // `keys` is 1 or 2, and names the leading integer columns. `width` is the number of real
    // columns read after them.
    SeriesMap(Connection& conn, const std::string& query, int keys, int width, std::vector<std::string> names)
    {
        CopyOut copy(conn, query, std::move(names));
        // Rows of one key must arrive together. A key seen again after another key would open a
        // fresh entry at the end of `values_` and lose the reference to its earlier run, so every
        // query passed in orders by its key columns first.
        std::int64_t last = 0;
        std::pair<std::size_t, std::size_t>* current = nullptr;
        while (const CopyOut::Row* row = copy.Next()) {
            std::int64_t key = row->Int(0);
            // Two keys share one 64-bit key: the first in the high 32 bits, the second in the low.
            // Owner 7 with data type 3 gives 7 << 32 | 3 = 30064771075.
            if (keys == 2)
                key = (key << 32) | static_cast<std::uint32_t>(row->Int(1));
            // `current` points into `where_`. It stays valid while other keys are inserted,
            // because an unordered_map keeps its elements in place when it rehashes.
            if (!current || key != last) {
                current = &where_[key];
                *current = {values_.size(), 0};
                last = key;
            }
            for (int c = 0; c < width; ++c)
                values_.push_back(row->Real(keys + c));
            // The count is kept in values, not rows: 12 rows of width 3 leave 36 here.
            current->second += static_cast<std::size_t>(width);
        }
    }

    // The values of `owner`, which must have exactly `rows` rows of `width`.
    const double* Of(std::int64_t owner, std::size_t rows, std::size_t width, const std::string& what) const
    {
        // An owner without rows counts as 0 found. It therefore passes only where 0 rows are asked
        // for, and every caller asks for 5 or 12.
        const auto it = where_.find(owner);
        // Values divided by width: 36 values read with width 3 give 12 rows.
        const std::size_t found = it == where_.end() ? 0 : it->second.second / width;
        if (found != rows)
            throw VelnorError(what + ": " + std::to_string(found) + " rows of values stored, " + std::to_string(rows) +
                              " expected");
        return values_.data() + it->second.first;
    }
    // The second keys stored for the first key `owner`, ascending.
    std::vector<int> SecondKeys(int owner) const
    {
        std::vector<int> out;
        // A full scan of every key, so one call costs the size of the whole map. The high 32 bits
        // select the owner and the low 32 bits are the second key.
        for (const auto& [key, where] : where_)
            if (static_cast<int>(key >> 32) == owner)
                out.push_back(static_cast<int>(key & 0xffffffff));
        // Sorted, so MethodOfStoredTypes can compare the result with its own sorted list using ==.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    // All owners' values in one array, in the order the server sent them. Each owner's run is
    // contiguous.
    std::vector<double> values_;
    // Key to (offset of the first value in `values_`, number of values).
    std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>> where_;
};

// Picks one column of a 12-row block: with width 3 and column 1, the entries used are 1, 4, 7,
// ..., 34.
void FillMonths(const double* v, std::size_t width, std::size_t column, Months& out)
{
    for (std::size_t m = 0; m < 12; ++m)
        out[m] = v[m * width + column];
}

template <typename Table>
const auto& RefEntry(const Table& table, int id, const char* what)
{
    // Identifiers are 1-based positions. ReadBlocks makes sure, for the tables it reads, that
    // entry n sits at index n - 1, so id 3 is `table[2]`, and 0 or anything past the size is
    // refused.
    if (id < 1 || static_cast<std::size_t>(id) > table.size())
        throw VelnorError(std::string("Unknown ") + what + " " + std::to_string(id));
    return table[static_cast<std::size_t>(id - 1)];
}

// "Water user 'NAME' (id N)", as the load's messages name a user.
std::string UserLabel(const TWaterUser& u)
{
    // Groups and water users differ only in the opening word, for example "Group 'X' (id 5)". The
    // same label is built again in CheckSavable.
    return std::string(u.Category == CatGroup ? "Group '" : "Water user '") + u.Toponym.str() + "' (id " +
           std::to_string(u.Geo_id) + ")";
}

// Runs `step` for one water user; what fails names the user.
template <typename Step>
void ForUser(const TWaterUser& u, Step&& step)
{
    // Database failures go on unchanged so that RethrowAsUserError still sees their pqxx type. Any
    // other std::exception is rethrown as a VelnorError prefixed with the user's label. Exceptions
    // not derived from std::exception pass through untouched.
    try {
        step();
    } catch (const pqxx::failure&) {
        throw;
    } catch (const std::exception& e) {
        throw VelnorError(UserLabel(u) + ": " + e.what());
    }
}

// The scenario's water users as stored, before any need is computed: each
// with its category, name, units and consumptors' inputs. Users come from
// wn_water_users, so that one without rows below it (a farm without animals)
// is read too.
class StoredUsers {
public:
    // One entry per wn_water_users row of the scenario, in id order. The LEFT JOIN keeps a user
    // even where no gentities row gives it a name.
    StoredUsers(Connection& conn, const std::string& scenario)
    {
        CopyOut copy(conn,
                     "SELECT w.id, w.type, g.name FROM wn_water_users w LEFT JOIN gentities g ON g.id = w.id"
                     " WHERE w.scenario = " + scenario + " ORDER BY w.id",
                     {"id", "type", "name"});
        while (const CopyOut::Row* row = copy.Next()) {
            Entry e;
            e.user.Geo_id = row->Int(0);
            // A NULL type becomes 0. SettleUnclaimed refuses that, unless some category's table
            // claims the user first.
            e.type = row->IsNull(1) ? 0 : row->Int(1);
            e.user.Toponym = row->Text(2);
            // Maps the identifier to its position in `users_`. Positions stay valid because
            // entries are only ever appended.
            index_.emplace(e.user.Geo_id, users_.size());
            users_.push_back(std::move(e));
        }
    }

    // The user with this identifier, claimed for `category` by a row of that
    // category's table; a user claimed by two categories, or a row naming no
    // user of the scenario, is refused.
    TWaterUser& Claim(int id, int category, const char* table)
    {
        // A category row pointing to a user that is not in this scenario's wn_water_users is an
        // error, not a user created on the fly.
        const auto it = index_.find(id);
        if (it == index_.end())
            throw VelnorError(std::string("A row of ") + table + " names water user " + std::to_string(id) +
                              ", which the scenario does not hold");
        Entry& e = users_[it->second];
        // A Category of 0 counts as not yet claimed. A second claim by the same category, such as
        // an industry with several branches, is accepted.
        if (e.user.Category != 0 && e.user.Category != category)
            throw VelnorError(UserLabel(e.user) + ": stored in the tables of two categories");
        e.user.Category = category;
        e.claimed = true;
        return e.user;
    }

    // Users no row claimed take the category their row says.
    void SettleUnclaimed()
    {
        for (Entry& e : users_) {
            if (e.claimed)
                continue;
            // The stored type must lie in the range CatWaterSupply..CatIrrigation. A claim by a
            // table's rows always wins over the stored type.
            if (e.type < CatWaterSupply || e.type > CatIrrigation)
                throw VelnorError(UserLabel(e.user) + ": stored type " + std::to_string(e.type) +
                                  " is not a category of water user");
            e.user.Category = e.type;
        }
    }

    // The users of a category, in identifier order.
    template <typename Visit>
    void Each(int category, Visit&& visit)
    {
        // Visits in `users_` order, which is ascending id from the constructor's query.
        for (Entry& e : users_)
            if (e.user.Category == category)
                visit(e.user, e.claimed);
    }

private:
    // `type` is the stored wn_water_users.type. `claimed` records whether any category table had a
    // row for the user.
    struct Entry {
        TWaterUser user;
        int type = 0;
        bool claimed = false;
    };
    std::vector<Entry> users_;
    std::unordered_map<int, std::size_t> index_;
};

// Reads one urban area per water-supply user. Its population becomes the user's units, and its 12
// values become the monthly consumption.
void ReadWaterSupply(Connection& conn, const std::string& scenario, StoredUsers& stored)
{
    // Keyed by urban area id, one value per row, 12 rows expected per area, ordered by month
    // number.
    const SeriesMap needs(conn,
                          "SELECT n.urban_area, n.value FROM wn_urban_area_water_needs n"
                          " INNER JOIN wn_urban_areas a ON n.urban_area = a.id"
                          " INNER JOIN wn_water_users w ON a.water_user = w.id"
                          " WHERE w.scenario = " + scenario + " ORDER BY n.urban_area, n.num",
                          1, 1, {"urban_area", "value"});
    CopyOut copy(conn,
                 "SELECT a.id, a.water_user, a.population FROM wn_urban_areas a"
                 " INNER JOIN wn_water_users w ON a.water_user = w.id"
                 " WHERE w.scenario = " + scenario + " ORDER BY a.water_user, a.id",
                 {"id", "water_user", "population"});
    // Ids of users already given an urban area: a second area for the same user is refused rather
    // than overwriting the first.
    std::unordered_set<int> seen;
    while (const CopyOut::Row* row = copy.Next()) {
        TWaterUser& u = stored.Claim(row->Int(1), CatWaterSupply, "wn_urban_areas");
        ForUser(u, [&] {
            if (!seen.insert(u.Geo_id).second)
                throw VelnorError("stored with two urban areas");
            u.UnitsNum = row->Int(2);
            // The 12 values of the area in this row, read as a single column into TblConsumpt.
            FillMonths(needs.Of(row->Int(0), 12, 1, "consumption"), 1, 0, u.TblConsumpt);
        });
    }
}

// One consumptor per wn_industries row: its branch, its units, and 12 months of intake,
// consumption and discharge. The branch name comes from the reference tables.
void ReadIndustry(Connection& conn, const std::string& scenario, const LookupTables& tables, StoredUsers& stored)
{
    // Width 3 in the order intake, consumption, discharge. FillMonths below takes columns 0, 1 and
    // 2 in that same order.
    const SeriesMap needs(conn,
                          "SELECT n.industry, n.water_infl_value, n.water_cons_value, n.water_outfl_value"
                          " FROM wn_industry_water_needs n INNER JOIN wn_industries i ON n.industry = i.id"
                          " INNER JOIN wn_water_users w ON i.water_user = w.id"
                          " WHERE w.scenario = " + scenario + " ORDER BY n.industry, n.num",
                          1, 3, {"industry", "water_infl_value", "water_cons_value", "water_outfl_value"});
    CopyOut copy(conn,
                 "SELECT i.id, i.water_user, i.ind_branch, i.units FROM wn_industries i"
                 " INNER JOIN wn_water_users w ON i.water_user = w.id"
                 " WHERE w.scenario = " + scenario + " ORDER BY i.water_user, i.id",
                 {"id", "water_user", "ind_branch", "units"});
    while (const CopyOut::Row* row = copy.Next()) {
        TWaterUser& u = stored.Claim(row->Int(1), CatIndustry, "wn_industries");
        ForUser(u, [&] {
            TWaterConsumptor c;
            c.CnsmpId = row->Int(2);
            // Fails, naming the branch, unless the industry has exactly 12 rows of three values.
            const double* v = needs.Of(row->Int(0), 12, 3, "industrial branch " + std::to_string(c.CnsmpId));
            FillMonths(v, 3, 0, c.TblIntake);
            FillMonths(v, 3, 1, c.TblConsp);
            FillMonths(v, 3, 2, c.TblDisch);
            // Throws "Unknown industrial branch" for an identifier outside 1..the number of
            // branches loaded.
            c.CnsmpType = RefEntry(tables.IndustRec, c.CnsmpId, "industrial branch").Name;
            c.UnitsNum = row->Int(3);
            u.WatConsRec.push_back(std::move(c));
        });
    }
}

// One consumptor per animal row of a farm: the kind of animal, its population as units, and 12
// monthly consumption values.
void ReadFarm(Connection& conn, const std::string& scenario, const LookupTables& tables, StoredUsers& stored)
{
    const SeriesMap needs(conn,
                          "SELECT n.animal, n.value FROM wn_farm_animal_water_needs n"
                          " INNER JOIN wn_farms_animals f ON n.animal = f.id"
                          " INNER JOIN wn_water_users w ON f.water_user = w.id"
                          " WHERE w.scenario = " + scenario + " ORDER BY n.animal, n.num",
                          1, 1, {"animal", "value"});
    CopyOut copy(conn,
                 "SELECT f.id, f.water_user, f.animal, f.population FROM wn_farms_animals f"
                 " INNER JOIN wn_water_users w ON f.water_user = w.id"
                 " WHERE w.scenario = " + scenario + " ORDER BY f.water_user, f.id",
                 {"id", "water_user", "animal", "population"});
    while (const CopyOut::Row* row = copy.Next()) {
        TWaterUser& u = stored.Claim(row->Int(1), CatFarming, "wn_farms_animals");
        ForUser(u, [&] {
            TWaterConsumptor c;
            c.CnsmpId = row->Int(2);
            // Twelve single values of this animal row fill TblConsp; the row's key is the
            // wn_farms_animals id, not the kind of animal.
            FillMonths(needs.Of(row->Int(0), 12, 1, "kind of animal " + std::to_string(c.CnsmpId)), 1, 0, c.TblConsp);
            c.CnsmpType = RefEntry(tables.AnimalsRec, c.CnsmpId, "kind of animal").Name;
            c.UnitsNum = row->Int(3);
            u.WatConsRec.push_back(std::move(c));
        });
    }
}

// The method whose stored series are exactly `types`, 0 when none is.
int MethodOfStoredTypes(const std::vector<int>& types)
{
    // Tries each method from MethEmpirical to MethPenmanMonteith as consecutive integers. The
    // first whose stored series' data types, sorted, equal `types` wins.
    for (int method = MethEmpirical; method <= MethPenmanMonteith; ++method) {
        std::vector<int> expected;
        for (const MeteoSeries& series : MethodStoredSeries(method))
            expected.push_back(series.dataType);
        // The method's list may be in any order, so both sides are compared sorted: {2, 1} and
        // SecondKeys' {1, 2} match.
        std::sort(expected.begin(), expected.end());
        if (expected == types)
            return method;
    }
    return MethNone;
}

// Irrigation users: each crop row adds a consumptor with a curve of five points, and the user's
// method selects which meteorological series it reads.
void ReadIrrig(Connection& conn, const std::string& scenario, const LookupTables& tables, StoredUsers& stored)
{
    const SeriesMap curves(conn,
                           "SELECT n.crop, n.x, n.y FROM wn_irrig_area_crop_water_needs n"
                           " INNER JOIN wn_irrig_areas_crops c ON n.crop = c.id"
                           " INNER JOIN wn_water_users w ON c.water_user = w.id"
                           " WHERE w.scenario = " + scenario + " ORDER BY n.crop, n.num_val",
                           1, 2, {"crop", "x", "y"});
    // Keyed by (user id, data type) packed into one 64-bit key, 12 values per series, ordered so
    // each pair's rows come together.
    const SeriesMap meteo(conn,
                          "SELECT d.irrig_area, d.data_type, d.value FROM wn_irrig_data d"
                          " INNER JOIN wn_water_users w ON d.irrig_area = w.id"
                          " WHERE w.scenario = " + scenario + " ORDER BY d.irrig_area, d.data_type, d.num",
                          2, 1, {"irrig_area", "data_type", "value"});

    // Fills each series field that the user's current MethId stores. MethId must already be set
    // when this is called.
    auto loadMethodData = [&](TWaterUser& u) {
        for (const MeteoSeries& series : MethodStoredSeries(u.MethId)) {
            const int dataType = RefEntry(tables.MetDataRec, series.dataType, "kind of meteorological data").id;
            // The data type is mapped through MetDataRec, by position, to that entry's id. It is
            // then packed with the user's id, the same way SeriesMap packed the stored rows.
            const std::int64_t key = (static_cast<std::int64_t>(u.Geo_id) << 32) | static_cast<std::uint32_t>(dataType);
            FillMonths(meteo.Of(key, 12, 1, "meteorological data of type " + std::to_string(dataType)), 1, 0,
                       u.*series.field);
        }
    };

    CopyOut copy(conn,
                 "SELECT c.id, c.water_user, c.crop, c.area, c.semination_day, c.calc_method, c.latitude"
                 " FROM wn_irrig_areas_crops c INNER JOIN wn_water_users w ON c.water_user = w.id"
                 " WHERE w.scenario = " + scenario + " ORDER BY c.water_user, c.id",
                 {"id", "water_user", "crop", "area", "semination_day", "calc_method", "latitude"});
    while (const CopyOut::Row* row = copy.Next()) {
        TWaterUser& u = stored.Claim(row->Int(1), CatIrrigation, "wn_irrig_areas_crops");
        ForUser(u, [&] {
            // The first crop of a user is the one that finds WatConsRec still empty. Its row sets
            // the method and latitude once, and meteorological data is read only then.
            if (u.WatConsRec.empty()) {
                // The method and latitude of the user's first crop row count.
                u.MethId = row->Int(5);
                u.Latitude = row->Real(6);
                loadMethodData(u);
            }
            TWaterConsumptor c;
            c.CnsmpId = row->Int(2);
            // Exactly 5 points of (x, y) per crop row, as pairs: pts[0], pts[1] is point 1,
            // pts[2], pts[3] is point 2, and so on.
            const double* pts = curves.Of(row->Int(0), 5, 2, "crop " + std::to_string(c.CnsmpId) + " curve");
            double x[5], y[5];
            for (std::size_t p = 0; p < 5; ++p) {
                x[p] = pts[p * 2];
                y[p] = pts[p * 2 + 1];
            }
            PointsToCurve(x, y, c.TblKc);
            c.CnsmpType = RefEntry(tables.CropsRec, c.CnsmpId, "crop").Name;
            c.UnitsNum = row->Int(3);
            c.Sem_day = row->Int(4);
            u.WatConsRec.push_back(std::move(c));
        });
    }

    // Users without crops (written by another program: this one does not store
    // them) keep what their meteorological rows say; the method follows from
    // which series they are.
    stored.SettleUnclaimed();
    // SettleUnclaimed runs only after all four categories' rows have claimed their users, since
    // ReadIrrig is the last reader. An irrigation user reaching this visit unclaimed therefore got
    // its category from its stored type.
    stored.Each(CatIrrigation, [&](TWaterUser& u, bool claimed) {
        if (claimed)
            return;
        ForUser(u, [&] {
            // Without a crop row there is no stored method, so it is inferred from the set of data
            // types stored for the user's id.
            u.MethId = MethodOfStoredTypes(meteo.SecondKeys(u.Geo_id));
            loadMethodData(u);
        });
    });
}

// `members` holds only members that are water users of this scenario. `hadRows` is set when the
// group had any member row at all.
struct StoredGroup {
    int id = 0;
    std::string name;
    std::vector<int> members;
    bool hadRows = false;
};

// Groups of the scenario in id order, each with its members' water-user ids in member-row order.
std::vector<StoredGroup> ReadGroups(Connection& conn, const std::string& scenario)
{
    std::vector<StoredGroup> groups;
    std::unordered_map<int, std::size_t> index;
    {
        CopyOut copy(conn, "SELECT g.id, g.descr FROM wn_groups g WHERE g.scenario = " + scenario + " ORDER BY g.id",
                     {"id", "descr"});
        while (const CopyOut::Row* row = copy.Next()) {
            StoredGroup g;
            g.id = row->Int(0);
            g.name = row->Text(1);
            index.emplace(g.id, groups.size());
            groups.push_back(std::move(g));
        }
    }
    // Members that are water users of another scenario are left out.
    CopyOut copy(conn,
                 "SELECT m.wn_group, m.water_user, (w.scenario IS NOT DISTINCT FROM " + scenario + ")::integer"
                 " FROM wn_users_groups m INNER JOIN wn_groups g ON m.wn_group = g.id"
                 " LEFT JOIN wn_water_users w ON m.water_user = w.id"
                 " WHERE g.scenario = " + scenario + " ORDER BY m.wn_group, m.id",
                 {"wn_group", "water_user", "in scenario"});
    // The join on g.scenario means every row's group was read above, so `index.at` finds it.
    while (const CopyOut::Row* row = copy.Next()) {
        StoredGroup& g = groups[index.at(row->Int(0))];
        g.hadRows = true;
        // The third column is 1 only when the member's water user belongs to this scenario. A
        // member with no wn_water_users row gives NULL, which IS NOT DISTINCT FROM turns into 0.
        if (row->Int(2) == 1)
            g.members.push_back(row->Int(1));
    }
    return groups;
}

// Everything of the scenario that the stored rows say, in the order of the
// list: water supply, industry, farming, irrigation, groups.
struct StoredScenario {
    WaterUserList users;
    std::vector<StoredGroup> groups;
};

// The readers' order matters: StoredUsers must exist before any Claim, and ReadIrrig must come
// last because it settles unclaimed users.
StoredScenario ReadStoredScenario(Connection& conn, int idscen, const LookupTables& tables)
{
    // COPY takes no parameters: the scenario is a number of this program's.
    const std::string scenario = std::to_string(idscen);
    conn.Progress("Reading water users");
    StoredUsers stored(conn, scenario);
    conn.Progress("Reading water supply users");
    ReadWaterSupply(conn, scenario, stored);
    conn.Progress("Reading industries");
    ReadIndustry(conn, scenario, tables, stored);
    conn.Progress("Reading farms");
    ReadFarm(conn, scenario, tables, stored);
    conn.Progress("Reading irrigation users");
    ReadIrrig(conn, scenario, tables, stored);
    conn.Progress("Reading groups");
    // Users are moved out of `stored` category by category, so the list holds all water supply,
    // then industry, farming and irrigation, each in id order. A user whose category is outside
    // these four is not appended.
    StoredScenario out;
    out.groups = ReadGroups(conn, scenario);
    for (const int category : {CatWaterSupply, CatIndustry, CatFarming, CatIrrigation})
        stored.Each(category, [&](TWaterUser& u, bool) { out.users.append(std::move(u)); });
    return out;
}

// The needs of every water user and group, through the core's operations: the
// same as when the scenario was built in the editors.
ReferenceTables ReferencesOf(const LookupTables& tables)
{
    // The result holds the addresses of three of the tables' vectors, so `tables` must outlive it.
    return {&tables.IndustRec, &tables.AnimalsRec, &tables.CropsRec};
}

// What the editors would refuse, found before any need is computed and named by
// water user and field: each user's units are its consumptors' (as a save
// writes them), and the core's checks of a stored user apply.
void CheckStoredInputs(Connection& conn, WaterUserList& users, const LookupTables& tables)
{
    // Runs before any need is computed, so a bad stored value is reported against its user and
    // field.
    const ReferenceTables references = ReferencesOf(tables);
    for (std::size_t j = 0; j < users.size(); ++j) {
        // Reports progress once every 1024 users: at j = 0, 1024, 2048 and so on.
        if ((j & 1023) == 0)
            conn.Tick();
        const auto edit = users.edit(j);
        TWaterUser& u = *edit;
        if (u.Category != CatWaterSupply) {
            // Summed in 64 bits so the total can be checked against int before storing it. Two
            // consumptors of 2,000,000,000 units each add up to 4,000,000,000, which is above
            // 2,147,483,647 and is refused.
            long long units = 0;
            for (const TWaterConsumptor& c : u.WatConsRec)
                units += c.UnitsNum;
            if (units > std::numeric_limits<int>::max() || units < std::numeric_limits<int>::min())
                throw VelnorError(UserLabel(u) + ": the units of its consumptors add up to " + std::to_string(units) +
                                  ", more than a 32-bit integer holds");
            // Water-supply users keep their own UnitsNum, the population read with their urban
            // area. All other users take the total of their consumptors.
            u.UnitsNum = static_cast<int>(units);
        }
        if (auto bad = CheckStoredUser(u, references))
            throw VelnorError(*bad);
    }
}

WaterUserList AssembleNeeds(Connection& conn, StoredScenario stored, const LookupTables& tables)
{
    // Needs are computed in place on the list that ReadStoredScenario built. The groups are
    // appended to it afterwards.
    WaterUserList& users = stored.users;
    CheckStoredInputs(conn, users, tables);
    {
        // Group totals are summed once, when the batch closes.
        const GroupRefreshBatch batch(users);
        // Holds a copy of one user's consumptors, in which the yearly needs are filled before
        // ExToIntRec takes them, and is reused from user to user.
        ConsumptorList cons;
        for (std::size_t j = 0; j < users.size(); ++j) {
            // Progress once every 256 users. Needs cost more per user than the checks, which tick
            // once every 1024.
            if ((j & 255) == 0)
                conn.Tick();
            const TWaterUser& u = users[j];
            const int irec = static_cast<int>(j);
            ForUser(u, [&] {
                const std::string toponym = u.Toponym.str();
                // `irec` is the user's own position, so each operation writes its results back
                // into the same entry of `users`.
                switch (u.Category) {
                case CatWaterSupply: {
                    const Months consumption = u.TblConsumpt;
                    AddRecordSup(users, u.Geo_id, toponym, u.UnitsNum, consumption, irec);
                    break;
                }
                case CatFarming:
                case CatIndustry:
                    if (u.WatConsRec.empty())
                        break;
                    // A farm or industry without consumptors is skipped and keeps what it was read
                    // with.
                    cons = u.WatConsRec;
                    for (TWaterConsumptor& c : cons)
                        c.yearneeds = ConsumptorYearNeeds(u.Category, c);
                    ExToIntRec(users, cons, u.Category, toponym, u.Geo_id, irec);
                    break;
                case CatIrrigation:
                    if (!u.WatConsRec.empty())
                        RecomputeIrrigationUser(users, irec, tables.CropsRec);
                    break;
                default:
                    break;
                }
            });
        }
        // Groups are added after all water users, one consumptor per member with 1 unit, and the
        // group's units equal its member count.
        for (StoredGroup& g : stored.groups) {
            if (g.members.empty())
                continue; // no member, or every member in another scenario: not loaded
            TWaterUser grp;
            grp.Category = CatGroup;
            grp.Geo_id = g.id;
            grp.Toponym = g.name;
            for (const int member : g.members) {
                TWaterConsumptor c;
                c.CnsmpId = member;
                c.UnitsNum = 1;
                grp.WatConsRec.push_back(c);
            }
            // Two members give the group 2 units, whatever the members' own units.
            grp.UnitsNum = static_cast<int>(g.members.size());
            users.append(std::move(grp));
        }
        // Before any lookup by identifier: groups must not share one with a water user.
        RenumberGroups(users);
    }
    // Each member's copy of its water user's needs; the last water user of
    // an identifier counts, and a member that names none keeps zeros.
    std::unordered_map<int, std::size_t> lastOfId;
    // Groups now carry identifiers above every water user's, so their entries cannot overwrite a
    // water user's position here.
    for (std::size_t j = 0; j < users.size(); ++j)
        lastOfId[users[j].Geo_id] = j;
    {
        // A second batch: the members' needs copied here come from the first batch, which has
        // closed.
        const GroupRefreshBatch batch(users);
        ConsumptorList members;
        for (std::size_t j = 0; j < users.size(); ++j) {
            const TWaterUser& g = users[j];
            if (g.Category != CatGroup || g.WatConsRec.empty())
                continue;
            // A group without members was never appended, but the check also skips any group with
            // an empty list.
            members = g.WatConsRec;
            for (TWaterConsumptor& member : members) {
                const auto k = lastOfId.find(member.CnsmpId);
                if (k == lastOfId.end())
                    continue;
                // The member's monthly and yearly needs are copied from the last user with its id,
                // as computed in the first batch.
                member.TblConsp = users[k->second].TblMonthNeeds;
                member.yearneeds = users[k->second].YearNeeds;
            }
            const std::string toponym = g.Toponym.str();
            ForUser(g, [&] { ExToIntRec(users, members, CatGroup, toponym, g.Geo_id, static_cast<int>(j)); });
        }
    }
    // What concerns the scenario as a whole (each user's inputs were checked
    // before, and needs computed from them stay within range).
    if (auto failure = FindStoredUsersFailure(users, false, ReferencesOf(tables)))
        throw VelnorError(failure->message);
    // `users` refers to `stored.users`, so this returns the list with its groups and needs.
    return std::move(stored.users);
}

} // namespace

// Reads the four reference tables in one read transaction, so they come from a single snapshot.
LookupTables LoadLookupTbls(Connection& conn)
{
    LookupTables t;
    // The snapshot is committed once all four tables are read, and that commit is the only one.
    Transaction snapshot(conn, Transaction::Read);
    auto& tx = *snapshot;

    // Twelve rows per branch, and only branches that also have a wn_industrial_branch row.
    // CheckReferenceIds in WnSave.cpp counts that same table.
    const pqxx::result ind = tx.exec(
        "SELECT water_needs_industrial_branch.ind_branch, industrial_branch.short_descr, "
        "water_needs_industrial_branch.num, water_needs_industrial_branch.water_infl, "
        "water_needs_industrial_branch.water_cons, water_needs_industrial_branch.water_outfl FROM "
        "water_needs_industrial_branch INNER JOIN industrial_branch ON water_needs_industrial_branch.ind_branch = "
        "industrial_branch.id INNER JOIN wn_industrial_branch ON wn_industrial_branch.id = industrial_branch.id  "
        "ORDER BY water_needs_industrial_branch.ind_branch, water_needs_industrial_branch.num");
    // Branch ids must run 1, 2, 3 ... in the order returned, so a branch's position in IndustRec
    // equals its id minus 1.
    ReadBlocks(ind, "ind_branch", 12, "industrial branches", [&](std::size_t first, int id) {
        TStr12R12R12R e;
        e.Id = id;
        e.Name = Name(ind[static_cast<pqxx::result::size_type>(first)]["short_descr"]);
        for (std::size_t m = 0; m < 12; ++m) {
            const auto row = ind[static_cast<pqxx::result::size_type>(first + m)];
            e.Intake[m] = row["water_infl"].as<double>();
            e.Disch[m] = row["water_outfl"].as<double>();
            e.Cons[m] = row["water_cons"].as<double>();
        }
        t.IndustRec.push_back(std::move(e));
    });

    // Twelve rows per animal, ordered by animal and month. The animal's name is taken from the
    // block's first row.
    const pqxx::result anim = tx.exec(
        "SELECT animals.id, animals.name, water_needs_animals.num, water_needs_animals.water_cons FROM "
        "water_needs_animals LEFT JOIN animals ON water_needs_animals.animal = animals.id ORDER BY animals.id, "
        "water_needs_animals.num");
    ReadBlocks(anim, "id", 12, "animals", [&](std::size_t first, int id) {
        TStrInt12R e;
        e.Id = id;
        e.Name = Name(anim[static_cast<pqxx::result::size_type>(first)]["name"]);
        for (std::size_t m = 0; m < 12; ++m)
            e.Consumpt[m] = anim[static_cast<pqxx::result::size_type>(first + m)]["water_cons"].as<double>();
        t.AnimalsRec.push_back(std::move(e));
    });

    // Five coefficient points per crop, ordered by point number, reduced to seven values by
    // PointsToCurve.
    const pqxx::result crops = tx.exec(
        "SELECT crops.id, crops.name, crop_coefficients.num_val, crop_coefficients.x, crop_coefficients.y FROM "
        "crops LEFT JOIN crop_coefficients ON crops.id = crop_coefficients.crop ORDER BY crops.id, "
        "crop_coefficients.num_val");
    // A crop whose rows do not make exactly five per crop fails here, and so does the whole load.
    ReadBlocks(crops, "id", 5, "crops", [&](std::size_t first, int id) {
        TStrInt7R e;
        e.Id = id;
        e.Name = Name(crops[static_cast<pqxx::result::size_type>(first)]["name"]);
        double x[5], y[5];
        for (std::size_t p = 0; p < 5; ++p) {
            const auto row = crops[static_cast<pqxx::result::size_type>(first + p)];
            x[p] = row["x"].as<double>();
            y[p] = row["y"].as<double>();
        }
        PointsToCurve(x, y, e.Consumpt);
        t.CropsRec.push_back(std::move(e));
    });

    // No block or sequence check here. RefEntry still finds data types by position, so the data
    // type at position n is taken as identifier n.
    for (const auto& row : tx.exec("SELECT wn_irrig_data_types.id, wn_irrig_data_types.descr FROM wn_irrig_data_types"
                                   " ORDER BY wn_irrig_data_types.id"))
        t.MetDataRec.push_back(TStrInt{Name(row["descr"]), row["id"].as<int>()});
    snapshot.Commit();
    return t;
}

// Replaces all four global tables. The values were read in full beforehand, so this step only
// moves them.
void InstallLookupTables(LookupTables tables) noexcept
{
    IndustRec = std::move(tables.IndustRec);
    AnimalsRec = std::move(tables.AnimalsRec);
    CropsRec = std::move(tables.CropsRec);
    MetDataRec = std::move(tables.MetDataRec);
}

// The stored rows are read in one read transaction. Needs are computed after its commit, so the
// transaction is not held open while they run.
WaterUserList LoadWnWaterUsers(Connection& conn, int idscen, const LookupTables& tables)
{
    StoredScenario stored;
    {
        Transaction t(conn, Transaction::Read);
        stored = ReadStoredScenario(conn, idscen, tables);
        t.Commit();
    }
    // The count includes every group read, even one that is later skipped for having no members.
    conn.Progress("Computing the needs of " + std::to_string(stored.users.size() + stored.groups.size()) +
                  " water users");
    return AssembleNeeds(conn, std::move(stored), tables);
}

// True when a wn_scenarios row has this id, even if it stores no water users.
bool HoldsModelData(Connection& conn, int scenarioID)
{
    Transaction t(conn, Transaction::Read);
    const bool holds = !t->exec_params("SELECT id FROM wn_scenarios WHERE id = $1", scenarioID).empty();
    t.Commit();
    return holds;
}

// Reads the scenario's header, the reference tables and the stored rows. Needs are computed only
// after the read transaction commits.
LoadedScenario ReadScenario(Connection& conn, int scenarioID)
{
    LoadedScenario out;
    StoredScenario stored;
    try {
        // One snapshot: a version saved by another client meanwhile is either
        // not seen at all or, once its save has committed, refused as superseded.
        Transaction t(conn, Transaction::Read);
        out.scenario.id = scenarioID;
        out.scenario.KyLoadScenario(conn);
        RequireModelData(conn, scenarioID);
        conn.Progress("Reading reference tables");
        out.tables = LoadLookupTbls(conn);
        stored = ReadStoredScenario(conn, scenarioID, out.tables);
        t.Commit();
    } catch (...) {
        RethrowAsUserError(conn);
    }
    // Any failure before this point has already been rethrown through RethrowAsUserError. A
    // failure in AssembleNeeds propagates as it is thrown.
    conn.Progress("Computing the needs of " + std::to_string(stored.users.size() + stored.groups.size()) +
                  " water users");
    out.users = AssembleNeeds(conn, std::move(stored), out.tables);
    return out;
}

// All reading and computing happens in ReadScenario first. If it throws, this object, `users` and
// the global tables stay as they were.
void TKyWnScenario::LoadScenario(Connection& conn, int scenarioID, WaterUserList& users)
{
    LoadedScenario loaded = ReadScenario(conn, scenarioID);
    // Everything has been read: replace the working data.
    *this = std::move(loaded.scenario);
    users = std::move(loaded.users);
    InstallLookupTables(std::move(loaded.tables));
}

} // namespace velnor::db
