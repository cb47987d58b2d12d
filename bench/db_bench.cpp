// Saving and loading a scenario of 10,000 water users (all categories,
// irrigation users with 5 crops) in a new database on the server named by the
// PG* environment variables (created and dropped by the run, so the first
// save meets tables without statistics), next to the floor: a COPY of the
// same rows into the same tables with the schema's reference triggers off.
// Usage: db_bench [NUMBER_OF_WATER_USERS]   (a server: see scripts/pg)
// VELNOR_BENCH_KEEP=1 keeps the database and prints its name; VELNOR_BENCH_STEPS=1
// prints how long each step of a save or load takes.
#include "core/DataTables.h"
#include "core/RcrdFuncs.h"
#include "core/WaterUser.h"
#include "db/Connection.h"
#include "db/Scenarios.h"
#include "db/WnScenario.h"
#include "BenchScenario.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include <pqxx/pqxx>

using namespace velnor;
using namespace velnor::db;
using velnor::bench::Generate;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TKyWnScenario NewScenario(Connection& conn, const char* name)
{
    TKyWnScenario scen;
    TKyProject prj;
    prj.short_descr = "db_bench";
    scen.project = prj;
    scen.short_descr = name;
    scen.KySaveScenario(conn, true, false);
    return scen;
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const bool large = n >= 100000;
    StaticToDynamic();
    Generate(n);
    std::size_t detailRows = 0;
    for (const TWaterUser& u : WatUserRec)
        detailRows += u.WatConsRec.size();
    std::printf("scenario: %zu records (%d water users, %zu consumptors)\n", WatUserRec.size(), n, detailRows);

    const std::string dbName = "velnor_bench_" + std::to_string(getpid());
    auto admin = [&](const std::string& sql) {
        pqxx::connection c;
        pqxx::nontransaction tx(c);
        tx.exec(sql);
    };
    int status = 0;
    const WaterUserList generated = WatUserRec;

    // The floor: the same rows by COPY with the reference triggers off (needs a
    // superuser, as the test server's user is), into a new database of its own,
    // so that it meets the tables as Save As does.
    double floor = -1;
    try {
        const std::string floorDb = dbName + "_floor";
        admin("CREATE DATABASE " + floorDb);
        {
            ConnectParams params;
            params.dbname = floorDb;
            Connection conn(params);
            ApplySchema(conn);
            WaterUserList floorUsers = generated;
            const auto t0 = std::chrono::steady_clock::now();
            Transaction t(conn, Transaction::Write);
            conn.Exec("SET LOCAL session_replication_role = replica");
            TKyWnScenario floorScen = NewScenario(conn, "floor");
            SaveWnModelData(conn, floorScen.id, floorUsers);
            t.Commit();
            floor = Seconds(t0);
        }
        admin("DROP DATABASE " + floorDb + " WITH (FORCE)");
    } catch (const std::exception& e) {
        std::printf("floor not measured: %s\n", e.what());
    }

    try {
        admin("CREATE DATABASE " + dbName);
        ConnectParams params;
        params.dbname = dbName;
        Connection conn(params);
        if (std::getenv("VELNOR_BENCH_STEPS")) { // how long each step of a save or load takes
            auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
            conn.SetProgressHook([last](const std::string& what) {
                std::printf("  %7.3f s, then: %s\n", Seconds(*last), what.c_str());
                *last = std::chrono::steady_clock::now();
            });
        }
        ApplySchema(conn);

        // Save As into the new database's empty, never analysed tables, and
        // Open right after it.
        auto t0 = std::chrono::steady_clock::now();
        TKyWnScenario scen;
        scen.SaveAsScenario(conn, WatUserRec, [&](TKyWnScenario& s) {
            TKyProject prj;
            prj.short_descr = "db_bench";
            s.project = prj;
            s.short_descr = "copy";
            return true;
        });
        const double saveAs = Seconds(t0);
        Transaction counting(conn, Transaction::Read);
        const long long rows = counting
                                   ->exec("SELECT (SELECT count(*) FROM gentities) + (SELECT count(*) FROM wn_water_users)"
                                         " + (SELECT count(*) FROM wn_urban_areas) + (SELECT count(*) FROM wn_urban_area_water_needs)"
                                         " + (SELECT count(*) FROM wn_farms_animals) + (SELECT count(*) FROM wn_farm_animal_water_needs)"
                                         " + (SELECT count(*) FROM wn_industries) + (SELECT count(*) FROM wn_industry_water_needs)"
                                         " + (SELECT count(*) FROM wn_irrig_areas_crops)"
                                         " + (SELECT count(*) FROM wn_irrig_area_crop_water_needs)"
                                         " + (SELECT count(*) FROM wn_irrig_data) + (SELECT count(*) FROM wn_groups)"
                                         " + (SELECT count(*) FROM wn_users_groups) + (SELECT count(*) FROM wn_results)")[0][0]
                                   .as<long long>();
        counting.Commit();

        t0 = std::chrono::steady_clock::now();
        TKyWnScenario loaded;
        loaded.LoadScenario(conn, scen.id, WatUserRec);
        const double firstOpen = Seconds(t0);

        // Save: a new version, the previous one cleared in the same transaction.
        t0 = std::chrono::steady_clock::now();
        scen.SaveScenario(conn, WatUserRec);
        const double save = Seconds(t0);

        t0 = std::chrono::steady_clock::now();
        loaded.LoadScenario(conn, scen.id, WatUserRec);
        const double open = Seconds(t0);

        // Clearing on its own (Save's share), on a copy of the scenario.
        WaterUserList clearUsers = generated;
        Transaction clearSave(conn, Transaction::Write);
        TKyWnScenario clearScen = NewScenario(conn, "clear");
        SaveWnModelData(conn, clearScen.id, clearUsers);
        clearSave.Commit();
        t0 = std::chrono::steady_clock::now();
        TKyScenario::KyClearScenario(conn, clearScen.id, KyVelnor, true);
        const double clear = Seconds(t0);

        // The same rows through multi-row INSERTs (the former write path).
        double insert = -1;
        if (!large) {
            WaterUserList insertUsers = generated;
            t0 = std::chrono::steady_clock::now();
            Transaction insertSave(conn, Transaction::Write);
            TKyWnScenario insertScen = NewScenario(conn, "insert");
            SaveWnModelData(conn, insertScen.id, insertUsers, RowWriter::Insert);
            insertSave.Commit();
            insert = Seconds(t0);
        }

        std::printf("%lld rows per save\n", rows);
        std::printf("floor: COPY, no reference checks: %7.3f s\n", floor);
        std::printf("Save As (COPY):                   %7.3f s   target < %s s   Save As / floor %.2f\n", saveAs,
                    large ? "15" : "1.5", saveAs / floor);
        if (!large)
            std::printf("Save (COPY, clearing):            %7.3f s   target < 2 s     Save / floor %.2f\n", save,
                        save / floor);
        else
            std::printf("Save (COPY, clearing):            %7.3f s\n", save);
        std::printf("  of which clearing alone about   %7.3f s\n", clear);
        std::printf("Open right after the first save:  %7.3f s   target < %s s   (new database, no statistics before)\n",
                    firstOpen, large ? "5" : "0.5");
        std::printf("Open after Save:                  %7.3f s   target < %s s   (%zu records back)\n", open,
                    large ? "5" : "0.5", WatUserRec.size());
        if (insert >= 0)
            std::printf("the same rows by INSERT:          %7.3f s   INSERT / Save As %.2f\n", insert, insert / saveAs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_bench: %s\n", e.what());
        status = 1;
    }
    if (std::getenv("VELNOR_BENCH_KEEP")) { // for looking at plans afterwards
        std::printf("kept database %s\n", dbName.c_str());
        return status;
    }
    try {
        admin("DROP DATABASE IF EXISTS " + dbName + " WITH (FORCE)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_bench: %s\n", e.what());
        status = 1;
    }
    return status;
}
