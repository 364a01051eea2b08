// The command line's verbs other than the daemon: check, once, drain, parse, hash-code.
#include "app/cli_verbs.hpp"

#include <spdlog/spdlog.h>

#include <iostream>

#include "app/ticket_json.hpp"
#include "app/unlock_code.hpp"
#include "platform/paths.hpp"
#include "platform/prompt.hpp"

namespace varnok::app {

std::string readerOptions(const ReaderConf& c) {
    auto number = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    const std::string files =
        c.filesPerTick ? std::to_string(*c.filesPerTick) : "unset (every waiting file; the window one)";
    return "settle_seconds " + number(c.settleSeconds) + ", files_per_tick " + files + ", watch_folder " +
           (c.watchFolder ? "on" : "off") + ", incomplete_after " + number(c.incompleteAfter) + " s, outage_wait " +
           number(c.outageWait) + " s, currency " + c.currency + ", air_codepage " + c.airCodepage +
           ", timeouts connect " + std::to_string(c.connectTimeout) + " s / read " + std::to_string(c.readTimeout) +
           " s / write " + std::to_string(c.writeTimeout) + " s";
}

void printSettings(const StartupResult& started, const Engine& engine, const std::filesystem::path& profileDir) {
    const auto& s = engine.state().settings;
    // The client library talks to "localhost" through a Unix socket, never the port.
    auto where = [](const db::ConnectionSettings& c) {
        const std::string database = c.database.empty() ? "(no database)" : c.database;
        if (c.server == "localhost") {
            return c.user + "@localhost through the socket " +
                   (c.socket.empty() ? std::string("the client library knows") : c.socket) + ", database " + database;
        }
        return c.user + "@" + c.server + ":" + std::to_string(c.port) + ", database " + database;
    };
    const auto& c1 = engine.MyConnection1().settings();
    const auto& c2 = engine.MyConnection2().settings();
    std::cout << "profile folder:     " << platform::textOf(profileDir) << "\n"
              << "profile:            " << (started.profileSource.empty() ? "(none)" : started.profileSource) << "\n"
              << "reader.conf:        " << platform::textOf(engine.conf().file) << "\n"
              << "reader options:     " << readerOptions(engine.conf()) << "\n";
    if (!started.profileApplied) {
        // The built-in connections would be a server nobody named: none is shown.
        std::cout << "connections:        none (the profile above is not applied; see the error)\n";
        return;
    }
    std::cout << "main connection:    " << where(c1) << "\n"
              << "second connection:  " << where(c2) << " (company settings, operators)\n"
              << "character set:      " << c1.charset << ", stored texts in " << c1.codepage << "\n";
    if (!s.loaded) {
        std::cout << "company settings:   not loaded\n";
        return;
    }
    std::cout << "company:            " << s.GenCompID << " " << s.compname << " / " << s.compename << "\n"
              << "AIR folder:         " << s.GenAirFilePath << "\n"
              << "AIR file names:     " << s.GenAirfileFormat << "[" << s.GenAirFileLong << "]" << s.GenAirFileSuffix
              << "\n"
              << "agent folder:       " << (s.GenAgentFilesPath.empty() ? "(none)" : s.GenAgentFilesPath) << "\n"
              << "exchange commission:" << (s.GenisExZero == 0 ? " none (isexzero 0)" : " kept") << "\n"
              << "refund agency:      " << (s.GenRFAccount.empty() ? "(the ticket's own agent)" : s.GenRFAccount)
              << (s.GenRFAccountGL.empty() ? "" : " account " + s.GenRFAccountGL) << "\n"
              << "agency 998899 acct: " << (s.GenNOFTGLAccNo.empty() ? "(missing)" : s.GenNOFTGLAccNo) << "\n"
              << "agency 778877 acct: " << (s.GenInactiveGLAccNo.empty() ? "(missing)" : s.GenInactiveGLAccNo) << "\n";
}

std::chrono::duration<double> outageWait(const Engine& engine) {
    return std::chrono::duration<double>(engine.conf().outageWait);
}

// Exit status of "once": 0 a file was read, 3 no file was waiting, 1 the read failed or the
// database stayed out for longer than outage_wait.
int runOnce(PollingCycle& cycle, const Engine& engine) {
    const DrainSummary d = drain(cycle, outageWait(engine), true);
    if (!d.stoppedBy.empty()) spdlog::error("{}", d.stoppedBy);
    if (d.setupMissing) return kExitConfig;
    if (d.failures > 0 || d.refused) return kExitFailed;
    if (d.files == 0) spdlog::info("no file waiting");
    return d.files > 0 ? kExitOk : kExitNothingToRead;
}

int runDrain(PollingCycle& cycle, const Engine& engine) {
    const DrainSummary d = drain(cycle, outageWait(engine));
    if (!d.stoppedBy.empty()) spdlog::error("{}", d.stoppedBy);
    std::cout << "drain: " << d.files << " file(s) read, " << d.tickets << " ticket(s) posted, " << d.failures
              << " failed" << std::endl;
    if (d.setupMissing) return kExitConfig;
    return d.failures == 0 && !d.refused ? kExitOk : kExitFailed;
}

// Reads the code without echoing it on a terminal, and prints the reader.conf lines.
int runHashCode() {
    const std::string code = platform::readHiddenLine("Operator unlock code: ");
    if (code.empty()) {
        std::cerr << "hash-code: no code given\n";
        return kExitFailed;
    }
    std::cout << "[operator]\nunlock_code = \"" << hashUnlockCode(code) << "\"\n";
    return kExitOk;
}

// Parse only: one JSON object per file and line (JSON Lines), written as each file is parsed,
// so that memory stays flat whatever the number of files; --pretty indents each object.
// Checked as the reader checks a file: exit 1 when a file has an error or a flag, each such
// file also getting one line on stderr.
int runParse(const std::vector<std::string>& files, bool pretty, const text::Date& today, const air::Books& books) {
    const text::CodePage codePage("CP1256");
    bool failed = false;
    // Lines leave in blocks of about 64 KB: a write per file would cost more than its parse.
    std::string block;
    constexpr std::size_t kBlock = 1 << 16;
    auto emit = [&](bool last) {
        if (block.size() < kBlock && !last) return;
        std::cout.write(block.data(), static_cast<std::streamsize>(block.size()));
        block.clear();
    };
    for (const auto& name : files) {
        ParsedFile out;
        try {
            out = parseFileLine(air::AirFile::load(name, codePage), name, today, books);
        } catch (const std::runtime_error& e) {
            out = unreadableFileLine(name, e.what());
        }
        block += pretty ? nlohmann::ordered_json::parse(out.json).dump(2) : out.json;
        block += '\n';
        if (!out.problem.empty()) {
            emit(true);  // the file's line before its complaint, as a reader of both expects
            std::cerr << (name + ": " + out.problem + "\n");  // one write, not four
            failed = true;
        }
        emit(false);
    }
    emit(true);
    std::cout.flush();
    return failed ? kExitFailed : kExitOk;
}

}  // namespace varnok::app
