// Writing the working scenario's model data (the wn_ tables).
#include "db/Copy.h"
#include "db/WnScenario.h"

#include "core/Checks.h"
#include "core/Errors.h"
#include "core/RcrdFuncs.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace velnor::db {

namespace {

// The value written in the unit column of every wn_results row.
constexpr int ResultUnit = 15;

// Users with a category of 1 or more get gentities and wn_water_users rows and a new identifier.
// All other users get neither.
bool IsStoredUser(const TWaterUser& u)
{
    return u.Category >= 1;
}

// Identifiers of one sequence, fetched for the whole save at once and handed
// out in list order; Restart hands them out again in the same order, for the
// next table that names them.
class IdPool {
public:
    // Draws all `count` identifiers of the sequence at once, before any COPY begins.
    IdPool(Connection& conn, const char* sequence, std::size_t count)
        : ids_(getNewIDsSeq(conn, sequence, static_cast<int>(count)))
    {
    }
    // `at` throws if a table asks for more identifiers than were counted for the pool.
    int Next() { return ids_.at(next_++); }
    // Lets a child table walk the same users and consumptors again and be handed the same
    // identifiers. For example, three animal rows drawn as a, b, c give needs rows under a, b, c.
    void Restart() { next_ = 0; }

private:
    std::vector<int> ids_;
    std::size_t next_ = 0;
};

// With consumptors set it counts consumptors, otherwise users: two farms with 3 and 2 animals give
// 5 and 2.
std::size_t CountOf(const WaterUserList& users, int category, bool consumptors)
{
    std::size_t n = 0;
    for (const TWaterUser& u : users)
        if (u.Category == category)
            n += consumptors ? u.WatConsRec.size() : 1;
    return n;
}

// The tables of one save, each written by one COPY, and the rows of each.
class SaveWriter {
public:
    // `before`: the tables this save wrote before this writer.
    SaveWriter(Connection& conn, int scenario, const WaterUserList& users, std::size_t before = 0)
        : conn_(conn), scenario_(scenario), users_(users), before_(before)
    {
    }

    // One COPY into `table` (which holds `what`): `rows` is called with the
    // COPY that takes the values of each row.
    template <typename Rows>
    void Table(const std::string& table, const char* what, const std::vector<std::string>& columns, Rows&& rows)
    {
        // The progress line numbers the table across the whole save. SaveWnWaterUsers writes 13
        // tables, and SaveWnResults, starting at 13, reports "table 14 of 14".
        conn_.Progress("Writing " + std::string(what) + " (table " + std::to_string(before_ + written_.size() + 1) +
                       " of " + std::to_string(SaveTables) + ")");
        CopyIn copy(conn_, table, columns);
        rows(copy);
        copy.Finish();
        // The number of rows of each table written is kept for AnalyzeGrownTables.
        written_.emplace_back(table, copy.Rows());
    }

    const std::vector<std::pair<std::string, std::size_t>>& Written() const { return written_; }

    // The tables a save writes.
    static constexpr int SaveTables = 14;

private:
    Connection& conn_;
    int scenario_;
    const WaterUserList& users_;
    std::size_t before_;
    std::vector<std::pair<std::string, std::size_t>> written_;
};

// The crop-coefficient curve as five points (x, y).
template <typename Emit>
void CurvePoints(const TWaterConsumptor& c, Emit&& emit)
{
    // Inverse of PointsToCurve in WnLoad.cpp. The first point sits at x = 0 with the second
    // point's y, and the fourth point repeats the third point's y.
    const auto& k = c.TblKc;
    // For k = {10, 40, 80, 120, 0.3, 1.1, 0.6} this gives (0, 0.3), (10, 0.3), (40, 1.1), (80,
    // 1.1) and (120, 0.6).
    const double points[5][2] = {{0, k[4]}, {k[0], k[4]}, {k[1], k[5]}, {k[2], k[5]}, {k[3], k[6]}};
    for (int p = 0; p < 5; ++p)
        emit(p + 1, points[p][0], points[p][1]);
}

// A load finds animals, branches and crops by identifier in the database's
// reference tables (identifiers 1 to their number). A consumptor naming one
// that is not there could be saved but never opened again: refuse it.
void CheckReferenceIds(Connection& conn, const WaterUserList& users)
{
    // Counts the three reference tables inside a read transaction. An identifier is accepted when
    // it lies in 1..count, because a load finds entries by position.
    Transaction t(conn, Transaction::Read);
    const pqxx::row counts = t->exec1(
        "SELECT (SELECT count(*) FROM wn_industrial_branch), (SELECT count(*) FROM animals), "
        "(SELECT count(*) FROM crops)");
    struct Kind {
        int category;
        const char* what;
        long long count;
    };
    const Kind kinds[] = {{CatIndustry, "industrial branch", counts[0].as<long long>()},
                          {CatFarming, "kind of animal", counts[1].as<long long>()},
                          {CatIrrigation, "crop", counts[2].as<long long>()}};
    // With 20 crops stored, a crop 21 or 0 stops the save before any row is written.
    for (const TWaterUser& u : users)
        for (const Kind& k : kinds)
            if (u.Category == k.category)
                for (const TWaterConsumptor& c : u.WatConsRec)
                    if (c.CnsmpId < 1 || c.CnsmpId > k.count)
                        throw InputError("Water user '" + u.Toponym.str() + "': " + k.what + " " +
                                         std::to_string(c.CnsmpId) + " is not in the database's reference tables");
}

} // namespace

// Gives groups consecutive identifiers above the largest water-user id, so no lookup by id
// confuses the two.
void RenumberGroups(WaterUserList& users)
{
    // Starts at 0, so with no water users (or only ids up to 0) the groups become 1, 2, ...; with
    // a maximum of 40 and two groups they become 41 and 42.
    int top = 0;
    for (const TWaterUser& u : users)
        if (u.Category != CatGroup)
            top = std::max(top, u.Geo_id);
    for (std::size_t i = 0; i < users.size(); ++i)
        if (users[i].Category == CatGroup)
            users.edit(i)->Geo_id = ++top;
}

// Only the scenario's wn_scenarios row. The model tables are written by SaveWnWaterUsers.
void SaveWnScenario(Connection& conn, int scenid)
{
    Transaction t(conn, Transaction::Write);
    t->exec_params("INSERT INTO wn_scenarios (id) VALUES ($1)", scenid);
    t.Commit();
}

// Writes every wn_ table of the users in a single write transaction and returns each user's new
// identifier and the rows written per table.
SavedKeys SaveWnWaterUsers(Connection& conn, int idscen, const WaterUserList& users)
{
    Transaction t(conn, Transaction::Write);
    conn.Progress("Checking the reference identifiers");
    // Checked before any identifier is drawn, so a bad reference writes nothing.
    CheckReferenceIds(conn, users);
    // Every parent of the rows below is written by this transaction, after the
    // keys were drawn and checked here.
    TrustedWrites trusted(conn);

    conn.Progress("Drawing identifiers");
    SavedKeys keys;
    // One slot per list position. Users that are not stored, such as groups, keep 0.
    keys.geoIds.assign(users.size(), 0);
    {
        // The gentities pool is sized by the four categories' user counts and consumed for each
        // user that IsStoredUser accepts.
        IdPool gentities(conn, "gentities_id", CountOf(users, CatWaterSupply, false) + CountOf(users, CatFarming, false) +
                                                   CountOf(users, CatIndustry, false) +
                                                   CountOf(users, CatIrrigation, false));
        for (std::size_t i = 0; i < users.size(); ++i) {
            const TWaterUser& u = users[i];
            if (!IsStoredUser(u))
                continue;
            // Handed out in list order, so the n-th stored user gets the n-th identifier.
            keys.geoIds[i] = gentities.Next();
            // Old identifier -> new one (TOldNew); the first water user with an
            // identifier counts, as a lookup in list order would find it.
            keys.oldNew.emplace(u.Geo_id, keys.geoIds[i]);
        }
    }
    // One pool per child table. Each is sized by the users or consumptors that the matching table
    // visits.
    IdPool urban(conn, "wn_urban_areas_id", CountOf(users, CatWaterSupply, false));
    IdPool farms(conn, "wn_farms_animals_id", CountOf(users, CatFarming, true));
    IdPool industries(conn, "wn_industries_id", CountOf(users, CatIndustry, true));
    IdPool crops(conn, "wn_irrig_areas_crops_id", CountOf(users, CatIrrigation, true));
    IdPool groups(conn, "wn_groups_id", CountOf(users, CatGroup, false));

    SaveWriter w(conn, idscen, users);
    // Each table once, in an order in which every row's parent is written before it.
    auto eachStored = [&](int category, auto&& visit) {
        // Category 0 visits every stored user. Any other category visits only its own users. Both
        // pass the user's new gentities id.
        for (std::size_t i = 0; i < users.size(); ++i) {
            const TWaterUser& u = users[i];
            if (category == 0 ? IsStoredUser(u) : u.Category == category)
                visit(u, keys.geoIds[i]);
        }
    };
    // gentities comes first, since every other row names a user by its gentities id. The toponym
    // serves as both descr and name.
    w.Table("gentities", "the names of the water users", {"id", "descr", "name", "terminal_subtable"}, [&](CopyIn& c) {
        eachStored(0, [&](const TWaterUser& u, int g) { c.Row(g, u.Toponym.str(), u.Toponym.str(), "wn_water_users"); });
    });
    // The type column receives the category. Whatever the type column holds is what StoredUsers
    // reads back when no category table claims the user.
    w.Table("wn_water_users", "the water users", {"id", "scenario", "num", "type"}, [&](CopyIn& c) {
        eachStored(0, [&](const TWaterUser& u, int g) { c.Row(g, idscen, u.UnitsNum, u.Category); });
    });
    // One urban area per water-supply user, with the user's units as population. The load reads
    // that population back as the units.
    w.Table("wn_urban_areas", "the towns", {"id", "water_user", "population"}, [&](CopyIn& c) {
        eachStored(CatWaterSupply, [&](const TWaterUser& u, int g) { c.Row(urban.Next(), g, u.UnitsNum); });
    });
    // The needs table below walks the same users, in the same order, so each needs row receives
    // its area's identifier.
    urban.Restart();
    // Twelve rows per area, numbered 1 to 12.
    w.Table("wn_urban_area_water_needs", "the towns' monthly consumption", {"urban_area", "num", "value"}, [&](CopyIn& c) {
        eachStored(CatWaterSupply, [&](const TWaterUser& u, int) {
            const int id = urban.Next();
            for (int m = 0; m < 12; ++m)
                c.Row(id, m + 1, u.TblConsumpt[static_cast<std::size_t>(m)]);
        });
    });
    // One row per animal consumptor: the kind of animal and its population.
    w.Table("wn_farms_animals", "the farms' animals", {"id", "water_user", "animal", "population"}, [&](CopyIn& c) {
        eachStored(CatFarming, [&](const TWaterUser& u, int g) {
            for (const TWaterConsumptor& k : u.WatConsRec)
                c.Row(farms.Next(), g, k.CnsmpId, k.UnitsNum);
        });
    });
    // Rewound, as for the urban areas, so that each animal's 12 needs rows point to the row just
    // written.
    farms.Restart();
    w.Table("wn_farm_animal_water_needs", "the animals' monthly needs", {"animal", "num", "value"}, [&](CopyIn& c) {
        eachStored(CatFarming, [&](const TWaterUser& u, int) {
            for (const TWaterConsumptor& k : u.WatConsRec) {
                const int id = farms.Next();
                for (int m = 0; m < 12; ++m)
                    c.Row(id, m + 1, k.TblConsp[static_cast<std::size_t>(m)]);
            }
        });
    });
    // One row per branch consumptor, with its units. Each row's needs follow after Restart.
    w.Table("wn_industries", "the industrial branches", {"id", "water_user", "ind_branch", "units"}, [&](CopyIn& c) {
        eachStored(CatIndustry, [&](const TWaterUser& u, int g) {
            for (const TWaterConsumptor& k : u.WatConsRec)
                c.Row(industries.Next(), g, k.CnsmpId, k.UnitsNum);
        });
    });
    industries.Restart();
    w.Table("wn_industry_water_needs", "the branches' monthly intake, consumption and discharge",
            {"industry", "num", "water_infl_value", "water_cons_value", "water_outfl_value"}, [&](CopyIn& c) {
                eachStored(CatIndustry, [&](const TWaterUser& u, int) {
                    for (const TWaterConsumptor& k : u.WatConsRec) {
                        const int id = industries.Next();
                        for (std::size_t m = 0; m < 12; ++m)
                            c.Row(id, static_cast<int>(m) + 1, k.TblIntake[m], k.TblConsp[m], k.TblDisch[m]);
                    }
                });
            });
    // The user's method, height and latitude are repeated on each of its crop rows. This is why
    // CheckSavable refuses an irrigation user without crops.
    w.Table("wn_irrig_areas_crops", "the crops",
            {"id", "water_user", "crop", "area", "semination_day", "calc_method", "altitude", "latitude"},
            [&](CopyIn& c) {
                eachStored(CatIrrigation, [&](const TWaterUser& u, int g) {
                    for (const TWaterConsumptor& k : u.WatConsRec)
                        c.Row(crops.Next(), g, k.CnsmpId, k.UnitsNum, k.Sem_day, u.MethId, u.Height, u.Latitude);
                });
            });
    crops.Restart();
    // num is always 0. The load orders the points by num_val, which runs 1 to 5.
    w.Table("wn_irrig_area_crop_water_needs", "the crop-coefficient curves", {"crop", "num", "num_val", "x", "y"}, [&](CopyIn& c) {
        eachStored(CatIrrigation, [&](const TWaterUser& u, int) {
            for (const TWaterConsumptor& k : u.WatConsRec) {
                const int id = crops.Next();
                // Five rows per crop, written in CurvePoints' point order.
                CurvePoints(k, [&](int point, double x, double y) { c.Row(id, 0, point, x, y); });
            }
        });
    });
    // The meteorological series an irrigation user stores, by its method.
    w.Table("wn_irrig_data", "the meteorological data", {"irrig_area", "data_type", "num", "value"}, [&](CopyIn& c) {
        // Series are keyed by the user's gentities id. The method decides which series are stored,
        // and a load can infer the method back from those types.
        eachStored(CatIrrigation, [&](const TWaterUser& u, int g) {
            for (const MeteoSeries& series : MethodStoredSeries(u.MethId))
                for (std::size_t m = 0; m < 12; ++m)
                    c.Row(g, series.dataType, static_cast<int>(m) + 1, (u.*series.field)[m]);
        });
    });
    w.Table("wn_groups", "the groups", {"id", "scenario", "descr", "short_descr"}, [&](CopyIn& c) {
        eachStored(CatGroup, [&](const TWaterUser& grp, int) {
            c.Row(groups.Next(), idscen, grp.Toponym.str(), grp.Toponym.str());
        });
    });
    groups.Restart();
    // Members refer to users by their ids before the save. `oldNew` turns each into the id drawn
    // above.
    w.Table("wn_users_groups", "the group members", {"wn_group", "water_user"}, [&](CopyIn& c) {
        eachStored(CatGroup, [&](const TWaterUser& grp, int) {
            const int id = groups.Next();
            for (const TWaterConsumptor& member : grp.WatConsRec) {
                // CheckSavable refuses a member that names no water user of the scenario.
                const auto it = keys.oldNew.find(member.CnsmpId);
                if (it == keys.oldNew.end())
                    throw InputError("Group '" + grp.Toponym.str() + "' has a member (" +
                                     std::to_string(member.CnsmpId) + ") that is not a water user of the scenario");
                // The member row names the water user's new gentities id, not the id the group
                // held in memory.
                c.Row(id, it->second);
            }
        });
    });
    keys.written = w.Written();
    t.Commit();
    return keys;
}

// Twelve monthly needs per stored user, written under the keys that SaveWnWaterUsers drew. Its
// table is added to `keys.written`.
void SaveWnResults(Connection& conn, int idscen, const WaterUserList& users, SavedKeys& keys)
{
    Transaction t(conn, Transaction::Write);
    // Starts counting after the tables written before it, so progress continues the same
    // numbering.
    SaveWriter w(conn, idscen, users, keys.written.size());
    // Only water users that have a wn_water_users row hold results.
    w.Table("wn_results", "the monthly needs", {"water_user", "num", "value", "unit"}, [&](CopyIn& c) {
        for (std::size_t i = 0; i < users.size(); ++i) {
            const TWaterUser& u = users[i];
            if (IsStoredUser(u))
                for (std::size_t m = 0; m < 12; ++m)
                    c.Row(keys.geoIds[i], static_cast<int>(m) + 1, u.TblMonthNeeds[m], ResultUnit);
        }
    });
    // Appended so AnalyzeGrownTables sees all 14 tables.
    for (const auto& table : w.Written())
        keys.written.push_back(table);
    t.Commit();
}

// The scenario row first, then the model tables, then the results. The results need the
// identifiers drawn in the second step, and all three run inside one outer write transaction.
SavedKeys SaveWnModelData(Connection& conn, int scenid, const WaterUserList& users)
{
    Transaction t(conn, Transaction::Write);
    SaveWnScenario(conn, scenid);
    SavedKeys keys = SaveWnWaterUsers(conn, scenid, users);
    SaveWnResults(conn, scenid, users, keys);
    t.Commit();
    return keys;
}

// After a committed save, the in-memory list takes the identifiers the database now holds.
void ApplySavedKeys(WaterUserList& users, const SavedKeys& keys)
{
    for (std::size_t i = 0; i < users.size(); ++i) {
        const auto u = users.edit(i);
        if (IsStoredUser(*u)) {
            // geoIds and users are both indexed by list position, so the list must be the one that
            // was saved.
            u->Geo_id = keys.geoIds[i];
        } else if (u->Category == CatGroup) {
            // Members are rewritten from old to new water-user ids. A member not found in `oldNew`
            // keeps its id.
            for (TWaterConsumptor& member : u->WatConsRec)
                if (const auto it = keys.oldNew.find(member.CnsmpId); it != keys.oldNew.end())
                    member.CnsmpId = it->second;
        }
    }
    // Groups are renumbered last, above the new water-user ids. Members stay untouched, since they
    // name water users.
    RenumberGroups(users);
}

// Considers only tables that received more than 1000 rows. Each is then checked against the
// planner's row estimate in pg_class.
void AnalyzeGrownTables(Connection& conn, const std::vector<std::pair<std::string, std::size_t>>& written)
{
    constexpr std::size_t MinRows = 1000;
    std::string names;
    // Builds a quoted list such as 'wn_results', 'wn_irrig_data' for the ARRAY literal below.
    for (const auto& [table, rows] : written)
        if (rows > MinRows)
            names += (names.empty() ? "'" : ", '") + table + "'";
    if (names.empty())
        return;
    // The names are this program's own table names, never user input.
    std::vector<std::pair<std::string, double>> counted;
    {
        Transaction t(conn, Transaction::Read);
        // to_regclass finds each name's table. reltuples is the planner's estimate of its rows.
        for (const auto& row : t->exec("SELECT t, c.reltuples FROM unnest(ARRAY[" + names +
                                       "]) AS t JOIN pg_class c ON c.oid = to_regclass(t)"))
            counted.emplace_back(row[0].as<std::string>(), row[1].as<double>());
        t.Commit();
    }
    std::string grown;
    // A table is analysed when its estimate is negative, or when the rows written exceed a tenth
    // of it. 5000 rows into an estimate of 20000 qualify (5000 > 2000); into one of 100000 they do
    // not.
    for (const auto& [table, statistics] : counted)
        for (const auto& [name, rows] : written)
            if (name == table && (statistics < 0 || static_cast<double>(rows) > 0.1 * statistics))
                grown += (grown.empty() ? "" : ", ") + table;
    if (grown.empty())
        return;
    // The user goes on meanwhile; the next command on the connection waits for it.
    conn.RunInBackground("ANALYZE " + grown);
}

// Refuses a list a save would store wrongly, before any transaction opens: each user's checks,
// then the list-wide ones, then the names and crops.
void CheckSavable(Connection& conn, const WaterUserList& users)
{
    // What the editors refuse, named by water user, field and rule: each user
    // (the progress ticking), then what concerns the list.
    for (std::size_t i = 0; i < users.size(); ++i) {
        if ((i & 1023) == 0)
            conn.Tick();
        // Ticks every 1024 users, at i = 0, 1024, and so on.
        if (auto failure = CheckStoredUser(users[i]))
            throw InputError(*failure);
    }
    // The list-wide rules run only after every user has passed its own checks.
    if (auto failure = FindStoredUsersFailure(users, false))
        throw InputError(failure->message);
    for (const TWaterUser& u : users) {
        const std::string label = std::string(u.Category == CatGroup ? "Group '" : "Water user '") +
                                  u.Toponym.str() + "' (id " + std::to_string(u.Geo_id) + ")";
        // Each name must pass the connection's Writable check. Its second argument labels the name
        // by category and id.
        conn.Writable(u.Toponym.str(), std::string(u.Category == CatGroup ? "The name of group " : "The name of water user ") +
                                           std::to_string(u.Geo_id));
        // An irrigation user stores its method and latitude only on its crop rows, so without a
        // crop they would be lost.
        if (u.Category == CatIrrigation && u.WatConsRec.empty())
            throw InputError(label + " has no crops, and an irrigation user without crops cannot be stored: its "
                                     "method and latitude are stored with its crops. Add a crop or delete it.");
    }
}

namespace {

// After a commit: the statistics of the tables that grew, without holding the
// save's transaction open for it, and without keeping the user waiting. A
// failure here changes nothing of the save.
void AnalyzeAfterCommit(Connection& conn, const SavedKeys& keys)
{
    // Only std::exception is caught. Any failure, in the query or in starting ANALYZE, leaves the
    // committed save as it was.
    try {
        AnalyzeGrownTables(conn, keys.written);
    } catch (const std::exception&) {
        // The statistics stay as they were; autovacuum brings them up to date.
    }
}

} // namespace

// Checks first, then saves from a copy of this scenario. This object and `users` change only after
// the commit succeeds.
void TKyWnScenario::SaveScenario(Connection& conn, WaterUserList& users)
{
    conn.Progress("Checking the scenario");
    CheckSavable(conn, users);
    // KySaveScenario writes into `work`, so a failed save leaves this object as it was.
    TKyWnScenario work = *this;
    SavedKeys keys;
    try {
        Transaction t(conn, Transaction::Write);
        work.KySaveScenario(conn, true);
        keys = SaveWnModelData(conn, work.id, users);
        conn.Progress("Committing");
        t.Commit();
    } catch (...) {
        RethrowAsUserError(conn);
    }
    *this = std::move(work);
    // The list takes the new identifiers only once the transaction has committed.
    ApplySavedKeys(users, keys);
    AnalyzeAfterCommit(conn, keys);
}

// Returns false, having written nothing, when `choose` declines. Otherwise it saves as
// SaveScenario does, under the scenario `choose` filled in.
bool TKyWnScenario::SaveAsScenario(Connection& conn, WaterUserList& users,
                                   const std::function<bool(TKyWnScenario&)>& choose)
{
    TKyWnScenario work = *this;
    // `choose` edits the copy, so declining leaves this object as it was.
    if (!choose(work))
        return false;
    conn.Progress("Checking the scenario");
    CheckSavable(conn, users);
    SavedKeys keys;
    try {
        Transaction t(conn, Transaction::Write);
        if (!work.project)
            throw VelnorError("No project");
        // A project with a negative id is found or created inside the same transaction, so a
        // failed save leaves no new project behind.
        if (work.project->id < 0)
            work.project = FindOrCreateProject(conn, *work.project);
        work.KySaveScenario(conn, false);
        keys = SaveWnModelData(conn, work.id, users);
        conn.Progress("Committing");
        t.Commit();
    } catch (...) {
        RethrowAsUserError(conn);
    }
    *this = std::move(work);
    ApplySavedKeys(users, keys);
    AnalyzeAfterCommit(conn, keys);
    return true;
}

} // namespace velnor::db
