// Verbs and options of varnok-reader.
#include "app/cli.hpp"

#include <spdlog/spdlog.h>
#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>

#include "app/daemon.hpp"
#include "app/engine.hpp"
#include "app/log_channel.hpp"
#include "app/polling_cycle.hpp"
#include "app/profile.hpp"
#include "app/single_instance.hpp"
#include "app/ticket_json.hpp"
#include "app/unlock_code.hpp"
#include "reading/stall_watch.hpp"

namespace varnok::app {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNothingToRead = 2;
constexpr int kExitNotAvailable = 3;

constexpr const char* kVersionText = "varnok-reader 4.84";

void printSettings(const StartupResult& started, const Engine& engine) {
    const auto& s = engine.state.settings;
    const auto& c1 = engine.MyConnection1.settings();
    const auto& c2 = engine.MyConnection2.settings();
    std::cout << "profile:            " << started.profileSource << "\n"
              << "MyConnection1:      " << c1.user << "@" << c1.server << ":" << c1.port << "/" << c1.database << "\n"
              << "MyConnection2:      " << c2.user << "@" << c2.server << ":" << c2.port << "/" << c2.database << "\n"
              << "character set:      " << c1.charset << ", stored texts in " << c1.codepage << "\n";
    if (!s.loaded) {
        std::cout << "company settings:   not loaded\n";
        return;
    }
    std::cout << "company:            " << s.GenCompID << " " << s.compname << " / " << s.compename << "\n"
              << "AIR folder:         " << s.GenAirFilePath << "\n"
              << "AIR file names:     " << s.GenAirfileFormat << "[" << s.GenAirFileLong << "]" << s.GenAirFileSuffix
              << "\n"
              << "agent folder:       " << s.GenAgentFilesPath << "\n"
              << "exchange commission:" << (s.GenisExZero == 0 ? " none (isexzero 0)" : " kept") << "\n"
              << "refund agency:      " << (s.GenRFAccount.empty() ? "(the ticket's own agent)" : s.GenRFAccount)
              << (s.GenRFAccountGL.empty() ? "" : " account " + s.GenRFAccountGL) << "\n"
              << "agency 998899 acct: " << (s.GenNOFTGLAccNo.empty() ? "(missing)" : s.GenNOFTGLAccNo) << "\n"
              << "agency 778877 acct: " << (s.GenInactiveGLAccNo.empty() ? "(missing)" : s.GenInactiveGLAccNo) << "\n";
}

// --mode: "auto" (or nothing) for the automatic reader, "foreign" for the foreign-transaction
// reader's code from reader.conf, anything else is put into the mode box as it stands.
bool applyMode(const std::string& mode, Engine& engine) {
    std::string& box = engine.state.controls.Edit2;
    if (mode.empty() || mode == "auto") {
        box.clear();
    } else if (mode == "foreign") {
        if (engine.conf.foreignMode.empty()) {
            spdlog::error("--mode foreign needs foreign_mode under [reader] in {}", engine.conf.file.string());
            return false;
        }
        box = engine.conf.foreignMode;
    } else {
        box = mode;
    }
    return true;
}

std::chrono::duration<double> outageWait(const Engine& engine) {
    return std::chrono::duration<double>(engine.conf.outageWait);
}

// Exit status of "once": 0 a file was read, 2 no file was waiting, 1 the read failed or the
// database stayed out for longer than outage_wait.
int runOnce(PollingCycle& cycle, const Engine& engine) {
    const DrainSummary d = drain(cycle, outageWait(engine), true);
    if (!d.stoppedBy.empty()) spdlog::error("{}", d.stoppedBy);
    if (d.failures > 0) return kExitFailed;
    if (d.files == 0) spdlog::info("no file waiting");
    return d.files > 0 ? kExitOk : kExitNothingToRead;
}

int runDrain(PollingCycle& cycle, const Engine& engine) {
    const DrainSummary d = drain(cycle, outageWait(engine));
    if (!d.stoppedBy.empty()) spdlog::error("{}", d.stoppedBy);
    std::cout << "drain: " << d.files << " file(s) read, " << d.tickets << " ticket(s) posted, " << d.failures
              << " failed" << std::endl;
    return d.failures == 0 ? kExitOk : kExitFailed;
}

// Reads the code without echoing it on a terminal, and prints the reader.conf lines.
int runHashCode() {
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (terminal) {
        std::cerr << "Operator unlock code: " << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string code;
    std::getline(std::cin, code);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (code.empty()) {
        std::cerr << "hash-code: no code given\n";
        return kExitFailed;
    }
    std::cout << "[operator]\nunlock_code = \"" << hashUnlockCode(code) << "\"\n";
    return kExitOk;
}

// Parse only: one JSON object per file, in an array, checked as the reader checks a file. Exit
// 1 when a file has an error or a flag; each such file also gets one line on stderr.
int runParse(const std::vector<std::string>& files, bool pretty, const text::Date& today, const std::string& currency) {
    const text::CodePage codePage("CP1256");
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    bool failed = false;
    for (const auto& name : files) {
        try {
            const auto file = air::AirFile::load(name, codePage);
            all.push_back(parseFileJson(file, name, today, currency));
        } catch (const std::runtime_error& e) {
            all.push_back({{"file", name},
                           {"kind", nullptr},
                           {"error", e.what()},
                           {"flags", nlohmann::ordered_json::array()},
                           {"tickets", nlohmann::ordered_json::array()}});
        }
        const std::string problem = parseProblem(all.back());
        if (!problem.empty()) {
            std::cerr << name << ": " << problem << "\n";
            failed = true;
        }
    }
    std::cout << all.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return failed ? kExitFailed : kExitOk;
}

}  // namespace

int runCli(int argc, char** argv, const WindowHooks& hooks) {
    CLI::App cli{
        "Varnok Ticket Reader: reads the AIR files of the reservation system in number order and posts "
        "every ticket into the agency's accounting database.",
        "varnok-reader"};
    cli.set_version_flag("--version", kVersionText);
    std::string profileDir = defaultProfileDir().string();
    cli.add_option("--profile-dir", profileDir,
                   "folder of VKS.txt / Varnok.txt and reader.conf (default /etc/varnok/, or $VARNOK_PROFILE_DIR)")
        ->capture_default_str();
    bool headless = false;
    std::string mode;
    cli.add_flag("--headless", headless, "run the unattended daemon: polling cycle, log lines on stderr");
    cli.add_option("--mode", mode,
                   "the mode box for --headless, once and drain: auto (the default), foreign, or a mode-box code");
    std::string screenshot;
    cli.add_option("--screenshot", screenshot, "render the window offscreen to this PNG file and exit");

    // Options of the program may follow a verb: "varnok-reader once --profile-dir DIR".
    cli.fallthrough();
    auto* check = cli.add_subcommand("check", "start up against the database and print the settings it loaded");
    auto* once = cli.add_subcommand("once",
                                    "run one polling cycle, then exit (status 0: a file was read, "
                                    "2: no file was waiting, 1: the read failed)");
    auto* drain = cli.add_subcommand("drain", "run polling cycles back to back until no next file is there");
    std::string readFile;
    auto* read = cli.add_subcommand("read", "read and post one chosen AIR file by hand");
    read->add_option("FILE", readFile, "the AIR file")->required();
    std::vector<std::string> parseFiles;
    bool pretty = false;
    auto* parse = cli.add_subcommand("parse", "parse AIR files and print their tickets as JSON (no database)");
    parse->add_option("FILE", parseFiles, "AIR files")->required();
    parse->add_flag("--pretty", pretty, "indent the JSON");
    std::string parseCurrency = "LYD";
    parse->add_option("--currency", parseCurrency, "the books' currency: a total in another one is flagged")
        ->capture_default_str();
    auto* hashCode = cli.add_subcommand(
        "hash-code", "read an operator unlock code from standard input and print the reader.conf lines that hold it");
    cli.require_subcommand(0, 1);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    setUpLogging();
    LogChannel channel;
    core::SystemClock clock;

    auto notYet = [](const char* what) {
        spdlog::error("{} is not yet available in this version", what);
        return kExitNotAvailable;
    };
    if (parse->parsed()) return runParse(parseFiles, pretty, clock.today(), parseCurrency);
    if (hashCode->parsed()) return runHashCode();
    if (!screenshot.empty())
        return hooks.screenshot ? hooks.screenshot(argc, argv, screenshot) : notYet("--screenshot");
    const bool windowed = !headless && !check->parsed() && !once->parsed() && !drain->parsed() && !read->parsed();
    if (windowed) return hooks.runWindow ? hooks.runWindow(argc, argv, profileDir) : notYet("the window");

    if (check->parsed()) {
        Engine engine(channel, clock);
        const StartupResult started = engine.startup(profileDir);
        if (started.end == StartupResult::End::Quit) return kExitFailed;
        printSettings(started, engine);
        if (!started.settingsLoaded) return kExitFailed;
        if (const auto problem = reading::folderProblem(engine.state.settings.GenAirFilePath)) {
            spdlog::error("{}; the reader could read nothing", *problem);
            return kExitFailed;
        }
        return kExitOk;
    }

    // Every other verb reads and posts: only one copy may do that on a machine.
    std::unique_ptr<SingleInstanceGuard> guard;
    try {
        guard = SingleInstanceGuard::acquire();
    } catch (const std::runtime_error& e) {
        spdlog::error("{}", e.what());
        return kExitFailed;
    }
    if (!guard) {
        channel.systemError("Error", kOneCopyMessage);
        return kExitFailed;
    }
    Engine engine(channel, clock);
    const StartupResult started = engine.startup(profileDir);
    if (started.end == StartupResult::End::Quit) return kExitFailed;
    if (read->parsed()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(readFile, ec)) {
            spdlog::error("{}: no such file", readFile);
            return kExitFailed;
        }
        if (!started.profileApplied) {
            spdlog::error("no database to post into; see the messages above");
            return kExitFailed;
        }
        const auto outcome = engine.manualReader().read(std::filesystem::absolute(readFile).string());
        const std::string line = describe(outcome);
        if (outcome.result == reading::ReadOutcome::Result::Failed) {
            spdlog::error("{}", line);
            return kExitFailed;
        }
        spdlog::info("{}", line);
        return kExitOk;
    }

    // Unattended, a reader without its company settings could only look in the wrong place.
    if (!started.settingsLoaded) {
        spdlog::error("the company settings could not be loaded from the database; nothing is read");
        return kExitFailed;
    }
    if (!applyMode(mode, engine)) return kExitFailed;
    PollingCycle cycle(engine);
    if (once->parsed()) return runOnce(cycle, engine);
    if (drain->parsed()) return runDrain(cycle, engine);
    return runDaemon(engine, cycle);
}

}  // namespace varnok::app
