// The generated INSERT of a RowWriter.
#include "posting/row_writer.hpp"

#include <algorithm>

namespace varnok::posting {

std::uint64_t RowWriter::insert(db::Connection& connection) const {
    std::string columns, parameters;
    for (const auto& [column, value] : values_) {
        if (!columns.empty()) {
            columns += ", ";
            parameters += ", ";
        }
        columns += column;
        parameters += ":" + column;
    }
    // Table and column names are the writers' own constants; every value is a bound parameter.
    db::Query q(connection, "insert into " + table_ + " (" + columns + ") values (" + parameters + ")");
    for (const auto& [column, value] : values_) {
        if (std::find(booleans_.begin(), booleans_.end(), column) != booleans_.end()) {
            q.setBoolean(column, std::get<std::int64_t>(value) != 0);
        } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
            q.setInt64(column, *i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            q.setReal(column, *d);
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            q.setText(column, *s);
        } else if (const auto* date = std::get_if<text::Date>(&value)) {
            q.setDate(column, *date);
        } else if (const auto* t = std::get_if<text::Time>(&value)) {
            q.setTime(column, *t);
        } else {
            q.setNull(column);
        }
    }
    q.execute();
    return q.insertId();
}

}  // namespace varnok::posting
