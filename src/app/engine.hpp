// The engine owns the two connections, the shared reader state and the operations; the
// window and the daemon drive it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/reader_conf.hpp"
#include "core/clock.hpp"
#include "core/operator_channel.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"
#include "posting/cashier.hpp"
#include "posting/commission.hpp"
#include "posting/foreign_posting.hpp"
#include "posting/lookups.hpp"
#include "posting/posting.hpp"
#include "reading/automatic_reader.hpp"
#include "reading/foreign_reader.hpp"
#include "reading/manual_reader.hpp"
#include "trace/operation_trace.hpp"

namespace varnok::app {

inline constexpr const char* kDesignTimeMessage = "The Connection should be closed at design time";
inline constexpr const char* kFileMissingSuffix = " File does not exist";
inline constexpr const char* kConnectionLostMessage = "Your Connection is ";

struct StartupResult {
    enum class End {
        Run,   // go on (possibly without settings, see settingsLoaded)
        Quit,  // the program must end
    };
    End end = End::Run;
    bool profileApplied = false;
    bool settingsLoaded = false;
    // The settings themselves are wrong or cannot be read: starting again changes nothing
    // until someone mends them (exit status 78, which systemd does not restart).
    bool configError = false;
    std::string profileSource;
    // Why the company settings are not loaded although the profile is: the database could not
    // be reached, or holds no company row. Waited out by the unattended readers.
    std::string settingsProblem;
    // What went wrong, as it was told: for those who show it again (status --json).
    std::string error;
};

class Engine {
public:
    Engine(core::OperatorChannel& channel, const core::Clock& clock);

    // Configures both connections from the profile folder and loads the company settings.
    // Every refusal or failure is told through the operator channel.
    StartupResult startup(const std::filesystem::path& profileDir);
    // The first half of startup: reader.conf and the connection profile, without the database.
    StartupResult configure(const std::filesystem::path& profileDir);
    // Loads the company settings once more (after an outage at start). True when loaded;
    // false with the reason when geninfo holds no row; a database fault is thrown. Tells no
    // one: the caller says it once.
    bool reloadCompanySettings(std::string& problem);
    // For status: the read-only account of status.conf, when the profile folder has one, in
    // place of reader.conf's.
    void lookOnly() noexcept { lookOnly_ = true; }
    // The profile has been applied: the company settings are worth loading.
    bool profileApplied() const noexcept { return profileApplied_; }

    // The books' two connections, the reader's state and reader.conf as loaded.
    db::Connection& MyConnection1() noexcept { return MyConnection1_; }
    const db::Connection& MyConnection1() const noexcept { return MyConnection1_; }
    db::Connection& MyConnection2() noexcept { return MyConnection2_; }
    const db::Connection& MyConnection2() const noexcept { return MyConnection2_; }
    core::ReaderState& state() noexcept { return state_; }
    const core::ReaderState& state() const noexcept { return state_; }
    ReaderConf& conf() noexcept { return conf_; }
    const ReaderConf& conf() const noexcept { return conf_; }

    core::OperatorChannel& channel() noexcept { return channel_; }
    const core::Clock& clock() const noexcept { return clock_; }
    trace::OperationTrace& trace() noexcept { return trace_; }
    posting::AgencyLookups& lookups() noexcept { return lookups_; }
    posting::Commission& commission() noexcept { return commission_; }
    posting::CashierAndTravelRequests& cashier() noexcept { return cashier_; }
    posting::Posting& posting() noexcept { return posting_; }
    // The sub-agents' copies: kept in the state folder when this process keeps one (as a
    // service), else for as long as it runs.
    reading::AgentCopies& agentCopies() noexcept { return *agentCopies_; }
    const text::CodePage& airCodePage() const noexcept { return *airCodePage_; }

    // Reads reader.conf again (SIGHUP): the reader options take effect at the next cycle, the
    // database settings at the next reconnect. Returns what changed, for the log; never a
    // secret's value. Throws ConfigError and keeps the settings in force when the file is bad.
    std::vector<std::string> reloadReaderConf();

    // The automatic reader, with the settings of reader.conf.
    reading::AutomaticReader& automaticReader();
    reading::ForeignReader& foreignReader();
    reading::ManualReader& manualReader();
    posting::ForeignPosting& foreignPosting() noexcept { return foreignPosting_; }
    // The database's one reader lock, shared by the automatic and the foreign reader.
    reading::ReaderLock& readerLock() noexcept { return readerLock_; }
    reading::ReaderServices services();

private:
    db::Connection MyConnection1_;
    db::Connection MyConnection2_;
    core::ReaderState state_;
    ReaderConf conf_;
    core::OperatorChannel& channel_;
    const core::Clock& clock_;
    bool profileApplied_ = false;
    bool lookOnly_ = false;
    trace::OperationTrace trace_;
    core::TicketRows rows_;  // what the ticket in hand was looked up in; forgotten between tickets
    posting::AgencyLookups lookups_;
    std::unique_ptr<reading::AgentCopies> agentCopies_;
    posting::Commission commission_;
    posting::CashierAndTravelRequests cashier_;
    posting::Posting posting_;
    posting::ForeignPosting foreignPosting_;
    std::unique_ptr<text::CodePage> airCodePage_;
    reading::ReaderLock readerLock_;
    std::unique_ptr<reading::AutomaticReader> automaticReader_;
    std::unique_ptr<reading::ForeignReader> foreignReader_;
    std::unique_ptr<reading::ManualReader> manualReader_;
};

// Built-in settings of the two connections, in force until a profile replaces them.
db::ConnectionSettings builtInMainSettings();
db::ConnectionSettings builtInSecondSettings();

}  // namespace varnok::app
