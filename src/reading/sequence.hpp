// File numbering: each reader keeps the numbers it consumed in a table of its own, computes
// the next one, builds that file's path and registers what it read in airfilestkt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/reader_state.hpp"
#include "db/connection.hpp"

namespace varnok::reading {

// One airfilestkt row, as far as telling a ticket already read is concerned.
struct Registration {
    std::string crrid, tktno, status;
};

enum class SequenceKind { Automatic, Foreign };

// The PC column of the foreign-transaction reader's own trace rows. The rules leave it empty,
// and the automatic reader keeps it so; the two readers' rows are otherwise the same, and a
// reader's recovery must count only the tickets it registered itself.
inline constexpr std::string_view kForeignReaderMark = "ForeignTrans Reader";

class FileSequence {
public:
    FileSequence(SequenceKind kind, core::ReaderState& state, db::Connection& connection, const core::Clock& clock)
        : kind_(kind), state_(state), connection_(connection), clock_(clock) {}

    // The number to look for: the largest consumed plus one, wrapped after 9999 for the
    // "0000" picture, replaced by the override box when it holds a number. Nothing when the
    // maximum query gives no row. Throws ConversionError for an override that is no number.
    std::optional<int> nextNumber(std::string_view overrideBox);
    // Sets NextairFile, SS and Currentfilename for the number. The window shows the last number
    // consumed from the books itself.
    void place(int number);
    // Records the number as consumed, once the file's outcome is recorded. After a wrap the
    // table is emptied in the same transaction, so that it never stands empty.
    void consume(int number);
    // The tickets this kind of reader registered under this number so far, told by its own
    // trace row, which is written in each registration's transaction. `traceFile` is the
    // file as those rows name it (SS).
    std::vector<Registration> registered(int number, std::string_view traceFile);

    static std::string fileName(const core::CompanySettings& s, int number);

private:
    SequenceKind kind_;
    core::ReaderState& state_;
    db::Connection& connection_;
    const core::Clock& clock_;
    bool wrapPending_ = false;  // the number last looked for came from the wrap
};

// The largest number this kind of reader has consumed: Max(airfileid) of its sequence table, 0
// for an empty table; nothing when the query gives no row.
std::optional<int> lastConsumed(db::Connection& connection, SequenceKind kind);

// The number after `consumed`: 0 after 9999 when the names carry the "0000" picture.
int numberAfter(int consumed, const core::CompanySettings& settings);

// Every registration under a file number, in the order written (an ET/BT file's own row has
// an empty crrid).
std::vector<Registration> registrationsOf(db::Connection& connection, int number);

// One registration row of airfilestkt.
void Register_Airfile(db::Connection& connection, std::string_view crrid, std::string_view tktno,
                      std::string_view Fileno, std::string_view status, std::string_view xdate);

}  // namespace varnok::reading
