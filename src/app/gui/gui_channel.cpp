// Message boxes; each message is also a log line, so a closed window loses nothing.
#include "app/gui/gui_channel.hpp"

#include <spdlog/spdlog.h>

#include <QMessageBox>

namespace varnok::gui {
namespace {
QString qt(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

void GuiChannel::message(std::string_view text) {
    spdlog::info("{}", text);
    QMessageBox::information(nullptr, "Varnok Ticket Reader", qt(text));
}

void GuiChannel::error(std::string_view text) {
    spdlog::error("{}", text);
    QMessageBox::critical(nullptr, "Error", qt(text));
}

void GuiChannel::systemError(std::string_view caption, std::string_view text) {
    spdlog::error("{}: {}", caption, text);
    QMessageBox::critical(nullptr, qt(caption), qt(text));
}

}  // namespace varnok::gui
