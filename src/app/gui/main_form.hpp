// TMainForm: the small operator window with its tray icon and hidden operator controls.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "app/health_line.hpp"
#include "app/polling_cycle.hpp"

namespace varnok::gui {

inline constexpr const char* kWindowCaption = "Varnok Ticket Reader";
inline constexpr int kClientWidth = 487;
inline constexpr int kClientHeight = 169;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(app::Engine& engine, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Controls, by the names the operators' instructions use.
    QLabel *Label10, *Label1, *Label2, *Label4, *Label3, *Label5, *Label6;
    // The database's state beside the reading state; its full text is the tray's tooltip.
    QLabel* ConnectionLabel;
    QLineEdit *Edit2, *Edit1, *Edit3;
    QPushButton *Button1, *B4444, *BitBtn3, *B44, *BitBtn1, *FB1, *FB2, *B1, *B4;
    QTimer *Timer1, *Timer2;
    QMenu* PopupMenu1;
    QAction *N21, *N11, *ShowHide1, *close1, *visible1;
    QSystemTrayIcon* TrayIcon;

    // The open-file dialog of "Read Manual"; tests put their own chooser here.
    std::function<QString()> chooseFile;

    // Event handlers: each hands the work to the engine.
    void TrayMessage(QSystemTrayIcon::ActivationReason reason);
    void Timer1Timer();
    void Timer2Timer();
    void Edit1KeyPress();
    void Edit1DblClick();
    void Edit2KeyPress();
    void B4444Click();
    void BitBtn3Click();
    void Button1Click();
    void BitBtn1Click();
    void B44Click();
    void FB1Click();
    void FB2Click();
    void B1Click();
    void N21Click();
    void N11Click();
    void ShowHide1Click();
    void close1Click();
    void visible1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void installConnectionEvents();
    void showRead(const reading::ReadOutcome& read);
    // A connection's messages wait while either connection holds a transaction open: a
    // dialog then would keep the posting's row locks until someone clicks OK.
    void tellConnectionEvent(std::string text);
    void showDeferred(const std::string& alreadyShown = {});
    void refreshLabels();
    // The connection state and the tray tooltip; with `readBooks`, also the last number
    // consumed, from the books (at start, and after a read that consumed a file).
    void refreshState(bool readBooks = false);
    void setReadingLabel(bool running);

    app::Engine& engine_;
    app::PollingCycle cycle_;
    std::vector<std::string> deferred_;
    app::HealthLine health_;
};

// The application's tray icon, drawn rather than shipped.
QIcon applicationIcon();

}  // namespace varnok::gui
