// The polling cycle: the hourly heartbeat, then the reader the mode box selects; and how the
// cycle rides out a database outage.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "reading/read_outcome.hpp"

namespace varnok::app {

inline constexpr const char* kAirFileReaderCaption = "AirFile Reader";
inline constexpr const char* kForeignReaderCaption = "ForeignTrans Reader";

class PollingCycle {
public:
    using SteadyClock = std::chrono::steady_clock;

    explicit PollingCycle(Engine& engine)
        : foreignReader([&engine](const std::string& number) { return engine.foreignReader().readNext(number); }),
          engine_(engine) {}

    // What the operator typed that a cycle reads: the mode box, which selects the reader, and
    // each reader's file-number override. The daemon and the verbs leave them empty.
    struct Boxes {
        std::string mode;           // Edit2
        std::string number;         // Edit1: the automatic reader's override
        std::string foreignNumber;  // Edit3: the foreign-transaction reader's
    };

    struct Tick {
        bool skipped = false;  // a cycle was still running
        bool readerRan = false;
        bool waitingOutOutage = false;  // the database is out and the next try is not due yet
        // A file is there and may be read at a second look this much later.
        std::optional<std::chrono::milliseconds> lookAgainIn;
        std::vector<reading::ReadOutcome> reads;
        std::string hourlyError;
        // What the window's Label5 shows after the cycle: the reader the mode box selected
        // ("AirFile Reader", "ForeignTrans Reader"); nothing when the box held another text.
        std::optional<std::string> readerCaption;
        // The mode box held a text that is no mode code (an operator's code left there): no
        // reader ran.
        bool heldByModeBox = false;
    };

    // Timer1Timer: one cycle. A tick that arrives while a cycle runs (a message box of the
    // window lets timer events through) is skipped.
    Tick Timer1Timer(const Boxes& boxes = {});

    // Loads the company settings once the profile is applied (Engine::configure). A database
    // that cannot be reached, or holds no company row, is an outage like any other: said once,
    // tried again by every cycle with the same back-off, and the readers wait for it.
    // True when the settings are loaded.
    bool loadSettings();

    // The foreign-transaction reader, given its override (replaceable in tests).
    std::function<reading::ReadOutcome(const std::string&)> foreignReader;
    // Told of each read as soon as it ends, after its log line: a backlog read in one cycle
    // keeps the service manager's watchdog and status line current file by file.
    std::function<void(const reading::ReadOutcome&)> onRead;

    // Which reader a cycle starts: the one the mode box selects (the window), or the one the
    // command line named.
    enum class ReaderChoice { ModeBox, Automatic, Foreign };
    ReaderChoice choice = ReaderChoice::ModeBox;
    // Files per cycle when reader.conf sets no files_per_tick: every waiting one (0). The
    // window, which reads between its paints, takes one.
    int filesPerTickUnset = 0;

    // While the database (or the AIR file) is out: since when, why, and when to try again.
    struct Outage {
        SteadyClock::time_point since;
        SteadyClock::time_point retryAt;
        std::chrono::milliseconds backoff{0};
        std::string what;
        int fileNumber = -1;  // the file whose read the outage cut off, if it had one
        // What is out: the database; the file (this user may not read it), the database being
        // fine; or the company settings, which the database was reached but did not hold.
        // Or a setup step left undone: a table of the program's own is missing.
        enum class Of { Database, File, Settings, Setup };
        Of of = Of::Database;
        std::string sinceClock;  // "10:42", the wall-clock time it began, for people
    };
    const std::optional<Outage>& outage() const noexcept { return outage_; }
    // The first try after an outage began comes after 1 s; each failed try doubles the wait, to 30 s.
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLongestRetry{30000};

private:
    void hourly(Tick& tick);
    bool settingsReady();
    bool mainConnectionReady();
    bool retryDue(Tick& tick);
    void readAutomatically(Tick& tick, const std::string& number);
    void read(Tick& tick, const std::function<reading::ReadOutcome()>& reader);
    void noteOutage(const std::string& what, int fileNumber, Outage::Of of = Outage::Of::Database);
    void noteRead(const reading::ReadOutcome& read);
    void logRead(const reading::ReadOutcome& read);

    Engine& engine_;
    bool running_ = false;
    std::optional<Outage> outage_;
    std::string lastWaitLine_;
    int lastPruneHour_ = -1;  // the hour the import list last let go of old records
    std::string lastRefusal_;
    SteadyClock::time_point refusalSaidAt_{};
};

// Cycles back to back until one finds no next file (the hourly work as the clock says). An
// outage is waited out for at most `outageWait`, trying again as the cycle's back-off says.
struct DrainSummary {
    int files = 0;
    int tickets = 0;
    int failures = 0;
    bool refused = false;       // another reader holds the database (logged already)
    bool setupMissing = false;  // a table of the program's own is missing: stoppedBy says what to run
    std::string stoppedBy;      // why draining stopped before the folder was empty
};
DrainSummary drain(PollingCycle& cycle, std::chrono::duration<double> outageWait = std::chrono::seconds(60),
                   bool onlyOneFile = false);

// One plain log line for a read.
std::string describe(const reading::ReadOutcome& read);

}  // namespace varnok::app
