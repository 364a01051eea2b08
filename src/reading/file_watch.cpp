// Settling and completeness of a numbered AIR file.
#include "reading/file_watch.hpp"

#include <string_view>

#include "platform/files.hpp"

namespace varnok::reading {

bool endsWithEndLine(const std::string& path) {
    const std::string tail = platform::readTail(path, 64);
    std::string_view text(tail);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x1a'; };
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    const auto lineStart = text.find_last_of("\r\n");
    std::string_view last = lineStart == std::string_view::npos ? text : text.substr(lineStart + 1);
    while (!last.empty() && blank(last.front())) last.remove_prefix(1);
    return last == "ENDX" || last == "END";
}

FileWatch::Verdict FileWatch::look(const std::string& path, double settleSeconds, double incompleteAfter,
                                   Clock::time_point now) {
    // What is not a plain file (a symbolic link included) is for the read to turn away; there
    // is nothing to wait for.
    const auto stamp = platform::stampOf(path);
    if (!stamp || !stamp->plainFile) return Verdict::Complete;
    if (const auto fault = platform::tryOpen(path)) {
        if (fault->kind() == platform::FileFaultKind::Denied) {
            // Permissions are mended by an administrator, not by the file's author: reading it
            // later is right, booking it as a broken record is not.
            problem_ = fault->what();
            return Verdict::Unreadable;
        }
        // The reservation system still holds it open without sharing: it is being written.
        if (fault->kind() == platform::FileFaultKind::Busy) {
            changedAt_ = now;
            return Verdict::Waiting;
        }
    }
    if (path != path_ || stamp->size != size_ || stamp->modifiedNs != mtime_) {
        path_ = path;
        size_ = stamp->size;
        mtime_ = stamp->modifiedNs;
        // A file last written in the past counts as a first look that long ago, whatever the
        // settle time: a backlog is read at once, and one left without its end line for
        // incomplete_after is flagged at the first look. One dated ahead is judged by this
        // program's own looks alone.
        const double age = stamp->ageSeconds;
        const bool plausible = age >= 0 && age < 86400.0 * 366;
        changedAt_ =
            plausible ? now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(age)) : now;
        // One written just now (or dated ahead) waits for a second look.
        if (settleSeconds > 0 && !(plausible && age >= settleSeconds)) return Verdict::Waiting;
    }
    const double unchanged = unchangedFor(now);
    if (unchanged < settleSeconds) return Verdict::Waiting;
    try {
        if (endsWithEndLine(path)) return Verdict::Complete;
    } catch (const platform::FileFault& fault) {
        // Only a tail that was read whole says the end line is missing: an I/O error says
        // nothing of the record, and a file gone since the look is looked for again.
        if (fault.kind() == platform::FileFaultKind::Missing) return Verdict::Waiting;
        problem_ = fault.what();
        return Verdict::Unreadable;
    }
    return unchanged >= incompleteAfter ? Verdict::Incomplete : Verdict::Waiting;
}

double FileWatch::unchangedFor(Clock::time_point now) const {
    return std::chrono::duration<double>(now - changedAt_).count();
}

}  // namespace varnok::reading
