#pragma once

#include "core/Errors.h"

#include <pqxx/pqxx>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace velnor::db {

// Where and as whom to connect. Empty fields fall back to libpq's defaults
// (PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSWORD, ~/.pgpass).
struct ConnectParams {
    std::string host;
    std::string port;
    std::string dbname;
    std::string user;
    std::string password;
    // Client encoding requested after connecting: "ISO_8859_7", "ISO_8859_1",
    // "ISO_8859_5" or "UTF8".
    std::string clientEncoding = "UTF8";
};

// Client encodings the program offers, by the ordinal stored in the options.
enum TDBEncoding : int {
    DBENLocaleDefault = 0,
    DBENGreekISO = 1,
    DBENLatinISO = 2,
    DBENCyrillicISO = 3,
};

// The client encoding for a user's language: the primary language identifier
// (low 10 bits of a Windows language identifier, e.g. 8 Greek, 9 English).
std::string GetEncodingStr(int primaryLanguage);
// The client encoding of an option value; DBENLocaleDefault asks GetEncodingStr.
std::string EncodingName(TDBEncoding encoding, int primaryLanguage);

// The connection broke while a commit was under way: the server may have
// committed or not, and nobody can tell from here.
class ECommitOutcomeUnknown : public VelnorError {
public:
    using VelnorError::VelnorError;
};

// The connection to the server is gone (shut down, restarted, network).
class EConnectionLost : public VelnorError {
public:
    using VelnorError::VelnorError;
};

// The database role lacks a right the command needs.
class EPermissionDenied : public VelnorError {
public:
    using VelnorError::VelnorError;
};

// A text the client encoding cannot hold.
class EUnrepresentableText : public InputError {
public:
    using InputError::InputError;
};

class Transaction;

// One session with the database. No transaction stays open between commands:
// each command opens a Transaction for as long as it runs (see below), and a
// statement run with no transaction open commits on its own.
//
// Memory holds UTF-8 and so does the wire (the session's client encoding on the
// server is UTF8). The requested client encoding (ISO_8859_7, ...) is the set of
// characters the user may write: a name or description it cannot hold is
// refused (Writable), never folded. Texts read come back as they are stored.
class Connection {
public:
    // Throws pqxx errors (pqxx::broken_connection and others) on failure.
    explicit Connection(const ConnectParams& params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The open transaction of the running command. Opening none first is a
    // mistake of the caller: VelnorError.
    pqxx::transaction_base& Tx();
    bool InTransaction() const { return tx_ != nullptr; }

    // Whether the session still answers (by a trivial statement, outside any
    // transaction). A session whose server went away is found out here rather
    // than by the next real statement.
    bool IsAlive();
    // Whether libpq's connection is still open (no statement sent).
    bool IsOpen() const;
    // Whether the server asked for a password when this session logged in
    // (libpq's PQconnectionUsedPassword); false for a trusted or peer login.
    bool UsedPassword() const { return usedPassword_; }

    // Told what long work is doing ("Writing water users ..."): when a step
    // begins, and again at least every tenth of a second while it runs (as long
    // as the work calls Tick); empty by default.
    using ProgressHook = std::function<void(const std::string& what)>;
    void SetProgressHook(ProgressHook hook) { progress_ = std::move(hook); }
    // A step of long work begins.
    void Progress(const std::string& what);
    // The step goes on: the hook hears it again when a tenth of a second has
    // passed since it last did. Cheap: call it often.
    void Tick();

    // Runs a statement that returns no rows: in the open transaction, or on its
    // own when none is open.
    void Exec(const std::string& sql);

    // The search path set on this session outside any transaction ("hydro, public").
    const std::string& SearchPathInForce() const { return searchPath_; }
    void NoteSearchPath(const std::string& path) { searchPath_ = path; }

    // Sends a statement of its own (no transaction) and returns at once: the
    // server works on it while the user goes on. Whatever comes next on this
    // connection waits for it first (FinishBackground); its outcome is ignored.
    void RunInBackground(const std::string& sql);
    // Waits for a statement RunInBackground sent, the progress ticking.
    void FinishBackground();

    // `utf8` as it may be written: unchanged when the client encoding holds every
    // character, otherwise EUnrepresentableText naming `what` and the characters.
    const std::string& Writable(const std::string& utf8, std::string_view what) const;
    // Whether the client encoding holds every character of `utf8`.
    bool Representable(std::string_view utf8) const;
    // The client encoding in force ("ISO_8859_7", "UTF8", ...).
    const std::string& ClientEncoding() const { return clientEncoding_; }
    // Checks with this encoding from now on. Throws VelnorError for an
    // encoding this program does not offer.
    void SetClientEncoding(const std::string& encoding);

    // The database user name of the session.
    std::string UserName() const;

    // libpq's handle of the session, for what libpqxx does not offer.
    pg_conn* Raw() const { return raw_; }

private:
    friend class Transaction;
    void ApplySessionSettings();
    // Finds the rights on the program's tables that the role velnor_user
    // holds and this session's role lacks; refusals for reading and writing.
    void CheckRights();

    std::unique_ptr<pqxx::connection> conn_;
    pg_conn* raw_ = nullptr;
    bool usedPassword_ = false;
    std::unique_ptr<pqxx::transaction_base> tx_;
    bool readOnly_ = false;
    bool background_ = false;
    std::string searchPath_;
    std::string readRefusal_;
    std::string writeRefusal_;
    std::string clientEncoding_ = "UTF8";
    std::string codePage_; // iconv name; empty for UTF8
    ProgressHook progress_;
    std::string step_;
    std::chrono::steady_clock::time_point told_{};
};

// The transaction of one command, RAII: opened by the constructor, rolled back
// by the destructor unless committed. A Read transaction sees one snapshot of
// the database for all it reads (repeatable read, read only); a Write
// transaction is read committed. A Transaction made while another is open on
// the connection joins it: its Commit leaves the committing to the outer one.
class Transaction {
public:
    enum Kind { Read, Write };
    Transaction(Connection& conn, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    pqxx::transaction_base& operator*() { return conn_.Tx(); }
    pqxx::transaction_base* operator->() { return &conn_.Tx(); }

    // Commits a Write transaction that this object opened (and ends a Read one).
    // A connection lost during the commit throws ECommitOutcomeUnknown.
    void Commit();
    // Ends the transaction without committing (what the destructor does).
    void Rollback() noexcept;
    // Whether this object opened the transaction (rather than joined one).
    bool Owner() const { return owner_; }

private:
    Connection& conn_;
    bool owner_ = false;
    bool done_ = false;
};

// For a catch block around a command's transaction: passes the error on, but an
// error that came from losing the connection as EConnectionLost, saying that
// nothing was written, and a refused right as EPermissionDenied, saying whom to
// ask for what.
[[noreturn]] void RethrowAsUserError(Connection& conn);

// The group role that holds the rights of the program's users.
inline constexpr const char* UserRole = "velnor_user";
// What an administrator runs to let the role in.
std::string GrantAdvice(const std::string& role);

// The path the program works in.
inline constexpr const char* SearchPath = "hydro, public";

// Executes one statement that returns no rows (see Connection::Exec).
void ExecSQLString(Connection& conn, const std::string& sql);
// "SET search_path TO " + path, in the open transaction when there is one (a
// rollback undoes it); VelnorError "Unable to set the search path ..." when it is
// refused. Nothing is sent when the session has this path already.
void SetSearchPath(Connection& conn, const std::string& path);
// Switches the connection's client encoding (see Connection).
void SetDbClientEncoding(Connection& conn, const std::string& encoding);

// The next value of a sequence ("SELECT nextval('<name>')").
int getNewIDseq(Connection& conn, const std::string& sequence);
// n next values of a sequence in one statement, ascending.
std::vector<int> getNewIDsSeq(Connection& conn, const std::string& sequence, int n);

// The iconv code page of a client encoding, empty for UTF8; throws VelnorError
// for an encoding this program does not offer.
std::string CodePageOfEncoding(const std::string& encoding);

} // namespace velnor::db
