// Named parameters to server prepared statements, and the first row of a result.
#include "db/query.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "db/handle.hpp"
#include "text/ascii.hpp"
#include "text/conversion_error.hpp"
#include "text/numbers.hpp"

namespace varnok::db {
namespace {

// Parameter names start with a letter or underscore and go on with letters, digits or underscores,
// so ":=" (assignment) and ":1" are never taken as parameters.
bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9'); }

// Column and parameter names match without regard to ASCII case, so a column "N" answers to "n".
bool sameName(std::string_view a, std::string_view b) { return text::asciiEqualIgnoringCase(a, b); }
std::string lower(std::string_view s) { return text::asciiLower(s); }

// Owns a freshly prepared statement until it is handed to the handle's cache by release(); any
// throw before that closes it.
struct StmtCloser {
    void operator()(MYSQL_STMT* s) const noexcept { mysql_stmt_close(s); }
};
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtCloser>;

// Frees the result metadata at the end of each pass of the result loop, on success or throw.
struct ResCloser {
    void operator()(MYSQL_RES* r) const noexcept { mysql_free_result(r); }
};
using ResPtr = std::unique_ptr<MYSQL_RES, ResCloser>;

// Storage behind one MYSQL_BIND, input or output.
struct Cell {
    // Each field is a buffer some MYSQL_BIND points at by raw address, so a Cell must stay where
    // it is from binding until the execute or fetch that uses it is over.
    long long integer = 0;
    double real = 0;
    MYSQL_TIME time{};
    std::string bytes;
    // Holds a Boolean parameter, sent as a one-byte TINY.
    signed char tiny = 0;
    unsigned long length = 0;
    // Written by the client library on each fetch: isNull for an SQL NULL, error for a column it
    // could not convert.
    my_bool isNull = 0;
    my_bool error = 0;
};

// Never returns, so the Row readers can end with it without a return value; `shown` is the
// offending text, carried in the message and the exception alike.
[[noreturn]] void conversionFailure(std::string_view column, std::string_view what, const std::string& shown) {
    throw text::ConversionError(
        "column " + std::string(column) + ": '" + shown + "' is not a valid " + std::string(what), shown);
}

// Copies the quoted text starting at sql[i] (its opening quote) to `out`, with doubled and
// backslash-escaped quotes kept inside; returns where the text after it starts.
std::size_t copyQuoted(std::string_view sql, std::size_t i, std::string& out) {
    // `c` is the opening quote, which the text must also end with. Example: for 'it''s' x the
    // doubled quote is copied inside and the returned index is just after the closing quote. An
    // unclosed quote copies everything to the end and returns sql.size().
    const char c = sql[i];
    out += c;
    ++i;
    while (i < sql.size()) {
        const char q = sql[i];
        out += q;
        ++i;
        // A backslash escapes the next character in string literals but not in backtick names; the
        // bound check keeps a backslash at the very end from reading past the text.
        if (q == '\\' && c != '`' && i < sql.size()) {
            out += sql[i++];
        } else if (q == c) {
            // A quote followed by the same quote is a doubled quote and the text goes on; any
            // other quote of the opening kind closes it.
            if (i >= sql.size() || sql[i] != c) break;
            out += sql[i++];  // doubled quote stays inside
        }
    }
    return i;
}

}  // namespace

// One pass that copies quoted text and comments untouched and turns each :name outside them into
// "?", keeping the lower-cased names in the order they appear, repeats included. Example: "a = :Id
// and b = ':x' -- :y\nand c = :id" becomes "a = ? and b = ':x' -- :y\nand c = ?" with names {"id",
// "id"}.
std::pair<std::string, std::vector<std::string>> translateNamedParameters(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = copyQuoted(sql, i, out);
            continue;
        }
        // Two dashes open a comment only when a blank or tab follows, so "a--1" stays arithmetic;
        // the newline that ends the comment is copied by the next pass as an ordinary character.
        const bool lineComment = c == '#' || (c == '-' && i + 2 < sql.size() && sql[i + 1] == '-' &&
                                              (sql[i + 2] == ' ' || sql[i + 2] == '\t'));
        if (lineComment) {
            while (i < sql.size() && sql[i] != '\n') out += sql[i++];
            continue;
        }
        // An unclosed block comment takes the rest of the text, so nothing in it is turned into a
        // parameter.
        if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const auto end = sql.find("*/", i + 2);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 2;
            out.append(sql.substr(i, stop - i));
            i = stop;
            continue;
        }
        // A colon right after another colon is not a parameter, so "a::b" is copied as it stands.
        if (c == ':' && i + 1 < sql.size() && nameStart(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
            std::size_t j = i + 1;
            while (j < sql.size() && nameChar(sql[j])) ++j;
            // Lower-cased here so that distinct names found later in translationOf fold :Id and
            // :id into one parameter.
            names.push_back(lower(sql.substr(i + 1, j - i - 1)));
            out += '?';
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return {std::move(out), std::move(names)};
}

// ------------------------------------------------------------------------------ Row

const Value& Row::value(std::string_view name) const {
    // The first column of that name wins when a result names two columns alike.
    for (const auto& c : columns_) {
        if (sameName(c.name, name)) return c.value;
    }
    // Code 0 and an empty statement: the error is of this layer, not of the server.
    throw Error(0, "the result has no column '" + std::string(name) + "'", "");
}

bool Row::has(std::string_view name) const noexcept {
    for (const auto& c : columns_) {
        if (sameName(c.name, name)) return true;
    }
    return false;
}

// Throws, like value(), for a column the result does not have.
bool Row::isNull(std::string_view name) const { return std::holds_alternative<Null>(value(name)); }

// Renders any value as text. A DateTime whose time is all zero shows as its date alone; Null, and
// any alternative not listed here, gives an empty string.
std::string Row::text(std::string_view name) const {
    const Value& v = value(name);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) return text::formatGeneral(*d);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* dt = std::get_if<text::Date>(&v)) return text::formatDate(*dt);
    if (const auto* t = std::get_if<text::Time>(&v)) return text::formatTime(*t);
    if (const auto* dtt = std::get_if<text::DateTime>(&v)) {
        if (dtt->time == text::Time{}) return text::formatDate(dtt->date);
        return text::formatDate(dtt->date) + " " + text::formatTime(dtt->time);
    }
    return "";
}

// Null reads as 0. A double is rounded to the nearest integer, halves away from zero (2.5 gives 3,
// -2.5 gives -3); one that is not finite or beyond ±9.2e18, just inside the int64 range, fails.
// Strings go through text::toInt64; dates and times always fail.
std::int64_t Row::int64(std::string_view name) const {
    const Value& v = value(name);
    if (std::holds_alternative<Null>(v)) return 0;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        if (!std::isfinite(*d) || std::fabs(*d) > 9.2e18) conversionFailure(name, "integer", text(name));
        return std::llround(*d);
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            return text::toInt64(*s);
        } catch (const text::ConversionError&) {
            conversionFailure(name, "integer", *s);
        }
    }
    conversionFailure(name, "integer", text(name));
}

std::int32_t Row::integer(std::string_view name) const {
    const std::int64_t v = int64(name);
    // Narrows without wrapping: a stored 3000000000 fails here instead of turning negative.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        conversionFailure(name, "integer", text(name));
    }
    return static_cast<std::int32_t>(v);
}

double Row::real(std::string_view name) const {
    const Value& v = value(name);
    // Null reads as 0, as in int64(); dates and times fail.
    if (std::holds_alternative<Null>(v)) return 0;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) {
        try {
            return text::toReal(*s);
        } catch (const text::ConversionError&) {
            conversionFailure(name, "number", *s);
        }
    }
    conversionFailure(name, "number", text(name));
}

// Null reads as false. For text only the first non-blank character counts: "Yes", "true" and also
// "10" are true, "No" and "0" false, a blank text false; any other first character, such as "2",
// fails, as does any date or time.
bool Row::boolean(std::string_view name) const {
    const Value& v = value(name);
    if (std::holds_alternative<Null>(v)) return false;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0;
    if (const auto* s = std::get_if<std::string>(&v)) {
        const auto t = text::trim(*s);
        if (t.empty()) return false;
        switch (t.front()) {
            case 'T':
            case 't':
            case 'Y':
            case 'y':
            case '1':
                return true;
            case 'F':
            case 'f':
            case 'N':
            case 'n':
            case '0':
                return false;
            default:
                break;
        }
    }
    conversionFailure(name, "Boolean", text(name));
}

std::optional<text::Date> Row::date(std::string_view name) const {
    const Value& v = value(name);
    // Null and a blank text both mean no date; a DateTime gives up its time.
    if (std::holds_alternative<Null>(v)) return std::nullopt;
    if (const auto* d = std::get_if<text::Date>(&v)) return *d;
    if (const auto* dt = std::get_if<text::DateTime>(&v)) return dt->date;
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (text::trim(*s).empty()) return std::nullopt;
        return text::parseDate(*s);
    }
    conversionFailure(name, "date", text(name));
}

// ------------------------------------------------------------------------------ Query

namespace {

// Looked up by a view of the text, without a copy of it.
struct TextHash {
    using is_transparent = void;
    // Transparent, together with std::equal_to<>, so find() takes a string_view and builds no
    // std::string for the lookup.
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The program's statement texts are few and fixed: each is translated once per process.
std::shared_ptr<const Translation> translationOf(std::string_view sql) {
    // A process-wide cache behind one mutex, so Queries on any thread may share it. Each
    // translation is held by shared_ptr, so a Query keeps its own even after the cache is cleared.
    static std::mutex guard;
    static std::unordered_map<std::string, std::shared_ptr<const Translation>, TextHash, std::equal_to<>> known;
    constexpr std::size_t kMostTexts = 1024;  // texts built with values in them would grow it
    const std::lock_guard lock(guard);
    if (const auto it = known.find(sql); it != known.end()) return it->second;
    auto [prepared, names] = translateNamedParameters(sql);
    Translation t{std::move(prepared), std::move(names), {}, {}};
    for (const auto& name : t.names) {
        // When the name is new, `at` equals distinct.end() and its offset is distinct.size(),
        // which is the index the name gets once pushed. Example: names {"id","name","id"} give
        // distinct {"id","name"} and slots {0,1,0}.
        const auto at = std::find(t.distinct.begin(), t.distinct.end(), name);
        t.slots.push_back(static_cast<std::size_t>(at - t.distinct.begin()));
        if (at == t.distinct.end()) t.distinct.push_back(name);
    }
    auto made = std::make_shared<const Translation>(std::move(t));
    // A full cache is dropped whole rather than one entry at a time; translations already handed
    // out stay valid.
    if (known.size() >= kMostTexts) known.clear();
    known.emplace(std::string(sql), made);
    return made;
}

// Lines are joined with "\n", so firstLine() shows a statement by its first line.
std::string joinLines(std::initializer_list<std::string_view> lines) {
    std::string sql;
    for (const auto line : lines) {
        if (!sql.empty()) sql += '\n';
        sql += line;
    }
    return sql;
}

// Only the kind, type and buffer are set; the other MYSQL_TIME fields keep the zeros of the Cell's
// initial value, so a Date goes out with a zero time.
void bindTime(MYSQL_BIND& b, Cell& cell, enum_field_types type, enum_mysql_timestamp_type kind) {
    cell.time.time_type = kind;
    b.buffer_type = type;
    b.buffer = &cell.time;
}

void bindValue(MYSQL_BIND& b, Cell& cell, const Value& v, bool boolean, const text::CodePage& codePage) {
    // Clearing the bind leaves is_null, length and is_unsigned zero for every type that does not
    // set them.
    std::memset(&b, 0, sizeof b);
    if (std::holds_alternative<Null>(v)) {
        b.buffer_type = MYSQL_TYPE_NULL;
    } else if (boolean) {
        // A Boolean parameter must hold an int64, which setBoolean() ensures; std::get throws for
        // any other alternative.
        cell.tiny = static_cast<signed char>(std::get<std::int64_t>(v) != 0 ? 1 : 0);
        b.buffer_type = MYSQL_TYPE_TINY;
        b.buffer = &cell.tiny;
    } else if (const auto* iv = std::get_if<std::int64_t>(&v)) {
        cell.integer = *iv;
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &cell.integer;
    } else if (const auto* dv = std::get_if<double>(&v)) {
        cell.real = *dv;
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &cell.real;
    } else if (const auto* sv = std::get_if<std::string>(&v)) {
        // Text is converted to the connection's code page before it is sent; Bytes below go out as
        // they are.
        cell.bytes = codePage.encode(*sv);
        cell.length = static_cast<unsigned long>(cell.bytes.size());
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = cell.bytes.data();
        b.buffer_length = cell.length;
        b.length = &cell.length;
    } else if (const auto* raw = std::get_if<Bytes>(&v)) {
        cell.bytes = raw->data;
        cell.length = static_cast<unsigned long>(cell.bytes.size());
        b.buffer_type = MYSQL_TYPE_BLOB;
        b.buffer = cell.bytes.data();
        b.buffer_length = cell.length;
        b.length = &cell.length;
    } else if (const auto* date = std::get_if<text::Date>(&v)) {
        cell.time.year = static_cast<unsigned>(date->year);
        cell.time.month = static_cast<unsigned>(date->month);
        cell.time.day = static_cast<unsigned>(date->day);
        bindTime(b, cell, MYSQL_TYPE_DATE, MYSQL_TIMESTAMP_DATE);
    } else if (const auto* tod = std::get_if<text::Time>(&v)) {
        cell.time.hour = static_cast<unsigned>(tod->hour);
        cell.time.minute = static_cast<unsigned>(tod->minute);
        cell.time.second = static_cast<unsigned>(tod->second);
        bindTime(b, cell, MYSQL_TYPE_TIME, MYSQL_TIMESTAMP_TIME);
    } else {
        // Every other alternative is taken as a DateTime; std::get throws if it is not one.
        const auto& dtt = std::get<text::DateTime>(v);
        cell.time.year = static_cast<unsigned>(dtt.date.year);
        cell.time.month = static_cast<unsigned>(dtt.date.month);
        cell.time.day = static_cast<unsigned>(dtt.date.day);
        cell.time.hour = static_cast<unsigned>(dtt.time.hour);
        cell.time.minute = static_cast<unsigned>(dtt.time.minute);
        cell.time.second = static_cast<unsigned>(dtt.time.second);
        bindTime(b, cell, MYSQL_TYPE_DATETIME, MYSQL_TIMESTAMP_DATETIME);
    }
}

// Where one result column lands, by the type the server reports.
void bindColumn(MYSQL_BIND& b, Cell& cell, const MYSQL_FIELD& field) {
    // Each bind takes its null flag, error flag and length from its Cell, which the fetch fills
    // in.
    std::memset(&b, 0, sizeof b);
    b.is_null = &cell.isNull;
    b.error = &cell.error;
    b.length = &cell.length;
    switch (field.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            // All integer columns, YEAR included, are fetched as 64-bit, with the column's
            // unsigned flag carried over.
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &cell.integer;
            b.is_unsigned = (field.flags & UNSIGNED_FLAG) != 0;
            break;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = &cell.real;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            // All date kinds but TIME are fetched as DATETIME; columnValue narrows DATE columns
            // back to a Date.
            b.buffer_type = field.type == MYSQL_TYPE_TIME ? MYSQL_TYPE_TIME : MYSQL_TYPE_DATETIME;
            b.buffer = &cell.time;
            break;
        default:
            // Everything else (decimals, texts, blobs) comes as text. The size rests on
            // field.max_length, which is filled only because prepared() sets
            // STMT_ATTR_UPDATE_MAX_LENGTH and readResults stores the result before the columns are
            // bound.
            cell.bytes.resize(field.max_length + 1);
            b.buffer_type = MYSQL_TYPE_STRING;
            b.buffer = cell.bytes.data();
            b.buffer_length = static_cast<unsigned long>(cell.bytes.size());
            break;
    }
}

// The value a fetched column holds.
Value columnValue(const MYSQL_BIND& b, const Cell& cell, const MYSQL_FIELD& field, const text::CodePage& codePage) {
    // The branch follows the buffer type bindColumn chose, and for dates also the column's own
    // type.
    if (cell.isNull) return Null{};
    const auto& t = cell.time;
    switch (b.buffer_type) {
        case MYSQL_TYPE_LONGLONG:
            return static_cast<std::int64_t>(cell.integer);
        case MYSQL_TYPE_DOUBLE:
            return cell.real;
        case MYSQL_TYPE_TIME:
            return text::Time{static_cast<int>(t.hour), static_cast<int>(t.minute), static_cast<int>(t.second)};
        case MYSQL_TYPE_DATETIME: {
            const text::Date d{static_cast<int>(t.year), static_cast<int>(t.month), static_cast<int>(t.day)};
            if (field.type == MYSQL_TYPE_DATE || field.type == MYSQL_TYPE_NEWDATE) return d;
            return text::DateTime{
                d, text::Time{static_cast<int>(t.hour), static_cast<int>(t.minute), static_cast<int>(t.second)}};
        }
        default:
            // The length is clamped to the buffer, and the bytes are decoded from the connection's
            // code page.
            return codePage.decode(
                std::string_view(cell.bytes.data(), std::min<std::size_t>(cell.length, cell.bytes.size())));
    }
}

}  // namespace

// The parameters of one run, in the order of their "?".
struct Query::Bound {
    // Both vectors are sized once in bindValues and never resized, so each bind's pointers into
    // its Cell stay valid; moving a Bound hands over the vectors' storage without moving a Cell.
    std::vector<Cell> cells;
    std::vector<MYSQL_BIND> binds;
};

// The joined text is a temporary; the delegated constructor copies it into sql_ before the
// temporary ends.
Query::Query(Connection& connection, std::initializer_list<std::string_view> lines)
    : Query(connection, std::string_view(joinLines(lines))) {}

Query::Query(Connection& connection, std::string_view sql)
    : connection_(connection), sql_(sql), translation_(translationOf(sql)) {
    // One slot per distinct name; a slot stays empty until set() fills it, and bindValues refuses
    // to run while any slot is empty.
    params_.resize(translation_->distinct.size());
}

// Example: with distinct names {"id","name","date"}, setting id, name and date in that order finds
// each on the first try; setting "id" again after date makes nextName_ 3 and falls back to a scan
// from 0. Setting a name twice keeps the last value.
void Query::set(std::string_view name, Value value, bool boolean) {
    const auto& names = translation_->distinct;
    auto named = [&](std::size_t at) { return text::asciiEqualIgnoringCase(names[at], name); };
    // Writers name their values in the statement's order: the next name is tried first.
    std::size_t at = nextName_;
    if (at >= names.size() || !named(at)) {
        at = 0;
        while (at < names.size() && !named(at)) ++at;
        if (at == names.size()) throw Error(0, "the statement has no parameter :" + std::string(name), firstLine());
    }
    params_[at] = Param{std::move(value), boolean};
    nextName_ = at + 1;
}

void Query::setText(std::string_view name, std::string_view value) { set(name, std::string(value)); }
void Query::setInteger(std::string_view name, std::int32_t value) { set(name, static_cast<std::int64_t>(value)); }
void Query::setInt64(std::string_view name, std::int64_t value) { set(name, value); }
void Query::setReal(std::string_view name, double value) { set(name, value); }
void Query::setDate(std::string_view name, text::Date value) { set(name, value); }
void Query::setTime(std::string_view name, text::Time value) { set(name, value); }
// Stored as int64 1 or 0 with the Boolean flag, so it binds as TINY instead of LONGLONG.
void Query::setBoolean(std::string_view name, bool value) { set(name, static_cast<std::int64_t>(value ? 1 : 0), true); }
void Query::setNull(std::string_view name) { set(name, Null{}); }
void Query::setBytes(std::string_view name, std::string bytes) { set(name, Bytes{std::move(bytes)}); }

std::string Query::firstLine() const {
    const auto nl = sql_.find('\n');
    // A statement of several lines shows as its first line followed by " ..."; errors carry this
    // as their statement.
    return nl == std::string::npos ? sql_ : sql_.substr(0, nl) + " ...";
}

std::optional<Row> Query::open() {
    // At most one row is read; any further rows of the stored result are freed unread.
    auto rows = run(1, nullptr, true);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<Row> Query::openAll() { return run(std::numeric_limits<std::size_t>::max(), nullptr, true); }

std::uint64_t Query::execute() {
    std::uint64_t affected = 0;
    // Zero rows are read, but any results are still drained so the statement is left finished.
    run(0, &affected, true);
    return affected;
}

// Looks the statement up in the current handle's cache by its translated text and prepares it on a
// miss. There are at most two passes: a lost connection on the first pass closes the connection,
// and the second pass asks connection_.handle() again.
MYSQL_STMT* Query::prepared(std::size_t parameterCount) {
    const std::string& text = translation_->prepared;
    for (int attempt = 0;; ++attempt) {
        Connection::Handle& handle = connection_.handle();
        if (const auto it = handle.statements.find(text); it != handle.statements.end()) return it->second;
        StmtPtr stmt(mysql_stmt_init(handle.mysql));
        if (!stmt) throw connection_.fail(Error(mysql_errno(handle.mysql), mysql_error(handle.mysql), firstLine()));
        if (mysql_stmt_prepare(stmt.get(), text.data(), text.size()) == 0) {
            // The server's count of "?" differs from the named parameters when, for one, a literal
            // "?" is written in the text.
            if (mysql_stmt_param_count(stmt.get()) != parameterCount) {
                throw connection_.fail(Error(0,
                                             "the server counts " + std::to_string(mysql_stmt_param_count(stmt.get())) +
                                                 " parameters, the statement names " + std::to_string(parameterCount),
                                             firstLine()));
            }
            // Makes the stored result carry each column's longest length, which bindColumn uses to
            // size text buffers.
            my_bool updateMaxLength = 1;
            if (mysql_stmt_attr_set(stmt.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength) != 0) {
                throw connection_.fail(Error(mysql_stmt_errno(stmt.get()), mysql_stmt_error(stmt.get()), firstLine()));
            }
            // At 512 statements the whole cache is closed and emptied, not one entry.
            if (handle.statements.size() >= Connection::Handle::kMostStatements) handle.forgetStatements();
            // From here the handle owns the statement and closes it in forget(),
            // forgetStatements() or its destructor.
            return handle.statements.emplace(text, stmt.release()).first->second;
        }
        Error error(mysql_stmt_errno(stmt.get()), mysql_stmt_error(stmt.get()), firstLine());
        stmt.reset();
        // The server went away between statements: with fail-over on, reconnect once and
        // go on, unless a transaction was open (its work is gone with the connection).
        if (error.connectionLost() && attempt == 0 && connection_.settings().localFailover &&
            !connection_.inTransaction()) {
            connection_.close();
            continue;
        }
        throw connection_.fail(std::move(error));
    }
}

Error Query::statementFailed(MYSQL_STMT* stmt) {
    // The error is read before forget(), which closes the very statement whose error text it
    // reads.
    Error error(mysql_stmt_errno(stmt), mysql_stmt_error(stmt), firstLine());
    // A statement that failed may be left in any state: it is prepared afresh next time.
    if (connection_.connected()) connection_.handle().forget(translation_->prepared);
    return connection_.fail(std::move(error));
}

// Builds one bind per "?" in text order, each taken from its distinct slot: slots {0,1,0} bind id,
// name, id.
Query::Bound Query::bindValues() const {
    const auto& names = translation_->names;
    Bound bound{std::vector<Cell>(names.size()), std::vector<MYSQL_BIND>(names.size())};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& param = params_[translation_->slots[i]];
        if (!param) throw connection_.fail(Error(0, "parameter :" + names[i] + " has no value", firstLine()));
        bindValue(bound.binds[i], bound.cells[i], param->value, param->boolean, connection_.codePage());
    }
    return bound;
}

std::vector<Row> Query::run(std::size_t maxRows, std::uint64_t* affected, bool retryOnNewConnection) {
    // The retry is passed as false on the second call, so a run is sent again at most once.
    retryOnNewConnection = retryOnNewConnection && connection_.settings().localFailover && !connection_.inTransaction();
    // Values first: a missing value or an unstorable text fails before the server is asked.
    Bound bound = bindValues();
    MYSQL_STMT* stmt = prepared(bound.binds.size());
    if (!bound.binds.empty() && mysql_stmt_bind_param(stmt, bound.binds.data()) != 0) throw statementFailed(stmt);
    if (mysql_stmt_execute(stmt) != 0) {
        // "Gone away" is found on sending, before the server saw the statement: with fail-over
        // on and no transaction open, it is sent again on a new connection.
        // A read may also be sent again after the connection broke while it was answered. A
        // cluster's node cut off from the others refuses every statement (1047) without doing it.
        const unsigned code = mysql_stmt_errno(stmt);
        // Only a translated text whose first six characters are "select", in any case, counts as a
        // read; " select" or one that opens with a comment does not.
        const bool read = text::asciiLower(std::string_view(translation_->prepared).substr(0, 6)) == "select";
        if ((code == 2006 || code == 4031 || code == 1047 || (code == 2013 && read)) && retryOnNewConnection) {
            // The retry repeats bindValues and prepared() in full, since the statements prepared
            // on the old handle are gone with it.
            connection_.close();
            return run(maxRows, affected, false);
        }
        throw statementFailed(stmt);
    }
    // Affected rows and the insert id are read right after execute, before any result is fetched.
    if (affected != nullptr) *affected = mysql_stmt_affected_rows(stmt);
    insertId_ = mysql_stmt_insert_id(stmt);
    return readResults(stmt, maxRows);
}

std::vector<Row> Query::readResults(MYSQL_STMT* stmt, std::size_t maxRows) {
    std::vector<Row> rows;
    for (;;) {
        // A result without metadata (an OK packet) has no rows and is only stepped past.
        ResPtr meta(mysql_stmt_result_metadata(stmt));
        if (meta) {
            // Storing the whole result before readRows binds the columns is what fills
            // field.max_length.
            if (mysql_stmt_store_result(stmt) != 0) throw statementFailed(stmt);
            // Rows are read only while none have been collected, so a result set that comes back
            // empty lets a later one supply the rows.
            if (rows.empty() && maxRows > 0) readRows(stmt, meta.get(), maxRows, rows);
            if (mysql_stmt_free_result(stmt) != 0) throw statementFailed(stmt);
        }
        // Every further result is drained: a CALL ends with a status result of its own.
        const int more = mysql_stmt_next_result(stmt);
        // mysql_stmt_next_result gives 0 for another result, -1 for no more, and above 0 for an
        // error.
        if (more > 0) throw statementFailed(stmt);
        if (more < 0) return rows;
    }
}

void Query::readRows(MYSQL_STMT* stmt, MYSQL_RES* meta, std::size_t maxRows, std::vector<Row>& rows) {
    const unsigned n = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    std::vector<Cell> cells(n);
    std::vector<MYSQL_BIND> binds(n);
    // The binds follow this result's own metadata, so each result set is bound afresh.
    for (unsigned i = 0; i < n; ++i) bindColumn(binds[i], cells[i], fields[i]);
    if (mysql_stmt_bind_result(stmt, binds.data()) != 0) throw statementFailed(stmt);
    // Stops at maxRows: open() passes 1, openAll() the largest size_t.
    while (rows.size() < maxRows) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA) return;
        // A truncated column cannot happen (each buffer is the column's longest value);
        // anything else is an error.
        if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) throw statementFailed(stmt);
        std::vector<Row::Column> columns;
        columns.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            columns.push_back(
                Row::Column{fields[i].name, columnValue(binds[i], cells[i], fields[i], connection_.codePage())});
        }
        // Column names come from the result, so an alias such as "as n" is the name a Row answers
        // to.
        rows.emplace_back(std::move(columns));
    }
}

bool tableIsThere(Connection& connection, std::string_view table) {
    // Looks only in the current database: with none selected, DATABASE() is NULL, no row matches
    // and the count is 0.
    Query q(connection,
            "select count(*) as n from information_schema.TABLES where TABLE_SCHEMA = DATABASE() and TABLE_NAME = :name");
    q.setText("name", table);
    const auto row = q.open();
    // A count above zero means the table is there; with no row at all the answer is false.
    return row && row->integer("n") > 0;
}

}  // namespace varnok::db
