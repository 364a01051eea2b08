// Verbs and options of varnok-reader.
#include "app/cli.hpp"

#include "app/engine.hpp"
#include "app/log_channel.hpp"
#include "app/profile.hpp"
#include "app/single_instance.hpp"
#include "app/ticket_json.hpp"

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include <iostream>
#include <optional>

namespace varnok::app {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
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

// Parse only: one JSON object per file, in an array. Exit 1 when a file failed a conversion.
int runParse(const std::vector<std::string>& files, bool pretty, const text::Date& today) {
    const text::CodePage codePage("CP1256");
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    bool failed = false;
    for (const auto& name : files) {
        try {
            const auto file = air::AirFile::load(name, codePage);
            all.push_back(parseFileJson(file, name, today));
            failed = failed || !all.back()["error"].is_null();
        } catch (const std::runtime_error& e) {
            all.push_back({{"file", name}, {"kind", nullptr}, {"error", e.what()}, {"tickets", nlohmann::ordered_json::array()}});
            failed = true;
        }
    }
    std::cout << all.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return failed ? kExitFailed : kExitOk;
}

}  // namespace

int runCli(int argc, char** argv) {
    CLI::App cli{"Varnok Ticket Reader: reads the AIR files of the reservation system in number order and posts "
                 "every ticket into the agency's accounting database.",
                 "varnok-reader"};
    cli.set_version_flag("--version", kVersionText);
    std::string profileDir = defaultProfileDir().string();
    cli.add_option("--profile-dir", profileDir,
                   "folder of VKS.txt / Varnok.txt and reader.conf (default /etc/varnok/, or $VARNOK_PROFILE_DIR)")
        ->capture_default_str();
    bool headless = false;
    cli.add_flag("--headless", headless, "run the unattended daemon: polling cycle, log lines on stderr");
    std::string screenshot;
    cli.add_option("--screenshot", screenshot, "render the window offscreen to this PNG file and exit");

    // Options of the program may follow a verb: "varnok-reader once --profile-dir DIR".
    cli.fallthrough();
    auto* check = cli.add_subcommand("check", "start up against the database and print the settings it loaded");
    std::string mode;
    auto* once = cli.add_subcommand("once", "run one polling cycle, then exit");
    once->add_option("--mode", mode, "the mode box: empty or the automatic-reader code, or the foreign code");
    auto* drain = cli.add_subcommand("drain", "run polling cycles back to back until no next file is there");
    drain->add_option("--mode", mode, "the mode box, as for once");
    std::string readFile;
    auto* read = cli.add_subcommand("read", "read and post one chosen AIR file by hand");
    read->add_option("FILE", readFile, "the AIR file")->required();
    std::vector<std::string> parseFiles;
    bool pretty = false;
    auto* parse = cli.add_subcommand("parse", "parse AIR files and print their tickets as JSON (no database)");
    parse->add_option("FILE", parseFiles, "AIR files")->required();
    parse->add_flag("--pretty", pretty, "indent the JSON");
    auto* hashCode = cli.add_subcommand("hash-code", "print the reader.conf line for an operator unlock code");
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
    if (parse->parsed()) return runParse(parseFiles, pretty, clock.today());
    if (hashCode->parsed()) return notYet("hash-code");
    if (!screenshot.empty()) return notYet("--screenshot");

    if (check->parsed()) {
        Engine engine(channel, clock);
        const StartupResult started = engine.startup(profileDir);
        if (started.end == StartupResult::End::Quit) return kExitFailed;
        printSettings(started, engine);
        return started.settingsLoaded ? kExitOk : kExitFailed;
    }

    // Every other verb reads and posts: only one copy may do that on a machine.
    const auto guard = SingleInstanceGuard::acquire();
    if (!guard) {
        channel.systemError("Error", kOneCopyMessage);
        return kExitFailed;
    }
    Engine engine(channel, clock);
    const StartupResult started = engine.startup(profileDir);
    if (started.end == StartupResult::End::Quit) return kExitFailed;
    if (once->parsed()) return notYet("once");
    if (drain->parsed()) return notYet("drain");
    if (read->parsed()) return notYet("read");
    if (headless) return notYet("the polling cycle");
    return notYet("the window");
}

}  // namespace varnok::app
