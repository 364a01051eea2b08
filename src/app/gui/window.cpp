// Running the Qt window, and rendering it without a display.
#include "app/gui/window.hpp"

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "app/gui/main_form.hpp"
#include "app/window/session.hpp"

namespace varnok::gui {
namespace {

// Both `loop` and `picture` build a fresh TMainForm over the same engine and queue. `loop` starts
// the model and then runs the Qt event loop until it quits.
class QtFront final : public window::Front {
public:
    void tell(const std::string& caption, const std::string& text) override {
        QMessageBox::critical(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
    }
    int loop(app::Engine& engine, window::MessageQueue& messages) override {
        TMainForm form(engine, messages);
        form.show();
        form.model().start();
        return QApplication::exec();
    }
    std::string picture(app::Engine& engine, window::MessageQueue& messages, bool fixed) override {
        TMainForm form(engine, messages);
        // Any message raised while the picture is made is dropped rather than shown, so rendering
        // opens no dialog.
        form.showMessage = [](const window::Message&) {};
        // In `fixed` mode the model is never started, so no database is touched; draw() paints the
        // form's initial state.
        if (fixed) {
            form.draw();
        } else {
            form.model().start();  // the real state: an outage, no settings, whatever it is
        }
        // Both timers are stopped, so nothing changes the form between its start and the grab.
        form.Timer1->stop();
        form.Timer2->stop();
        // A constant clock text keeps the documentation picture the same whatever the time of day.
        if (fixed) form.control<QLabel>(window::Control::Label2)->setText("00:00:00");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Returns an empty string when Qt cannot encode the grabbed client area as PNG.
        if (!form.grab().save(&buffer, "PNG")) return {};
        return bytes.toStdString();
    }
};

}  // namespace

// Finds no display only when DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are each unset or empty.
// A set QT_QPA_PLATFORM, such as "offscreen", counts as a display. Without one it returns 2 before
// QApplication is built.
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
    QtFront front;
    return window::runWindow(front, profileDir);
}

int saveScreenshot(int argc, char** argv, const std::string& png, const std::filesystem::path& profileDir, bool fixed) {
    // This must come before QApplication is constructed, because that is when Qt picks its
    // platform plugin. A platform the user has already set, even an empty one, is left as it
    // stands.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QtFront front;
    return window::saveScreenshot(front, png, profileDir, fixed);
}

}  // namespace varnok::gui
