// The import list's row of the file being read.
#include "reading/import_list.hpp"

#include "db/query.hpp"
#include "platform/files.hpp"
#include "text/ascii.hpp"

namespace varnok::reading {
namespace {

// The server's error code for a missing table: onTheList rewrites only this code into setup
// advice, and rethrows any other db::Error unchanged.
constexpr unsigned kNoSuchTable = 1146;

// A text as the books' code page can hold it, or in printable ASCII when it cannot (a file name
// in another script): a row of the list is never what holds a file back.
std::string storable(db::Connection& connection, const std::string& value) {
    // The encoded result is thrown away, because only whether encoding throws matters: a value the
    // code page takes is stored as given, and any exception falls back to printable ASCII.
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
    // Callers capture their results by reference (entries, entry, dropped), so whatever the
    // statement sets inside stays set once it returns.
    try {
        statement();
    } catch (const db::Error& e) {
        if (e.code() != kNoSuchTable) throw;
        // The setup error's text joins the advice for the connection's own database with the
        // server's message, so both show.
        throw db::Error::setupMissing(missingImportTableAdvice(connection.settings().database) + " (" +
                                      e.serverMessage() + ")");
    }
}

// The four flag columns are bound together: all four carry the flag, or all four are NULL, which
// the UPDATE's COALESCE reads as "keep the row's value", so a later step without a flag never
// wipes an earlier flag.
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

bool importTableIsThere(db::Connection& connection) { return db::tableIsThere(connection, kImportTable); }

// Only builds text; nothing runs. The database name appears both in the message and in the
// suggested command.
std::string missingImportTableAdvice(const std::string& database) {
    return std::string("the import list's table ") + kImportTable + " is missing in database " + database +
           ": the reader reads nothing without it; create it with sql/import-list.sql (mariadb " + database +
           " < /usr/share/varnok-reader/sql/import-list.sql, or the file beside varnok-reader.exe)";
}

void ImportRow::begin(db::Connection& connection, std::string reader, int fileNumber, std::string fileName,
                      std::string record, bool continuing) {
    // Every per-read field is reset before any lookup, so ids left from an earlier read through
    // this object are never written into; without `continuing`, id_ stays empty and the first
    // write inserts a row.
    active_ = true;
    reader_ = std::move(reader);
    fileNumber_ = fileNumber;
    fileName_ = std::move(fileName);
    record_ = std::move(record);
    recordKind_.clear();
    ticketsListed_ = 0;
    id_.reset();
    pendingId_.reset();
    // A read cut off (a kill, an outage) left its row open: this read goes on in it. Only a
    // read whose tickets went in can have left one, and only then is it looked for.
    if (continuing) onTheList(connection, [&] { lookUpOpenRow(connection); });
}

// The file name is matched in its storable form, as insert wrote it, so a name stored through the
// ASCII fallback is found the same way; with several open rows the highest id wins, and with none
// id_ stays empty.
void ImportRow::lookUpOpenRow(db::Connection& connection) {
    db::Query open(connection, std::string("SELECT id FROM ") + kImportTable +
                                   " WHERE reader = :reader AND file_number = :file_number AND file_name = :file_name"
                                   " AND still_open = 1 ORDER BY id DESC LIMIT 1");
    open.setText("reader", reader_);
    open.setInteger("file_number", fileNumber_);
    open.setText("file_name", storable(connection, fileName_));
    if (const auto row = open.open()) id_ = row->int64("id");
}

// Only held here; the values reach the row through the next write's bindStep.
void ImportRow::cut(std::string recordKind, int ticketsListed) {
    recordKind_ = std::move(recordKind);
    ticketsListed_ = ticketsListed;
}

void ImportRow::write(db::Connection& connection, const Step& step) {
    // Before begin or after end, write does nothing.
    if (!active_) return;
    onTheList(connection, [&] { writeStep(connection, step); });
}

void ImportRow::writeStep(db::Connection& connection, const Step& step) {
    // A row inserted earlier in the same uncommitted transaction takes precedence over the
    // committed id, so two steps in one transaction update one row instead of inserting two.
    const std::optional<std::int64_t> id = pendingId_ ? pendingId_ : id_;
    if (!id) {
        insert(connection, step);
        return;
    }
    // Counters accumulate across steps: each step with a document adds 1 to tickets_posted and
    // appends the document, and total adds up, so two tickets of 100.00 and 250.50 leave 2 and
    // 350.50. Outcome follows kClosedOutcome: a flag now or a flagged outcome before stays
    // 'flagged', a step that does not close keeps the outcome, and a closing one picks 'posted' or
    // 'not a ticketing event'. still_open goes only from 1 to 0.
    db::Query q(connection,
                std::string("UPDATE ") + kImportTable +
                    " SET last_read = NOW(3), record_kind = :record_kind, tickets_listed = :tickets_listed,"
                    " tickets_posted = tickets_posted + :posted, documents = CONCAT(documents, :document),"
                    " total = total + :total, outcome = " +
                    kClosedOutcome +
                    ", reason = COALESCE(:reason, reason), flag_line = COALESCE(:flag_line, flag_line),"
                    " flag_columns = COALESCE(:flag_columns, flag_columns), flag_field = COALESCE(:flag_field, "
                    "flag_field), still_open = IF(:closing = 1, 0, still_open) WHERE id = :id");
    bindStep(connection, q, step);
    q.setInt64("id", *id);
    q.execute();
}

// Shared by insert and update so both bind the same values; a step without a document binds an
// empty string, which CONCAT appends as nothing, and flagged and closing go in as 0 or 1 for the
// SQL CASE tests.
void ImportRow::bindStep(db::Connection& connection, db::Query& q, const Step& step) const {
    q.setText("record_kind", recordKind_);
    q.setInteger("tickets_listed", ticketsListed_);
    q.setInteger("posted", step.document ? 1 : 0);
    q.setText("document", step.document ? storable(connection, *step.document + "\n") : std::string());
    q.setReal("total", step.total.toDouble());
    q.setInteger("flagged", step.reason ? 1 : 0);
    q.setInteger("closing", step.closing ? 1 : 0);
    setFlag(connection, q, step);
}

// The first written step of a read with no open row: a step that does not close makes the outcome
// 'waiting' and still_open 1, so a row seen during a read shows it in progress.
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
    bindStep(connection, q, step);
    // The record goes in as bytes, not through storable, so the file's content is kept as read.
    q.setBytes("record", record_);
    q.execute();
    // Kept pending: committed() makes it the row's id, while rolledBack() drops it, since a
    // rolled-back insert leaves no row.
    pendingId_ = static_cast<std::int64_t>(q.insertId());
}

namespace {

// Dates are formatted as text, total is cast to CHAR, and nullable flag columns become '' or 0, so
// entryOf reads every column without a null check; record is left out, and only importEntry adds
// it.
constexpr const char* kEntryColumns =
    "id, reader, file_number, file_name, host, DATE_FORMAT(first_read, '%Y-%m-%d %H:%i:%s') AS first_read_, "
    "DATE_FORMAT(last_read, '%Y-%m-%d %H:%i:%s') AS last_read_, record_kind, tickets_listed, tickets_posted, "
    "documents, CAST(total AS CHAR) AS total_, outcome, COALESCE(reason, '') AS reason_, COALESCE(flag_line, 0) "
    "AS flag_line_, COALESCE(flag_columns, '') AS flag_columns_, COALESCE(flag_field, '') AS flag_field_, "
    "still_open";

// Names ending in an underscore are the aliases that kEntryColumns gives.
ImportEntry entryOf(const db::Row& r) {
    ImportEntry e;
    e.id = r.int64("id");
    e.reader = r.text("reader");
    e.fileNumber = r.integer("file_number");
    e.fileName = r.text("file_name");
    e.host = r.text("host");
    e.firstRead = r.text("first_read_");
    e.lastRead = r.text("last_read_");
    e.recordKind = r.text("record_kind");
    e.ticketsListed = r.integer("tickets_listed");
    e.ticketsPosted = r.integer("tickets_posted");
    e.documents = r.text("documents");
    e.total = r.text("total_");
    e.outcome = r.text("outcome");
    e.reason = r.text("reason_");
    e.flagLine = r.integer("flag_line_");
    e.flagColumns = r.text("flag_columns_");
    e.flagField = r.text("flag_field_");
    e.open = r.integer("still_open") != 0;
    return e;
}

// An absent filter binds NULL, which the query's ":name IS NULL OR ..." turns into no condition.
void setOptional(db::Query& q, const char* name, const std::optional<std::string>& value) {
    if (value) {
        q.setText(name, *value);
    } else {
        q.setNull(name);
    }
}

}  // namespace

// Keyset paging: the last id of one page goes into filter.before for the next, read through id <
// :before with newest first. day covers first_read from that midnight to the next, and find
// matches part of the documents or the file name. A missing table raises the setup error rather
// than returning an empty list.
std::vector<ImportEntry> listImports(db::Connection& connection, const ImportFilter& filter) {
    std::vector<ImportEntry> entries;
    onTheList(connection, [&] {
        db::Query q(connection,
                    std::string("SELECT ") + kEntryColumns + " FROM " + kImportTable +
                        " WHERE (:before IS NULL OR id < :before) AND (:outcome IS NULL OR outcome = :outcome)"
                        " AND (:day IS NULL OR (first_read >= :day AND first_read < :day + INTERVAL 1 DAY))"
                        " AND (:find IS NULL OR documents LIKE CONCAT('%', :find, '%') OR file_name LIKE CONCAT('%',"
                        " :find, '%')) ORDER BY id DESC LIMIT :limit");
        if (filter.before) {
            q.setInt64("before", *filter.before);
        } else {
            q.setNull("before");
        }
        setOptional(q, "outcome", filter.outcome);
        setOptional(q, "day", filter.day);
        setOptional(q, "find", filter.find);
        q.setInteger("limit", filter.limit);
        for (const auto& r : q.openAll()) entries.push_back(entryOf(r));
    });
    return entries;
}

// With no row of that id, the optional stays empty; the record is read as text here.
std::optional<ImportEntry> importEntry(db::Connection& connection, std::int64_t id) {
    std::optional<ImportEntry> entry;
    onTheList(connection, [&] {
        db::Query q(connection,
                    std::string("SELECT ") + kEntryColumns + ", record FROM " + kImportTable + " WHERE id = :id");
        q.setInt64("id", id);
        if (const auto r = q.open()) {
            entry = entryOf(*r);
            entry->record = r->text("record");
        }
    });
    return entry;
}

// The count is what execute reports for the UPDATE; rows whose record is already NULL fall outside
// the WHERE, so they are not counted again, and with days 0 every record first read before now
// goes.
std::uint64_t dropOldRecords(db::Connection& connection, unsigned days) {
    std::uint64_t dropped = 0;
    onTheList(connection, [&] {
        db::Query q(connection, std::string("UPDATE ") + kImportTable +
                                    " SET record = NULL WHERE record IS NOT NULL AND first_read < NOW() - INTERVAL "
                                    ":days DAY");
        q.setInteger("days", static_cast<std::int32_t>(days));
        dropped = q.execute();
    });
    return dropped;
}

}  // namespace varnok::reading
