// The automatic reader: sequence steps, then the shared hand-over.
#include "reading/automatic_reader.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace varnok::reading {
namespace {

std::string minutes(double seconds) {
    const long whole = static_cast<long>(seconds);
    return whole >= 120 ? std::to_string(whole / 60) + " minutes" : std::to_string(whole) + " seconds";
}

// The number to look for, once this reader may read the database; nothing (with `out` saying
// why) when there is none.
std::optional<int> numberToLookFor(NumberedReader& reader, ReaderServices& s, const std::string& overrideBox,
                                   ReadOutcome& out) {
    try {
        // A connection the server closed while idle is found here, not in the middle of a read.
        s.connection.revive();
        s.second.revive();
        if (const auto holder = reader.lock.ensure(reader.kind)) {
            out.result = ReadOutcome::Result::Refused;
            out.error = "another reader holds this database (" + *holder + "); this one reads nothing while it does";
            return std::nullopt;
        }
        return reader.sequence.nextNumber(overrideBox);
    } catch (const std::exception& e) {
        const Failure failure = describeFailure(e);
        out.result = failure.infrastructure ? ReadOutcome::Result::Outage : ReadOutcome::Result::Failed;
        out.setupMissing = failure.setupMissing;
        out.error = e.what();
        return std::nullopt;
    }
}

// Whether the number's file is there and done: its verdict when it is to be read (or rejected
// as incomplete); nothing, with `out` saying why, while reading waits.
std::optional<FileWatch::Verdict> fileToRead(NumberedReader& reader, ReaderServices& s, int number, ReadOutcome& out) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(platform::pathOf(out.path), ec))) {
        const auto cause = stallCause(s.state.settings, number);
        out.stalled = cause;
        if (const auto line = reader.stalls.tell(cause)) spdlog::warn("{}", *line);
        if (const auto back = reader.stalls.folderBack(s.state.settings.GenAirFilePath)) spdlog::info("{}", *back);
        return std::nullopt;
    }
    reader.stalls.clear();
    if (const auto back = reader.stalls.folderBack(s.state.settings.GenAirFilePath)) spdlog::info("{}", *back);
    const FileWatch::Verdict verdict = reader.watch.look(out.path, s.settleSeconds, s.incompleteAfter);
    if (verdict == FileWatch::Verdict::Unreadable) {
        out.result = ReadOutcome::Result::Outage;
        out.fileOutage = true;
        out.error = reader.watch.problem();
        return std::nullopt;
    }
    if (verdict == FileWatch::Verdict::Waiting) {
        out.result = ReadOutcome::Result::NotSettled;
        try {
            out.waitingToSettle = endsWithEndLine(out.path);
        } catch (const platform::FileFault&) {
            out.waitingToSettle = false;  // the next look tells
        }
        out.waitingFor = out.waitingToSettle ? "it to settle" : "its end line (ENDX)";
        out.unchangedSeconds = reader.watch.unchangedFor();
        return std::nullopt;
    }
    return verdict;
}

}  // namespace

// Why nothing is lost: see TicketUnit. Here the number is found, waited for, and handed over
// pending, with the tickets an interrupted read of it registered already.
ReadOutcome readNumberedFile(NumberedReader& reader, FileHandOver& handOver, ReaderServices& s,
                             const std::string& overrideBox, const std::function<void(int)>& found) {
    ReadOutcome out;
    // The ticket in hand is let go at every look for a file, as it always was: the operator's
    // post button has nothing to post until a file is read.
    s.state.ticket = air::ParsedTicket{};

    // Without the company settings there is no AIR folder: the file name alone would be
    // looked for in whatever the current folder is.
    if (!s.state.settings.loaded) return out;

    const std::optional<int> number = numberToLookFor(reader, s, overrideBox, out);
    if (!number) return out;
    reader.sequence.place(*number);
    out.fileNumber = *number;
    out.path = s.state.file.SS;
    const auto verdict = fileToRead(reader, s, *number, out);
    if (!verdict) return out;
    if (found) found(*number);

    NumberedRead numbered;
    numbered.number = PendingNumber([&reader, n = *number] {
        reader.sequence.consume(n);
        reader.consumed = n;
        reader.tried.reset();
    });
    // A number set by hand is read again on purpose: every ticket is registered again and
    // the postings' own duplicate checks decide.
    const bool successor =
        reader.consumed && (*number == *reader.consumed + 1 || (*number == 0 && *reader.consumed > 0));
    const bool triedBefore = reader.tried == *number;
    reader.tried = *number;
    if (overrideBox.empty() && (!successor || triedBefore)) {
        try {
            numbered.earlier = reader.sequence.registered(*number, s.state.file.SS);
        } catch (const std::exception& e) {
            out.result = isInfrastructureFault(e) ? ReadOutcome::Result::Outage : ReadOutcome::Result::Failed;
            out.error = e.what();
            return out;
        }
    }
    if (*verdict == FileWatch::Verdict::Incomplete) {
        handOver.reject(out.path, "incomplete file: no end line, unchanged for " + minutes(reader.watch.unchangedFor()),
                        out, std::move(numbered));
    } else {
        handOver.read(out.path, s.state.file.SS, out, std::move(numbered));
    }
    return out;
}

ReadOutcome AutomaticReader::readNext(const std::string& overrideNumber) {
    return readNumberedFile(numbered_, handOver_, s_, overrideNumber);
}

}  // namespace varnok::reading
