// Timer1Timer and its log lines.
#include "app/polling_cycle.hpp"

#include <spdlog/spdlog.h>

#include "db/query.hpp"
#include "text/numbers.hpp"

namespace varnok::app {

std::string describe(const reading::ReadOutcome& r) {
    using Result = reading::ReadOutcome::Result;
    const std::string file = "file " + std::to_string(r.fileNumber) + " (" + r.path + ")";
    switch (r.result) {
        case Result::NoFile:
            return r.path.empty() ? "no next file" : file + " not there yet";
        case Result::NotSettled:
            return file + " is still being written; read when it has settled";
        case Result::Stopped:
            return file + ": " + r.kind + " of a carrier that is not booked here; read ended without posting";
        case Result::Read:
            return file + ": " + r.kind + ", " + std::to_string(r.ticketsPosted) + " ticket(s) posted";
        case Result::Failed:
            return file + ": read failed" + (r.ticket.empty() ? "" : " at ticket " + r.ticket) + ": " + r.error;
    }
    return file;
}

DrainSummary drain(PollingCycle& cycle) {
    DrainSummary summary;
    for (;;) {
        const auto tick = cycle.Timer1Timer();
        if (!tick.hourlyError.empty()) {
            ++summary.failures;
            return summary;
        }
        bool consumed = false;
        for (const auto& r : tick.reads) {
            if (!r.consumedAFile()) continue;
            consumed = true;
            ++summary.files;
            summary.tickets += r.ticketsPosted;
            if (r.result == reading::ReadOutcome::Result::Failed) ++summary.failures;
        }
        if (!consumed) return summary;
    }
}

PollingCycle::Tick PollingCycle::Timer1Timer() {
    Tick tick;
    if (running_) {
        spdlog::info("timer tick skipped: the previous cycle is still running");
        tick.skipped = true;
        return tick;
    }
    running_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};

    hourly(tick);
    if (!tick.hourlyError.empty()) return tick;

    core::Controls& controls = engine_.state.controls;
    const std::string& mode = controls.Edit2;
    const ReaderConf& conf = engine_.conf;
    if (mode.empty() || (!conf.automaticMode.empty() && mode == conf.automaticMode)) {
        if (mainConnectionReady()) readAutomatically(tick);
        controls.Label5 = kAirFileReaderCaption;
    } else if (!conf.foreignMode.empty() && mode == conf.foreignMode) {
        controls.Label5 = kForeignReaderCaption;
        if (foreignReader) {
            tick.readerRan = true;
            tick.reads.push_back(foreignReader());
        }
    }
    for (const auto& read : tick.reads) {
        if (read.result == reading::ReadOutcome::Result::Failed) {
            spdlog::error("{}", describe(read));
        } else if (read.result != reading::ReadOutcome::Result::NoFile) {
            spdlog::info("{}", describe(read));
        }
    }
    return tick;
}

void PollingCycle::hourly(Tick& tick) {
    const text::DateTime now = engine_.clock().now();
    core::CompanySettings& s = engine_.state.settings;
    if (now.time.minute == 1) s.GenFlag = "0";
    if (now.time.minute != 0) return;
    try {
        db::Query(engine_.MyConnection1, "Select Max(airfileid) as maxair from airfileseqsn ").open();
        if (s.GenFlag == "0") {
            engine_.trace().Register_Step_in_Trace_File("Ticket Reader", "Trigger", "", "", "0", 0);
            s.GenFlag = "1";
        }
        db::Query(engine_.MyConnection2, "Select usersign from operators").open();
        trace::OperationTrace::writeHeartbeat(engine_.MyConnection2, engine_.clock());
    } catch (const std::exception& e) {
        tick.hourlyError = e.what();
        spdlog::error("hourly heartbeat failed: {}", e.what());
    }
}

bool PollingCycle::mainConnectionReady() {
    if (engine_.MyConnection1.connected()) return true;
    // Waiting for the hourly query to reopen the connection would leave up to an hour of
    // tickets out of the books; try once a cycle instead.
    try {
        engine_.MyConnection1.open();
        if (outageReported_) spdlog::info("database reachable again; reading goes on");
        outageReported_ = false;
        return true;
    } catch (const std::exception& e) {
        if (!outageReported_) spdlog::error("database not reachable, reading waits: {}", e.what());
        outageReported_ = true;
        return false;
    }
}

void PollingCycle::readAutomatically(Tick& tick) {
    tick.readerRan = true;
    const int limit = engine_.conf.filesPerTick;
    for (int n = 0; limit == 0 || n < limit; ++n) {
        tick.reads.push_back(engine_.automaticReader().readNext());
        if (!tick.reads.back().consumedAFile()) break;
    }
}

}  // namespace varnok::app
