// Every read of "now" goes through a Clock, so tests can pin the date and time.
#pragma once

#include "text/dates.hpp"

namespace varnok::core {

class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time of day, to the second.
    virtual text::DateTime now() const = 0;
    text::Date today() const { return now().date; }
};

class SystemClock final : public Clock {
public:
    text::DateTime now() const override;
};

// A clock that shows what it was set to, for tests and for replaying a day.
class FixedClock final : public Clock {
public:
    explicit FixedClock(text::DateTime at) : at_(at) {}
    text::DateTime now() const override { return at_; }
    void set(text::DateTime at) { at_ = at; }

private:
    text::DateTime at_;
};

}  // namespace varnok::core
