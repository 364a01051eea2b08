// The window's lock and its engine.
#include "app/window/session.hpp"

#include "app/single_instance.hpp"

namespace varnok::window {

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

std::unique_ptr<Session> openSession(const std::filesystem::path& profileDir) {
    auto session = std::make_unique<Session>();
    session->started = session->engine.configure(profileDir);
    return session;
}

}  // namespace varnok::window
