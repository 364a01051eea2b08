// The two sequence tables and the registration table.
#include "reading/sequence.hpp"

#include "air/extraction.hpp"
#include "db/query.hpp"
#include "text/numbers.hpp"

namespace varnok::reading {

std::optional<int> FileSequence::nextNumber(std::string_view overrideBox) {
    const bool automatic = kind_ == SequenceKind::Automatic;
    const auto row = db::Query(connection_, automatic ? "select Max(airfileid) as maxair from airfileseqsn"
                                                      : "select Max(airfileid) as maxair from airfileseqforetrans")
                         .open();
    if (!row) return std::nullopt;
    int next = row->integer("maxair") + 1;
    if (next == 10000 && state_.settings.GenAirFileLong == "0000") {
        db::Query(connection_, automatic ? "Delete From airfileseqsn" : "Delete From airfileseqforetrans").execute();
        next = 0;
    }
    if (!overrideBox.empty()) next = air::wholeNumberOf(overrideBox, automatic ? "Edit1" : "Edit3");
    return next;
}

std::string FileSequence::fileName(const core::CompanySettings& s, int number) {
    return s.GenAirfileFormat + text::formatPicture(number, s.GenAirFileLong) + s.GenAirFileSuffix;
}

void FileSequence::place(int number) {
    core::FilePosition& f = state_.file;
    f.NextairFile = number;
    f.Currentfilename = fileName(state_.settings, number);
    f.SS = state_.settings.GenAirFilePath + f.Currentfilename;
    state_.controls.Label3 = std::to_string(number - 1);
}

void FileSequence::consume(int number) {
    if (kind_ == SequenceKind::Automatic) {
        // increase_Airfile1
        db::Query q(connection_, "insert into airfileseqsn (xdate,airfileid) values (:x1, :x2) ");
        q.setDate("x1", clock_.today());
        q.setInteger("x2", number);
        q.execute();
    } else {
        // increase_Airfileforetrans
        db::Query q(connection_, "insert into airfileseqforetrans (airfileid) values (:x2) ");
        q.setInteger("x2", number);
        q.execute();
    }
}

std::vector<Registration> FileSequence::registered(int number) {
    db::Query q(connection_, "select crrid, tktno, status from airfilestkt where fileno = :x1 and crrid <> ''");
    q.setText("x1", std::to_string(number));
    std::vector<Registration> rows;
    for (const auto& r : q.openAll()) rows.push_back({r.text("crrid"), r.text("tktno"), r.text("status")});
    return rows;
}

void Register_Airfile(db::Connection& connection, std::string_view crrid, std::string_view tktno,
                      std::string_view Fileno, std::string_view status, std::string_view xdate) {
    db::Query q(connection,
                "insert into airfilestkt (crrid, tktno, fileno,status, xdate) values (:x1, :x2, :x3,:x4, :x5) ");
    q.setText("x1", crrid);
    q.setText("x2", tktno);
    q.setText("x3", Fileno);
    q.setText("x4", status);
    q.setText("x5", xdate);
    q.execute();
}

}  // namespace varnok::reading
