// The generated INSERT of a RowWriter.
#include "db/row_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace varnok::db {
namespace {

// Names go into the statement's text, so they must be plain names and nothing else.
void requireName(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    const bool plain = !name.empty() && letter(name.front()) && std::all_of(name.begin(), name.end(), [&](char c) {
        return letter(c) || (c >= '0' && c <= '9');
    });
    if (!plain) throw std::logic_error("not a table or column name: '" + std::string(name) + "'");
}

}  // namespace

std::uint64_t RowWriter::insert(db::Connection& connection) const {
    requireName(table_);
    std::string columns, parameters;
    for (const auto& [column, value] : values_) {
        requireName(column);
        if (!columns.empty()) {
            columns += ", ";
            parameters += ", ";
        }
        columns += column;
        parameters += ":" + column;
    }
    // Table and column names are the writers' own, checked above; every value is a bound parameter.
    db::Query q(connection, "insert into " + table_ + " (" + columns + ") values (" + parameters + ")");
    for (const auto& [column, value] : values_) {
        q.setValue(column, value, std::find(booleans_.begin(), booleans_.end(), column) != booleans_.end());
    }
    q.execute();
    return q.insertId();
}

}  // namespace varnok::db
