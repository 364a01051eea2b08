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

// What a toolkit does in the window's two flows, which are the same for every skin.
class Front {
public:
    virtual ~Front() = default;
    // A box that waits for OK: why the window does not open, or why it ended.
    virtual void tell(const std::string& caption, const std::string& text) = 0;
    // The window made over the engine, shown, its model started, and its loop run until the
    // operator ends the program; the loop's exit code.
    virtual int loop(app::Engine& engine, MessageQueue& messages) = 0;
    // The window made over the engine and drawn, as PNG bytes (empty when it cannot be): with its
    // model started, or, `fixed`, as the documentation shows it, without a database.
    virtual std::string picture(app::Engine& engine, MessageQueue& messages, bool fixed) = 0;
};

// The window: its lock, the profile, a start-up that fails told and ended, then the window
// until "Terminate".
int runWindow(Front& front, const std::filesystem::path& profileDir);
// The window's picture written to `png`: started from the profile as the window would be, in
// the state it is really in (no file is read); or, `fixed`, the documentation's picture.
int saveScreenshot(Front& front, const std::string& png, const std::filesystem::path& profileDir, bool fixed);

}  // namespace varnok::window
