#include "db/SqlText.h"
#include "db/WnScenario.h"

#include <pqxx/pqxx>

namespace velnor::db {

namespace {

// The key of the lock that makes two `db init` at once run one after the other.
constexpr int LockClassSchema = 0x564C4E53; // "VLNS"

} // namespace

void ApplySchema(Connection& conn)
{
    try {
        Transaction t(conn, Transaction::Write);
        // A second client creating the schema at the same time waits here, then
        // finds it made.
        t->exec_params("SELECT pg_advisory_xact_lock($1, 0)", LockClassSchema);
        t->exec("SET LOCAL client_min_messages TO warning");
        t->exec(SchemaSql);
        t->exec(std::string("SET LOCAL search_path TO ") + SearchPath);
        t->exec(ReferenceSql);
        t.Commit();
    } catch (...) {
        RethrowLosingConnection(conn);
    }
}

} // namespace velnor::db
