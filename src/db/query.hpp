// A statement with named parameters (":docno", named after their columns and matched without
// regard to letter case; a name may repeat) run as a server prepared statement; values never
// enter the SQL text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/connection.hpp"
#include "text/dates.hpp"

// The client library's statement, known here by name only.
struct st_mysql_stmt;
struct st_mysql_res;

namespace varnok::db {

struct Null {};
// Bytes kept as they are (a BLOB column): no code page stands between them and the column.
struct Bytes {
    std::string data;
};
using Value = std::variant<Null, std::int64_t, double, std::string, text::Date, text::Time, text::DateTime, Bytes>;

// The first row of a result. Columns are found by name without regard to letter case;
// NULL reads as "" or 0. A column that the result does not have is an Error.
class Row {
public:
    struct Column {
        std::string name;
        Value value;
    };
    explicit Row(std::vector<Column> columns) : columns_(std::move(columns)) {}

    bool has(std::string_view name) const noexcept;
    bool isNull(std::string_view name) const;
    std::string text(std::string_view name) const;
    std::int32_t integer(std::string_view name) const;
    std::int64_t int64(std::string_view name) const;
    double real(std::string_view name) const;
    bool boolean(std::string_view name) const;
    std::optional<text::Date> date(std::string_view name) const;
    const Value& value(std::string_view name) const;
    const std::vector<Column>& columns() const noexcept { return columns_; }

private:
    std::vector<Column> columns_;
};

// A statement text with its ":name" parameters turned into "?", and the names in order.
struct Translation {
    std::string prepared;
    std::vector<std::string> names;     // lower case, one per "?"
    std::vector<std::string> distinct;  // each name once, in order of first use
    std::vector<std::size_t> slots;     // for each "?", its name's place in `distinct`
};

class Query {
public:
    // The statement is its lines joined by line breaks.
    Query(Connection& connection, std::initializer_list<std::string_view> lines);
    Query(Connection& connection, std::string_view sql);

    void setText(std::string_view name, std::string_view value);
    void setInteger(std::string_view name, std::int32_t value);
    void setInt64(std::string_view name, std::int64_t value);
    void setReal(std::string_view name, double value);
    void setDate(std::string_view name, text::Date value);
    void setTime(std::string_view name, text::Time value);
    void setBoolean(std::string_view name, bool value);
    void setNull(std::string_view name);
    void setBytes(std::string_view name, std::string bytes);
    // Any value; a boolean is sent as a one-byte integer.
    void setValue(std::string_view name, Value value, bool boolean = false) { set(name, std::move(value), boolean); }

    // Runs the statement and returns its first row, or nothing for an empty result.
    // Every further row and result (a CALL leaves a status result) is drained.
    std::optional<Row> open();
    // Every row of the first result that has rows.
    std::vector<Row> openAll();
    // Runs the statement; returns the number of rows it changed.
    std::uint64_t execute();
    // The AUTO_INCREMENT value the last execute() of an INSERT gave, read from its answer.
    std::uint64_t insertId() const noexcept { return insertId_; }

    const std::string& sql() const noexcept { return sql_; }
    // The parameter names in the order of their "?" in the prepared text, in lower case.
    const std::vector<std::string>& placeholders() const noexcept { return translation_->names; }

private:
    struct Param {
        Value value;
        bool boolean = false;
    };
    struct Bound;
    void set(std::string_view name, Value value, bool boolean = false);
    // Binds, executes on the connection's prepared statement and reads up to `maxRows` rows.
    std::vector<Row> run(std::size_t maxRows, std::uint64_t* affected, bool retryOnNewConnection);
    // The values in the order of the statement's "?"; fails for a name left without one.
    Bound bindValues() const;
    // The statement prepared on this connection (once; again after a reconnect).
    ::st_mysql_stmt* prepared(std::size_t parameterCount);
    // Every result the statement gave, the first up to `maxRows` rows of it kept.
    std::vector<Row> readResults(::st_mysql_stmt* stmt, std::size_t maxRows);
    void readRows(::st_mysql_stmt* stmt, ::st_mysql_res* meta, std::size_t maxRows, std::vector<Row>& rows);
    // The error of a failed call on the statement, which is then prepared afresh next time.
    Error statementFailed(::st_mysql_stmt* stmt);
    std::string firstLine() const;

    Connection& connection_;
    std::string sql_;
    std::shared_ptr<const Translation> translation_;
    std::vector<std::optional<Param>> params_;  // by the name's place in `distinct`
    std::size_t nextName_ = 0;                  // where the next name is looked for first
    std::uint64_t insertId_ = 0;
};

// Turns ":name" into "?" outside quotes and comments; returns the rewritten text and the
// names in order (lower case). Exposed for tests.
std::pair<std::string, std::vector<std::string>> translateNamedParameters(std::string_view sql);

// Whether a table of this name is in the connection's database.
bool tableIsThere(Connection& connection, std::string_view table);

}  // namespace varnok::db
