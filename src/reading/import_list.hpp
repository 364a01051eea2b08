// The import list: one row for every AIR file a reader reads (sql/import-list.sql), written in
// the transactions that write the file's tickets, its "Reader Error" row and its consumed
// number, so that it always agrees with the books. A read cut off goes on in the file's open
// row; a row is closed when the file's number is consumed (or its manual read ends).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "air/money.hpp"
#include "air/where.hpp"
#include "db/connection.hpp"
#include "db/query.hpp"

namespace varnok::reading {

inline constexpr const char* kImportTable = "varnok_import";

// Outcomes as the row writes them.
inline constexpr const char* kPosted = "posted";
inline constexpr const char* kFlagged = "flagged";
inline constexpr const char* kNotATicket = "not a ticketing event";
inline constexpr const char* kWaiting = "waiting";

// Whether the import list's table is in the connection's database, and what to run when not.
bool importTableIsThere(db::Connection& connection);
std::string missingImportTableAdvice(const std::string& database);

// A row of the import list as the verbs show it.
struct ImportEntry {
    std::int64_t id = 0;
    std::string reader, fileName, host, firstRead, lastRead, recordKind, documents, total, outcome, reason, flagColumns,
        flagField;
    int fileNumber = 0, ticketsListed = 0, ticketsPosted = 0, flagLine = 0;
    bool open = false;
    std::string record;  // the file's bytes; filled by importEntry alone
};

// What `list` asks for: newest first, each filter optional; paging by the last id seen (keyset),
// so a page costs the same at the millionth row as at the first.
struct ImportFilter {
    std::optional<std::string> day;      // "2026-12-13"
    std::optional<std::string> outcome;  // "posted", "flagged", ...
    std::optional<std::string> find;     // part of a ticket number, a passenger's name or the file name
    std::optional<std::int64_t> before;  // rows with a smaller id
    int limit = 50;
};
std::vector<ImportEntry> listImports(db::Connection& connection, const ImportFilter& filter);
// One row with its record, or nothing when there is no row of that id.
std::optional<ImportEntry> importEntry(db::Connection& connection, std::int64_t id);

// Drops the kept record of the rows first read more than `days` days ago; the rows stay.
// Returns how many records went.
std::uint64_t dropOldRecords(db::Connection& connection, unsigned days);

class ImportRow {
public:
    // A read of a file begins; none is written until the read writes the books. With
    // `continuing` (an earlier read of it was cut off after some of its tickets went in), its
    // open row is looked up (outside any transaction), and this read goes on in it.
    void begin(db::Connection& connection, std::string reader, int fileNumber, std::string fileName,
               std::string record, bool continuing);
    // What the cut found: the kind of record and the tickets it lists.
    void cut(std::string recordKind, int ticketsListed);

    // What one transaction of the read writes into the file's row, in one statement: a ticket
    // that went into the books, a flag or a failure of the file, and the row closed with the
    // number consumed (or the manual read's end), with the outcome its tickets and flags make.
    struct Step {
        std::optional<std::string> document;  // "235-1234567890 NAME/PAX MR"
        air::Money total;
        std::optional<std::string> reason;  // a flag's or a failure's, in full
        air::Where where;
        std::string field;
        bool closing = false;
    };
    void write(db::Connection& connection, const Step& step);

    // The transaction that wrote the row committed, or was rolled back: a row inserted in a
    // transaction rolled back is no row.
    void committed() {
        if (pendingId_) id_ = pendingId_;
        pendingId_.reset();
    }
    void rolledBack() { pendingId_.reset(); }

    void end() { active_ = false; }

private:
    void lookUpOpenRow(db::Connection& connection);
    void writeStep(db::Connection& connection, const Step& step);
    void insert(db::Connection& connection, const Step& step);
    void bindStep(db::Connection& connection, db::Query& q, const Step& step) const;

    bool active_ = false;
    std::string reader_, fileName_, record_, recordKind_;
    int fileNumber_ = 0;
    int ticketsListed_ = 0;
    std::optional<std::int64_t> id_;         // committed
    std::optional<std::int64_t> pendingId_;  // inserted in the transaction in hand
};

}  // namespace varnok::reading
