// The Qt skin: widgets made from the model's table of controls, drawn from its state, and
// every Qt event handed to it.
#include "app/gui/main_form.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

namespace varnok::gui {
namespace {

using window::Control;

// Turns the model's std::string texts into Qt strings, reading them as UTF-8.
QString qt(const std::string& s) { return QString::fromStdString(s); }

// Turns a colour into a style sheet. Default gives an empty sheet, which drops any colour set
// before; any other colour goes through rgbOf, so {255, 0, 0} becomes "color: rgb(255, 0, 0);".
QString styleOf(window::Colour c) {
    if (c == window::Colour::Default) return {};
    const window::Rgb rgb = window::rgbOf(c);
    return QString("color: rgb(%1, %2, %3);").arg(rgb.red).arg(rgb.green).arg(rgb.blue);
}

// Qt's letter keys follow one another from Key_A as ASCII does, so letter 'D' maps to Key_A + 3,
// which is Key_D. A chord with no letter is the Insert key, with its Control and Shift flags as
// the modifiers.
QKeySequence keysOf(window::Shortcut key) {
    const window::Chord chord = window::chordOf(key);
    Qt::KeyboardModifiers modifiers;
    if (chord.control) modifiers |= Qt::ControlModifier;
    if (chord.shift) modifiers |= Qt::ShiftModifier;
    const auto pressed = chord.letter != 0 ? static_cast<Qt::Key>(Qt::Key_A + (chord.letter - 'A')) : Qt::Key_Insert;
    return QKeySequence(QKeyCombination(modifiers, pressed));
}

}  // namespace

// Drawn on a transparent pixmap, so the corners outside the rounded square stay clear. The letter
// is centred in white, and the serif style hint picks a similar font when DejaVu Serif is absent.
QIcon applicationIcon() {
    const window::IconDesign& d = window::kIcon;
    QPixmap pixmap(d.size, d.size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(static_cast<int>(d.red), static_cast<int>(d.green), static_cast<int>(d.blue)));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(0, 0, d.size, d.size, d.cornerRadius, d.cornerRadius);
    painter.setPen(Qt::white);
    QFont font("DejaVu Serif", d.letterPoints, QFont::Bold);
    font.setStyleHint(QFont::Serif);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, d.letter);
    return QIcon(pixmap);
}

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons. The fixed size keeps every control at the place the model gives it.
TMainForm::TMainForm(app::Engine& engine, window::MessageQueue& messages, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("MainForm");
    setWindowTitle(kWindowCaption);
    setWindowIcon(applicationIcon());
    setFont(QFont("Tahoma", 8));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    buildMenu();
    // Centred on the free area of the primary screen; without a screen, the window stays where Qt
    // puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    TrayIcon = new QSystemTrayIcon(applicationIcon(), this);
    TrayIcon->setToolTip(kWindowCaption);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        model_->TrayMessage(reason == QSystemTrayIcon::Trigger);  // only the left click
    });
    // The icon is shown only when a tray exists; trayAvailable() gives the model the same test.
    if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon->show();

    // Both timers exist before the model, which is handed this skin and starts and stops them
    // through setTimer. Their intervals are the model's constants.
    Timer1 = new QTimer(this);
    Timer1->setInterval(static_cast<int>(window::kPollingInterval.count()));
    Timer2 = new QTimer(this);
    Timer2->setInterval(static_cast<int>(window::kClockInterval.count()));
    model_ = std::make_unique<window::WindowModel>(engine, messages, *this);
    connect(Timer1, &QTimer::timeout, this, [this] { model_->Timer1Timer(); });
    connect(Timer2, &QTimer::timeout, this, [this] { model_->Timer2Timer(); });
    // A zero-delay single shot fires once control is back in the event loop. Starting it again
    // before then still gives only one firing.
    messageTimer_ = new QTimer(this);
    messageTimer_->setSingleShot(true);
    connect(messageTimer_, &QTimer::timeout, this, [this] { showWaitingMessages(); });
    TMainForm::draw();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildControls() {
    QFont bold = font();
    bold.setBold(true);
    QFont banner("DejaVu Serif", 18);
    banner.setStyleHint(QFont::Serif);
    // One widget is made per placement and stored at its control's index in widgets_. Each edit
    // box sends its typing and Enter to the model, and its event filter sees the Shift+Ins
    // override and double clicks.
    for (const auto& p : window::placements()) {
        QWidget* w = nullptr;
        switch (p.kind) {
            case window::Kind::Label:
                w = new QLabel(this);
                break;
            case window::Kind::Edit: {
                auto* edit = new QLineEdit(this);
                if (p.password) edit->setEchoMode(QLineEdit::Password);
                const Control id = p.id;
                connect(edit, &QLineEdit::textChanged, this,
                        [this, id](const QString& t) { model_->textChanged(id, t.toStdString()); });
                connect(edit, &QLineEdit::returnPressed, this, [this, id] { model_->enterPressed(id); });
                edit->installEventFilter(this);
                w = edit;
                break;
            }
            case window::Kind::Button: {
                auto* button = new QPushButton(this);
                const Control id = p.id;
                connect(button, &QPushButton::clicked, this, [this, id] { model_->click(id); });
                w = button;
                break;
            }
        }
        w->setObjectName(p.name);
        w->setGeometry(p.x, p.y, p.width, p.height);
        if (p.look == window::Look::Bold) w->setFont(bold);
        if (p.look == window::Look::Banner) w->setFont(banner);
        if (!p.tabStop) w->setFocusPolicy(Qt::NoFocus);
        widgets_[static_cast<std::size_t>(p.id)] = w;
    }
}

void TMainForm::buildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    // Each item becomes an action that runs its command, and an item without a caption becomes a
    // separator. An item's key, when it has one, works anywhere in this window.
    for (const window::MenuItem& m : window::menuItems()) {
        if (m.caption == nullptr) {
            PopupMenu1->addSeparator();
            continue;
        }
        auto* action = new QAction(m.caption, this);
        action->setObjectName(m.name);
        const window::Command command = m.command;
        connect(action, &QAction::triggered, this, [this, command] { model_->command(command); });
        if (m.key) {
            action->setShortcut(keysOf(*m.key));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // A hidden item is the window's, reached by its key while the window has the focus.
        if (m.shown) {
            PopupMenu1->addAction(action);
        } else {
            addAction(action);
        }
    }
    // A right click anywhere on the form opens the same menu at the mouse.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
}

// Sets every widget from the model's state for its control, then sets the tray tooltip. An edit
// box's text is replaced only when it differs, because setText emits textChanged back to the
// model.
void TMainForm::draw() {
    for (const auto& p : window::placements()) {
        const window::ControlState& s = model_->control(p.id);
        QWidget* w = widget(p.id);
        const QString text = qt(s.text);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(text);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text() != text) e->setText(text);  // what the operator types is the model's already
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setText(text);
        }
        w->setToolTip(qt(s.hint));
        w->setStyleSheet(styleOf(s.colour));
        w->setVisible(s.visible);
        w->setEnabled(s.enabled);
    }
    TrayIcon->setToolTip(qt(model_->trayTip()));
}

std::optional<std::string> TMainForm::chooseAirFile() {
    // The test hook, when set, takes the place of the dialog, which opens in the home folder. An
    // empty answer, a cancel included, gives nullopt.
    const QString chosen = chooseFile ? chooseFile() : QFileDialog::getOpenFileName(this, {}, QDir::homePath());
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

void TMainForm::showWindow(bool shown) {
    if (!shown) {
        hide();
        return;
    }
    // showNormal brings the window back from hidden or minimised; raise and activateWindow put it
    // in front with the focus.
    showNormal();
    raise();
    activateWindow();
}

void TMainForm::minimiseWindow() { showMinimized(); }

void TMainForm::popUpMenu() {
    // Activated first so the menu's keys reach it; the menu opens at the mouse pointer.
    activateWindow();
    PopupMenu1->popup(QCursor::pos());
}

void TMainForm::setTimer(window::Timer timer, bool running) {
    QTimer* t = timer == window::Timer::Polling ? Timer1 : Timer2;
    // A running timer is left alone so that its period does not start over; stopping happens
    // whenever running is false.
    if (running && !t->isActive()) t->start();
    if (!running) t->stop();
}

void TMainForm::focus(window::Control control) { widget(control)->setFocus(); }

void TMainForm::messagesWaiting() {
    // Shown from the event loop, after whatever queued them has returned: a box opened inside
    // a cycle would be drawn before its window is, and would hold the cycle.
    messageTimer_->start(0);
}

void TMainForm::showWaitingMessages() {
    // With the test hook, every waiting message is handed over at once, in queue order.
    if (showMessage) {
        while (const auto m = model_->nextMessage()) showMessage(*m);
        return;
    }
    // One box at a time, in order, the next once the operator has clicked OK; modeless, so the
    // window goes on reading while a box waits.
    if (messageShown_) return;
    const auto m = model_->nextMessage();
    if (!m) return;
    const auto icon =
        m->kind == core::OperatorChannel::Kind::Message ? QMessageBox::Information : QMessageBox::Critical;
    auto* box = new QMessageBox(icon, qt(m->caption), qt(m->text), QMessageBox::Ok, this);
    // The box deletes itself when closed. On its OK the flag is cleared and the zero timer shows
    // the next message, so the queue drains one box per click.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    connect(box, &QMessageBox::finished, this, [this] {
        messageShown_ = false;
        messageTimer_->start(0);
    });
    messageShown_ = true;
    box->show();
}

bool TMainForm::trayAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TMainForm::quit() {
    // Set before QApplication::quit, which asks this window to close; closeEvent then accepts.
    quitting_ = true;
    TrayIcon->hide();
    QApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Qt asks every window to close before it quits, and a window that refuses cancels the quit:
    // at the operator's Terminate this one closes.
    if (quitting_) {
        event->accept();
        return;
    }
    // The reader must keep reading: closing only hides (or, without a tray, minimises) it.
    event->ignore();
    model_->FormCloseQuery();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // Alt+F4 is handed to the model as its shortcut and goes no further.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        model_->shortcut(window::Shortcut::AltF4);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Shift+Ins is the window's Terminate even in an edit box, whose own would paste.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps the edit box from claiming the override, so Qt's shortcut map runs
        // the window's Terminate action instead.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier) return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // The control is found by searching the placements. The double click is swallowed only
        // when the model uses it; otherwise the edit box handles it as usual.
        for (const auto& p : window::placements()) {
            if (widget(p.id) == watched && model_->doubleClicked(p.id)) return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnok::gui
