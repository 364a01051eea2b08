// Draining a backlog: 1,000 numbered sale files, every other one with two tickets (1,500
// tickets), read and posted in one process with files_per_tick unlimited, against the
// private server (scripts/test-db).
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/engine.hpp"
#include "app/polling_cycle.hpp"
#include "bench_database.hpp"
#include "db/query.hpp"

using namespace varnok;
using varnok::bench::client;
using varnok::bench::env;
using varnok::bench::run;

namespace {

// Each file that keeps two tickets also keeps its own number, so the drain must see exactly this
// many files.
constexpr int kFiles = 1000;
// Odd-numbered files keep two tickets and even-numbered ones keep one: 500 × 2 + 500 × 1 = 1,500,
// which is kFiles + kFiles / 2.
constexpr int kTickets = kFiles + kFiles / 2;

// The next search starts after the text just put in, so a `to` that contains `from` is not matched
// again.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (auto p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// Takes out the line that starts with `start`, its line end included.
void dropLine(std::string& s, const std::string& start) {
    // Searching for a newline followed by `start` only matches `start` at the beginning of a line.
    // The first line can never match, because no newline comes before it.
    const auto at = s.find("\n" + start);
    if (at == std::string::npos) return;
    // The erase runs from just after the newline through the next '\n', which is (next newline −
    // at) characters. If the line is the last one and has no '\n', npos makes erase clear to the
    // end of the text.
    s.erase(at + 1, s.find('\n', at + 1) - at);
}

// A folder of kFiles sale files with ticket numbers of their own, and a profile folder.
struct Workspace {
    // A temporary folder made by mkdtemp, which holds `air` and `profile` and is removed as a
    // whole by the destructor.
    std::filesystem::path root;
    std::filesystem::path air;
    std::filesystem::path profile;

    Workspace() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/vkbench.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        air = root / "air";
        profile = root / "profile";
        std::filesystem::create_directories(air);
        std::filesystem::create_directories(profile);
        std::ifstream in(VARNOK_SOURCE_DIR "/tests/fixtures/air/sale_family_domestic.AIR", std::ios::binary);
        const std::string sale((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int n = 1; n <= kFiles; ++n) {
            std::string content = sale;
            // One or two of the three passengers ticketed: the others' lines go, as the record
            // of a smaller booking would have them.
            replaceAll(content, "008;0103;", n % 2 == 1 ? "008;0102;" : "008;0101;");
            // The third passenger's lines go from every file.
            dropLine(content, "I-003;");
            dropLine(content, "T-K148-2000000003");
            // Even-numbered files also lose the second passenger, which leaves one ticket.
            if (n % 2 == 0) {
                dropLine(content, "I-002;");
                dropLine(content, "T-K148-2000000002");
            }
            // Each ticket number 200000000k becomes "4", the file number in five digits, then k in
            // four digits. For example, file 37, ticket 2 gives 4000370002. The new number is
            // still ten digits long and is unique across all files.
            for (int k = 1; k <= 3; ++k) {
                char from[16];
                char to[16];
                std::snprintf(from, sizeof from, "200000000%d", k);
                std::snprintf(to, sizeof to, "4%05d%04d", n, k);
                replaceAll(content, from, to);
            }
            char name[32];
            // The names run from AIR0001.AIR to AIR1000.AIR.
            std::snprintf(name, sizeof name, "AIR%04d.AIR", n);
            std::ofstream(air / name, std::ios::binary) << content;
        }
        // The profile names the host, the vk_drain database that each iteration rebuilds, and the
        // user, all taken from the test server's environment variables.
        std::ofstream(profile / "VKS.txt") << "X\n\n"
                                           << env("VARNOK_TEST_DB_HOST") << "\nvk_drain\n"
                                           << env("VARNOK_TEST_DB_USER") << "\n";
        // The password is empty and the port comes from the environment. Both reader settings are
        // zero.
        std::ofstream(profile / "reader.conf") << "[database]\npassword = \"\"\nport = " << env("VARNOK_TEST_DB_PORT")
                                               << "\n[reader]\nsettle_seconds = 0\nfiles_per_tick = 0\n";
        ::chmod((profile / "reader.conf").c_str(), 0600);
    }
    ~Workspace() {
        // The error_code overload keeps the destructor from throwing if the folder cannot be
        // removed.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void BM_DrainBacklog(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Workspace ws;
    // The air folder's path is stored with a trailing slash and every '/' turned into '_'. For
    // example, /tmp/vkbench.ab12/air/ becomes _tmp_vkbench.ab12_air_, and that is the value
    // written to geninfo.airfilepath.
    std::string stored = ws.air.string() + "/";
    for (auto& c : stored) {
        if (c == '/') c = '_';
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The database is rebuilt and repointed on each iteration, with the clock paused. The
            // admin connection closes at the end of this block, before the engine starts.
            db::Connection admin("bench", bench::freshDemoDatabase("vk_drain"));
            db::Query q(admin, "UPDATE geninfo SET airfilepath = :x1, AgentPath = ''");
            q.setText("x1", stored);
            q.execute();
        }
        core::RecordingChannel channel;
        core::SystemClock clock;
        app::Engine engine(channel, clock);
        if (!engine.startup(ws.profile).settingsLoaded) throw std::runtime_error("start-up failed");
        app::PollingCycle cycle(engine);
        // This connection is separate from the engine's. The global status it reads before and
        // after the drain brackets only the drain's work.
        db::Connection counters("counters", bench::testServer("vk_drain"));
        const bench::ServerCounters before = bench::serverCounters(counters);
        state.ResumeTiming();

        const app::DrainSummary d = app::drain(cycle);
        const int files = d.files;
        const int tickets = d.tickets;
        // If any file or ticket was not posted, the run fails instead of reporting a rate for part
        // of the backlog.
        if (files != kFiles || tickets != kTickets) throw std::runtime_error("the backlog was not drained whole");
        // kIsRate divides by the iteration's time. For example, 1,000 files drained in 4 s shows
        // as 250/s.
        state.counters["files_per_second"] = benchmark::Counter(files, benchmark::Counter::kIsRate);
        state.counters["tickets_per_second"] = benchmark::Counter(tickets, benchmark::Counter::kIsRate);
        // The status query is kept out of the measured time.
        state.PauseTiming();
        bench::reportServerCounters(state, counters, before, tickets, "ticket");
        state.ResumeTiming();
    }
}
// There is a single iteration because each one rebuilds the database and drains 1,000 files. Real
// time is used because the server's work does not show in this process's CPU time.
BENCHMARK(BM_DrainBacklog)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
