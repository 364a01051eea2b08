// The two sequence tables and the registration table.
#include "reading/sequence.hpp"

#include <set>

#include "air/extraction.hpp"
#include "core/tables.hpp"
#include "db/query.hpp"
#include "db/row_writer.hpp"
#include "text/codepage.hpp"
#include "text/numbers.hpp"

namespace varnok::reading {

std::optional<int> lastConsumed(db::Connection& connection, SequenceKind kind) {
    const auto row = db::Query(connection, kind == SequenceKind::Automatic
                                               ? "select Max(airfileid) as maxair from airfileseqsn"
                                               : "select Max(airfileid) as maxair from airfileseqforetrans")
                         .open();
    if (!row) return std::nullopt;
    return row->integer("maxair");
}

// Only the "0000" picture wraps: 9999 gives 0 then, while under any other picture it gives 10000.
int numberAfter(int consumed, const core::CompanySettings& settings) {
    return consumed == 9999 && settings.GenAirFileLong == "0000" ? 0 : consumed + 1;
}

// wrapPending_ is set from the computed number before the override box can replace it.
std::optional<int> FileSequence::nextNumber(std::string_view overrideBox) {
    const bool automatic = kind_ == SequenceKind::Automatic;
    const auto last = lastConsumed(connection_, kind_);
    if (!last) return std::nullopt;
    int next = numberAfter(*last, state_.settings);
    // The wrap empties the table only together with the number it consumes next (see
    // consume): emptied on its own, the table would forget where the reader stands, and a
    // file 0000 that is not there yet, or a crash while it is read, would be skipped for 1.
    wrapPending_ = next == 0;
    // The box's name is handed over so that a conversion error names the field that failed.
    if (!overrideBox.empty()) next = air::wholeNumberOf(overrideBox, automatic ? "Edit1" : "Edit3");
    return next;
}

// The prefix, the number formatted by the GenAirFileLong picture, then the suffix, joined as they
// stand.
std::string FileSequence::fileName(const core::CompanySettings& s, int number) {
    return s.GenAirfileFormat + text::formatPicture(number, s.GenAirFileLong) + s.GenAirFileSuffix;
}

void FileSequence::place(int number) {
    core::FilePosition& f = state_.file;
    f.NextairFile = number;
    // SS is the folder joined to the name with no separator added, so GenAirFilePath carries its
    // own trailing one.
    f.Currentfilename = fileName(state_.settings, number);
    f.SS = state_.settings.GenAirFilePath + f.Currentfilename;
}

void FileSequence::consume(int number) {
    std::optional<db::Transaction> own;
    // A transaction of its own is opened only when the caller has none, so that the delete and the
    // insert that follows commit together; inside the caller's transaction both simply join it.
    if (wrapPending_) {
        if (!connection_.inTransaction()) own.emplace(connection_);
        db::Query(connection_,
                  kind_ == SequenceKind::Automatic ? "Delete From airfileseqsn" : "Delete From airfileseqforetrans")
            .execute();
    }
    if (kind_ == SequenceKind::Automatic) {
        // increase_Airfile1
        db::RowWriter(core::tables::kAirfileseqsn)
            .date("xdate", clock_.today())
            .integer("airfileid", number)
            .insert(connection_);
    } else {
        // increase_Airfileforetrans
        db::RowWriter(core::tables::kAirfileseqforetrans).integer("airfileid", number).insert(connection_);
    }
    // Committed only when this method opened the transaction; a caller's transaction is left for
    // the caller to commit.
    if (own) own->commit();
}

std::vector<Registration> FileSequence::registered(int number, std::string_view traceFile) {
    std::vector<Registration> rows = registrationsOf(connection_, number);
    // Rows with an empty crrid, such as an ET/BT file's own row, stand for no ticket and are
    // dropped before matching.
    std::erase_if(rows, [](const Registration& r) { return r.crrid.empty(); });
    if (rows.empty()) return rows;

    // The reader's own trace rows for this file; the other kind of reader's are marked
    // differently. A registration counts as this reader's only against one of them.
    db::Query own(connection_, {"select Details as detail from traceop where more1 = :file and PC = :mark and ",
                                "Operation in ('ReaderNW', 'ReaderEX', 'Reader Voiding Procedure', ",
                                "'Reader Refunding Procedure', 'Refunding Procedure')"});
    // The file is cut to 25 characters, as the trace rows keep it, so the comparison matches what
    // was stored.
    own.setText("file", text::utf8Prefix(traceFile, 25));
    // The automatic reader's rows carry an empty PC, so it matches on the empty mark.
    own.setText("mark", kind_ == SequenceKind::Foreign ? kForeignReaderMark : std::string_view());
    // A multiset, so each registration uses up one trace row: two registrations "235-123" against
    // a single trace row count only once.
    std::multiset<std::string> traced;
    for (const auto& r : own.openAll()) traced.insert(r.text("detail"));
    std::vector<Registration> mine;
    for (auto& r : rows) {
        const auto found = traced.find(r.crrid + "-" + r.tktno);
        if (found == traced.end()) continue;
        traced.erase(found);
        mine.push_back(std::move(r));
    }
    return mine;
}

std::vector<Registration> registrationsOf(db::Connection& connection, int number) {
    db::Query q(connection, "select crrid, tktno, status from airfilestkt where fileno = :fileno order by id");
    // fileno is compared as text, so the number is bound as its decimal string.
    q.setText("fileno", std::to_string(number));
    std::vector<Registration> rows;
    for (const auto& r : q.openAll()) rows.push_back({r.text("crrid"), r.text("tktno"), r.text("status")});
    return rows;
}

void Register_Airfile(db::Connection& connection, std::string_view crrid, std::string_view tktno,
                      std::string_view Fileno, std::string_view status, std::string_view xdate) {
    db::RowWriter(core::tables::kAirfilestkt)
        .text("crrid", crrid)
        .text("tktno", tktno)
        .text("fileno", Fileno)
        .text("status", status)
        .text("xdate", xdate)
        .insert(connection);
}

}  // namespace varnok::reading
