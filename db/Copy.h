#pragma once

#include "db/Connection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velnor::db {

// Rows streamed into one table by binary COPY as they are made: they gather in
// a buffer that goes to the server whenever it has grown, so the server stores
// rows while the next ones are made, and no row is ever held as text. Runs in
// the command's open transaction; the columns' types must be integer (int),
// double precision (double) or text (std::string_view), in the order named.
class CopyIn {
public:
    CopyIn(Connection& conn, const std::string& table, const std::vector<std::string>& columns);
    // An unfinished COPY is abandoned: the server refuses it, and the
    // transaction can only be rolled back.
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    template <typename... Values>
    void Row(const Values&... values)
    {
        static_assert(sizeof...(Values) > 0);
        PutInt16(static_cast<std::int16_t>(sizeof...(Values)));
        (Field(values), ...);
        ++rows_;
        if (buffer_.size() >= FlushSize)
            Flush();
    }
    std::size_t Rows() const { return rows_; }
    // Sends the rest and ends the COPY; a refusal of the server is thrown as
    // the libpqxx error of its SQLSTATE.
    void Finish();

private:
    static constexpr std::size_t FlushSize = 1 << 15;

    void Field(int v);
    void Field(double v);
    void Field(std::string_view v);
    void PutInt16(std::int16_t v);
    void PutInt32(std::int32_t v);
    void Flush();

    Connection& conn_;
    std::string sql_;
    std::string buffer_;
    std::size_t rows_ = 0;
    bool open_ = false;
};

// The rows of a query read by binary COPY as the server sends them, so that
// reading them overlaps the server's work. Runs in the command's open
// transaction; the query is complete SQL (COPY takes no parameters).
class CopyOut {
public:
    class Row {
    public:
        int Int(int column) const
        {
            return length_[column] == 4 ? FromNetwork32(at_[column]) : Bad(column, "an integer");
        }
        double Real(int column) const
        {
            return length_[column] == 8 ? FromNetwork64(at_[column]) : static_cast<double>(Bad(column, "a real number"));
        }
        std::string Text(int column) const
        {
            return length_[column] < 0 ? std::string() : std::string(at_[column], static_cast<std::size_t>(length_[column]));
        }
        bool IsNull(int column) const { return length_[column] < 0; }

    private:
        friend class CopyOut;
        static constexpr int MaxColumns = 16;
        static int FromNetwork32(const char* at);
        static double FromNetwork64(const char* at);
        [[noreturn]] int Bad(int column, const char* type) const;
        const char* at_[MaxColumns]{};
        std::int32_t length_[MaxColumns]{};
        const std::vector<std::string>* names_ = nullptr;
    };

    // `names` name the columns in messages.
    CopyOut(Connection& conn, const std::string& query, std::vector<std::string> names);
    ~CopyOut();
    CopyOut(const CopyOut&) = delete;
    CopyOut& operator=(const CopyOut&) = delete;

    // The next row, or null at the end (after which the COPY's outcome is checked).
    const Row* Next();

private:
    void Fail();

    Connection& conn_;
    std::string sql_;
    std::vector<std::string> names_;
    char* message_ = nullptr;
    std::size_t rows_ = 0;
    bool headerRead_ = false;
    bool done_ = false;
    Row row_;
};

// Rows affected by a statement run while the connection's progress keeps
// ticking (for long deletes and ANALYZE); in the open transaction, or on its
// own when none is open. `params` are text values of $1, $2 ...
long long ExecTicking(Connection& conn, const std::string& sql, const std::vector<std::string>& params = {});
// The integers of the first column of a statement's rows (a RETURNING clause),
// the progress ticking meanwhile.
std::vector<int> ExecTickingInts(Connection& conn, const std::string& sql, const std::vector<std::string>& params = {});
// A PostgreSQL array literal of integers ("{1,2,3}").
std::string IntArray(const std::vector<int>& values);

} // namespace velnor::db
