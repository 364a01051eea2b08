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
        q.setValue(column, value, std::find(booleans_.begin(), booleans_.end(), column) != booleans_.end());
    }
    q.execute();
    return q.insertId();
}

}  // namespace varnok::posting
