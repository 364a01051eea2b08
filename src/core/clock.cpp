// The system's local clock.
#include "core/clock.hpp"

#include <ctime>

#include "platform/process.hpp"

namespace varnok::core {

// Takes the current calendar time to the second and turns it into local fields through
// platform::localTime.
text::DateTime SystemClock::now() const {
    const std::time_t t = std::time(nullptr);
    const std::tm local = platform::localTime(t);
    // tm_year counts years from 1900 and tm_mon counts months from zero, so both are shifted:
    // tm_mon 0 becomes month 1.
    return text::DateTime{text::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                          text::Time{local.tm_hour, local.tm_min, local.tm_sec}};
}

}  // namespace varnok::core
