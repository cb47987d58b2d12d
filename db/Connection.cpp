#include "db/Connection.h"

#include "core/Errors.h"
#include "core/Text.h"
#include "db/Copy.h"

#include <libpq-fe.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <cctype>

#include <poll.h>

namespace velnor::db {

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A conninfo value in single quotes, with quotes and backslashes escaped.
std::string ConnInfoValue(const std::string& value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

void CheckSequenceName(const std::string& name)
{
    const bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (!ok)
        throw VelnorError("Invalid sequence name '" + name + "'");
}

bool Ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// libpq's handle of a connection; libpqxx 6 lends it only to its large objects.
struct RawHandle : pqxx::largeobject {
    static PGconn* Of(const pqxx::dbtransaction& tx) { return raw_connection(tx); }
};

using ReadTx = pqxx::transaction<pqxx::isolation_level::repeatable_read, pqxx::readwrite_policy::read_only>;
using WriteTx = pqxx::transaction<pqxx::isolation_level::read_committed, pqxx::readwrite_policy::read_write>;

} // namespace

std::string GetEncodingStr(int primaryLanguage)
{
    switch (primaryLanguage) {
    case 2: case 25: case 26: case 34: case 35: case 47:
        return "ISO_8859_5";
    case 8:
        return "ISO_8859_7";
    default:
        return "ISO_8859_1";
    }
}

std::string EncodingName(TDBEncoding encoding, int primaryLanguage)
{
    switch (encoding) {
    case DBENGreekISO: return "ISO_8859_7";
    case DBENLatinISO: return "ISO_8859_1";
    case DBENCyrillicISO: return "ISO_8859_5";
    case DBENLocaleDefault: break;
    }
    return GetEncodingStr(primaryLanguage);
}

std::string CodePageOfEncoding(const std::string& encoding)
{
    const std::string e = Upper(encoding);
    if (e == "UTF8" || e == "UTF-8" || e == "UNICODE")
        return {};
    if (e == "ISO_8859_7" || e == "ISO-8859-7" || e == "ISO88597")
        return "ISO-8859-7";
    if (e == "ISO_8859_1" || e == "ISO-8859-1" || e == "LATIN1")
        return "ISO-8859-1";
    if (e == "ISO_8859_5" || e == "ISO-8859-5" || e == "ISO88595")
        return "ISO-8859-5";
    throw VelnorError("Unsupported client encoding '" + encoding + "'");
}

// --- Connection -------------------------------------------------------------

Connection::Connection(const ConnectParams& params)
{
    const std::string codePage = CodePageOfEncoding(params.clientEncoding);
    std::string info;
    auto add = [&info](const char* key, const std::string& value) {
        if (!value.empty())
            info += std::string(info.empty() ? "" : " ") + key + "=" + ConnInfoValue(value);
    };
    add("host", params.host);
    add("port", params.port);
    add("dbname", params.dbname);
    add("user", params.user);
    add("password", params.password);
    conn_ = std::make_unique<pqxx::connection>(info);
    // A connection whose server went away must not come back by itself: it
    // would come back without the session settings (search path, date style).
    // It stays broken, and the program opens a new one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    conn_->inhibit_reactivation(true);
#pragma GCC diagnostic pop
    clientEncoding_ = params.clientEncoding;
    codePage_ = codePage;
    ApplySessionSettings();
    {
        pqxx::read_transaction t(*conn_);
        raw_ = RawHandle::Of(t);
    }
    usedPassword_ = PQconnectionUsedPassword(raw_) != 0;
    CheckRights();
}

std::string GrantAdvice(const std::string& role)
{
    return "Ask the database administrator to let it in: velnor-cli db grant " + role + " (which grants it the role " +
           UserRole + ").";
}

void Connection::CheckRights()
{
    readRefusal_.clear();
    writeRefusal_.clear();
    // What velnor_user may do on the schema's tables and this role may not.
    // Without the schema (before `db init`) or the role there is nothing to compare.
    pqxx::nontransaction n(*conn_);
    const pqxx::result r = n.exec_params(
        "SELECT p.priv = 'SELECT', string_agg(DISTINCT c.relname, ', ' ORDER BY c.relname)"
        " FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace AND s.nspname = 'hydro'"
        " CROSS JOIN unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) p (priv)"
        " WHERE c.relkind IN ('r', 'p') AND EXISTS (SELECT 1 FROM pg_roles WHERE rolname = $1)"
        " AND has_table_privilege($1, c.oid, p.priv)"
        " AND NOT (has_table_privilege(c.oid, p.priv) AND has_schema_privilege(s.oid, 'USAGE'))"
        " GROUP BY 1",
        UserRole);
    const std::string role = conn_->username();
    for (const auto& row : r) {
        // A few of them name the kind of refusal well enough.
        std::string tables = row[1].c_str();
        const auto count = std::count(tables.begin(), tables.end(), ',') + 1;
        std::size_t cut = 0;
        for (int k = 0; k < 4 && cut != std::string::npos; ++k)
            cut = tables.find(", ", cut == 0 ? 0 : cut + 2);
        if (cut != std::string::npos)
            tables = tables.substr(0, cut) + " and " + std::to_string(count - 4) + " more tables";
        if (row[0].as<bool>())
            readRefusal_ = "The database role '" + role + "' may not read the scenarios of this database (no right "
                           "to read " + tables + "). " + GrantAdvice(role);
        else
            writeRefusal_ = "The database role '" + role + "' may not save scenarios in this database (no right to "
                            "write " + tables + "). " + GrantAdvice(role);
    }
    if (writeRefusal_.empty())
        writeRefusal_ = readRefusal_;
}

Connection::~Connection()
{
    tx_.reset();
}

void Connection::ApplySessionSettings()
{
    SetSearchPath(*this, SearchPath);
    pqxx::nontransaction n(*conn_);
    // The server always talks UTF8 with us; the chosen client encoding is
    // applied on this side (Writable).
    n.exec("SET CLIENT_ENCODING TO \"UTF8\"");
    // Timestamps are read back as ISO text.
    n.exec("SET DateStyle TO ISO, YMD");
}

pqxx::transaction_base& Connection::Tx()
{
    if (!tx_)
        throw VelnorError("Internal error: a database statement outside a transaction");
    return *tx_;
}

bool Connection::IsOpen() const
{
    return conn_ && conn_->is_open();
}

bool Connection::IsAlive()
{
    if (!IsOpen())
        return false;
    if (tx_ || background_)
        return true; // a command, or a statement sent in the background, is running on it
    try {
        pqxx::nontransaction n(*conn_);
        n.exec("SELECT 1");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void Connection::Progress(const std::string& what)
{
    step_ = what;
    told_ = std::chrono::steady_clock::now();
    if (progress_)
        progress_(step_);
}

void Connection::Tick()
{
    if (!progress_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - told_ < std::chrono::milliseconds(100))
        return;
    told_ = now;
    progress_(step_);
}

void Connection::Exec(const std::string& sql)
{
    if (tx_) {
        tx_->exec(sql);
        return;
    }
    FinishBackground();
    pqxx::nontransaction n(*conn_);
    n.exec(sql);
}

void Connection::RunInBackground(const std::string& sql)
{
    FinishBackground();
    if (tx_ || !PQsendQuery(raw_, sql.c_str()))
        return; // nothing in the background then
    background_ = true;
}

void Connection::FinishBackground()
{
    if (!background_)
        return;
    background_ = false;
    if (PQisBusy(raw_))
        Progress("Waiting for the statistics of the last save");
    while (PQisBusy(raw_)) {
        pollfd fd{PQsocket(raw_), POLLIN, 0};
        poll(&fd, 1, 100);
        if (!PQconsumeInput(raw_))
            break;
        Tick();
    }
    while (PGresult* r = PQgetResult(raw_))
        PQclear(r);
}

bool Connection::Representable(std::string_view utf8) const
{
    if (utf8.find('\0') != std::string_view::npos)
        return false;
    if (Ascii(utf8))
        return true;
    if (SanitizeUtf8(utf8) != utf8)
        return false;
    return codePage_.empty() || CodePageToUtf8(Utf8ToCodePage(utf8, codePage_), codePage_) == utf8;
}

const std::string& Connection::Writable(const std::string& utf8, std::string_view what) const
{
    if (Representable(utf8))
        return utf8;
    if (utf8.find('\0') != std::string::npos)
        throw EUnrepresentableText(std::string(what) + " holds a NUL character, which the database cannot store");
    // The characters that do not survive, each once, in the order met.
    std::string bad;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t len = std::min(SequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const std::string one = utf8.substr(at, len);
        at += len;
        if (Representable(one))
            continue;
        const std::string shown = SanitizeUtf8(one);
        if (bad.find(shown) == std::string::npos)
            bad += (bad.empty() ? "" : ", ") + shown;
    }
    throw EUnrepresentableText(std::string(what) + " '" + SanitizeUtf8(utf8) + "' holds characters that the client encoding " +
                               clientEncoding_ + " cannot store: " + bad +
                               ". Change them, or choose another client encoding in the options.");
}

void Connection::SetClientEncoding(const std::string& encoding)
{
    codePage_ = CodePageOfEncoding(encoding);
    clientEncoding_ = encoding;
}

std::string Connection::UserName() const
{
    return conn_->username();
}

// --- Transaction ------------------------------------------------------------

Transaction::Transaction(Connection& conn, Kind kind) : conn_(conn)
{
    if (conn_.tx_) {
        if (kind == Write && conn_.readOnly_)
            throw VelnorError("Internal error: writing inside a read-only transaction");
        return; // joins the command's transaction
    }
    const char* const lost = "The connection to the database server was lost (the server was shut down or "
                             "restarted, or the network failed); nothing was written";
    conn_.FinishBackground();
    if (!conn_.IsOpen())
        throw EConnectionLost(lost);
    // A role that lacks rights is told so before anything runs (and the rights
    // are looked at again, in case the administrator has granted them since).
    const std::string& refusal = kind == Read ? conn_.readRefusal_ : conn_.writeRefusal_;
    if (!refusal.empty()) {
        conn_.CheckRights();
        if (!refusal.empty())
            throw EPermissionDenied(refusal);
    }
    try {
        if (kind == Read)
            conn_.tx_ = std::make_unique<ReadTx>(*conn_.conn_);
        else
            conn_.tx_ = std::make_unique<WriteTx>(*conn_.conn_);
    } catch (const pqxx::broken_connection&) {
        throw EConnectionLost(lost);
    }
    conn_.readOnly_ = kind == Read;
    owner_ = true;
}

Transaction::~Transaction()
{
    Rollback();
}

void Transaction::Commit()
{
    if (!owner_ || done_)
        return;
    done_ = true;
    auto tx = std::move(conn_.tx_);
    if (conn_.readOnly_) {
        // A snapshot that has been read whole has nothing to commit.
        try {
            tx->abort();
        } catch (const std::exception&) {
        }
        return;
    }
    try {
        tx->commit();
    } catch (const pqxx::in_doubt_error&) {
        throw ECommitOutcomeUnknown("The connection to the database server was lost during the commit: the save "
                                    "may or may not have been stored: look at the scenario list.");
    } catch (const pqxx::broken_connection&) {
        throw ECommitOutcomeUnknown("The connection to the database server was lost during the commit: the save "
                                    "may or may not have been stored: look at the scenario list.");
    }
}

void Transaction::Rollback() noexcept
{
    if (!owner_ || done_)
        return;
    done_ = true;
    auto tx = std::move(conn_.tx_);
    try {
        if (tx)
            tx->abort();
    } catch (const std::exception&) {
        // The server is gone; nothing was committed.
    }
}

void RethrowAsUserError(Connection& conn)
{
    // Once the server has gone, libpqxx reports the next statements' failure
    // as "Could not obtain client encoding: not connected" or the like; the
    // user is told what happened instead. A commit whose outcome is unknown
    // says so itself.
    try {
        throw;
    } catch (const ECommitOutcomeUnknown&) {
        throw;
    } catch (const pqxx::insufficient_privilege& e) {
        const std::string role = conn.UserName();
        throw EPermissionDenied("The database role '" + role + "' lacks a right: " + std::string(e.what()) + " " +
                                GrantAdvice(role));
    } catch (...) {
    }
    if (!conn.IsOpen())
        throw EConnectionLost("The connection to the database server was lost (the server was shut down or "
                              "restarted, or the network failed); nothing was written");
    throw;
}

// --- Helpers ----------------------------------------------------------------

void ExecSQLString(Connection& conn, const std::string& sql)
{
    conn.Exec(sql);
}

void SetSearchPath(Connection& conn, const std::string& path)
{
    // Already in force: nothing to send, nothing to wait for (a statement
    // running in the background, say).
    if (!conn.InTransaction() && conn.SearchPathInForce() == path)
        return;
    try {
        ExecSQLString(conn, "SET search_path TO " + path);
    } catch (const pqxx::sql_error&) {
        throw VelnorError("Unable to set the search path \"" + path + "\" for the data base scheme");
    }
    if (!conn.InTransaction())
        conn.NoteSearchPath(path);
}

void SetDbClientEncoding(Connection& conn, const std::string& encoding)
{
    conn.SetClientEncoding(encoding);
}

int getNewIDseq(Connection& conn, const std::string& sequence)
{
    CheckSequenceName(sequence);
    Transaction t(conn, Transaction::Write);
    const pqxx::result r = t->exec("SELECT nextval('" + sequence + "')");
    const int id = r.at(0).at(0).as<int>();
    t.Commit();
    return id;
}

std::vector<int> getNewIDsSeq(Connection& conn, const std::string& sequence, int n)
{
    CheckSequenceName(sequence);
    std::vector<int> ids;
    if (n <= 0)
        return ids;
    ids.reserve(static_cast<std::size_t>(n));
    Transaction t(conn, Transaction::Write);
    ids = ExecTickingInts(conn, "SELECT nextval('" + sequence + "') FROM generate_series(1, $1)", {std::to_string(n)});
    t.Commit();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace velnor::db
