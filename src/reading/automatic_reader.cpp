// The automatic reader: sequence steps, then the shared hand-over.
#include "reading/automatic_reader.hpp"

#include <filesystem>

namespace varnok::reading {

bool takeNextFile(FileSequence& sequence, ReaderServices& s, const std::string& overrideBox, ReadOutcome& out,
                  const std::function<void(int)>& found) {
    air::ParsedTicket& t = s.state.ticket;
    t.resetForRead();
    // Only the manual reader knows a booking's currency; a value it left must not follow.
    t.AIRPNRCURR.clear();

    // Without the company settings there is no AIR folder: the file name alone would be
    // looked for in whatever the current folder is.
    if (!s.state.settings.loaded) return false;

    std::optional<int> number;
    try {
        number = sequence.nextNumber(overrideBox);
    } catch (const std::exception& e) {
        out.result = ReadOutcome::Result::Failed;
        out.error = e.what();
        return false;
    }
    if (!number) return false;
    sequence.place(*number);
    out.fileNumber = *number;
    out.path = s.state.file.SS;
    std::error_code ec;
    if (!std::filesystem::exists(out.path, ec)) return false;
    if (!fileSettled(out.path, s.settleSeconds)) {
        out.result = ReadOutcome::Result::NotSettled;
        return false;
    }
    if (found) found(*number);
    try {
        sequence.consume(*number);
    } catch (const std::exception& e) {
        // Not consumed: the same number is looked for again next cycle.
        out.result = ReadOutcome::Result::Failed;
        out.error = e.what();
        return false;
    }
    return true;
}

ReadOutcome AutomaticReader::readNext() {
    ReadOutcome out;
    if (takeNextFile(sequence_, s_, s_.state.controls.Edit1, out)) handOver_.read(out.path, s_.state.file.SS, out);
    return out;
}

}  // namespace varnok::reading
