/*
 * Streams rows into and out of PostgreSQL by binary COPY, and runs other long statements through
 * libpq's asynchronous calls so that waiting never stops the connection's progress hook. Send and
 * Wait are the common path: a statement is sent without waiting, the socket is polled a tenth of a
 * second at a time with Connection::Tick between polls, and a failed result becomes the libpqxx
 * exception of its SQLSTATE through ThrowResult. CopyIn builds the binary stream in a buffer and
 * hands it to libpq whenever it reaches 32 KiB. CopyOut parses each data message into a Row whose
 * pointers stay valid until the next call of Next. Both need a transaction already open, and their
 * destructors end an unfinished COPY and drain libpq so the connection can carry the next
 * statement.
 */
#include "db/Copy.h"

#include <libpq-fe.h>
#include <pqxx/pqxx>

#include <bit>
#include <cstring>
#include <memory>

#include <poll.h>

namespace velnor::db {

namespace {

// The byte swaps below are unconditional, so they give network order only on a little-endian host;
// any other build stops here.
static_assert(std::endian::native == std::endian::little, "binary COPY is read and written in network order");

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The libpqxx error of a failed result, so that callers treat it as any other.
[[noreturn]] void ThrowResult(PGconn* raw, const PGresult* r, const std::string& sql)
{
    // A dead connection is reported first, whatever the result says, so that RethrowAsUserError
    // can recognise pqxx::broken_connection.
    if (PQstatus(raw) == CONNECTION_BAD)
        throw pqxx::broken_connection(PQerrorMessage(raw));
    // Without a result (sending or reading failed) the connection's own message is used and no
    // SQLSTATE is known, which ends in a plain pqxx::sql_error.
    const std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(raw);
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    // The four codes mapped are PostgreSQL's insufficient_privilege, foreign_key_violation,
    // unique_violation and not_null_violation; any other code becomes pqxx::sql_error carrying it.
    if (code == "42501")
        throw pqxx::insufficient_privilege(message, sql, state);
    if (code == "23503")
        throw pqxx::foreign_key_violation(message, sql, state);
    if (code == "23505")
        throw pqxx::unique_violation(message, sql, state);
    if (code == "23502")
        throw pqxx::not_null_violation(message, sql, state);
    throw pqxx::sql_error(message, sql, state);
}

// Waits for the statement sent last, telling the progress meanwhile, and
// returns its (last) result, checked.
Result Wait(Connection& conn, const std::string& sql, ExecStatusType expected)
{
    PGconn* raw = conn.Raw();
    // poll waits at most 100 ms, so Tick runs about ten times a second while the server works;
    // PQconsumeInput then reads what arrived, and a false return means the connection failed.
    while (PQisBusy(raw)) {
        pollfd fd{PQsocket(raw), POLLIN, 0};
        poll(&fd, 1, 100);
        if (!PQconsumeInput(raw))
            ThrowResult(raw, nullptr, sql);
        conn.Tick();
    }
    Result last;
    // Results are read until libpq returns null and only the last is kept, so for several
    // statements in one string the final one's result is returned.
    while (PGresult* r = PQgetResult(raw)) {
        Result result(r);
        // Any status other than the expected one and the two success kinds, such as
        // PGRES_FATAL_ERROR, is an error.
        if (PQresultStatus(r) != expected && PQresultStatus(r) != PGRES_COMMAND_OK &&
            PQresultStatus(r) != PGRES_TUPLES_OK) {
            // Drain what follows, so that the connection is ready for the next statement.
            while (PGresult* rest = PQgetResult(raw))
                PQclear(rest);
            ThrowResult(raw, r, sql);
        }
        last = std::move(result);
        // While a COPY is in progress libpq answers PQgetResult with the COPY result again rather
        // than null, so the loop has to stop here and leave the data to the caller.
        if (PQresultStatus(r) == PGRES_COPY_IN || PQresultStatus(r) == PGRES_COPY_OUT)
            break;
    }
    return last;
}

// Parameters travel as text with no declared types, so the server infers each one's type from the
// statement; the pointers borrow the caller's strings for the length of the call.
Result Send(Connection& conn, const std::string& sql, const std::vector<std::string>& params, ExecStatusType expected)
{
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    if (!PQsendQueryParams(conn.Raw(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        ThrowResult(conn.Raw(), nullptr, sql);
    return Wait(conn, sql, expected);
}

// Joins the names with ", ": {"id", "name"} gives "id, name"; each name is inserted as written.
std::string ColumnList(const std::vector<std::string>& columns)
{
    std::string out;
    for (const std::string& c : columns)
        out += (out.empty() ? "" : ", ") + c;
    return out;
}

// memcpy reads the bytes wherever they sit in the message, aligned or not; the swap is chosen by
// width (2, 4, else 8 bytes), and bit_cast lets a double go through the swap of its 64-bit
// pattern.
template <typename T>
T FromNetwork(const char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (sizeof(T) == 2)
        return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<std::uint16_t>(v)));
    else if constexpr (sizeof(T) == 4)
        return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<std::uint32_t>(v)));
    else
        return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<std::uint64_t>(v)));
}

// The signature of PostgreSQL's binary COPY format is eleven bytes: the ten characters written
// plus the terminating NUL, which SignatureSize counts.
constexpr char Signature[] = "PGCOPY\n\377\r\n";
constexpr std::size_t SignatureSize = 11;

} // namespace

// --- CopyIn -----------------------------------------------------------------

CopyIn::CopyIn(Connection& conn, const std::string& table, const std::vector<std::string>& columns)
    : conn_(conn), sql_("COPY " + table + " (" + ColumnList(columns) + ") FROM STDIN (FORMAT binary)")
{
    // Tx() throws VelnorError when no command transaction is open, before anything is sent.
    conn_.Tx(); // only inside a command's transaction
    if (!PQsendQuery(conn_.Raw(), sql_.c_str()))
        ThrowResult(conn_.Raw(), nullptr, sql_);
    // Once the server answers PGRES_COPY_IN it expects data; until Finish or the destructor the
    // connection carries nothing else.
    Wait(conn_, sql_, PGRES_COPY_IN);
    open_ = true;
    // The buffer is flushed once it reaches FlushSize, so the extra room takes the row that
    // crosses that limit.
    buffer_.reserve(FlushSize + 4096);
    // Header: signature, a 32-bit flags word and a 32-bit header extension length, both zero.
    buffer_.append(Signature, SignatureSize);
    PutInt32(0); // flags
    PutInt32(0); // header extension
}

CopyIn::~CopyIn()
{
    // open_ is false after Finish or a failed Flush, and then there is no COPY left to end.
    if (!open_)
        return;
    PGconn* raw = conn_.Raw();
    // Ending with an error message makes the server fail the COPY, which aborts the transaction;
    // the results are drained so that the rollback can be sent.
    PQputCopyEnd(raw, "abandoned");
    while (PGresult* r = PQgetResult(raw))
        PQclear(r);
}

void CopyIn::PutInt16(std::int16_t v)
{
    const auto n = __builtin_bswap16(static_cast<std::uint16_t>(v));
    buffer_.append(reinterpret_cast<const char*>(&n), 2);
}

void CopyIn::PutInt32(std::int32_t v)
{
    const auto n = __builtin_bswap32(static_cast<std::uint32_t>(v));
    buffer_.append(reinterpret_cast<const char*>(&n), 4);
}

void CopyIn::Field(int v)
{
    // Each field is its byte length followed by its bytes; an integer column takes length 4 and
    // the value in network order.
    PutInt32(4);
    PutInt32(v);
}

void CopyIn::Field(double v)
{
    PutInt32(8);
    const auto n = __builtin_bswap64(std::bit_cast<std::uint64_t>(v));
    buffer_.append(reinterpret_cast<const char*>(&n), 8);
}

void CopyIn::Field(std::string_view v)
{
    // Text goes without a terminator, its length telling where it ends; an empty view is written
    // as length 0, an empty string rather than NULL.
    PutInt32(static_cast<std::int32_t>(v.size()));
    buffer_.append(v.data(), v.size());
}

void CopyIn::Flush()
{
    if (buffer_.empty())
        return;
    // PQputCopyData returns 1 when the data were queued; open_ is cleared before throwing so the
    // destructor does not try to end a COPY libpq can no longer take.
    if (PQputCopyData(conn_.Raw(), buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
        open_ = false;
        ThrowResult(conn_.Raw(), nullptr, sql_);
    }
    buffer_.clear();
    conn_.Tick();
}

void CopyIn::Finish()
{
    PutInt16(-1);
    Flush();
    // Cleared before the end is sent, so that if PQputCopyEnd or the server's answer fails the
    // destructor does not end the COPY a second time.
    open_ = false;
    if (PQputCopyEnd(conn_.Raw(), nullptr) != 1)
        ThrowResult(conn_.Raw(), nullptr, sql_);
    // Constraint violations and refused rights surface here, in the server's final answer.
    Wait(conn_, sql_, PGRES_COMMAND_OK);
}

// --- CopyOut ----------------------------------------------------------------

CopyOut::CopyOut(Connection& conn, const std::string& query, std::vector<std::string> names)
    : conn_(conn), sql_("COPY (" + query + ") TO STDOUT (FORMAT binary)"), names_(std::move(names))
{
    // Row holds fixed arrays of MaxColumns (16) entries, so a wider query is refused before it is
    // sent.
    if (names_.size() > Row::MaxColumns)
        throw VelnorError("Too many columns for " + sql_);
    conn_.Tx();
    if (!PQsendQuery(conn_.Raw(), sql_.c_str()))
        ThrowResult(conn_.Raw(), nullptr, sql_);
    Wait(conn_, sql_, PGRES_COPY_OUT);
    // Points into this object's own names_, which stays in place because CopyOut can be neither
    // copied nor moved.
    row_.names_ = &names_;
}

CopyOut::~CopyOut()
{
    if (message_)
        PQfreemem(message_);
    if (done_)
        return;
    // Read to the end, so that the connection is ready for the next statement.
    PGconn* raw = conn_.Raw();
    // Reads block (async 0) until the server ends the COPY; results left afterwards are drained.
    char* rest = nullptr;
    while (PQgetCopyData(raw, &rest, 0) > 0)
        PQfreemem(rest);
    while (PGresult* r = PQgetResult(raw))
        PQclear(r);
}

void CopyOut::Fail()
{
    throw VelnorError("Unexpected data in the result of " + sql_);
}

const CopyOut::Row* CopyOut::Next()
{
    if (done_)
        return nullptr;
    // The Row handed out last points into this message, so it stops being valid with this call.
    if (message_) {
        PQfreemem(message_);
        message_ = nullptr;
    }
    // Without blocking, so that the progress keeps ticking while the server
    // works towards the next row.
    PGconn* raw = conn_.Raw();
    // In async mode PQgetCopyData returns 0 while no whole row has arrived, -1 at the end of the
    // COPY, -2 on failure, otherwise the size of one data message.
    int size = PQgetCopyData(raw, &message_, 1);
    while (size == 0) {
        pollfd fd{PQsocket(raw), POLLIN, 0};
        poll(&fd, 1, 100);
        if (!PQconsumeInput(raw))
            ThrowResult(raw, nullptr, sql_);
        conn_.Tick();
        size = PQgetCopyData(raw, &message_, 1);
    }
    if (size == -1) { // the end
        done_ = true;
        // After the data the server sends the COPY's command status; an error raised during the
        // COPY is thrown here by Wait.
        Wait(conn_, sql_, PGRES_COMMAND_OK);
        return nullptr;
    }
    if (size < 0)
        ThrowResult(conn_.Raw(), nullptr, sql_);
    const char* at = message_;
    const char* end = message_ + size;
    if (!headerRead_) {
        // The header needs at least 19 bytes: the 11-byte signature, a 32-bit flags word and a
        // 32-bit extension length.
        if (size < static_cast<int>(SignatureSize + 8) || std::memcmp(at, Signature, SignatureSize) != 0)
            Fail();
        // Skips signature and flags, then the extension length field and as many bytes as it
        // gives.
        at += SignatureSize + 4;
        const auto extension = FromNetwork<std::int32_t>(at);
        at += 4 + extension;
        headerRead_ = true;
        // A header that came in a message of its own carries no row, so the next message is read.
        if (at == end)
            return Next();
    }
    if (end - at < 2)
        Fail();
    const auto fields = FromNetwork<std::int16_t>(at);
    at += 2;
    if (fields == -1) // the trailer; the end follows
        return Next();
    // A Tick every 1024 rows keeps the hook told while rows arrive faster than the poll loop runs.
    if ((++rows_ & 1023) == 0)
        conn_.Tick();
    // Every row has the columns the query names, each within the message.
    if (fields != static_cast<int>(names_.size()))
        Fail();
    for (int f = 0; f < fields; ++f) {
        if (end - at < 4)
            Fail();
        // A length of -1 marks NULL: the pointer is kept, nothing is skipped, and Row reports the
        // field as null.
        const auto length = FromNetwork<std::int32_t>(at);
        at += 4;
        if (length > end - at)
            Fail();
        row_.at_[f] = at;
        row_.length_[f] = length;
        if (length > 0)
            at += length;
    }
    return &row_;
}

int CopyOut::Row::FromNetwork32(const char* at)
{
    return FromNetwork<std::int32_t>(at);
}

double CopyOut::Row::FromNetwork64(const char* at)
{
    return FromNetwork<double>(at);
}

// Returns int only so that Int and Real can call it inside their conditional expressions; it
// always throws, telling a NULL (negative length) from a value of another width, such as 8 bytes
// asked for by Int.
int CopyOut::Row::Bad(int column, const char* type) const
{
    const std::string& name = names_->at(static_cast<std::size_t>(column));
    if (length_[column] < 0)
        throw VelnorError("column " + name + " holds NULL, not " + type);
    throw VelnorError("column " + name + " does not hold " + type);
}

// --- Statements that tick ---------------------------------------------------

long long ExecTicking(Connection& conn, const std::string& sql, const std::vector<std::string>& params)
{
    const Result r = Send(conn, sql, params, PGRES_COMMAND_OK);
    // PQcmdTuples gives the affected rows as text, or an empty string for commands without a count
    // such as ANALYZE; that, and a missing result, count 0.
    const char* n = r ? PQcmdTuples(r.get()) : "";
    return *n ? std::stoll(n) : 0;
}

std::vector<int> ExecTickingInts(Connection& conn, const std::string& sql, const std::vector<std::string>& params)
{
    const Result r = Send(conn, sql, params, PGRES_TUPLES_OK);
    std::vector<int> out;
    if (!r)
        return out;
    const int rows = PQntuples(r.get());
    out.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        out.push_back(std::stoi(PQgetvalue(r.get(), i, 0)));
    return out;
}

// {3, 7} gives "{3,7}"; an empty vector gives "{}", which with = ANY($1::integer[]) matches no
// row.
std::string IntArray(const std::vector<int>& values)
{
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out + "}";
}

} // namespace velnor::db
