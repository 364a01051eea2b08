// One row written into a table: each value named by its column, the INSERT generated from the
// columns set. A column left unset (an empty optional) is left out of the statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/connection.hpp"
#include "db/query.hpp"

namespace varnok::db {

class RowWriter {
public:
    explicit RowWriter(std::string_view table) : table_(table) {}

    RowWriter& text(std::string_view column, std::string_view value) {
        return put(column, db::Value(std::string(value)));
    }
    RowWriter& integer(std::string_view column, std::int64_t value) { return put(column, db::Value(value)); }
    RowWriter& real(std::string_view column, double value) { return put(column, db::Value(value)); }
    RowWriter& date(std::string_view column, const text::Date& value) { return put(column, db::Value(value)); }
    RowWriter& time(std::string_view column, const text::Time& value) { return put(column, db::Value(value)); }
    RowWriter& boolean(std::string_view column, bool value) {
        booleans_.emplace_back(column);
        return put(column, db::Value(static_cast<std::int64_t>(value ? 1 : 0)));
    }
    template <class T>
    RowWriter& text(std::string_view column, const std::optional<T>& value) {
        return value ? text(column, *value) : *this;
    }
    RowWriter& real(std::string_view column, const std::optional<double>& value) {
        return value ? real(column, *value) : *this;
    }
    RowWriter& integer(std::string_view column, const std::optional<std::int64_t>& value) {
        return value ? integer(column, *value) : *this;
    }

    // Inserts the row; returns the AUTO_INCREMENT id it was given.
    std::uint64_t insert(db::Connection& connection) const;

private:
    RowWriter& put(std::string_view column, db::Value value) {
        values_.emplace_back(std::string(column), std::move(value));
        return *this;
    }
    std::string table_;
    std::vector<std::pair<std::string, db::Value>> values_;
    std::vector<std::string> booleans_;
};

}  // namespace varnok::db
