// The system's local clock.
#include "core/clock.hpp"

#include <ctime>

namespace varnok::core {

text::DateTime SystemClock::now() const {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return text::DateTime{text::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                          text::Time{local.tm_hour, local.tm_min, local.tm_sec}};
}

}  // namespace varnok::core
