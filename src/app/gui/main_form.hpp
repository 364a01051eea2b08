// TMainForm: the Qt skin of the operator window. It draws the window model and hands it Qt's
// events; every rule of the window is the model's.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window/window_model.hpp"

namespace varnok::gui {

using window::kClientHeight;
using window::kClientWidth;
using window::kWindowCaption;

class TMainForm : public QWidget, public window::Skin {
    Q_OBJECT

public:
    TMainForm(app::Engine& engine, window::MessageQueue& messages, QWidget* parent = nullptr);
    ~TMainForm() override;

    window::WindowModel& model() noexcept { return *model_; }

    // A control, as the model places it; each is also found by its name (findChild("Label1")).
    template <class W>
    W* control(window::Control c) const {
        return static_cast<W*>(widget(c));
    }
    QTimer *Timer1, *Timer2;
    QMenu* PopupMenu1;
    QSystemTrayIcon* TrayIcon;

    // The open-file dialog of "Read Manual"; tests put their own chooser here.
    std::function<QString()> chooseFile;
    // Messages are shown by this when set (tests), else in a box that does not hold the window,
    // one at a time.
    std::function<void(const window::Message&)> showMessage;

    // window::Skin
    void draw() override;
    std::optional<std::string> chooseAirFile() override;
    void showWindow(bool shown) override;
    void minimiseWindow() override;
    void popUpMenu() override;
    void setTimer(window::Timer timer, bool running) override;
    void focus(window::Control control) override;
    void messagesWaiting() override;
    bool trayAvailable() const override;
    void quit() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void showWaitingMessages();
    QWidget* widget(window::Control c) const { return widgets_[static_cast<std::size_t>(c)]; }

    std::array<QWidget*, window::kControlCount> widgets_{};
    QTimer* messageTimer_ = nullptr;  // shows waiting messages from the event loop
    bool messageShown_ = false;       // a message box is open: the next waits for its OK
    std::unique_ptr<window::WindowModel> model_;
    bool quitting_ = false;  // the operator ended the program: the window may close now
};

// The application's tray icon, drawn rather than shipped.
QIcon applicationIcon();

}  // namespace varnok::gui
