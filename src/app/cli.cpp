// Verbs and options of varnok-reader, and where each goes.
#include "app/cli.hpp"

#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/cli_verbs.hpp"
#include "app/daemon.hpp"
#include "app/log_channel.hpp"
#include "app/profile.hpp"
#include "app/single_instance.hpp"
#include "core/tables.hpp"
#include "db/query.hpp"
#include "platform/command_line.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/prompt.hpp"
#include "platform/service.hpp"
#include "platform/service_folders.hpp"
#include "reading/import_list.hpp"
#include "reading/manual_reader.hpp"
#include "reading/reader_lock.hpp"
#include "reading/stall_watch.hpp"
#include "text/conversion_error.hpp"
#include "text/dates.hpp"

namespace varnok::app {
namespace {

constexpr double kLockWaitSeconds = 10;

constexpr const char* kServiceName = "VarnokReader";

const std::string kVersionText = std::string("varnok-reader ") + VARNOK_VERSION;

constexpr const char* kNoWindowHint =
    "run the unattended reader with --headless, or a verb: check, status, list, show, once, drain, read, parse, "
    "hash-code "
    "(varnok-reader --help)";

// The window is a program of its own, so that a server needs no desktop libraries for the
// reader. It is looked for beside this one.
int launchWindow(char** argv, bool needsDisplay) {
    std::error_code ec;
    const auto self = platform::selfPath();
    const auto window = self.parent_path() / platform::windowProgramName();
    if (self.empty() || !std::filesystem::exists(window, ec)) {
        std::cerr << "varnok-reader: the window (" << platform::windowProgramName() << ") is not installed; "
                  << kNoWindowHint << "\n";
        return kExitUsage;
    }
    if (needsDisplay && !platform::hasDisplay()) {
        std::cerr << "varnok-reader: no display for the window here; " << kNoWindowHint << "\n";
        return kExitUsage;
    }
    const std::string why = platform::runInstead(window, argv);
    if (why.empty()) return kExitOk;
    std::cerr << "varnok-reader: cannot start " << platform::textOf(window) << ": " << why << "\n";
    return kExitFailed;
}

// --mode: "auto" (or nothing) for the automatic reader, "foreign" for the foreign-transaction
// reader, or one of the mode-box codes of reader.conf for the reader it selects. Anything else
// is a mistake: taken as a mode-box text it would read nothing, and say nothing of it.
std::optional<PollingCycle::ReaderChoice> readerOfMode(const std::string& mode, const ReaderConf& conf) {
    using Choice = PollingCycle::ReaderChoice;
    if (mode.empty() || mode == "auto" || (!conf.automaticMode.empty() && mode == conf.automaticMode)) {
        return Choice::Automatic;
    }
    if (mode == "foreign" || (!conf.foreignMode.empty() && mode == conf.foreignMode)) return Choice::Foreign;
    return std::nullopt;
}

int badMode(const std::string& mode, const ReaderConf& conf) {
    std::string codes;
    for (const auto& code : {conf.automaticMode, conf.foreignMode}) {
        if (!code.empty()) codes += ", " + code;
    }
    std::cerr << "--mode: '" << mode << "' is neither auto nor foreign"
              << (codes.empty() ? std::string() : " nor a mode code of reader.conf (" + codes.substr(2) + ")") << "\n";
    return kExitUsage;
}

// What the command line said: the values and which verb.
struct CommandLine {
    std::string profileDir = platform::textOf(defaultProfileDir());
    std::string mode;
    bool headless = false;
    bool asService = false;  // started by the Windows Service Control Manager
    std::string account;
    std::string accountPassword;
    std::string screenshot;
    std::string fixedScreenshot;
    bool json = false;
    int days = 7;
    std::string readFile;
    std::vector<std::string> parseFiles;
    bool pretty = false;
    air::Books parseBooks;
    std::string parseToday;
    reading::ImportFilter listFilter;
    std::int64_t showId = 0;
    CLI::App* check = nullptr;
    CLI::App* status = nullptr;
    CLI::App* list = nullptr;
    CLI::App* show = nullptr;
    CLI::App* once = nullptr;
    CLI::App* drain = nullptr;
    CLI::App* read = nullptr;
    CLI::App* parse = nullptr;
    CLI::App* hashCode = nullptr;
    CLI::App* service = nullptr;
    CLI::App* serviceInstall = nullptr;
    CLI::App* serviceUninstall = nullptr;
};

void defineVerbs(CLI::App& cli, CommandLine& c) {
    const std::string profileHelp = "folder of VKS.txt / Varnok.txt and reader.conf (default " +
                                    platform::textOf(platform::defaultProfileFolder()) + ", or $VARNOK_PROFILE_DIR)";
    const std::string modeHelp =
        "which reader: auto (the default), foreign (the foreign-transaction reader), or a mode-box code";
    auto withProfile = [&](CLI::App* app) { app->add_option("--profile-dir", c.profileDir, profileHelp); };
    auto withMode = [&](CLI::App* app) { app->add_option("--mode", c.mode, modeHelp); };
    withProfile(&cli);
    withMode(&cli);
    cli.add_flag("--headless", c.headless, "run the unattended daemon: polling cycle, log lines on stderr");
    // What the Windows service's command line says; not for people.
    cli.add_flag("--service", c.asService, "run as the Windows service (set by service install)")->group("");
    cli.add_option("--screenshot", c.screenshot,
                   "render the window offscreen, as it stands with this profile, to this PNG file and exit");
    cli.add_option("--screenshot-fixed", c.fixedScreenshot,
                   "render the window as the documentation shows it (no database) to this PNG file and exit");

    c.check = cli.add_subcommand("check", "start up against the database, print the settings, test the AIR folder");
    withProfile(c.check);
    c.status =
        cli.add_subcommand("status", "what was read, what failed and why, and what the reader waits for (reads only)");
    withProfile(c.status);
    withMode(c.status);
    c.status->add_flag("--json", c.json, "one JSON object instead of text");
    c.status->add_option("--days", c.days, "how many days the per-day counts cover, from 1 to 366 (7 if not given)")
        ->type_name("N")
        ->check(CLI::Range(1, 366).description(""));
    c.list =
        cli.add_subcommand("list", "the import list: the files read, newest first, and what came of each (reads only)");
    withProfile(c.list);
    c.list->add_flag("--json", c.json, "a JSON list of rows instead of text");
    c.list->add_option("--day", c.listFilter.day, "read on this day (YYYY-MM-DD)")->type_name("DAY");
    c.list->add_option("--outcome", c.listFilter.outcome, "posted, flagged, \"not a ticketing event\" or waiting")
        ->type_name("OUTCOME");
    c.list->add_option("--find", c.listFilter.find, "part of a ticket number, a passenger's name or the file's name")
        ->type_name("TEXT");
    c.list->add_option("--before", c.listFilter.before, "the next page: rows older than this id")->type_name("ID");
    c.list->add_option("--limit", c.listFilter.limit, "rows on a page, 1 to 1000 (50 if not given)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000).description(""));
    c.show = cli.add_subcommand("show", "one file of the import list: its record, its flag marked, and its tickets");
    withProfile(c.show);
    c.show->add_option("ID", c.showId, "the row's id, as list shows it")->required();
    c.show->add_flag("--json", c.json, "one JSON object instead of text");
    c.once = cli.add_subcommand("once",
                                "run one polling cycle, then exit (status 0: a file was read, "
                                "3: no file was waiting, 1: the read failed)");
    withProfile(c.once);
    withMode(c.once);
    c.drain = cli.add_subcommand("drain", "run polling cycles back to back until no next file is there");
    withProfile(c.drain);
    withMode(c.drain);
    c.read = cli.add_subcommand("read", "read and post one chosen AIR file by hand");
    c.read->add_option("FILE", c.readFile, "the AIR file; its number is the digits before the extension")->required();
    withProfile(c.read);
    c.parse = cli.add_subcommand("parse", "parse AIR files and print their tickets as JSON (no database)");
    c.parse->add_option("FILE", c.parseFiles, "AIR files")->required();
    c.parse->add_flag("--pretty", c.pretty, "indent the JSON");
    c.parse
        ->add_option("--today", c.parseToday,
                     "the date taken for today, dd/mm/yyyy (default: this machine's), for output that does not "
                     "change from day to day")
        ->type_name("DATE");
    c.parse->add_option("--currency", c.parseBooks.currency, "the books' currency: a total in another one is flagged")
        ->capture_default_str();
    c.parse
        ->add_option("--home-country", c.parseBooks.homeCountry,
                     "the country whose itineraries are domestic (two letters)")
        ->capture_default_str();
    c.hashCode = cli.add_subcommand(
        "hash-code", "read an operator unlock code from standard input and print the reader.conf lines that hold it");
    c.service = cli.add_subcommand("service", "register or remove the Windows service (run as administrator)");
    c.serviceInstall = c.service->add_subcommand(
        "install", "register the service: automatic start, restarted after a failure, an Event Log source");
    withProfile(c.serviceInstall);
    c.serviceInstall->add_option("--account", c.account,
                                 "the account it runs as (default: LocalSystem); its password is asked for, or read "
                                 "from standard input");
    // A password on the command line stays in the console's history and in the process list.
    c.serviceInstall->add_option("--password", c.accountPassword)->group("");
    c.serviceUninstall = c.service->add_subcommand("uninstall", "stop and remove the service");
    c.service->require_subcommand(1);
    cli.require_subcommand(0, 1);
}

// Every sub-agent's folder: there, and writable by this user, by the service's account and
// within the service's sandbox. A copy that cannot be made is tried again by the service, but
// the sub-agent waits for its files until someone mends the folder.
bool checkSubAgentFolders(Engine& engine) {
    std::vector<db::Row> rows;
    try {
        rows = db::Query(engine.MyConnection1(),
                         "select usersign, agentpath from subagent where agentpath is not null and agentpath <> '' "
                         "order by usersign")
                   .openAll();
    } catch (const std::exception& e) {
        spdlog::error("the sub-agents' folders cannot be listed: {}", e.what());
        return false;
    }
    bool ok = true;
    const std::string account = platform::serviceAccount();
    for (const auto& row : rows) {
        const std::string sign = row.text("usersign");
        const std::string folder = row.text("agentpath");
        std::vector<std::string> problems;
        std::error_code ec;
        if (!std::filesystem::is_directory(platform::pathOf(folder), ec)) {
            problems.push_back("it does not exist (or is not a folder)");
        } else {
            if (const auto p = platform::folderNotWritable(folder)) problems.push_back("cannot be written: " + *p);
            if (!account.empty()) {
                if (const auto p = platform::folderNotWritableBy(folder, account)) problems.push_back(*p);
            }
            if (const auto p = platform::sandboxRefuses(folder)) problems.push_back(*p);
        }
        if (problems.empty()) {
            std::cout << "sub-agent " << sign << ":        " << folder << " (copies can be written)\n";
            continue;
        }
        ok = false;
        for (const auto& p : problems) spdlog::error("sub-agent {}'s folder {}: {}", sign, folder, p);
    }
    return ok;
}

// The reader's lease table, without which nothing is read; and on a cluster (a Galera node, or
// a list of servers) a primary key on each table the reader writes, without which two nodes'
// writes to it are never found to conflict.
bool checkLeaseAndKeys(Engine& engine) {
    bool ok = true;
    try {
        if (!reading::ReaderLock::tableIsThere(engine.MyConnection1())) {
            spdlog::error("{}", reading::ReaderLock::missingTableAdvice(engine.MyConnection1().settings().database));
            ok = false;
        } else {
            const auto holder = reading::ReaderLock::holder(engine.MyConnection1());
            std::cout << "lease:             "
                      << (holder && holder->live ? "held by the " + holder->kind + " reader on " + holder->host +
                                                       " through " + holder->node + " until " + holder->until
                                                 : std::string("free"))
                      << "\n";
            if (const auto shortLease = leaseShorterThanCycle(engine.conf().leaseSeconds))
                spdlog::warn("{}", *shortLease);
        }
        if (!reading::importTableIsThere(engine.MyConnection1())) {
            spdlog::error("{}", reading::missingImportTableAdvice(engine.MyConnection1().settings().database));
            ok = false;
        }
        const auto wsrep = db::Query(engine.MyConnection1(),
                                     "select VARIABLE_VALUE as w from information_schema.GLOBAL_VARIABLES where "
                                     "VARIABLE_NAME = 'WSREP_ON'")
                               .open();
        const bool cluster = (wsrep && wsrep->text("w") == "ON") || !engine.MyConnection1().settings().servers.empty();
        if (!cluster) return ok;
        db::Query keys(
            engine.MyConnection1(),
            "select x.TABLE_NAME as name, x.ENGINE as engine from information_schema.TABLES x where "
            "x.TABLE_SCHEMA = DATABASE() and find_in_set(x.TABLE_NAME, :tables) and (x.ENGINE <> 'InnoDB' "
            "or not exists (select 1 from information_schema.TABLE_CONSTRAINTS c where c.TABLE_SCHEMA = "
            "x.TABLE_SCHEMA and c.TABLE_NAME = x.TABLE_NAME and c.CONSTRAINT_TYPE = 'PRIMARY KEY')) order by 1");
        std::string tables = std::string(reading::kLeaseTable) + "," + reading::kImportTable;
        for (const std::string_view table : core::tables::kWritten) tables += "," + std::string(table);
        keys.setText("tables", tables);
        std::string names;
        for (const auto& row : keys.openAll()) names += (names.empty() ? "" : ", ") + row.text("name");
        if (!names.empty()) {
            spdlog::error(
                "on a cluster every table the reader writes needs InnoDB and a primary key, and {} {}: "
                "run sql/cluster-keys.sql once (see README, \"Beyond one server\")",
                names, names.find(',') == std::string::npos ? "has none" : "have none");
            ok = false;
        } else {
            std::cout << "cluster:           every table the reader writes has a primary key\n";
        }
    } catch (const std::exception& e) {
        spdlog::error("the lease table and the tables' keys cannot be looked at: {}", e.what());
        return false;
    }
    return ok;
}

// check and status write nothing: no lock, so both can run beside the daemon.
int runReadOnlyVerb(const CommandLine& c, LogChannel& channel, core::SystemClock& clock) {
    Engine engine(channel, clock);
    // What only looks uses the read-only account of status.conf, where there is one.
    if (c.status->parsed() || c.list->parsed() || c.show->parsed()) engine.lookOnly();
    const StartupResult started = engine.startup(platform::pathOf(c.profileDir));
    // A script reading status --json gets JSON whatever happens, with the reason in "error".
    const bool json = c.status->parsed() && c.json;
    const auto jsonError = [&](const std::string& error, int status) {
        std::cout << nlohmann::ordered_json{{"error", error}}.dump(2, ' ', false,
                                                                   nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
        return status;
    };
    if (started.end == StartupResult::End::Quit) {
        return json ? jsonError(started.error, startupFailure(started)) : startupFailure(started);
    }
    if (c.list->parsed() || c.show->parsed()) {
        if (!started.profileApplied) return startupFailure(started);
        return c.list->parsed() ? runList(engine, c.listFilter, c.json) : runShow(engine, c.showId, c.json);
    }
    if (c.status->parsed()) {
        const auto choice = readerOfMode(c.mode, engine.conf());
        if (!choice)
            return json ? jsonError("--mode: '" + c.mode + "' is not a mode", kExitUsage)
                        : badMode(c.mode, engine.conf());
        // Without the database status still says why, and what the service said last.
        if (!started.settingsLoaded && !started.profileApplied) {
            return json ? jsonError(started.error, startupFailure(started)) : startupFailure(started);
        }
        return runStatus(engine, c.json, c.days, *choice == PollingCycle::ReaderChoice::Foreign);
    }
    printSettings(started, engine, platform::pathOf(c.profileDir));
    if (!started.settingsLoaded) return startupFailure(started);
    const std::string& folder = engine.state().settings.GenAirFilePath;
    if (const auto mapped = platform::mappedDriveWarning(folder)) spdlog::warn("the AIR folder {}", *mapped);
    bool ok = true;
    if (const auto problem = reading::folderProblem(folder)) {
        spdlog::error("{}; the reader could read nothing", *problem);
        ok = false;
    }
    ok = checkSubAgentFolders(engine) && ok;
    ok = checkLeaseAndKeys(engine) && ok;
    return ok ? kExitOk : kExitFailed;
}

int runManualRead(const CommandLine& c, Engine& engine, const StartupResult& started) {
    std::error_code ec;
    std::filesystem::path file = platform::pathOf(c.readFile);
    // "read AIR0042.AIR" names a file of the AIR folder more often than one of the current
    // folder: a bare name not found here is looked for there, and the log says which was read.
    const bool bare = !file.has_parent_path();
    const std::string& folder = engine.state().settings.GenAirFilePath;
    if (!std::filesystem::is_regular_file(file, ec) && bare && started.settingsLoaded && !folder.empty()) {
        const auto inFolder = platform::pathOf(folder) / file;
        if (std::filesystem::is_regular_file(inFolder, ec)) {
            spdlog::info("{} is not in the current folder; reading {} from the AIR folder", c.readFile,
                         platform::textOf(inFolder));
            file = inFolder;
        }
    }
    if (std::filesystem::exists(std::filesystem::symlink_status(file, ec)) &&
        !std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) {
        spdlog::error("{}: not a plain file (a folder, link, pipe or device by that name); nothing is read",
                      c.readFile);
        return kExitFailed;
    }
    if (!std::filesystem::is_regular_file(file, ec)) {
        spdlog::error("{}: no such file{}", c.readFile,
                      bare && !folder.empty() ? " here or in the AIR folder " + folder : std::string());
        return kExitFailed;
    }
    // A name without its number is a slip of the keyboard, not a record to book a failure for.
    try {
        (void)reading::fileNumberFromPath(platform::textOf(file));
    } catch (const std::exception& e) {
        spdlog::error("{}: not an AIR file name ({}); nothing is read", c.readFile, e.what());
        return kExitFailed;
    }
    if (!started.profileApplied) {
        spdlog::error("no database to post into; see the messages above");
        return kExitFailed;
    }
    const auto outcome = engine.manualReader().read(platform::textOf(std::filesystem::absolute(file, ec)));
    const std::string line = describe(outcome);
    if (outcome.result != reading::ReadOutcome::Result::Read &&
        outcome.result != reading::ReadOutcome::Result::Stopped) {
        spdlog::error("{}", line);
        // A table of ours missing is the administrator's to create: the line says what to run.
        return outcome.setupMissing ? kExitConfig : kExitFailed;
    }
    spdlog::info("{}", line);
    return kExitOk;
}

// The profile folder as the service is given it: whole, and without a separator at its end
// (a trailing backslash before the closing quote is where Windows' rules trip people up).
std::string serviceProfileFolder(const std::string& given) {
    std::error_code ec;
    std::string folder = platform::textOf(std::filesystem::absolute(platform::pathOf(given), ec));
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') &&
           !(folder.size() == 3 && folder[1] == ':')) {
        folder.pop_back();
    }
    return folder;
}

// What the service will meet when it starts, as far as it can be seen without the database:
// true with what it found, or false with why it would not start.
bool serviceStartupCheck(const std::string& profileDir, core::SystemClock& clock, std::string& said) {
    core::RecordingChannel told;
    Engine engine(told, clock);
    const StartupResult started = engine.configure(platform::pathOf(profileDir));
    if (started.profileApplied) {
        const auto& db = engine.MyConnection1().settings();
        said = "the profile in " + profileDir + " loads (" + started.profileSource + ") and " +
               platform::textOf(engine.conf().file) + " parses; the service connects to " + db.user + "@" + db.server +
               ":" + std::to_string(db.port) + ", database " + db.database;
        return true;
    }
    for (const auto& entry : told.entries) said += (said.empty() ? "" : "; ") + entry.text;
    if (said.empty()) said = "the profile in " + profileDir + " could not be applied";
    return false;
}

// service install and uninstall: what was done, or one line saying why not.
int runServiceVerb(const CommandLine& c, core::SystemClock& clock) {
    try {
        if (c.serviceUninstall->parsed()) {
            std::cout << platform::uninstallService(kServiceName) << "\n";
            return kExitOk;
        }
        if (!c.accountPassword.empty()) {
            spdlog::error(
                "service install: --password is not taken, a password on the command line stays in the console's "
                "history; give --account alone and type the password when asked (or pipe it to standard input)");
            return kExitUsage;
        }
        platform::ServiceSettings s;
        s.name = kServiceName;
        const std::string profile = serviceProfileFolder(c.profileDir);
        s.commandLine = platform::windowsCommandLine(
            {platform::textOf(platform::selfPath()), "--headless", "--service", "--profile-dir", profile});
        s.account = c.account;
        if (!s.account.empty()) s.password = platform::readHiddenLine("Password of " + s.account + ": ");
        for (const auto& line : platform::installService(s)) std::cout << line << "\n";
        std::string found;
        if (!serviceStartupCheck(profile, clock, found)) {
            std::cout << "start-up check: " << found << std::endl;
            spdlog::error(
                "the service is installed but will not start until this is mended; then run "
                "\"varnok-reader check\"");
            return kExitConfig;
        }
        std::cout << "start-up check: " << found << "\n";
        std::cout << "start it with: sc start " << kServiceName << "\n";
        return kExitOk;
    } catch (const std::runtime_error& e) {
        spdlog::error("service: {}", e.what());
        return kExitFailed;
    }
}

// Every other verb reads and posts: only one copy may do that on a machine.
int runPostingVerb(const CommandLine& c, LogChannel& channel, core::SystemClock& clock) {
    std::unique_ptr<SingleInstanceGuard> guard;
    try {
        guard = SingleInstanceGuard::acquire(kSingleInstanceName);
    } catch (const std::runtime_error& e) {
        spdlog::error("{}", e.what());
        return kExitFailed;
    }
    if (!guard) {
        channel.systemError("Error", kOneCopyMessage);
        return kExitFailed;
    }
    Engine engine(channel, clock);
    const auto profileDir = platform::pathOf(c.profileDir);
    if (c.read->parsed()) {
        const StartupResult started = engine.startup(profileDir);
        if (started.end == StartupResult::End::Quit) return startupFailure(started);
        return runManualRead(c, engine, started);
    }
    const StartupResult started = engine.configure(profileDir);
    if (started.end == StartupResult::End::Quit) return startupFailure(started);
    if (!started.profileApplied) {
        // The profile's error has been told; a second line would only repeat it.
        if (!started.configError) spdlog::error("no database to read into; nothing is read");
        return startupFailure(started);
    }
    const auto choice = readerOfMode(c.mode, engine.conf());
    if (!choice) return badMode(c.mode, engine.conf());
    PollingCycle cycle(engine);
    cycle.choice = *choice;
    // A database that is down (or a company row not there yet) is waited for, as any outage:
    // the daemon for as long as it takes, once and drain for outage_wait.
    cycle.loadSettings();
    // A run started right after another one ended (or was killed) may find the server still
    // holding the other's lock for as long as that one's last statement runs.
    if (c.once->parsed() || c.drain->parsed()) engine.readerLock().waitSeconds = kLockWaitSeconds;
    if (c.once->parsed()) return runOnce(cycle, engine);
    if (c.drain->parsed()) return runDrain(cycle, engine);
    return runDaemon(engine, cycle, profileDir, *choice == PollingCycle::ReaderChoice::Foreign ? "foreign" : "auto");
}

// The daemon under the Windows Service Control Manager: the same loop, reported to it as
// starting, running and stopping, its lines in the Event Log and a log file.
int runAsWindowsService(const CommandLine& c, LogChannel& channel, core::SystemClock& clock) {
    int status = kExitFailed;
    const bool ran = platform::runAsService(
        kServiceName,
        [&] {
            addServiceLogSinks();
            // The service runs on the Service Control Manager's thread, outside main()'s guard:
            // whatever escapes is said in the log (and the Event Log), never a silent abort.
            try {
                return runPostingVerb(c, channel, clock);
            } catch (const std::exception& e) {
                spdlog::critical("the service ends: {}", e.what());
            } catch (...) {
                spdlog::critical("the service ends: an unknown error");
            }
            return kExitFailed;
        },
        status);
    if (!ran) {
        spdlog::error("--service is for the Service Control Manager; run the reader with --headless instead");
        return kExitUsage;
    }
    return status;
}

}  // namespace

int runCli(int argc, char** argv, const WindowHooks& hooks) {
    CLI::App cli{
        "Varnok Ticket Reader: reads the AIR files of the reservation system in number order and posts "
        "every ticket into the agency's accounting database.",
        "varnok-reader"};
    cli.set_version_flag("--version", kVersionText);
    cli.footer(
        "With no verb and without --headless the window opens (varnok-reader-window), where a display is.\n"
        "Exit status: 0 done as asked; 1 failed (one line on stderr says why: the database, a file, a lock); "
        "2 a mistake on the command line; 3 once: no file was waiting; 78 the settings are wrong or cannot be "
        "read (the profile, reader.conf): mend them, starting again changes nothing.");
    CommandLine c;
    defineVerbs(cli, c);
    platform::routeStandardStreams();
    // UTF-8 arguments, whatever the system handed main(): an Arabic folder name stays whole.
    std::vector<std::string> arguments = platform::commandLineArguments(argc, argv);
    std::vector<char*> utf8Argv;
    utf8Argv.reserve(arguments.size() + 1);
    for (auto& a : arguments) utf8Argv.push_back(a.data());
    utf8Argv.push_back(nullptr);
    try {
        cli.parse(static_cast<int>(arguments.size()), utf8Argv.data());
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        cli.exit(e);
        return kExitUsage;
    }
    setUpLogging();
    LogChannel channel;
    core::SystemClock clock;

    if (c.parse->parsed()) {
        text::Date today = clock.today();
        if (!c.parseToday.empty()) {
            try {
                today = text::parseDate(c.parseToday);
            } catch (const text::ConversionError& e) {
                std::cerr << "--today: " << e.what() << "\n";
                return kExitUsage;
            }
        }
        return runParse(c.parseFiles, c.pretty, today, c.parseBooks);
    }
    if (c.hashCode->parsed()) return runHashCode();
    if (c.service->parsed()) return runServiceVerb(c, clock);
    if (!c.screenshot.empty() || !c.fixedScreenshot.empty()) {
        const bool fixed = c.screenshot.empty();
        return hooks.screenshot ? hooks.screenshot(argc, argv, fixed ? c.fixedScreenshot : c.screenshot,
                                                   platform::pathOf(c.profileDir), fixed)
                                : launchWindow(argv, false);
    }
    const bool windowed = !c.headless && cli.get_subcommands().empty();
    if (windowed) {
        return hooks.runWindow ? hooks.runWindow(argc, argv, platform::pathOf(c.profileDir)) : launchWindow(argv, true);
    }
    if (c.check->parsed() || c.status->parsed() || c.list->parsed() || c.show->parsed())
        return runReadOnlyVerb(c, channel, clock);
    if (c.asService) return runAsWindowsService(c, channel, clock);
    return runPostingVerb(c, channel, clock);
}

}  // namespace varnok::app
