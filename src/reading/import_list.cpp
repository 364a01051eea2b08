// The import list's row of the file being read.
#include "reading/import_list.hpp"

#include "db/query.hpp"
#include "platform/files.hpp"
#include "text/ascii.hpp"

namespace varnok::reading {
namespace {

constexpr unsigned kNoSuchTable = 1146;

// A text as the books' code page can hold it, or in printable ASCII when it cannot (a file name
// in another script): a row of the list is never what holds a file back.
std::string storable(db::Connection& connection, const std::string& value) {
    try {
        (void)connection.codePage().encode(value);
        return value;
    } catch (const std::exception&) {
        return text::printableAscii(value);
    }
}

// The table missing is a setup step left undone, never a fault of the file in hand.
template <class Statement>
void onTheList(db::Connection& connection, Statement&& statement) {
    try {
        statement();
    } catch (const db::Error& e) {
        if (e.code() != kNoSuchTable) throw;
        throw db::Error::setupMissing(missingImportTableAdvice(connection.settings().database) + " (" +
                                      e.serverMessage() + ")");
    }
}

void setFlag(db::Connection& connection, db::Query& q, const ImportRow::Step& step) {
    if (step.reason) {
        q.setText("reason", storable(connection, *step.reason));
        q.setInteger("flag_line", static_cast<std::int32_t>(step.where.line));
        q.setText("flag_columns", step.where.columns());
        q.setText("flag_field", storable(connection, step.field));
    } else {
        for (const char* name : {"reason", "flag_line", "flag_columns", "flag_field"}) q.setNull(name);
    }
}

// What a closed row says: a flag stands; otherwise a file that listed tickets (posted now or
// found in the books) is posted, and one that listed none was no ticketing event.
constexpr const char* kClosedOutcome =
    "CASE WHEN :flagged = 1 OR outcome = 'flagged' THEN 'flagged' "
    "WHEN :closing = 0 THEN outcome "
    "WHEN tickets_listed > 0 OR tickets_posted > 0 THEN 'posted' ELSE 'not a ticketing event' END";

}  // namespace

bool importTableIsThere(db::Connection& connection) {
    db::Query q(connection,
                "select count(*) as n from information_schema.TABLES where TABLE_SCHEMA = DATABASE() and "
                "TABLE_NAME = :name");
    q.setText("name", kImportTable);
    const auto row = q.open();
    return row && row->integer("n") > 0;
}

std::string missingImportTableAdvice(const std::string& database) {
    return std::string("the import list's table ") + kImportTable + " is missing in database " + database +
           ": the reader reads nothing without it; create it with sql/import-list.sql (mariadb " + database +
           " < /usr/share/varnok-reader/sql/import-list.sql, or the file beside varnok-reader.exe)";
}

void ImportRow::begin(db::Connection& connection, std::string reader, int fileNumber, std::string fileName,
                      std::string record) {
    active_ = true;
    reader_ = std::move(reader);
    fileNumber_ = fileNumber;
    fileName_ = std::move(fileName);
    record_ = std::move(record);
    recordKind_.clear();
    ticketsListed_ = 0;
    id_.reset();
    pendingId_.reset();
    // A read cut off (a kill, an outage) left its row open: this read goes on in it.
    onTheList(connection, [&] { lookUpOpenRow(connection); });
}

void ImportRow::lookUpOpenRow(db::Connection& connection) {
    db::Query open(connection, std::string("SELECT id FROM ") + kImportTable +
                                   " WHERE reader = :reader AND file_number = :file_number AND file_name = :file_name"
                                   " AND still_open = 1 ORDER BY id DESC LIMIT 1");
    open.setText("reader", reader_);
    open.setInteger("file_number", fileNumber_);
    open.setText("file_name", storable(connection, fileName_));
    if (const auto row = open.open()) id_ = row->int64("id");
}

void ImportRow::cut(std::string recordKind, int ticketsListed) {
    recordKind_ = std::move(recordKind);
    ticketsListed_ = ticketsListed;
}

void ImportRow::write(db::Connection& connection, const Step& step) {
    if (!active_) return;
    onTheList(connection, [&] { writeStep(connection, step); });
}

void ImportRow::writeStep(db::Connection& connection, const Step& step) {
    const std::optional<std::int64_t> id = pendingId_ ? pendingId_ : id_;
    if (!id) {
        insert(connection, step);
        return;
    }
    db::Query q(connection,
                std::string("UPDATE ") + kImportTable +
                    " SET last_read = NOW(3), record_kind = :record_kind, tickets_listed = :tickets_listed,"
                    " tickets_posted = tickets_posted + :posted, documents = CONCAT(documents, :document),"
                    " total = total + :total, outcome = " +
                    kClosedOutcome +
                    ", reason = COALESCE(:reason, reason), flag_line = COALESCE(:flag_line, flag_line),"
                    " flag_columns = COALESCE(:flag_columns, flag_columns), flag_field = COALESCE(:flag_field, "
                    "flag_field), still_open = IF(:closing = 1, 0, still_open) WHERE id = :id");
    q.setText("record_kind", recordKind_);
    q.setInteger("tickets_listed", ticketsListed_);
    q.setInteger("posted", step.document ? 1 : 0);
    q.setText("document", step.document ? storable(connection, *step.document + "\n") : std::string());
    q.setReal("total", step.total.toDouble());
    q.setInteger("flagged", step.reason ? 1 : 0);
    q.setInteger("closing", step.closing ? 1 : 0);
    setFlag(connection, q, step);
    q.setInt64("id", *id);
    q.execute();
}

void ImportRow::insert(db::Connection& connection, const Step& step) {
    db::Query q(connection,
                std::string("INSERT INTO ") + kImportTable +
                    " (reader, file_number, file_name, host, first_read, last_read, record_kind, tickets_listed,"
                    " tickets_posted, documents, total, outcome, reason, flag_line, flag_columns, flag_field, record,"
                    " still_open) VALUES (:reader, :file_number, :file_name, :host, NOW(3), NOW(3), :record_kind,"
                    " :tickets_listed, :posted, :document, :total, CASE WHEN :flagged = 1 THEN 'flagged'"
                    " WHEN :closing = 0 THEN 'waiting' WHEN :tickets_listed > 0 OR :posted > 0 THEN 'posted'"
                    " ELSE 'not a ticketing event' END, :reason, :flag_line, :flag_columns, :flag_field, :record,"
                    " IF(:closing = 1, 0, 1))");
    q.setText("reader", reader_);
    q.setInteger("file_number", fileNumber_);
    q.setText("file_name", storable(connection, fileName_));
    q.setText("host", storable(connection, platform::machineName()));
    q.setText("record_kind", recordKind_);
    q.setInteger("tickets_listed", ticketsListed_);
    q.setInteger("posted", step.document ? 1 : 0);
    q.setText("document", step.document ? storable(connection, *step.document + "\n") : std::string());
    q.setReal("total", step.total.toDouble());
    q.setInteger("flagged", step.reason ? 1 : 0);
    q.setInteger("closing", step.closing ? 1 : 0);
    setFlag(connection, q, step);
    q.setBytes("record", record_);
    q.execute();
    pendingId_ = static_cast<std::int64_t>(q.insertId());
}

}  // namespace varnok::reading
