// The polling cycle: the hourly heartbeat, then the reader the mode box selects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "reading/read_outcome.hpp"

namespace varnok::app {

inline constexpr const char* kAirFileReaderCaption = "AirFile Reader";
inline constexpr const char* kForeignReaderCaption = "ForeignTrans Reader";

class PollingCycle {
public:
    explicit PollingCycle(Engine& engine)
        : foreignReader([&engine] { return engine.foreignReader().readNext(); }), engine_(engine) {}

    struct Tick {
        bool skipped = false;  // a cycle was still running
        bool readerRan = false;
        std::vector<reading::ReadOutcome> reads;
        std::string hourlyError;
    };

    // Timer1Timer: one cycle. A tick that arrives while a cycle runs (a message box of the
    // window lets timer events through) is skipped.
    Tick Timer1Timer();

    // The foreign-transaction reader (replaceable in tests).
    std::function<reading::ReadOutcome()> foreignReader;

private:
    void hourly(Tick& tick);
    bool mainConnectionReady();
    void readAutomatically(Tick& tick);

    Engine& engine_;
    bool running_ = false;
    bool outageReported_ = false;
};

// Cycles back to back until one finds no next file (the hourly work as the clock says).
struct DrainSummary {
    int files = 0;
    int tickets = 0;
    int failures = 0;
};
DrainSummary drain(PollingCycle& cycle);

// One plain log line for a read.
std::string describe(const reading::ReadOutcome& read);

}  // namespace varnok::app
