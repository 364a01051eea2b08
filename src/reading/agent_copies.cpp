// Sub-agents' copies: made, or logged, kept and tried again.
#include "reading/agent_copies.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace varnok::reading {
namespace {

using Json = nlohmann::json;

std::int64_t secondsOf(AgentCopies::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// After the n-th failed try: 10 s, then doubling, at most an hour.
std::int64_t waitAfter(int tries) {
    std::int64_t wait = 10;
    for (int i = 1; i < tries && wait < 3600; ++i) wait *= 2;
    return std::min<std::int64_t>(wait, 3600);
}

std::string nameOf(const std::string& file) { return platform::nameOf(file); }

}  // namespace

AgentCopies::AgentCopies(std::filesystem::path store) : store_(std::move(store)) {
    if (!store_.empty()) pending_ = readStore(store_);
    // A new start is often what follows mending a folder: what waits is tried at the first cycle.
    for (auto& p : pending_) p.nextTry = 0;
    if (!pending_.empty()) {
        spdlog::warn("{} copy(ies) for sub-agents failed before and are tried again: {}", pending_.size(),
                     troubleOf(pending_));
    }
}

std::optional<std::string> AgentCopies::attempt(const std::string& file, const std::string& folder) {
    std::error_code ec;
    const auto target = platform::pathOf(folder);
    if (!std::filesystem::exists(target, ec)) {
        const auto mapped = platform::mappedDriveWarning(folder);
        return "the folder does not exist" + (mapped ? " (" + *mapped + ")" : std::string());
    }
    if (!std::filesystem::is_directory(target, ec)) return "it is not a folder";
    if (!std::filesystem::is_regular_file(platform::pathOf(file), ec)) return "the AIR file is no longer there";
    // Neither end follows a symbolic link: a link planted in the agent's folder would have the
    // reader overwrite whatever it points at, with the rights of the service.
    return platform::copyWithoutFollowingLinks(file, platform::textOf(target / platform::pathOf(nameOf(file))));
}

void AgentCopies::copy(const std::string& file, const std::string& folder, const std::string& sign,
                       Clock::time_point now) {
    // Each ticket of a file finds its sub-agent: a copy already waiting is tried at its time.
    const bool waiting = std::any_of(pending_.begin(), pending_.end(),
                                     [&](const PendingCopy& p) { return p.file == file && p.folder == folder; });
    if (waiting) return;
    const auto failure = attempt(file, folder);
    if (!failure) {
        // The folder takes files again: what waits for it goes now.
        bool others = false;
        for (auto& p : pending_) {
            if (p.folder == folder) {
                p.nextTry = 0;
                others = true;
            }
        }
        if (others) retryDue(now);
        return;
    }
    const std::string user = platform::currentUser();
    spdlog::warn("the copy of {} for sub-agent {} into {} failed{}: {}; it is tried again at the next cycles",
                 nameOf(file), sign, folder, failure->find(user) == std::string::npos ? " (" + user + ")" : "",
                 *failure);
    keep(PendingCopy{file, folder, sign, 0, 0, *failure}, now);
}

void AgentCopies::keep(PendingCopy copy, Clock::time_point now) {
    copy.tries += 1;
    copy.nextTry = secondsOf(now) + waitAfter(copy.tries);
    const auto same = std::find_if(pending_.begin(), pending_.end(), [&](const PendingCopy& p) {
        return p.file == copy.file && p.folder == copy.folder;
    });
    if (same != pending_.end()) {
        *same = std::move(copy);
    } else {
        pending_.push_back(std::move(copy));
    }
    save();
}

void AgentCopies::retryDue(Clock::time_point now) {
    bool changed = false;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->nextTry > secondsOf(now)) {
            ++it;
            continue;
        }
        changed = true;
        const auto failure = attempt(it->file, it->folder);
        if (!failure) {
            spdlog::info("the copy of {} for sub-agent {} into {} went through at try {}", nameOf(it->file), it->sign,
                         it->folder, it->tries + 1);
            it = pending_.erase(it);
            continue;
        }
        it->reason = *failure;
        if (it->tries + 1 > kMaxTries) {
            spdlog::error("the copy of {} for sub-agent {} into {} is given up after {} tries: {}; copy it by hand",
                          nameOf(it->file), it->sign, it->folder, it->tries, *failure);
            it = pending_.erase(it);
            continue;
        }
        it->tries += 1;
        it->nextTry = secondsOf(now) + waitAfter(it->tries);
        ++it;
    }
    if (changed) save();
}

std::string AgentCopies::trouble() const { return troubleOf(pending_); }

std::string AgentCopies::troubleOf(const std::vector<PendingCopy>& pending) {
    if (pending.empty()) return {};
    // One folder at a time, the first failing one with its reason: the line must stay a line.
    std::vector<std::string> folders;
    for (const auto& p : pending) {
        if (std::find(folders.begin(), folders.end(), p.folder) == folders.end()) folders.push_back(p.folder);
    }
    const PendingCopy& first = pending.front();
    std::string text = std::to_string(pending.size()) + " sub-agent cop" + (pending.size() == 1 ? "y" : "ies") +
                       " not made (" + first.folder + ": " + first.reason + ")";
    if (folders.size() > 1) text += " and in " + std::to_string(folders.size() - 1) + " other folder(s)";
    return text;
}

std::vector<PendingCopy> AgentCopies::readStore(const std::filesystem::path& store) {
    std::vector<PendingCopy> out;
    try {
        const std::string text = platform::readWholeFile(platform::textOf(store), std::uintmax_t{16} * 1024 * 1024);
        for (const auto& j : Json::parse(text)) {
            out.push_back(PendingCopy{j.at("file"), j.at("folder"), j.value("sign", ""), j.value("tries", 0),
                                      j.value("next_try", std::int64_t{0}), j.value("reason", "")});
        }
    } catch (const std::exception&) {
        // No store yet, or one that cannot be read: nothing is known to wait.
    }
    return out;
}

void AgentCopies::save() {
    if (store_.empty()) return;
    Json all = Json::array();
    for (const auto& p : pending_) {
        all.push_back({{"file", p.file},
                       {"folder", p.folder},
                       {"sign", p.sign},
                       {"tries", p.tries},
                       {"next_try", p.nextTry},
                       {"reason", p.reason}});
    }
    // Written aside and renamed: a kill in the middle never leaves half a list.
    const auto aside = platform::pathOf(platform::textOf(store_) + ".new");
    std::error_code ec;
    {
        std::ofstream out(aside, std::ios::trunc);
        out << all.dump(1) << "\n";
        out.flush();
        if (!out) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) std::filesystem::rename(aside, store_, ec);
    if (ec && !storeFailureTold_) {
        storeFailureTold_ = true;
        spdlog::warn(
            "the sub-agent copies to try again cannot be kept in {} ({}): {}; they are tried again while "
            "this run lasts",
            platform::textOf(store_), platform::currentUser(), ec.message());
    } else if (!ec) {
        storeFailureTold_ = false;
    }
}

}  // namespace varnok::reading
