// The operator window: controls, menu, tray icon, and thin handlers.
#include "app/gui/main_form.hpp"

#include <spdlog/spdlog.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "app/daemon.hpp"
#include "app/unlock_code.hpp"
#include "reading/sequence.hpp"
#include "reading/ticket_unit.hpp"
#include "text/dates.hpp"
#include "text/numbers.hpp"

namespace varnok::gui {
namespace {

constexpr const char* kRunning = "Running...";
constexpr const char* kGreen = "color: green;";
constexpr const char* kRed = "color: red;";

QString qt(const std::string& s) { return QString::fromStdString(s); }

QLabel* label(QWidget* parent, const char* name, const QString& text, const QString& hint, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setToolTip(hint);
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, h);
    return e;
}

}  // namespace

QIcon applicationIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(128, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(1, 1, 30, 30, 6, 6);
    painter.setPen(Qt::white);
    QFont font("DejaVu Serif", 16, QFont::Bold);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, "V");
    return QIcon(pixmap);
}

TMainForm::TMainForm(app::Engine& engine, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), engine_(engine), cycle_(engine) {
    setObjectName("MainForm");
    cycle_.filesPerTickUnset = 1;
    setWindowTitle(kWindowCaption);
    setWindowIcon(applicationIcon());
    setFont(QFont("Tahoma", 8));
    setFixedSize(kClientWidth, kClientHeight);
    buildControls();
    buildMenu();
    installConnectionEvents();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    TrayIcon = new QSystemTrayIcon(applicationIcon(), this);
    TrayIcon->setToolTip(kWindowCaption);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, &TMainForm::TrayMessage);
    if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon->show();

    Timer1 = new QTimer(this);
    Timer1->setInterval(static_cast<int>(app::kTimer1Interval.count()));
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
    Timer1->start();
    Timer2->start();
    refreshState(true);
}

TMainForm::~TMainForm() {
    // The connections outlive the window: they must not call into it any more.
    engine_.MyConnection1.onError = nullptr;
    engine_.MyConnection1.onConnectionLost = nullptr;
    engine_.MyConnection2.onError = nullptr;
    engine_.MyConnection2.onConnectionLost = nullptr;
}

void TMainForm::buildControls() {
    Label10 = label(this, "Label10", "Varnok Reader 4.84", "", 16, 8, 300, 34);
    QFont banner("DejaVu Serif", 18);
    banner.setStyleHint(QFont::Serif);
    Label10->setFont(banner);
    Label10->setStyleSheet("color: #800000;");
    Label1 = label(this, "Label1", kRunning, "Air File Status", 16, 52, 140, 20);
    QFont bold = font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setStyleSheet(kGreen);
    Label2 = label(this, "Label2", "00:00:00", "Current Time", 380, 14, 90, 20);
    Label4 = label(this, "Label4", "Last File read is", "Air File No", 16, 80, 120, 20);
    Label3 = label(this, "Label3", "0000", "Current Air File", 140, 80, 80, 20);
    Label5 = label(this, "Label5", kRunning, "Air File Status", 250, 52, 130, 20);
    Label5->setFont(bold);
    Label5->setStyleSheet(kGreen);
    Label5->hide();
    Label6 = label(this, "Label6", "00000", "Air File Status", 390, 52, 90, 20);
    Label6->setFont(bold);
    Label6->setStyleSheet(kGreen);
    Label6->hide();

    Edit2 = edit(this, "Edit2", 250, 80, 90, 22);
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->hide();
    Button1 = button(this, "Button1", "Ok", 346, 80, 40, 22);
    Button1->hide();
    B4444 = button(this, "B4444", "Disable", 16, 136, 80, 24);
    B4444->hide();
    B44 = button(this, "B44", "Read Manual", 102, 136, 90, 24);
    B44->setEnabled(false);
    B44->hide();
    BitBtn3 = button(this, "BitBtn3", "Enable", 198, 136, 80, 24);
    BitBtn3->hide();
    Edit1 = edit(this, "Edit1", 16, 108, 90, 22);
    Edit1->hide();
    BitBtn1 = button(this, "BitBtn1", "Read", 112, 108, 60, 22);
    BitBtn1->hide();
    // Right of the override box, which shares its row when shown.
    ConnectionLabel = label(this, "ConnectionLabel", "", "Database", 180, 108, 295, 20);

    // Beyond the client area: never seen, but in the tab order after the visible controls.
    Edit3 = edit(this, "Edit3", kClientWidth + 20, 8, 80, 22);
    FB1 = button(this, "FB1", "Read ForeignTrans", kClientWidth + 20, 36, 120, 24);
    FB2 = button(this, "FB2", "Save To Files", kClientWidth + 20, 64, 120, 24);
    B1 = button(this, "B1", QString::fromUtf8("حفظ  - F11   "), kClientWidth + 20, 92, 120, 24);
    B1->setFocusPolicy(Qt::NoFocus);
    B4 = button(this, "B4", QString::fromUtf8("تعديل"), kClientWidth + 20, 120, 120, 24);
    B4->setFocusPolicy(Qt::NoFocus);

    connect(Edit2, &QLineEdit::returnPressed, this, &TMainForm::Edit2KeyPress);
    connect(Edit1, &QLineEdit::returnPressed, this, &TMainForm::Edit1KeyPress);
    connect(Edit3, &QLineEdit::returnPressed, this, &TMainForm::Edit1KeyPress);
    Edit1->installEventFilter(this);
    Edit3->installEventFilter(this);
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString& t) { engine_.state.controls.Edit1 = t.toStdString(); });
    connect(Edit2, &QLineEdit::textChanged, this,
            [this](const QString& t) { engine_.state.controls.Edit2 = t.toStdString(); });
    connect(Edit3, &QLineEdit::textChanged, this,
            [this](const QString& t) { engine_.state.controls.Edit3 = t.toStdString(); });
    connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(B4444, &QPushButton::clicked, this, &TMainForm::B4444Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TMainForm::BitBtn3Click);
    connect(B44, &QPushButton::clicked, this, &TMainForm::B44Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TMainForm::BitBtn1Click);
    connect(FB1, &QPushButton::clicked, this, &TMainForm::FB1Click);
    connect(FB2, &QPushButton::clicked, this, &TMainForm::FB2Click);
    connect(B1, &QPushButton::clicked, this, &TMainForm::B1Click);
}

void TMainForm::buildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    N21 = PopupMenu1->addAction("Minimize", this, &TMainForm::N21Click);
    PopupMenu1->addSeparator();  // N2
    N11 = PopupMenu1->addAction("Maximize", this, &TMainForm::N11Click);
    PopupMenu1->addSeparator();  // N3
    PopupMenu1->addSeparator();  // N1
    // Not shown in the menu: reachable only by their keys while the window has the focus.
    auto hidden = [this](const char* caption, const QKeySequence& keys, void (TMainForm::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        return action;
    };
    ShowHide1 = hidden("Show / Hide", QKeySequence(Qt::CTRL | Qt::Key_S), &TMainForm::ShowHide1Click);
    close1 = hidden("Terminate", QKeySequence(Qt::SHIFT | Qt::Key_Insert), &TMainForm::close1Click);
    visible1 = hidden("visible", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K), &TMainForm::visible1Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
}

void TMainForm::installConnectionEvents() {
    engine_.MyConnection1.onError = [this](const db::Error& e) { tellConnectionEvent(e.serverMessage()); };
    engine_.MyConnection2.onError = [this](const db::Error& e) { tellConnectionEvent(e.serverMessage()); };
    // Reading resumes when a later cycle reopens the main connection.
    engine_.MyConnection1.onConnectionLost = [this] {
        tellConnectionEvent(app::kConnectionLostMessage);
        engine_.MyConnection1.close();
        engine_.MyConnection2.close();
    };
    engine_.MyConnection2.onConnectionLost = [] {};
}

void TMainForm::tellConnectionEvent(std::string text) {
    if (engine_.MyConnection1.inTransaction() || engine_.MyConnection2.inTransaction()) {
        if (std::find(deferred_.begin(), deferred_.end(), text) == deferred_.end())
            deferred_.push_back(std::move(text));
        return;
    }
    engine_.channel().message(text);
}

void TMainForm::showDeferred(const std::string& alreadyShown) {
    // Once each, and not again when the failure that carried it was shown already.
    std::vector<std::string> messages;
    messages.swap(deferred_);
    for (const auto& m : messages) {
        if (!alreadyShown.empty() && alreadyShown.find(m) != std::string::npos) continue;
        engine_.channel().message(m);
    }
}

void TMainForm::refreshLabels() {
    const core::Controls& c = engine_.state.controls;
    Label3->setText(qt(c.Label3));
    Label5->setText(qt(c.Label5));
    Label6->setText(qt(c.Label6));
}

void TMainForm::refreshState(bool readBooks) {
    const auto& outage = cycle_.outage();
    std::string connection = "Database: connected";
    std::string detail;
    bool connected = true;
    if (!engine_.state.settings.loaded) {
        connection = "Database: not connected";
        detail = "the company settings could not be loaded";
        connected = false;
    } else if (outage && outage->of != app::PollingCycle::Outage::Of::File) {
        connection = "Database: unreachable since " + outage->sinceClock;
        connected = false;
    } else if (readBooks) {
        try {
            // What the books say was read last, whoever read it: the service, a run before
            // this one, the override box.
            if (const auto last = reading::lastConsumed(engine_.MyConnection1, reading::SequenceKind::Automatic)) {
                const std::string& picture = engine_.state.settings.GenAirFileLong;
                engine_.state.controls.Label3 =
                    picture.empty() ? std::to_string(*last) : text::formatPicture(*last, picture);
                Label3->setText(qt(engine_.state.controls.Label3));
            }
        } catch (const std::exception& e) {
            connection = "Database: not connected";
            detail = e.what();
            connected = false;
        }
    }
    const std::string trouble = health_.trouble(outage);
    if (!trouble.empty()) detail = trouble;
    ConnectionLabel->setText(qt(connection));
    ConnectionLabel->setStyleSheet(connected && trouble.empty() ? kGreen : kRed);
    ConnectionLabel->setToolTip(qt(detail.empty() ? connection : detail));
    TrayIcon->setToolTip(qt(std::string(kWindowCaption) + "\n" + engine_.state.controls.Label1 + ", " + connection +
                            "\n" + (detail.empty() ? health_.text(outage) : detail)));
}

void TMainForm::setReadingLabel(bool running) {
    engine_.state.controls.Label1 = running ? kRunning : "Stopped";
    Label1->setText(qt(engine_.state.controls.Label1));
    Label1->setStyleSheet(running ? kGreen : kRed);
    refreshState();
}

void TMainForm::showRead(const reading::ReadOutcome& read) {
    health_.add(read);
    if (!read.foreignLabel.empty()) engine_.state.controls.Label6 = read.foreignLabel;
    refreshLabels();
    std::string shown;
    if (read.result == reading::ReadOutcome::Result::Failed) {
        shown = app::describe(read);
        engine_.channel().error(shown);
    }
    showDeferred(shown);
}

void TMainForm::TrayMessage(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;  // only the left click
    activateWindow();
    PopupMenu1->popup(QCursor::pos());
}

void TMainForm::Timer1Timer() {
    const auto tick = cycle_.Timer1Timer();
    for (const auto& read : tick.reads) showRead(read);
    showDeferred();
    refreshLabels();
    const bool consumed = std::any_of(tick.reads.begin(), tick.reads.end(),
                                      [](const reading::ReadOutcome& r) { return r.consumedAFile(); });
    refreshState(consumed);
}

void TMainForm::Timer2Timer() { Label2->setText(qt(text::formatTime(engine_.clock().now().time))); }

void TMainForm::Edit1KeyPress() { BitBtn1Click(); }

void TMainForm::Edit1DblClick() {
    engine_.channel().message("Air filepath " + engine_.state.settings.GenAirFilePath);
    engine_.channel().message("Agent Path for google or dropbox " + engine_.state.settings.GenAgentFilesPath);
}

void TMainForm::Edit2KeyPress() {
    const bool unlocked = app::unlockCodeMatches(Edit2->text().toStdString(), engine_.conf.unlockCodeHash);
    B4444->setVisible(unlocked);
    B44->setVisible(unlocked);
    BitBtn3->setVisible(unlocked);
}

void TMainForm::B4444Click() {
    setReadingLabel(false);
    Timer1->stop();
    engine_.state.controls.Timer1 = false;
    B44->setEnabled(true);
    B4444->setEnabled(false);
    B44->setFocus();
}

void TMainForm::BitBtn3Click() {
    setReadingLabel(true);
    Timer1->start();
    engine_.state.controls.Timer1 = true;
    B44->setEnabled(false);
    B4444->setEnabled(true);
}

void TMainForm::Button1Click() {
    const bool run = !Timer1->isActive();
    if (run) {
        Timer1->start();
    } else {
        Timer1->stop();
    }
    engine_.state.controls.Timer1 = run;
    engine_.state.controls.Label5 = run ? kRunning : "Stopped...";
    Label5->setText(qt(engine_.state.controls.Label5));
}

void TMainForm::BitBtn1Click() {
    const auto read = engine_.automaticReader().readNext();
    showRead(read);
    refreshState(read.consumedAFile());
}

void TMainForm::B44Click() {
    const QString chosen = chooseFile ? chooseFile() : QFileDialog::getOpenFileName(this, {}, QDir::homePath());
    if (chosen.isEmpty()) return;
    showRead(engine_.manualReader().read(chosen.toStdString()));
}

void TMainForm::FB1Click() { showRead(engine_.foreignReader().readNext()); }

void TMainForm::FB2Click() {
    posting::ForeignPosting& posting = engine_.foreignPosting();
    posting.clearReached();
    try {
        reading::postInHand(engine_.MyConnection1, engine_.trace(), engine_.state.posting, posting);
    } catch (const std::exception& e) {
        engine_.channel().error(e.what());
        showDeferred(e.what());
    }
    if (!posting.reached().empty()) engine_.state.controls.Label6 = posting.reached();
    refreshLabels();
    showDeferred();
}

void TMainForm::B1Click() {
    try {
        // An excluded carrier posts nothing, quietly, as it stops a read.
        reading::postInHand(engine_.MyConnection1, engine_.trace(), engine_.state.posting, engine_.posting());
    } catch (const std::exception& e) {
        engine_.channel().error(e.what());
        showDeferred(e.what());
    }
    showDeferred();
}

void TMainForm::N21Click() { hide(); }

void TMainForm::N11Click() {
    show();
    activateWindow();
}

void TMainForm::ShowHide1Click() {
    for (QWidget* w : std::initializer_list<QWidget*>{Edit2, Button1, Label5, Label6}) w->setVisible(!w->isVisible());
}

void TMainForm::close1Click() {
    TrayIcon->hide();
    QApplication::quit();
}

void TMainForm::visible1Click() {
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn1, Edit1}) w->setVisible(!w->isVisible());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The reader must keep reading: closing only hides the window.
    event->ignore();
    hide();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();  // swallowed
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == Edit1 || watched == Edit3) && event->type() == QEvent::MouseButtonDblClick) {
        Edit1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnok::gui
