// Saving and opening a scenario of N water users (default 10,000; all
// categories, irrigation users with 5 crops, a group of 10 per 100 users) on the
// server named by the PG* environment variables, each figure beside its floor
// measured in the same run:
// - Save As beside the same rows (taken from the saved scenario) sent by binary
//   COPY into the same tables, keys and indexes with no triggers, in a new
//   database of its own, as `psql \copy` would;
// - Save beside Save As plus the plain deletes of the previous version's rows,
//   child tables first, with no triggers;
// - Open beside the same queries read by COPY TO STDOUT and thrown away, as
//   `psql ... COPY TO STDOUT` would;
// - the peak memory of `velnor-cli db save` of the scenario's exchange file.
// Each database is created and dropped by the run (needs a superuser, as the
// test server's is). Usage: db_bench [N]   (a server: see scripts/pg)
// VELNOR_BENCH_KEEP=1 keeps the database and prints its name; VELNOR_BENCH_STEPS=1
// prints how long each step of a save or load takes.
#include "core/DataTables.h"
#include "core/ExchangeFile.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"
#include "db/Connection.h"
#include "db/Copy.h"
#include "db/Scenarios.h"
#include "db/WnScenario.h"
#include "BenchScenario.h"
#include "Spawner.h"

#include <libpq-fe.h>
#include <pqxx/pqxx>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

using namespace velnor;
using namespace velnor::db;
using velnor::bench::Generate;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Admin(const std::string& sql)
{
    pqxx::connection c;
    pqxx::nontransaction tx(c);
    tx.exec(sql);
}

std::unique_ptr<Connection> Open(const std::string& db)
{
    ConnectParams params;
    params.dbname = db;
    return std::make_unique<Connection>(params);
}

void SaveAs(Connection& conn, WaterUserList& users, TKyWnScenario& scen, const char* name)
{
    scen.SaveAsScenario(conn, users, [&](TKyWnScenario& s) {
        TKyProject prj;
        prj.short_descr = "db_bench";
        s.project = prj;
        s.short_descr = name;
        return true;
    });
}

// The rows of every model table of one scenario, as each table's query selects them.
std::map<std::string, std::string> RowsOf(int scenario)
{
    const std::string s = std::to_string(scenario);
    const std::string users = "(SELECT id FROM wn_water_users WHERE scenario = " + s + ")";
    auto below = [](const char* table, const char* key, const std::string& parents) {
        return std::string("(SELECT id FROM ") + table + " WHERE " + key + " IN " + parents + ")";
    };
    return {
        {"gentities", "SELECT * FROM gentities WHERE id IN " + users},
        {"wn_water_users", "SELECT * FROM wn_water_users WHERE scenario = " + s},
        {"wn_urban_areas", "SELECT * FROM wn_urban_areas WHERE water_user IN " + users},
        {"wn_urban_area_water_needs",
         "SELECT * FROM wn_urban_area_water_needs WHERE urban_area IN " + below("wn_urban_areas", "water_user", users)},
        {"wn_farms_animals", "SELECT * FROM wn_farms_animals WHERE water_user IN " + users},
        {"wn_farm_animal_water_needs",
         "SELECT * FROM wn_farm_animal_water_needs WHERE animal IN " + below("wn_farms_animals", "water_user", users)},
        {"wn_industries", "SELECT * FROM wn_industries WHERE water_user IN " + users},
        {"wn_industry_water_needs",
         "SELECT * FROM wn_industry_water_needs WHERE industry IN " + below("wn_industries", "water_user", users)},
        {"wn_irrig_areas_crops", "SELECT * FROM wn_irrig_areas_crops WHERE water_user IN " + users},
        {"wn_irrig_area_crop_water_needs", "SELECT * FROM wn_irrig_area_crop_water_needs WHERE crop IN " +
                                               below("wn_irrig_areas_crops", "water_user", users)},
        {"wn_irrig_data", "SELECT * FROM wn_irrig_data WHERE irrig_area IN " + users},
        {"wn_groups", "SELECT * FROM wn_groups WHERE scenario = " + s},
        {"wn_users_groups", "SELECT * FROM wn_users_groups WHERE wn_group IN (SELECT id FROM wn_groups WHERE scenario = " +
                                s + ")"},
        {"wn_results", "SELECT * FROM wn_results WHERE water_user IN " + users},
    };
}

// The binary COPY data of each table's rows of a scenario.
std::map<std::string, std::string> Capture(Connection& conn, int scenario, long long& rows)
{
    std::map<std::string, std::string> out;
    rows = 0;
    Transaction t(conn, Transaction::Read);
    PGconn* raw = conn.Raw();
    for (const auto& [table, query] : RowsOf(scenario)) {
        PQclear(PQexec(raw, ("COPY (" + query + ") TO STDOUT (FORMAT binary)").c_str()));
        std::string& data = out[table];
        char* buf = nullptr;
        int n = 0;
        while ((n = PQgetCopyData(raw, &buf, 0)) > 0) {
            data.append(buf, static_cast<std::size_t>(n));
            PQfreemem(buf);
            ++rows;
        }
        while (PGresult* r = PQgetResult(raw))
            PQclear(r);
    }
    rows -= static_cast<long long>(out.size()); // the header arrives with the first row; the trailer alone
    t.Commit();
    return out;
}

// The floor of Save As: the captured rows by binary COPY into the same tables,
// keys and indexes of a new database, with no triggers.
double CopyFloor(const std::string& db, const std::map<std::string, std::string>& data)
{
    auto conn = Open(db);
    ApplySchema(*conn);
    const auto t0 = Clock::now();
    Transaction t(*conn, Transaction::Write);
    conn->Exec("SET LOCAL session_replication_role = replica");
    PGconn* raw = conn->Raw();
    // Parents first, as the save writes them.
    for (const char* table : {"gentities", "wn_water_users", "wn_urban_areas", "wn_urban_area_water_needs",
                              "wn_farms_animals", "wn_farm_animal_water_needs", "wn_industries",
                              "wn_industry_water_needs", "wn_irrig_areas_crops", "wn_irrig_area_crop_water_needs",
                              "wn_irrig_data", "wn_groups", "wn_users_groups", "wn_results"}) {
        const auto tableStart = Clock::now();
        PQclear(PQexec(raw, (std::string("COPY ") + table + " FROM STDIN (FORMAT binary)").c_str()));
        const std::string& d = data.at(table);
        for (std::size_t at = 0; at < d.size(); at += 1 << 18)
            PQputCopyData(raw, d.data() + at, static_cast<int>(std::min<std::size_t>(1 << 18, d.size() - at)));
        PQputCopyEnd(raw, nullptr);
        while (PGresult* r = PQgetResult(raw)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                throw VelnorError(std::string("floor COPY into ") + table + ": " + PQresultErrorMessage(r));
            PQclear(r);
        }
        if (std::getenv("VELNOR_BENCH_STEPS"))
            std::printf("  floor: %7.3f s %s\n", Seconds(tableStart), table);
    }
    t.Commit();
    return Seconds(t0);
}

// The floor of clearing: plain deletes of a scenario's rows, child tables first,
// with the foreign keys of the shared tables but none of the wn_ tables'
// reference triggers (they return at once in a transaction that keeps its own
// references).
double DeleteFloor(Connection& conn, int scenario)
{
    const std::string s = std::to_string(scenario);
    const std::string users = "(SELECT id FROM wn_water_users WHERE scenario = " + s + ")";
    const auto t0 = Clock::now();
    Transaction t(conn, Transaction::Write);
    conn.Exec("SELECT hydro.wn_trust_this_transaction()");
    for (const std::string& sql : {
             "DELETE FROM wn_urban_area_water_needs WHERE urban_area IN (SELECT id FROM wn_urban_areas WHERE water_user IN " +
                 users + ")",
             "DELETE FROM wn_farm_animal_water_needs WHERE animal IN (SELECT id FROM wn_farms_animals WHERE water_user IN " +
                 users + ")",
             "DELETE FROM wn_industry_water_needs WHERE industry IN (SELECT id FROM wn_industries WHERE water_user IN " +
                 users + ")",
             "DELETE FROM wn_irrig_area_crop_water_needs WHERE crop IN (SELECT id FROM wn_irrig_areas_crops WHERE "
             "water_user IN " + users + ")",
             "DELETE FROM wn_urban_areas WHERE water_user IN " + users,
             "DELETE FROM wn_farms_animals WHERE water_user IN " + users,
             "DELETE FROM wn_industries WHERE water_user IN " + users,
             "DELETE FROM wn_irrig_areas_crops WHERE water_user IN " + users,
             "DELETE FROM wn_irrig_data WHERE irrig_area IN " + users,
             "DELETE FROM wn_results WHERE water_user IN " + users,
             "DELETE FROM wn_users_groups WHERE wn_group IN (SELECT id FROM wn_groups WHERE scenario = " + s + ")",
             "DELETE FROM wn_groups WHERE scenario = " + s,
             "DELETE FROM gentities WHERE id IN " + users,
             "DELETE FROM wn_water_users WHERE scenario = " + s,
             "DELETE FROM wn_scenarios WHERE id = " + s,
         })
        conn.Exec(sql);
    const double seconds = Seconds(t0);
    t.Rollback(); // the scenario stays for what follows
    return seconds;
}

// The floor of Open: the load's own queries read by COPY TO STDOUT and thrown away.
double ReadFloor(Connection& conn, int scenario)
{
    const std::string s = std::to_string(scenario);
    const std::string w = " INNER JOIN wn_water_users w ON ";
    const std::string where = " WHERE w.scenario = " + s;
    const std::string queries[] = {
        "SELECT w.id, w.type, g.name FROM wn_water_users w LEFT JOIN gentities g ON g.id = w.id" + where,
        "SELECT n.urban_area, n.value FROM wn_urban_area_water_needs n INNER JOIN wn_urban_areas a ON n.urban_area = "
        "a.id" + w + "a.water_user = w.id" + where + " ORDER BY n.urban_area, n.num",
        "SELECT a.id, a.water_user, a.population FROM wn_urban_areas a" + w + "a.water_user = w.id" + where,
        "SELECT n.industry, n.water_infl_value, n.water_cons_value, n.water_outfl_value FROM wn_industry_water_needs "
        "n INNER JOIN wn_industries i ON n.industry = i.id" + w + "i.water_user = w.id" + where +
            " ORDER BY n.industry, n.num",
        "SELECT i.id, i.water_user, i.ind_branch, i.units FROM wn_industries i" + w + "i.water_user = w.id" + where,
        "SELECT n.animal, n.value FROM wn_farm_animal_water_needs n INNER JOIN wn_farms_animals f ON n.animal = f.id" +
            w + "f.water_user = w.id" + where + " ORDER BY n.animal, n.num",
        "SELECT f.id, f.water_user, f.animal, f.population FROM wn_farms_animals f" + w + "f.water_user = w.id" + where,
        "SELECT n.crop, n.x, n.y FROM wn_irrig_area_crop_water_needs n INNER JOIN wn_irrig_areas_crops c ON n.crop = "
        "c.id" + w + "c.water_user = w.id" + where + " ORDER BY n.crop, n.num_val",
        "SELECT d.irrig_area, d.data_type, d.value FROM wn_irrig_data d" + w + "d.irrig_area = w.id" + where +
            " ORDER BY d.irrig_area, d.data_type, d.num",
        "SELECT c.id, c.water_user, c.crop, c.area, c.semination_day, c.calc_method, c.latitude FROM "
        "wn_irrig_areas_crops c" + w + "c.water_user = w.id" + where,
        "SELECT m.wn_group, m.water_user FROM wn_users_groups m INNER JOIN wn_groups g ON m.wn_group = g.id WHERE "
        "g.scenario = " + s + " ORDER BY m.wn_group, m.id",
    };
    const auto t0 = Clock::now();
    Transaction t(conn, Transaction::Read);
    PGconn* raw = conn.Raw();
    for (const std::string& q : queries) {
        PQclear(PQexec(raw, ("COPY (" + q + ") TO STDOUT (FORMAT binary)").c_str()));
        char* buf = nullptr;
        while (PQgetCopyData(raw, &buf, 0) > 0)
            PQfreemem(buf);
        while (PGresult* r = PQgetResult(raw))
            PQclear(r);
    }
    t.Commit();
    return Seconds(t0);
}

// Peak resident memory, in MiB, of `velnor-cli db save` of the scenario's
// exchange file into database `db`.
double CliSavePeakMiB(bench::Spawner& spawner, const std::string& db, const WaterUserList& users)
{
    const auto file = std::filesystem::temp_directory_path() / ("velnor-db-bench-" + std::to_string(getpid()) + ".bin");
    WriteExchangeFile(file.string(), users);
    const double peak = spawner.PeakMiB(
        {VELNOR_CLI, "db", "save", file.string(), "--project", "db_bench", "--scenario", "cli", "--dbname", db});
    std::filesystem::remove(file);
    if (peak < 0)
        throw VelnorError("velnor-cli db save failed");
    return peak;
}

void Line(const char* what, double seconds, const char* floorWhat, double floor, double targetRatio)
{
    std::printf("%-34s %7.3f s   %-40s %7.3f s   ratio %.2f (target %.2f) %s\n", what, seconds, floorWhat, floor,
                seconds / floor, targetRatio, seconds / floor <= targetRatio ? "ok" : "ABOVE");
}

} // namespace

int main(int argc, char** argv)
{
    bench::Spawner spawner; // while this process is small
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool large = n >= 100000;
    StaticToDynamic();
    TScenario scenario;
    WaterUserList& WatUserRec = scenario.WatUserRec;
    Generate(scenario, n);
    std::size_t consumptors = 0;
    for (const TWaterUser& u : WatUserRec)
        consumptors += u.WatConsRec.size();
    std::printf("scenario: %zu records (%d water users, %zu consumptors)\n", WatUserRec.size(), n, consumptors);

    const std::string dbName = "velnor_bench_" + std::to_string(getpid());
    const std::string floorDb = dbName + "_floor";
    const WaterUserList generated = WatUserRec;
    int status = 0;
    try {
        Admin("CREATE DATABASE " + dbName);
        auto conn = Open(dbName);
        if (std::getenv("VELNOR_BENCH_STEPS")) { // how long each step of a save or load takes
            auto last = std::make_shared<std::string>();
            auto since = std::make_shared<Clock::time_point>(Clock::now());
            conn->SetProgressHook([last, since](const std::string& what) {
                if (what == *last)
                    return;
                std::printf("  %7.3f s, then: %s\n", Seconds(*since), what.c_str());
                *last = what;
                *since = Clock::now();
            });
        }
        ApplySchema(*conn);

        // Save As into the new database's empty tables, and Open right after it.
        auto t0 = Clock::now();
        TKyWnScenario scen;
        SaveAs(*conn, WatUserRec, scen, "copy");
        const double saveAs = Seconds(t0);
        // The statistics the save brings up to date in the background, after its commit.
        t0 = Clock::now();
        conn->FinishBackground();
        const double statistics = Seconds(t0);
        t0 = Clock::now();
        TKyWnScenario loaded;
        loaded.LoadScenario(*conn, scen.id, WatUserRec);
        const double firstOpen = Seconds(t0);

        // Save: a new version, the previous one cleared in the same transaction.
        const int previous = scen.id;
        t0 = Clock::now();
        scen.SaveScenario(*conn, WatUserRec);
        const double save = Seconds(t0);
        conn->FinishBackground();
        t0 = Clock::now();
        loaded.LoadScenario(*conn, scen.id, WatUserRec);
        const double open = Seconds(t0);
        (void)previous;

        // The floors, in the same run.
        long long rows = 0;
        const auto data = Capture(*conn, scen.id, rows);
        Admin("CREATE DATABASE " + floorDb);
        const double copyFloor = CopyFloor(floorDb, data);
        Admin("DROP DATABASE " + floorDb + " WITH (FORCE)");
        const double deleteFloor = DeleteFloor(*conn, scen.id);
        const double readFloor = ReadFloor(*conn, scen.id);

        // Clearing alone, as Save does it, on a copy of the scenario.
        WaterUserList clearUsers = generated;
        TKyWnScenario clearScen;
        SaveAs(*conn, clearUsers, clearScen, "clear");
        conn->FinishBackground();
        t0 = Clock::now();
        TKyScenario::KyClearScenario(*conn, clearScen.id, KyVelnor, true);
        const double clear = Seconds(t0);

        const double peak = CliSavePeakMiB(spawner, dbName, generated);

        std::printf("%lld rows per save\n", rows);
        Line("Save As", saveAs, "floor: the rows by COPY, no triggers", copyFloor, 1.2);
        Line("Save (clearing the previous one)", save, "Save As + plain deletes, child tables first", saveAs + deleteFloor,
             1.0);
        std::printf("  clearing alone                   %7.3f s   plain deletes, child tables first: %7.3f s\n", clear,
                    deleteFloor);
        Line("Open after Save", open, "floor: the same queries by COPY TO STDOUT", readFloor, 1.3);
        std::printf("Open right after the first save    %7.3f s   (its tables analysed in the background after the "
                    "save's commit, in %.3f s)\n",
                    firstOpen, statistics);
        if (!large)
            std::printf("at %d users: Save As %.2f s (target < 1.5), Save %.2f s (< 2), Open %.2f s (< 0.5)\n", n, saveAs,
                        save, open);
        std::printf("peak memory of velnor-cli db save: %.0f MiB%s\n", peak, large ? " (target < 700 MiB)" : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_bench: %s\n", e.what());
        status = 1;
    }
    if (std::getenv("VELNOR_BENCH_KEEP")) { // for looking at plans afterwards
        std::printf("kept database %s\n", dbName.c_str());
        return status;
    }
    try {
        Admin("DROP DATABASE IF EXISTS " + floorDb + " WITH (FORCE)");
        Admin("DROP DATABASE IF EXISTS " + dbName + " WITH (FORCE)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
