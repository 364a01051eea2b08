// The copies of AIR files for sub-agents. A copy is a side effect of the read: it never stops a
// posting and never touches the books, but one that fails must not go unseen, or the sub-agent
// never gets its file. A failure is logged with the file, the folder, the user and the reason,
// kept (across restarts, in the reader's state folder) and tried again at later cycles, and shown
// in the status line until a copy into that folder goes through.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnok::reading {

struct PendingCopy {
    std::string file;    // the AIR file, its full path
    std::string folder;  // the sub-agent's folder
    std::string sign;    // the sub-agent's sign
    int tries = 0;
    std::int64_t nextTry = 0;  // seconds since the epoch
    std::string reason;        // why the last try failed
};

class AgentCopies {
public:
    using Clock = std::chrono::system_clock;
    // Tries after the first: the waits double from a cycle's length up to an hour, so the last
    // try comes about four days after the first failure.
    static constexpr int kMaxTries = 100;

    // `store`: the file that keeps the copies to try again; none keeps them in memory only.
    explicit AgentCopies(std::filesystem::path store = {});

    // Copies `file` into `folder` (a temporary name, then renamed): a failure is logged and kept.
    void copy(const std::string& file, const std::string& folder, const std::string& sign,
              Clock::time_point now = Clock::now());
    // Tries again each kept copy that is due; once per cycle.
    void retryDue(Clock::time_point now = Clock::now());

    const std::vector<PendingCopy>& pending() const noexcept { return pending_; }
    // For the status line: empty when every copy went through.
    std::string trouble() const;

    // What a store holds, for status; nothing when it cannot be read.
    static std::vector<PendingCopy> readStore(const std::filesystem::path& store);
    static std::string troubleOf(const std::vector<PendingCopy>& pending);

private:
    // Why a copy cannot be made now, or nothing when it went through.
    static std::optional<std::string> attempt(const std::string& file, const std::string& folder);
    void keep(PendingCopy copy, Clock::time_point now);
    void save();

    std::filesystem::path store_;
    std::vector<PendingCopy> pending_;
    bool storeFailureTold_ = false;
};

}  // namespace varnok::reading
