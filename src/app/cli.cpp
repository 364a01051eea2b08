// Verbs and options of varnok-reader, and where each goes.
#include "app/cli.hpp"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "app/cli_verbs.hpp"
#include "app/daemon.hpp"
#include "app/log_channel.hpp"
#include "app/profile.hpp"
#include "app/single_instance.hpp"
#include "reading/stall_watch.hpp"

namespace varnok::app {
namespace {

const std::string kVersionText = std::string("varnok-reader ") + VARNOK_VERSION;

constexpr const char* kNoWindowHint =
    "run the unattended reader with --headless, or a verb: check, status, once, drain, read, parse, hash-code "
    "(varnok-reader --help)";

// The window is a program of its own, so that a server needs no desktop libraries for the
// reader. It is looked for beside this one.
int launchWindow(char** argv, bool needsDisplay) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto window = self.parent_path() / "varnok-reader-window";
    if (ec || !std::filesystem::exists(window, ec)) {
        std::cerr << "varnok-reader: the window (varnok-reader-window) is not installed; " << kNoWindowHint << "\n";
        return kExitUsage;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (needsDisplay && (x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        std::cerr << "varnok-reader: no display for the window here; " << kNoWindowHint << "\n";
        return kExitUsage;
    }
    std::string path = window.string();
    argv[0] = path.data();
    ::execv(path.c_str(), argv);
    std::cerr << "varnok-reader: cannot start " << path << ": " << std::strerror(errno) << "\n";
    return kExitFailed;
}

// --mode: "auto" (or nothing) for the automatic reader, "foreign" for the foreign-transaction
// reader, anything else is put into the mode box as it stands (an operator's code reads nothing).
void applyMode(const std::string& mode, Engine& engine, PollingCycle& cycle) {
    if (mode.empty() || mode == "auto") {
        cycle.choice = PollingCycle::ReaderChoice::Automatic;
    } else if (mode == "foreign") {
        cycle.choice = PollingCycle::ReaderChoice::Foreign;
    } else {
        engine.state.controls.Edit2 = mode;
    }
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
        "Exit status: 0 done as asked, 1 failed (one line on stderr says why), 2 a mistake on the command line "
        "(and for once: no file was waiting).");
    std::string profileDir = defaultProfileDir().string();
    std::string mode;
    const std::string profileHelp =
        "folder of VKS.txt / Varnok.txt and reader.conf (default /etc/varnok/, or $VARNOK_PROFILE_DIR)";
    const std::string modeHelp =
        "which reader: auto (the default), foreign (the foreign-transaction reader), or a mode-box code";
    auto withProfile = [&](CLI::App* app) { app->add_option("--profile-dir", profileDir, profileHelp); };
    auto withMode = [&](CLI::App* app) { app->add_option("--mode", mode, modeHelp); };
    withProfile(&cli);
    withMode(&cli);
    bool headless = false;
    cli.add_flag("--headless", headless, "run the unattended daemon: polling cycle, log lines on stderr");
    std::string screenshot;
    cli.add_option("--screenshot", screenshot, "render the window offscreen to this PNG file and exit");

    auto* check = cli.add_subcommand("check", "start up against the database, print the settings, test the AIR folder");
    withProfile(check);
    bool json = false;
    int days = 7;
    auto* status =
        cli.add_subcommand("status", "what was read, what failed and why, and what the reader waits for (reads only)");
    withProfile(status);
    withMode(status);
    status->add_flag("--json", json, "one JSON object instead of text");
    status->add_option("--days", days, "how many days the counts go back")
        ->check(CLI::Range(1, 366))
        ->capture_default_str();
    auto* once = cli.add_subcommand("once",
                                    "run one polling cycle, then exit (status 0: a file was read, "
                                    "2: no file was waiting, 1: the read failed)");
    withProfile(once);
    withMode(once);
    auto* drain = cli.add_subcommand("drain", "run polling cycles back to back until no next file is there");
    withProfile(drain);
    withMode(drain);
    std::string readFile;
    auto* read = cli.add_subcommand("read", "read and post one chosen AIR file by hand");
    read->add_option("FILE", readFile, "the AIR file; its number is the digits before the extension")->required();
    withProfile(read);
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

    if (parse->parsed()) return runParse(parseFiles, pretty, clock.today(), parseCurrency);
    if (hashCode->parsed()) return runHashCode();
    if (!screenshot.empty()) {
        return hooks.screenshot ? hooks.screenshot(argc, argv, screenshot) : launchWindow(argv, false);
    }
    const bool windowed = !headless && cli.get_subcommands().empty();
    if (windowed) return hooks.runWindow ? hooks.runWindow(argc, argv, profileDir) : launchWindow(argv, true);

    if (check->parsed() || status->parsed()) {
        // Neither writes: no lock, so both can run beside the daemon.
        Engine engine(channel, clock);
        const StartupResult started = engine.startup(profileDir);
        if (started.end == StartupResult::End::Quit) return kExitFailed;
        if (status->parsed()) {
            if (!started.settingsLoaded) return kExitFailed;
            return runStatus(engine, json, days, mode == "foreign");
        }
        printSettings(started, engine, profileDir);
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
        if (outcome.result != reading::ReadOutcome::Result::Read &&
            outcome.result != reading::ReadOutcome::Result::Stopped) {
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
    PollingCycle cycle(engine);
    applyMode(mode, engine, cycle);
    if (once->parsed()) return runOnce(cycle, engine);
    if (drain->parsed()) return runDrain(cycle, engine);
    return runDaemon(engine, cycle, profileDir, mode.empty() ? "auto" : mode);
}

}  // namespace varnok::app
