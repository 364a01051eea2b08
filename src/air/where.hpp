// Where in a record something is: what a flag or a failed conversion points the operator at.
#pragma once

#include <cstddef>
#include <string>

namespace varnok::air {

struct Where {
    std::size_t line = 0;  // 0: the record as a whole
    std::size_t from = 0, to = 0;
    // "line 12, columns 7-15", "line 12, column 22", "line 12", or "".
    std::string text() const {
        if (line == 0) return "";
        std::string out = "line " + std::to_string(line);
        if (from != 0) {
            out += to > from ? ", columns " + std::to_string(from) + "-" + std::to_string(to)
                             : ", column " + std::to_string(from);
        }
        return out;
    }
    // "7-15", "22", or "" (for the JSON's own key).
    std::string columns() const {
        if (from == 0) return "";
        return to > from ? std::to_string(from) + "-" + std::to_string(to) : std::to_string(from);
    }
};

}  // namespace varnok::air
