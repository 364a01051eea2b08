// Timer1Timer, its log lines, and the outage back-off.
#include "app/polling_cycle.hpp"

#include <spdlog/spdlog.h>

#include <thread>

#include "db/query.hpp"
#include "reading/hand_over.hpp"
#include "reading/import_list.hpp"
#include "reading/sequence.hpp"
#include "text/dates.hpp"
#include "text/numbers.hpp"

namespace varnok::app {
namespace {

std::string sinceText(PollingCycle::SteadyClock::time_point since) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(PollingCycle::SteadyClock::now() - since).count();
    return std::to_string(seconds) + " s";
}

}  // namespace

std::string describe(const reading::ReadOutcome& r) {
    using Result = reading::ReadOutcome::Result;
    std::string file = "file " + std::to_string(r.fileNumber) + " (" + r.path + ")";
    const std::string again = r.reread ? " (read again after an interrupted read; " + std::to_string(r.ticketsSkipped) +
                                             " ticket(s) already in the books were skipped)"
                                       : "";
    switch (r.result) {
        case Result::NoFile:
            return r.path.empty() ? "no next file" : file + " not there yet";
        case Result::NotSettled:
            return file + " is still being written; waiting for " +
                   (r.waitingFor.empty() ? std::string("it to settle") : r.waitingFor);
        case Result::Stopped:
            return file + ": " + r.kind + " of a carrier that is not booked here; read ended without posting" + again;
        case Result::Read: {
            // A file read again (its number set by hand, or chosen for a manual read) finds its
            // tickets in the books: say so, rather than a bare "0 posted".
            const std::string inBooks = r.ticketsInBooks > 0 ? ", " + std::to_string(r.ticketsInBooks) +
                                                                   " already in the books and not posted again"
                                                             : "";
            return file + ": " + r.kind + ", " + std::to_string(r.ticketsPosted) + " ticket(s) posted" + inBooks +
                   again;
        }
        case Result::Failed:
            return file + ": read failed" + (r.ticket.empty() ? "" : " at ticket " + r.ticket) + ": " + r.error + again;
        case Result::Outage:
            return file + ": not read, the database or the file system failed (nothing consumed, read again later): " +
                   r.error;
        case Result::Refused:
            return r.error;
    }
    return file;
}

DrainSummary drain(PollingCycle& cycle, std::chrono::duration<double> outageWait, bool onlyOneFile) {
    DrainSummary summary;
    int settleWaits = 0;
    for (;;) {
        const auto tick = cycle.Timer1Timer();
        // What the cycle read counts even when it ended in an outage: files_per_tick 0 reads a
        // backlog in one cycle.
        bool consumed = false;
        for (const auto& r : tick.reads) {
            if (r.result == reading::ReadOutcome::Result::Refused) {
                summary.refused = true;  // the cycle has said why, once
                return summary;
            }
            if (!r.consumedAFile()) continue;
            consumed = true;
            ++summary.files;
            summary.tickets += r.ticketsPosted;
            if (r.result == reading::ReadOutcome::Result::Failed) ++summary.failures;
        }
        if (consumed) settleWaits = 0;
        if (onlyOneFile && consumed) return summary;
        if (const auto& outage = cycle.outage(); outage && outage->of == PollingCycle::Outage::Of::Setup) {
            // A run by hand does not wait for an administrator: it says what to run, and ends.
            summary.stoppedBy = outage->what;
            summary.setupMissing = true;
            return summary;
        }
        if (const auto& outage = cycle.outage()) {
            // The outage began after the last read that went through: only waiting counts.
            if (PollingCycle::SteadyClock::now() - outage->since >= outageWait) {
                summary.stoppedBy = "gave up after waiting " + sinceText(outage->since) + " for " +
                                    (outage->of == PollingCycle::Outage::Of::File       ? "the file: "
                                     : outage->of == PollingCycle::Outage::Of::Settings ? "the company settings: "
                                                                                        : "the database: ") +
                                    outage->what + "; nothing was consumed, the file is read again at the next run";
                ++summary.failures;
                return summary;
            }
            std::this_thread::sleep_until(outage->retryAt);
            continue;
        }
        if (!tick.hourlyError.empty()) {
            ++summary.failures;
            summary.stoppedBy = "hourly heartbeat failed: " + tick.hourlyError;
            return summary;
        }
        // A file that has just been written is worth a second look rather than an early end;
        // one still growing after a few looks is left for the daemon.
        if (tick.lookAgainIn && settleWaits < 5) {
            ++settleWaits;
            std::this_thread::sleep_for(*tick.lookAgainIn);
            continue;
        }
        if (!consumed || onlyOneFile) return summary;
    }
}

PollingCycle::Tick PollingCycle::Timer1Timer(const Boxes& boxes) {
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
    // Copies for sub-agents that failed are tried again whatever reads: they need no database.
    if (engine_.state().settings.loaded) engine_.agentCopies().retryDue();

    const std::string& mode = boxes.mode;
    const ReaderConf& conf = engine_.conf();
    const bool byBox = choice == ReaderChoice::ModeBox;
    const bool automatic = byBox ? mode.empty() || (!conf.automaticMode.empty() && mode == conf.automaticMode)
                                 : choice == ReaderChoice::Automatic;
    const bool foreign =
        byBox ? !conf.foreignMode.empty() && mode == conf.foreignMode : choice == ReaderChoice::Foreign;
    if (automatic) {
        if (retryDue(tick) && settingsReady() && mainConnectionReady()) readAutomatically(tick, boxes.number);
        tick.readerCaption = kAirFileReaderCaption;
    } else if (foreign) {
        tick.readerCaption = kForeignReaderCaption;
        if (foreignReader && retryDue(tick) && settingsReady()) {
            read(tick, [this, &boxes] { return foreignReader(boxes.foreignNumber); });
        }
    } else {
        tick.heldByModeBox = true;
    }
    for (const auto& read : tick.reads) {
        if (read.waitingToSettle) {
            tick.lookAgainIn = std::chrono::milliseconds(static_cast<long>(conf.settleSeconds * 1000) + 100);
        }
    }
    return tick;
}

bool PollingCycle::retryDue(Tick& tick) {
    if (!outage_) return true;
    if (SteadyClock::now() < outage_->retryAt) {
        tick.waitingOutOutage = true;
        return false;
    }
    // A fresh start on both connections: whatever the server kept of the old ones is gone.
    engine_.MyConnection1().close();
    engine_.MyConnection2().close();
    return true;
}

void PollingCycle::noteOutage(const std::string& what, int fileNumber, Outage::Of of) {
    const auto now = SteadyClock::now();
    if (!outage_) {
        outage_ = Outage{now,
                         now + kFirstRetry,
                         kFirstRetry,
                         what,
                         fileNumber,
                         of,
                         text::formatTime(engine_.clock().now().time).substr(0, 5)};
        const auto most = std::chrono::duration_cast<std::chrono::seconds>(kLongestRetry).count();
        if (of == Outage::Of::Settings) {
            spdlog::error(
                "the company settings cannot be loaded: {}; nothing is read until they are there, tried "
                "again every {} s at most",
                what, most);
        } else if (of == Outage::Of::Setup) {
            spdlog::error("{}; nothing is read until it is done, tried again every {} s at most", what, most);
        } else if (of == Outage::Of::File) {
            spdlog::error("{}; nothing is consumed, reading waits and tries again (every {} s at most)", what, most);
        } else {
            spdlog::error(
                "database unavailable: {}; nothing is consumed, reading waits and tries again (every {} s at most)",
                what, most);
        }
        return;
    }
    outage_->backoff = std::min(outage_->backoff * 2, kLongestRetry);
    outage_->retryAt = now + outage_->backoff;
    outage_->what = what;
    outage_->of = of;
    if (fileNumber >= 0) outage_->fileNumber = fileNumber;
}

void PollingCycle::noteRead(const reading::ReadOutcome& read) {
    if (read.result == reading::ReadOutcome::Result::Outage) {
        // A read that failed before it had a number names no file.
        noteOutage(read.error, read.path.empty() ? -1 : read.fileNumber,
                   read.setupMissing ? Outage::Of::Setup
                   : read.fileOutage ? Outage::Of::File
                                     : Outage::Of::Database);
        return;
    }
    if (!outage_) return;
    // The reader went past the database (and the file) again: the outage and its back-off end
    // here, whatever the rest of the cycle meets.
    const Outage ended = *outage_;
    outage_.reset();
    std::string line = std::string(ended.of == Outage::Of::File       ? "the file can be read again"
                                   : ended.of == Outage::Of::Settings ? "the company settings are there again"
                                   : ended.of == Outage::Of::Setup    ? "the setup step is done"
                                                                      : "database available again") +
                       " after " + sinceText(ended.since) + "; reading goes on";
    if (read.consumedAFile()) {
        line += ", file " + std::to_string(read.fileNumber) +
                (read.fileNumber == ended.fileNumber ? " read again" : " read");
    } else if (!read.path.empty()) {
        line += ", waiting for file " + std::to_string(read.fileNumber);
    }
    spdlog::info("{}", line);
}

void PollingCycle::logRead(const reading::ReadOutcome& read) {
    using Result = reading::ReadOutcome::Result;
    switch (read.result) {
        case Result::Failed:
            spdlog::error("{}", describe(read));
            break;
        case Result::NoFile:
        case Result::Outage:  // one line per outage, from noteOutage
            break;
        case Result::Refused: {
            const auto now = SteadyClock::now();
            if (read.error != lastRefusal_ || now - refusalSaidAt_ >= std::chrono::minutes(10)) {
                spdlog::error("{}", read.error);
                lastRefusal_ = read.error;
                refusalSaidAt_ = now;
            }
            break;
        }
        case Result::NotSettled: {
            // Once per file and reason, not once per tick.
            const std::string line = describe(read);
            if (line != lastWaitLine_) spdlog::info("{}", line);
            lastWaitLine_ = line;
            break;
        }
        default:
            lastWaitLine_.clear();
            spdlog::info("{}", describe(read));
    }
}

void PollingCycle::read(Tick& tick, const std::function<reading::ReadOutcome()>& reader) {
    tick.readerRan = true;
    tick.reads.push_back(reader());
    const reading::ReadOutcome& done = tick.reads.back();
    noteRead(done);
    logRead(done);
    if (onRead) onRead(done);
}

void PollingCycle::hourly(Tick& tick) {
    const text::DateTime now = engine_.clock().now();
    core::CompanySettings& s = engine_.state().settings;
    if (now.time.minute == 1) s.GenFlag = "0";
    if (now.time.minute != 0) return;
    if (outage_ && SteadyClock::now() < outage_->retryAt) return;  // the reader's retry comes first
    try {
        (void)reading::lastConsumed(engine_.MyConnection1(), reading::SequenceKind::Automatic);
        if (s.GenFlag == "0") {
            engine_.trace().Register_Step_in_Trace_File("Ticket Reader", "Trigger", "", "", "0", 0);
            s.GenFlag = "1";
        }
        db::Query(engine_.MyConnection2(), "Select usersign from operators").open();
        trace::OperationTrace::writeHeartbeat(engine_.MyConnection2(), engine_.clock());
        // Once an hour, the import list lets go of the records older than it keeps them.
        const unsigned keep = engine_.conf().keepRecordDays;
        if (keep > 0 && now.time.hour != lastPruneHour_) {
            if (const auto n = reading::dropOldRecords(engine_.MyConnection1(), keep)) {
                spdlog::info("the import list let go of {} record(s) read more than {} days ago; their rows stay", n,
                             keep);
            }
            lastPruneHour_ = now.time.hour;
        }
    } catch (const std::exception& e) {
        if (reading::isInfrastructureFault(e)) {
            // An outage, not a fault of the heartbeat: the reader's retries take it from here.
            noteOutage(e.what(), -1);
            return;
        }
        tick.hourlyError = e.what();
        spdlog::error("hourly heartbeat failed: {}", e.what());
    }
}

bool PollingCycle::loadSettings() { return settingsReady(); }

bool PollingCycle::settingsReady() {
    if (engine_.state().settings.loaded) return true;
    // Without a profile there is no database to load them from; start-up has said why.
    if (!engine_.profileApplied()) return false;
    std::string problem;
    try {
        if (engine_.reloadCompanySettings(problem)) {
            if (outage_)
                spdlog::info("company settings loaded; AIR folder {}", engine_.state().settings.GenAirFilePath);
            return true;
        }
        noteOutage(problem, -1, Outage::Of::Settings);
    } catch (const std::exception& e) {
        noteOutage(e.what(), -1);
    }
    return false;
}

bool PollingCycle::mainConnectionReady() {
    if (engine_.MyConnection1().connected()) return true;
    // Waiting for the hourly query to reopen the connection would leave up to an hour of
    // tickets out of the books; try once a cycle instead.
    try {
        engine_.MyConnection1().open();
        return true;
    } catch (const std::exception& e) {
        noteOutage(e.what(), -1);
        return false;
    }
}

void PollingCycle::readAutomatically(Tick& tick, const std::string& number) {
    tick.readerRan = true;
    const int limit = engine_.conf().filesPerTick.value_or(filesPerTickUnset);
    for (int n = 0; limit == 0 || n < limit; ++n) {
        read(tick, [this, &number] { return engine_.automaticReader().readNext(number); });
        // An outage, a refusal or a file not there yet ends the catch-up: only a consumed
        // file moves the sequence on.
        if (!tick.reads.back().consumedAFile()) break;
    }
}

}  // namespace varnok::app
