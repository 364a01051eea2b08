// What both windows start from: a lock that keeps a second window off this desktop, the engine
// telling the operator through the window's message queue, and the profile applied.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/engine.hpp"
#include "app/window/message_queue.hpp"
#include "core/clock.hpp"
#include "platform/single_instance.hpp"

namespace varnok::window {

// The window's own lock. The service or a verb on this machine may hold the reader's lock: the
// window then still opens, shows who holds the database and reads once it may. Its books are
// guarded by the database's one reader, not by this lock.
inline constexpr const char* kWindowInstanceName = "uniqueserverID-window";

struct Session {
    MessageQueue messages;
    core::SystemClock clock;
    app::Engine engine{messages, clock};
    app::StartupResult started;
};

// The lock, or nothing with the reason in `refusal` (another window runs here, or the lock file
// cannot be made).
std::unique_ptr<platform::SingleInstanceGuard> takeWindowLock(std::string& refusal);

// Applies the profile (reader.conf, VKS.txt or Varnok.txt); the company settings come with the
// model's start, from the database, or as soon as it can be reached.
std::unique_ptr<Session> openSession(const std::filesystem::path& profileDir);

}  // namespace varnok::window
