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
    // One row that lists them all: a file holds at most nine tickets.
    db::Query q(connection_,
                "select group_concat(concat(crrid, char(9), tktno, char(9), status) separator '\\n') as regs "
                "from airfilestkt where fileno = :x1 and crrid <> ''");
    q.setText("x1", std::to_string(number));
    std::vector<Registration> rows;
    const auto row = q.open();
    const std::string text = row ? row->text("regs") : std::string();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const auto a = line.find('\t');
        const auto b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b != std::string::npos) rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
        start = end + 1;
    }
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
