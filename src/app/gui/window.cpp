// Running the Qt window, and rendering it without a display.
#include "app/gui/window.hpp"

#include <spdlog/spdlog.h>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "app/cli_verbs.hpp"
#include "app/gui/main_form.hpp"
#include "app/window/session.hpp"
#include "platform/paths.hpp"

namespace varnok::gui {

int runWindow(int argc, char** argv, const std::filesystem::path& profileDir) {
    // Without a display Qt would abort; say what to run instead.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0') &&
        (platform == nullptr || *platform == '\0')) {
        std::fprintf(stderr,
                     "varnok-reader-window: no display here; run the unattended reader with varnok-reader --headless, "
                     "or a verb (varnok-reader --help)\n");
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(kWindowCaption);
    QApplication::setQuitOnLastWindowClosed(false);  // hidden is not ended
    std::string refusal;
    const auto guard = window::takeWindowLock(refusal);
    if (!guard) {
        spdlog::error("{}", refusal);
        QMessageBox::critical(nullptr, "Error", QString::fromStdString(refusal));
        return 1;
    }
    auto session = window::openSession(profileDir);
    if (session->started.end == app::StartupResult::End::Quit) {
        // Why, as start-up told it; the program ends after the operator has read it.
        while (const auto m = session->messages.next()) {
            QMessageBox::critical(nullptr, QString::fromStdString(m->caption), QString::fromStdString(m->text));
        }
        return app::startupFailure(session->started);
    }
    TMainForm form(session->engine, session->messages);
    form.show();
    form.model().start();
    return application.exec();
}

int saveScreenshot(int argc, char** argv, const std::string& png, const std::filesystem::path& profileDir, bool fixed) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    window::MessageQueue messages;  // start-up's complaints are in the log, not in dialogs
    core::SystemClock clock;
    app::Engine engine(messages, clock);
    // Start-up reads the settings and the books; nothing is read or posted, so no lock is taken.
    app::StartupResult started;
    if (!fixed) started = engine.configure(profileDir);
    TMainForm form(engine, messages);
    form.showMessage = [](const window::Message&) {};
    if (fixed) {
        form.draw();
    } else {
        form.model().start();  // the real state: an outage, no settings, whatever it is
    }
    form.Timer1->stop();
    form.Timer2->stop();
    if (fixed) form.Label2->setText("00:00:00");
    const QPixmap picture = form.grab();
    if (!picture.save(QString::fromStdString(png), "PNG")) {
        spdlog::error("cannot write {}", png);
        return 1;
    }
    spdlog::info("window rendered to {} ({}x{})", png, picture.width(), picture.height());
    if (!fixed && !started.profileApplied) {
        spdlog::error("the profile in {} could not be applied: the picture shows a window that reads nothing",
                      platform::textOf(profileDir));
        return started.configError ? app::kExitConfig : 1;
    }
    return 0;
}

}  // namespace varnok::gui
