// The window's lock and its engine.
#include "app/window/session.hpp"

#include <spdlog/spdlog.h>

#include <fstream>

#include "app/cli_verbs.hpp"
#include "app/single_instance.hpp"
#include "platform/paths.hpp"

namespace varnok::window {

// A null guard from acquire means another window holds the lock and gives the one-copy message. A
// runtime_error from acquire passes its own text instead. `refusal` is set only when the result is
// null.
std::unique_ptr<platform::SingleInstanceGuard> takeWindowLock(std::string& refusal) {
    try {
        auto guard = platform::SingleInstanceGuard::acquire(kWindowInstanceName);
        if (!guard) refusal = app::kOneCopyMessage;
        return guard;
    } catch (const std::runtime_error& e) {
        refusal = e.what();
        return nullptr;
    }
}

// The session's engine already reports through the session's queue, so start-up's messages wait in
// `messages` until someone drains them.
std::unique_ptr<Session> openSession(const std::filesystem::path& profileDir) {
    auto session = std::make_unique<Session>();
    session->started = session->engine.configure(profileDir);
    return session;
}

// The lock comes first, so a second window ends before it touches the profile. Only a start-up
// that did not end in Quit reaches the window's loop.
int runWindow(Front& front, const std::filesystem::path& profileDir) {
    std::string refusal;
    const auto guard = takeWindowLock(refusal);
    if (!guard) {
        spdlog::error("{}", refusal);
        front.tell("Error", refusal);
        return 1;
    }
    auto session = openSession(profileDir);
    if (session->started.end == app::StartupResult::End::Quit) {
        // Why, as start-up told it; the program ends after the operator has read it.
        while (const auto m = session->messages.next()) front.tell(m->caption, m->text);
        // The exit code comes from startupFailure, given the start-up's result.
        return app::startupFailure(session->started);
    }
    try {
        return front.loop(session->engine, session->messages);
    } catch (const std::exception& e) {
        spdlog::critical("the window ends: {}", e.what());
        front.tell("Error", e.what());
        return 1;
    }
}

int saveScreenshot(Front& front, const std::string& png, const std::filesystem::path& profileDir, bool fixed) {
    MessageQueue quiet;  // start-up's complaints are in the log, not in boxes
    core::SystemClock clock;
    app::Engine engine(quiet, clock);
    // Start-up reads the settings and the books; nothing is read or posted, so no lock is taken.
    app::StartupResult started;
    // With `fixed`, configure is skipped and `started` keeps its defaults, so the profile check
    // below is skipped too.
    if (!fixed) started = engine.configure(profileDir);
    const std::string picture = front.picture(engine, quiet, fixed);
    std::ofstream out(platform::pathOf(png), std::ios::binary | std::ios::trunc);
    out << picture;
    // An empty picture counts as a failure even when the stream itself wrote nothing wrong.
    if (picture.empty() || !out) {
        spdlog::error("cannot write {}", png);
        return 1;
    }
    spdlog::info("window drawn to {}", png);
    // The picture is kept, but the exit code still reports the profile: kExitConfig when start-up
    // marked a configuration error, otherwise 1.
    if (!fixed && !started.profileApplied) {
        spdlog::error("the profile in {} could not be applied: the picture shows a window that reads nothing",
                      platform::textOf(profileDir));
        return started.configError ? app::kExitConfig : 1;
    }
    return 0;
}

}  // namespace varnok::window
