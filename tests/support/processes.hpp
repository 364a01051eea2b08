// Real processes for crash tests: the reader run in the background, and a database server of
// the test's own that may be killed, stopped and started again without disturbing the shared
// test server.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/temp_dir.hpp"
#include "support/test_database.hpp"

namespace varnok::testsupport {

// `sh -c command` in the background, its output in a file.
class ChildProcess {
public:
    explicit ChildProcess(const std::string& command) : log_("vt_child") {
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const std::string full = "exec " + command + " >" + output().string() + " 2>&1";
            ::execl("/bin/sh", "sh", "-c", full.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (!exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const noexcept { return pid_; }
    void signal(int sig) const { ::kill(pid_, sig); }
    // The exit status, or nothing when it has not ended within `limit` (-1 for death by a signal).
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= until) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::string text() const {
        std::ifstream in(output());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path output() const { return log_.path() / "output.txt"; }
    TempDir log_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// A private MariaDB server started by scripts/test-db in a folder of its own. While it lives,
// the VARNOK_TEST_DB_* variables point at it, so TestDatabase and the reader use it.
class ScratchServer {
public:
    explicit ScratchServer(bool durable = true) : dir_("vtsrv") {
        // Ports below the kernel's ephemeral range (32768 and up), where no client connection
        // of the other tests can be holding the port just picked; a taken one is tried again.
        std::string out;
        for (int attempt = 0;; ++attempt) {
            const int port = 20000 + static_cast<int>((::getpid() * 7 + attempt * 101) % 9000);
            env_ = "VARNOK_DB_DIR=" + (dir_.path() / "db").string() + " VARNOK_DB_PORT=" + std::to_string(port) +
                   (durable ? " VARNOK_DB_DURABLE=1" : "");
            if (runCommand(env_ + " " + (sourceDir() / "scripts" / "test-db").string() + " start", out) == 0) break;
            if (attempt == 4) throw std::runtime_error("the scratch server did not start: " + out);
            runCommand(env_ + " " + (sourceDir() / "scripts" / "test-db").string() + " stop", out);
        }
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("export ", 0) != 0) continue;
            const auto eq = line.find('=');
            ::setenv(line.substr(7, eq - 7).c_str(), line.substr(eq + 1).c_str(), 1);
        }
    }
    ~ScratchServer() {
        std::string out;
        runCommand(env_ + " " + (sourceDir() / "scripts" / "test-db").string() + " stop", out);
    }
    ScratchServer(const ScratchServer&) = delete;
    ScratchServer& operator=(const ScratchServer&) = delete;

    pid_t pid() const {
        std::ifstream in(dir_.path() / "db" / "pid");
        pid_t pid = 0;
        in >> pid;
        return pid;
    }
    void signal(int sig) const { ::kill(pid(), sig); }
    // Kills the server outright, as a power cut or the OOM killer would.
    void crash() const {
        const pid_t p = pid();
        ::kill(p, SIGKILL);
        for (int i = 0; i < 200 && alive(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Starts it again on the data it had, on the same port.
    void revive() const {
        std::string out;
        if (runCommand(env_ + " " + (sourceDir() / "scripts" / "test-db").string() + " revive", out) != 0) {
            throw std::runtime_error("the scratch server did not start again: " + out);
        }
    }

private:
    // Gone, or a zombie that nobody has reaped yet.
    static bool alive(pid_t p) {
        std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
        std::string pidText, name, state;
        return stat >> pidText >> name >> state && state != "Z" && state != "X";
    }
    TempDir dir_;
    std::string env_;
};

// A fixture `Base` whose suite runs against a ScratchServer of its own, one that flushes at every
// commit like an agency's; a server a test left killed is started again before the suite ends.
template <class Base>
class OnScratchServer : public Base {
protected:
    static void SetUpTestSuite() {
        server = new ScratchServer(true);
        Base::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        if (server != nullptr) server->revive();
        Base::TearDownTestSuite();
        delete server;
        server = nullptr;
    }
    inline static ScratchServer* server = nullptr;
};

}  // namespace varnok::testsupport
