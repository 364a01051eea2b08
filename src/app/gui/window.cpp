// Running the window, and rendering it without a display.
#include "app/gui/window.hpp"

#include <spdlog/spdlog.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "app/gui/gui_channel.hpp"
#include "app/gui/main_form.hpp"
#include "app/single_instance.hpp"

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
    GuiChannel channel;
    std::unique_ptr<app::SingleInstanceGuard> guard;
    try {
        guard = app::SingleInstanceGuard::acquire(app::kSingleInstanceName);
    } catch (const std::runtime_error& e) {
        channel.systemError("Error", e.what());
        return 1;
    }
    if (!guard) {
        channel.systemError("Error", app::kOneCopyMessage);
        return 1;
    }
    core::SystemClock clock;
    app::Engine engine(channel, clock);
    if (engine.startup(profileDir).end == app::StartupResult::End::Quit) return 1;
    TMainForm form(engine);
    form.show();
    return application.exec();
}

int saveScreenshot(int argc, char** argv, const std::string& png, const std::filesystem::path& profileDir, bool fixed) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    core::RecordingChannel channel;  // start-up's complaints are in the log, not in dialogs
    core::SystemClock clock;
    app::Engine engine(channel, clock);
    // Start-up reads the settings and the books; nothing is read or posted, so no lock is taken.
    if (!fixed) (void)engine.startup(profileDir);
    TMainForm form(engine);
    form.Timer1->stop();
    form.Timer2->stop();
    if (fixed) {
        form.Label2->setText("00:00:00");
    } else {
        form.Timer2Timer();
    }
    const QPixmap picture = form.grab();
    if (!picture.save(QString::fromStdString(png), "PNG")) {
        spdlog::error("cannot write {}", png);
        return 1;
    }
    spdlog::info("window rendered to {} ({}x{})", png, picture.width(), picture.height());
    return 0;
}

}  // namespace varnok::gui
