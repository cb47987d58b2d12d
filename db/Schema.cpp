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
        SetSearchPath(conn, SearchPath);
        t->exec(ReferenceSql);
        t.Commit();
    } catch (...) {
        RethrowAsUserError(conn);
    }
}

void GrantUserRole(Connection& conn, const std::string& role)
{
    try {
        Transaction t(conn, Transaction::Write);
        if (t->exec_params("SELECT 1 FROM pg_roles WHERE rolname = $1", role).empty())
            throw InputError("There is no database role '" + role + "': create its login first (createuser " + role +
                             ")");
        if (t->exec_params("SELECT 1 FROM pg_roles WHERE rolname = $1", UserRole).empty())
            throw InputError(std::string("There is no role ") + UserRole + " yet: run velnor-cli db init first");
        try {
            t->exec(std::string("GRANT ") + UserRole + " TO " + t->quote_name(role));
        } catch (const pqxx::insufficient_privilege&) {
            throw EPermissionDenied("The database role '" + conn.UserName() + "' may not grant " + UserRole +
                                    ": run this as the database administrator.");
        }
        t.Commit();
    } catch (...) {
        RethrowAsUserError(conn);
    }
}

} // namespace velnor::db
