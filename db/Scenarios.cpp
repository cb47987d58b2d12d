/*
 * Reads and writes projects and scenarios; saving a scenario inserts a new row with a new ID whose
 * parent is the version it replaces, and can clear that version's data in the same transaction.
 * Most calls open a Transaction, which joins one already open, so callers can combine them into
 * one commit. Before data are replaced or opened, the scenario row is locked (FOR UPDATE) and
 * CheckModelData tells a missing, superseded or other-model scenario from one holding this model's
 * data. ClearWnModelData deletes the side tables level by level, each level keyed by the IDs the
 * level above returned, reporting progress per level. The list classes run one read each and build
 * their items from the rows; timestamps go to and from the database as local time with
 * microseconds.
 */
#include "db/Scenarios.h"

#include "db/Copy.h"

#include <pqxx/pqxx>

#include <cstdio>
#include <ctime>

namespace velnor::db {

namespace {

// Texts come back exactly as stored: what a save writes back unchanged stays so.
std::string Text(const pqxx::row& row, const char* column)
{
    // A NULL comes back as an empty string; the size is taken from the field, so the bytes are
    // copied exactly as sent.
    const pqxx::field f = row[column];
    return f.is_null() ? std::string() : std::string(f.c_str(), f.size());
}

// Joins the non-empty pieces with newlines, so an empty piece leaves no blank line: {"SELECT *
// FROM scenarios", "", "WHERE id= 5"} gives two lines.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& l : lines) {
        if (l.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out += l;
    }
    return out;
}

std::string SelectScenarioById(int id)
{
    return Lines({"SELECT * FROM scenarios", "WHERE id= " + std::to_string(id)});
}

std::string SelectProjectById(int id)
{
    return Lines({"SELECT * FROM projects", "WHERE id= " + std::to_string(id)});
}

// The first key of this program's advisory locks (the second tells what is locked).
constexpr int LockClassProjectName = 0x564C4E50; // "VLNP"

std::string Quoted(const std::string& name)
{
    // For messages only: each caller here puts the result into an exception's text, not into SQL.
    return "'" + name + "'";
}

// How a scenario that is no longer the current version came to be so: the
// newest later version of it (same project and name first), or none.
[[noreturn]] void ThrowSuperseded(pqxx::transaction_base& tx, int scenarioID, const std::string& name,
                                  const std::string& consequence)
{
    // The candidates are scenarios whose parent is this one; those keeping its project and name
    // sort first, then the latest save, then the highest ID.
    const pqxx::result newer = tx.exec_params(
        "SELECT c.id, c.last_user, to_char(c.last_date, 'YYYY-MM-DD HH24:MI:SS') FROM scenarios c"
        " JOIN scenarios p ON p.id = $1 WHERE c.parent = $1"
        " ORDER BY (c.project = p.project AND c.short_descr = p.short_descr) DESC, c.last_date DESC, c.id DESC"
        " LIMIT 1",
        scenarioID);
    // With no child at all the data went without a newer version, which is reported as a deletion
    // with -1 as the newer ID.
    if (newer.empty())
        throw EScenarioSuperseded("The scenario " + Quoted(name) + " (ID " + std::to_string(scenarioID) +
                                      ") was deleted from the database by another user. " + consequence,
                                  -1);
    const int newerId = newer[0][0].as<int>();
    throw EScenarioSuperseded("The scenario " + Quoted(name) + " (ID " + std::to_string(scenarioID) +
                                  ") is no longer the current version: " + newer[0][1].as<std::string>() +
                                  " saved a newer version (ID " + std::to_string(newerId) + ") on " +
                                  newer[0][2].as<std::string>() + ". " + consequence,
                              newerId);
}

// Whether the scenario holds this model's data; ENoRecordError without a row,
// ENoModelData or EScenarioSuperseded when it holds none.
void CheckModelData(Connection& conn, int scenarioID, bool lock, const std::string& consequence)
{
    pqxx::transaction_base& tx = conn.Tx();
    // The lock first, in a statement of its own: a statement that waited for
    // it still sees the database as it was before, and the check must see
    // what the client that held the lock committed. Waiting for another
    // client's save, the progress goes on.
    if (lock)
        ExecTicking(conn, "SELECT 1 FROM scenarios WHERE id = $1 FOR UPDATE", {std::to_string(scenarioID)});
    // One row: the scenario's name, whether wn_scenarios holds it, whether any scenario names it
    // as parent, and whether its project has the model number getSQL gives KyVelnor.
    const pqxx::result r = tx.exec_params(
        "SELECT s.short_descr, EXISTS (SELECT 1 FROM wn_scenarios w WHERE w.id = s.id),"
        " EXISTS (SELECT 1 FROM scenarios c WHERE c.parent = s.id),"
        " EXISTS (SELECT 1 FROM projects p WHERE p.id = s.project AND p.model = $2)"
        " FROM scenarios s WHERE s.id = $1",
        scenarioID, getSQL(KyVelnor).number);
    if (r.empty())
        throw ENoRecordError("No scenario with ID '" + std::to_string(scenarioID) + "' found");
    // A wn_scenarios row is this model's data; nothing more is checked.
    if (r[0][1].as<bool>())
        return;
    const std::string name = r[0][0].c_str();
    // A later version, or (in a project of this model) a deletion, took its data.
    if (r[0][2].as<bool>() || r[0][3].as<bool>())
        ThrowSuperseded(tx, scenarioID, name, consequence);
    throw ENoModelData("The scenario " + Quoted(name) + " (ID " + std::to_string(scenarioID) +
                       ") holds no data of this model; it was left untouched.");
}

} // namespace

std::string FormatTimestamp(DateTime t)
{
    // The time is split into whole seconds and microseconds; division truncates toward zero, so
    // before the epoch the remainder is negative and moved into range: -1 µs gives secs -1 and
    // frac 999999.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(us / 1000000);
    long frac = static_cast<long>(us % 1000000);
    if (frac < 0) {
        frac += 1000000;
        --secs;
    }
    std::tm tm{};
    // Written in the local time zone with no offset, as "YYYY-MM-DD HH:MM:SS.ffffff";
    // ParseTimestamp reads it back through mktime in the same zone.
    localtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06ld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
    return buf;
}

DateTime ParseTimestamp(const std::string& text)
{
    std::tm tm{};
    int year = 0, mon = 0, day = 0, hour = 0, min = 0, sec = 0, n = 0;
    // %n stores how many characters the six numbers took, so a fraction starts right after them;
    // fewer than six numbers is refused.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%n", &year, &mon, &day, &hour, &min, &sec, &n) < 6)
        throw VelnorError("Invalid timestamp '" + text + "'");
    long micros = 0;
    if (text.size() > static_cast<std::size_t>(n) && text[static_cast<std::size_t>(n)] == '.') {
        // At most six fraction digits are taken, trailing non-digits dropped and the rest padded
        // to microseconds: ".5" gives 500000, ".123456789" gives 123456.
        std::string digits = text.substr(static_cast<std::size_t>(n) + 1, 6);
        while (!digits.empty() && (digits.back() < '0' || digits.back() > '9'))
            digits.pop_back();
        digits.resize(6, '0');
        micros = std::stol(digits);
    }
    tm.tm_year = year - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    // -1 lets mktime decide daylight saving time itself, as localtime_r did when the text was
    // written.
    tm.tm_isdst = -1;
    const std::time_t secs = std::mktime(&tm);
    return std::chrono::system_clock::from_time_t(secs) + std::chrono::microseconds(micros);
}

ModelJoin getSQL(TKyModel model)
{
    // The loaders put str1 before and str2 after the scenarios join, so only scenarios with a
    // wn_scenarios row remain.
    if (model == KyVelnor)
        return {4, "wn_scenarios INNER JOIN (", ") ON wn_scenarios.id = scenarios.id"};
    // Out of range gives number 0 and no join.
    if (model <= KyModel0 || model >= KyUnknown)
        return {0, "", ""};
    // Other models' side tables are theirs to name: list their scenarios
    // without the side-table filter.
    return {static_cast<int>(model) + 1, "", ""};
}

TKyModel getModelFromProjectID(Connection& conn, int projectID)
{
    // Joins a transaction already open, so the model is read in the caller's snapshot.
    Transaction t(conn, Transaction::Read);
    const pqxx::result r = t->exec(Lines({"SELECT * FROM projects", "WHERE projects.id= " + std::to_string(projectID)}));
    t.Commit();
    // A missing project gives KyUnknown, not an error; a stored number outside 1 to 10 is an
    // error.
    if (r.empty())
        return KyUnknown;
    const int number = r[0]["model"].as<int>();
    if (number < 1 || number > 10)
        throw VelnorError("Internal error: model number " + std::to_string(number) + " out of range");
    return static_cast<TKyModel>(number - 1);
}

// --- TKyProject ---------------------------------------------------------------

int TKyProject::getNewID(Connection& conn)
{
    return getNewIDseq(conn, "projects_id");
}

int TKyProject::KySaveProject(Connection& conn) const
{
    // Both texts are checked against the client encoding before the transaction opens, so a
    // refused name sends nothing.
    const std::string& name = conn.Writable(short_descr, "The project name");
    const std::string& description = conn.Writable(descr, "The project description");
    Transaction t(conn, Transaction::Write);
    // PostgreSQL does not take a sequence value back on rollback, so a failed save leaves a gap in
    // the IDs.
    const int newId = getNewID(conn);
    const std::string columns =
        "descr, descr_en, short_descr, short_descr_en, creator, creation_date, report, report_en";
    const std::string values = "$2, $3, $4, $5, $6, $7, $8, $9";
    // KyUnknown writes no model column; any other model writes its ordinal plus one.
    if (model == KyUnknown) {
        t->exec_params("INSERT INTO projects (id, " + columns + ") VALUES ($1, " + values + ")", newId, description,
                       descr_en, name, short_descr_en, creator, FormatTimestamp(creation_date), report, report_en);
    } else {
        t->exec_params("INSERT INTO projects (id, " + columns + ", model) VALUES ($1, " + values + ", $10)", newId,
                       description, descr_en, name, short_descr_en, creator, FormatTimestamp(creation_date), report,
                       report_en, static_cast<int>(model) + 1);
    }
    t.Commit();
    return newId;
}

void TKyProject::KyDeleteProject(Connection& conn, int projectID)
{
    try {
        Transaction t(conn, Transaction::Write);
        // The row is locked before its model is checked, so no other session changes or deletes it
        // between the check and the delete.
        const pqxx::result r = t->exec_params("SELECT short_descr, model FROM projects WHERE id = $1 FOR UPDATE",
                                              projectID);
        if (!r.empty()) {
            // A project with no model or another model is refused; a missing project is no error
            // and nothing is deleted.
            if (r[0][1].is_null() || r[0][1].as<int>() != getSQL(KyVelnor).number)
                throw ENoModelData("The project " + Quoted(r[0][0].c_str()) + " (ID " + std::to_string(projectID) +
                                   ") belongs to another model; it was left untouched.");
            t->exec(Lines({"DELETE FROM projects", "WHERE id= " + std::to_string(projectID)}));
        }
        t.Commit();
    } catch (...) {
        // The Transaction has already been destroyed, and so rolled back, when this handler runs;
        // every error, ENoModelData included, passes through RethrowAsUserError.
        RethrowAsUserError(conn);
    }
}

void TKyProject::KyGetProjectData(const pqxx::row& row)
{
    id = row["id"].as<int>();
    // A NULL or out-of-range model keeps the object's current model, as a NULL creation date keeps
    // its current date.
    if (!row["model"].is_null()) {
        const int number = row["model"].as<int>();
        if (number >= 1 && number <= 10)
            model = static_cast<TKyModel>(number - 1);
    }
    descr = Text(row, "descr");
    descr_en = Text(row, "descr_en");
    short_descr = Text(row, "short_descr");
    short_descr_en = Text(row, "short_descr_en");
    creator = Text(row, "creator");
    if (!row["creation_date"].is_null())
        creation_date = ParseTimestamp(row["creation_date"].c_str());
    report = Text(row, "report");
    report_en = Text(row, "report_en");
}

void TKyProject::KyLoadProject(Connection& conn)
{
    Transaction t(conn, Transaction::Read);
    const pqxx::result r = t->exec(SelectProjectById(id));
    // The Read transaction ends before the rows are parsed; the pqxx::result keeps its rows after
    // that.
    t.Commit();
    if (r.empty())
        throw ENoRecordError("No project with ID '" + std::to_string(id) + "' found");
    KyGetProjectData(r[0]);
}

// --- TKyScenario --------------------------------------------------------------

int TKyScenario::getNewID(Connection& conn)
{
    return getNewIDseq(conn, "scenarios_id");
}

bool TKyScenario::exists(Connection& conn) const
{
    Transaction t(conn, Transaction::Read);
    // Called from KySaveScenario it joins that transaction, so the check sees its snapshot.
    const bool found = !t->exec(Lines({"SELECT id FROM scenarios", "WHERE scenarios.id= " + std::to_string(id)})).empty();
    t.Commit();
    return found;
}

int TKyScenario::KySaveScenario(Connection& conn, bool clearParentScenario)
{
    if (!project)
        throw VelnorError("No project");
    const std::string& name = conn.Writable(short_descr, "The scenario name");
    const std::string& description = conn.Writable(descr, "The scenario description");
    Transaction t(conn, Transaction::Write);
    // The project may have been deleted by another user meanwhile; it stays
    // until this transaction ends.
    if (t->exec_params("SELECT 1 FROM projects WHERE id = $1 FOR KEY SHARE", project->id).empty())
        throw ENoRecordError("The project " + Quoted(project->short_descr) + " (ID " + std::to_string(project->id) +
                             ") was deleted meanwhile; choose another project.");
    // A negative id marks a scenario never stored; a stored one becomes the parent of the new row.
    const bool hadStored = id >= 0 && exists(conn);
    // The version to be replaced is locked first, so that of two clients
    // replacing it at once the second waits, then finds it replaced.
    if (clearParentScenario && hadStored)
        LockCurrentVersion(conn, id);
    // This save never updates the row: the new version is a new row with a new ID pointing to the
    // old one, which stays.
    if (hadStored)
        parent = id;
    const int newId = getNewID(conn);
    const std::string lastUser = conn.UserName();
    const DateTime lastDate = std::chrono::system_clock::now();
    const std::string columns = "id, project, descr, descr_en, short_descr, short_descr_en, last_user, "
                                "last_date, model_version, report, report_en";
    const std::string values = "$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11";
    // The eleven shared values are bound as $1 to $11; `extra` adds the parent as $12 when there
    // is one.
    auto insert = [&](const std::string& sql, auto... extra) {
        t->exec_params(sql, newId, project->id, description, descr_en, name, short_descr_en, lastUser,
                       FormatTimestamp(lastDate), model_version, report, report_en, extra...);
    };
    if (hadStored)
        insert("INSERT INTO scenarios (" + columns + ", parent) VALUES (" + values + ", $12)", parent);
    else
        insert("INSERT INTO scenarios (" + columns + ") VALUES (" + values + ")");
    // KyClearScenario joins this transaction, so the new version and the cleared old one are
    // committed together or not at all.
    if (clearParentScenario && hadStored)
        KyClearScenario(conn, parent, project->model, false);
    t.Commit();
    // id, last_user and last_date change only after the commit succeeded; parent was already set
    // above.
    id = newId;
    last_user = lastUser;
    last_date = lastDate;
    return id;
}

int TKyScenario::KySaveScenario(Connection& conn, bool saveProject, bool clearParentScenario)
{
    if (saveProject) {
        if (!project)
            throw VelnorError("No project");
        // With no transaction open the project is committed on its own first, and stays even if
        // the scenario's save then fails.
        project->id = project->KySaveProject(conn);
    }
    return KySaveScenario(conn, clearParentScenario);
}

void TKyScenario::KyClearScenario(Connection& conn, int scenarioID, TKyModel model, bool commitTA)
{
    // Set-based: the side-table row goes first (the schema's triggers delete
    // the rows below it table by table), then, in one statement, every
    // gentities row the scenario lists, whatever the first delete left.
    try {
        std::unique_ptr<Transaction> own;
        // When one is open, the Transaction made here joins it and leaves the commit to the outer
        // one; with commitTA false and one open, none is made.
        if (commitTA || !conn.InTransaction())
            own = std::make_unique<Transaction>(conn, Transaction::Write);
        if (model == KyVelnor) {
            // This model's scenario is locked and checked before any delete, so a superseded or
            // other-model scenario throws with nothing removed.
            LockCurrentVersion(conn, scenarioID);
            ClearWnModelData(conn, scenarioID);
        }
        // Runs for every model, removing the gentities rows that gentities_scenarios lists for the
        // scenario.
        conn.Exec(Lines({"DELETE FROM gentities USING gentities_scenarios",
                         "WHERE gentities.id = gentities_scenarios.gentity",
                         "AND gentities_scenarios.scenario= " + std::to_string(scenarioID)}));
        if (own)
            own->Commit();
    } catch (...) {
        RethrowAsUserError(conn);
    }
}

void TKyScenario::KyClearScenario(Connection& conn, bool commitTA) const
{
    // One transaction for every model: this model's data are checked (and the
    // scenario locked) before anything of another model is touched.
    try {
        std::unique_ptr<Transaction> own;
        if (commitTA || !conn.InTransaction())
            own = std::make_unique<Transaction>(conn, Transaction::Write);
        // The check comes once before any model's rows are touched; the KyVelnor clear below locks
        // again within the same transaction.
        LockCurrentVersion(conn, id);
        KyClearScenario(conn, id, KyVelnor, false);
        // Each other model only repeats the gentities delete, which after the first call finds no
        // rows left.
        for (int m = KyModel0; m < KyUnknown; ++m)
            if (m != KyVelnor)
                KyClearScenario(conn, id, static_cast<TKyModel>(m), false);
        if (own)
            own->Commit();
    } catch (...) {
        RethrowAsUserError(conn);
    }
}

int TKyScenario::KyProjectID(Connection& conn) const
{
    Transaction t(conn, Transaction::Read);
    const pqxx::result r = t->exec(SelectScenarioById(id));
    t.Commit();
    // A missing scenario gives 0, not an error.
    if (r.empty())
        return 0;
    return r[0]["project"].as<int>();
}

void TKyScenario::KyGetScenarioData(const pqxx::row& row)
{
    id = row["id"].as<int>();
    // A NULL parent, a first version, becomes -1.
    parent = row["parent"].is_null() ? -1 : row["parent"].as<int>();
    descr = Text(row, "descr");
    descr_en = Text(row, "descr_en");
    short_descr = Text(row, "short_descr");
    short_descr_en = Text(row, "short_descr_en");
    last_user = Text(row, "last_user");
    if (!row["last_date"].is_null())
        last_date = ParseTimestamp(row["last_date"].c_str());
    model_version = Text(row, "model_version");
    report = Text(row, "report");
    report_en = Text(row, "report_en");
}

void TKyScenario::KyLoadScenario(Connection& conn)
{
    Transaction t(conn, Transaction::Read);
    // Scenario and project are read in one Read transaction, so both come from the same snapshot.
    const pqxx::result r = t->exec(SelectScenarioById(id));
    if (r.empty())
        throw ENoRecordError("No scenario with ID '" + std::to_string(id) + "' found");
    const int projectId = r[0]["project"].as<int>();
    TKyProject prj;
    const pqxx::result p = t->exec(SelectProjectById(projectId));
    t.Commit();
    // Nothing of this object changes until both reads succeeded; a missing project leaves a
    // default-constructed one in place.
    KyGetScenarioData(r[0]);
    if (!p.empty())
        prj.KyGetProjectData(p[0]);
    project = std::move(prj);
}

TrustedWrites::TrustedWrites(Connection& conn) : conn_(conn)
{
    // to_regprocedure yields NULL for a function that does not exist instead of raising an error,
    // so the check cannot abort the transaction; missing and not executable both give false.
    const pqxx::result r = conn_.Tx().exec(
        "SELECT p IS NOT NULL AND has_function_privilege(p, 'EXECUTE')"
        " FROM to_regprocedure('hydro.wn_trust_this_transaction()') p");
    if (!r[0][0].as<bool>())
        return; // the references are checked and cascaded, as for any writer
    conn_.Tx().exec("SELECT hydro.wn_trust_this_transaction()");
    trusted_ = true;
}

TrustedWrites::~TrustedWrites()
{
    if (!trusted_)
        return;
    try {
        // set_config with true lasts only to the end of the transaction; this resets
        // velnor.trusted_write to empty for the statements that follow in it.
        conn_.Tx().exec("SELECT set_config('velnor.trusted_write', '', true)");
    } catch (const std::exception&) {
        // The transaction failed: it is rolled back, and its mark with it.
    }
}

void ClearWnModelData(Connection& conn, int scenarioID)
{
    // Lives to the end of this function, so only the deletes below run under it.
    TrustedWrites trusted(conn);
    const std::string scenario = std::to_string(scenarioID);
    conn.Progress("Clearing the previous version");
    conn.Exec(Lines({"DELETE FROM wn_scenarios", "WHERE id= " + scenario}));
    // Each level's rows by the keys of the parents deleted the statement
    // before: a row another session adds meanwhile under a parent either
    // waited for that parent's delete and is taken by the next statement, or
    // finds its parent gone and is refused.
    conn.Progress("Clearing the previous version: the water users");
    // The returned water user IDs key every later level: users 3 and 7 become "{3,7}" for =
    // ANY($1::integer[]).
    const std::string users =
        IntArray(ExecTickingInts(conn, "DELETE FROM wn_water_users WHERE scenario = $1 RETURNING id", {scenario}));
    conn.Progress("Clearing the previous version: the groups");
    const std::string groups =
        IntArray(ExecTickingInts(conn, "DELETE FROM wn_groups WHERE scenario = $1 RETURNING id", {scenario}));
    // Links are removed from both sides, so a link whose other end lies outside the scenario goes
    // too.
    ExecTicking(conn, "DELETE FROM wn_users_groups WHERE wn_group = ANY($1::integer[])", {groups});
    ExecTicking(conn, "DELETE FROM wn_users_groups WHERE water_user = ANY($1::integer[])", {users});
    const struct {
        const char* table;
        const char* needs;
        const char* key;
        const char* what;
    } details[] = {{"wn_urban_areas", "wn_urban_area_water_needs", "urban_area", "the towns"},
                   {"wn_farms_animals", "wn_farm_animal_water_needs", "animal", "the farms"},
                   {"wn_industries", "wn_industry_water_needs", "industry", "the industries"},
                   {"wn_irrig_areas_crops", "wn_irrig_area_crop_water_needs", "crop", "the crops"}};
    // Each detail table's rows hang on a water user and its needs table's rows on the detail row's
    // ID, so the IDs returned by the first delete key the second.
    for (const auto& d : details) {
        conn.Progress(std::string("Clearing the previous version: ") + d.what);
        const std::string ids = IntArray(ExecTickingInts(
            conn, std::string("DELETE FROM ") + d.table + " WHERE water_user = ANY($1::integer[]) RETURNING id", {users}));
        ExecTicking(conn, std::string("DELETE FROM ") + d.needs + " WHERE " + d.key + " = ANY($1::integer[])", {ids});
    }
    conn.Progress("Clearing the previous version: the meteorological data");
    // Meteorological data, monthly results and gentities rows are keyed by the water users' IDs as
    // well; gentities goes last.
    ExecTicking(conn, "DELETE FROM wn_irrig_data WHERE irrig_area = ANY($1::integer[])", {users});
    conn.Progress("Clearing the previous version: the monthly needs");
    ExecTicking(conn, "DELETE FROM wn_results WHERE water_user = ANY($1::integer[])", {users});
    conn.Progress("Clearing the previous version: the names");
    ExecTicking(conn, "DELETE FROM gentities WHERE id = ANY($1::integer[])", {users});
}

void LockCurrentVersion(Connection& conn, int scenarioID)
{
    // Locks and checks the scenario; the message fits a write that will not be stored.
    CheckModelData(conn, scenarioID, true, "Your changes were not stored.");
}

void RequireModelData(Connection& conn, int scenarioID)
{
    Transaction t(conn, Transaction::Read);
    // No lock: a check in one snapshot, before a scenario is opened or replaced.
    CheckModelData(conn, scenarioID, false, "It cannot be opened or replaced; open the newer version instead.");
    t.Commit();
}

TKyProject FindOrCreateProject(Connection& conn, const TKyProject& wanted)
{
    TKyProject prj = wanted;
    const std::string& stored = conn.Writable(wanted.short_descr, "The project name");
    Transaction t(conn, Transaction::Write);
    // A transaction-scoped advisory lock on the name's hash: two clients seeking the same project
    // name wait for each other, so only one creates it; names sharing a hash wait too. Released at
    // commit or rollback.
    t->exec_params("SELECT pg_advisory_xact_lock($1, hashtext($2))", LockClassProjectName, stored);
    // Of several projects with this model and exact name, the newest is taken.
    const pqxx::result r = t->exec_params(
        "SELECT * FROM projects WHERE model = $1 AND short_descr = $2 ORDER BY creation_date DESC, id DESC LIMIT 1",
        getSQL(wanted.model).number, stored);
    if (!r.empty())
        prj.KyGetProjectData(r[0]);
    else
        prj.id = prj.KySaveProject(conn);
    t.Commit();
    return prj;
}

// --- Lists --------------------------------------------------------------------

void TScenariosList::Fill(Connection& conn, const std::string& sql, bool clearFirst)
{
    Transaction t(conn, Transaction::Read);
    const pqxx::result r = t->exec(sql);
    t.Commit();
    // Cleared only after the read succeeded, so a failed query leaves the list as it was.
    if (clearFirst)
        items_.clear();
    for (const auto& row : r) {
        auto s = std::make_shared<TKyScenario>();
        s->KyGetScenarioData(row);
        items_.push_back(std::move(s));
    }
}

void TScenariosList::KyLoadScenarios(Connection& conn, TKyModel model, bool loadAll, bool clearFirst)
{
    const ModelJoin j = getSQL(model);
    // loadAll drops the side-table join but still filters on the model number; newest saves come
    // first.
    Fill(conn,
         Lines({"SELECT * FROM ", loadAll ? "" : j.str1, "scenarios INNER JOIN (projects",
                "INNER JOIN models ON projects.model = models.id)", "ON scenarios.project = projects.id",
                loadAll ? "" : j.str2, "WHERE models.id= " + std::to_string(j.number),
                "ORDER BY scenarios.last_date DESC"}),
         clearFirst);
}

void TScenariosList::KyLoadScenarios(Connection& conn, int projectID, bool loadAll, bool clearFirst)
{
    // The project's model and its scenarios in one snapshot.
    Transaction t(conn, Transaction::Read);
    ModelJoin j;
    if (!loadAll)
        j = getSQL(getModelFromProjectID(conn, projectID));
    Fill(conn,
         Lines({"SELECT * FROM ", loadAll ? "" : j.str1,
                "scenarios INNER JOIN projects ON scenarios.project = projects.id", loadAll ? "" : j.str2,
                "WHERE projects.id= " + std::to_string(projectID), "ORDER BY scenarios.last_date DESC"}),
         clearFirst);
    t.Commit();
}

std::shared_ptr<TKyScenario> TScenariosList::KyFindByName(const std::string& descr) const
{
    // The first match in list order, newest first after the loaders.
    for (const auto& s : items_)
        if (s->short_descr == descr)
            return s;
    return nullptr;
}

std::shared_ptr<TKyScenario> TScenariosList::KyFindByName(Connection& conn, const std::string& descr, int prjID) const
{
    // A project ID of zero or less ignores the project.
    if (prjID <= 0)
        return KyFindByName(descr);
    for (const auto& s : items_)
        if (s->short_descr == descr && s->KyProjectID(conn) == prjID)
            return s;
    return nullptr;
}

void TProjectsList::KyLoadProjects(Connection& conn, TKyModel model, bool clearFirst)
{
    // Projects with the model's number, newest created first; the list is cleared only after the
    // read succeeded.
    const int number = getSQL(model).number;
    Transaction t(conn, Transaction::Read);
    const pqxx::result r = t->exec(Lines({"SELECT * FROM ", "projects INNER JOIN models ON projects.model = models.id",
                                          "WHERE models.id= " + std::to_string(number),
                                          "ORDER BY projects.creation_date DESC"}));
    t.Commit();
    if (clearFirst)
        items_.clear();
    for (const auto& row : r) {
        auto p = std::make_shared<TKyProject>();
        p->KyGetProjectData(row);
        items_.push_back(std::move(p));
    }
}

} // namespace velnor::db
