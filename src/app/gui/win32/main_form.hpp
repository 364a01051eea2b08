// The Win32 skin of the operator window: the window the old program showed, made with the
// Win32 API itself (no GUI library). It draws the window model and hands it the window's
// messages; every rule of the window is the model's.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "app/window/window_model.hpp"

namespace varnok::gui::win32 {

inline constexpr const wchar_t* kWindowClass = L"VarnokTicketReader";
// The tray icon's callback message, as the old program registered it.
inline constexpr UINT kTrayMessage = WM_USER + 1;
// A control's id: this plus its place in the table of controls (window::placements()).
inline constexpr int kFirstControlId = 100;

class MainForm final : public window::Skin {
public:
    MainForm(app::Engine& engine, window::MessageQueue& messages);
    ~MainForm() override;
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    HWND handle() const noexcept { return window_; }
    window::WindowModel& model() noexcept { return *model_; }
    // The message loop, with the accelerators and the dialog keys (Tab); returns the exit code.
    int run();
    // The client area as the screen shows it now, as a PNG file's bytes; empty when it cannot.
    std::string picture();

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

private:
    void removeTrayIcon();
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK boxProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void create();
    void createControls();
    void addTrayIcon();
    void showWaitingMessages();
    void command(int id, int code, HWND from);
    HWND control(window::Control c) const { return controls_[static_cast<std::size_t>(c)]; }

    app::Engine& engine_;
    window::MessageQueue& messages_;
    std::unique_ptr<window::WindowModel> model_;
    HWND window_ = nullptr;
    HWND tooltips_ = nullptr;
    HMENU menu_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HFONT font_ = nullptr, bold_ = nullptr, banner_ = nullptr;
    HICON icon_ = nullptr;
    UINT taskbarCreated_ = 0;
    bool trayAdded_ = false;
    std::wstring trayTip_;
    std::array<HWND, window::kControlCount> controls_{};
    bool drawing_ = false;
    bool showingMessages_ = false;
};

// The window, started with its session: the profile applied, the model started, the loop run.
int runWindow(const std::filesystem::path& profileDir);
// Draws the window in the state it is in (or as the documentation shows it) to a PNG file.
int saveScreenshot(const std::string& png, const std::filesystem::path& profileDir, bool fixed);

}  // namespace varnok::gui::win32
