// list and show: the import list, as text for people and as JSON for scripts. Reads only.
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/cli_verbs.hpp"
#include "reading/import_list.hpp"

namespace varnok::app {
namespace {

// Builds the object with ordered_json so the keys come out in the order written here; runList and
// runShow both use it, and runShow adds "record" on top.
nlohmann::ordered_json jsonOf(const reading::ImportEntry& e) {
    nlohmann::ordered_json j{{"id", e.id},
                             {"outcome", e.outcome},
                             {"reader", e.reader},
                             {"file_number", e.fileNumber},
                             {"file_name", e.fileName},
                             {"host", e.host},
                             {"first_read", e.firstRead},
                             {"last_read", e.lastRead},
                             {"record_kind", e.recordKind},
                             {"tickets_listed", e.ticketsListed},
                             {"tickets_posted", e.ticketsPosted},
                             {"total", e.total},
                             {"still_being_read", e.open}};
    // The documents text is split at newlines into a JSON array, and blank lines are dropped:
    // "A\n\nB\n" becomes ["A","B"].
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    std::istringstream lines(e.documents);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) documents.push_back(line);
    }
    j["documents"] = documents;
    // The "flag" object is present only when the entry has a reason; with an empty reason the key
    // is left out altogether.
    if (!e.reason.empty()) {
        j["flag"] = {{"reason", e.reason}, {"line", e.flagLine}, {"columns", e.flagColumns}, {"field", e.flagField}};
    }
    return j;
}

std::string dumped(const nlohmann::ordered_json& j) {
    // Indents by two spaces and keeps non-ASCII text as it is; the replace handler writes invalid
    // UTF-8 as U+FFFD instead of throwing, so a record with stray bytes still prints.
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The record's lines, numbered, with the flagged columns marked under their line.
void printRecord(const reading::ImportEntry& e) {
    std::istringstream lines(e.record);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        // A CRLF record would otherwise keep a trailing '\r' on each line, which would upset the
        // printed line and the caret row under it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++n;
        // Right-aligns the number to four characters, so n=7 gives "   7" and n=123 gives " 123";
        // from 1000 on the column widens.
        std::cout << (n < 10 ? "   " : n < 100 ? "  " : " ") << n << "  " << line << "\n";
        // The marker row goes only under the flagged line; a flagLine of 0 means no line was
        // flagged, and no marker row is printed.
        if (n != e.flagLine || e.flagLine == 0) continue;
        std::size_t from = 1, to = 1;
        // flagColumns "5-9" gives from=5 and to=9, "7" gives 7 for both, and empty marks column 1.
        // Text that is not a number makes stoul throw, and runShow's catch reports that as a
        // failure.
        if (const auto dash = e.flagColumns.find('-'); dash != std::string::npos) {
            from = std::stoul(e.flagColumns.substr(0, dash));
            to = std::stoul(e.flagColumns.substr(dash + 1));
        } else if (!e.flagColumns.empty()) {
            from = to = std::stoul(e.flagColumns);
        }
        // The six spaces match the four-wide number plus its two spaces, so column 1 falls under
        // the line's first character: "5-9" gives four spaces and then five carets.
        std::cout << "      " << std::string(from - 1, ' ') << std::string(to - from + 1, '^') << " " << e.reason
                  << "\n";
    }
}

}  // namespace

int runList(Engine& engine, const reading::ImportFilter& filter, bool json) {
    try {
        const auto entries = reading::listImports(engine.MyConnection1(), filter);
        if (json) {
            nlohmann::ordered_json rows = nlohmann::ordered_json::array();
            for (const auto& e : entries) rows.push_back(jsonOf(e));
            std::cout << dumped(rows) << "\n";
            return kExitOk;
        }
        for (const auto& e : entries) {
            std::cout << e.id << "  " << e.firstRead << "  " << e.reader << " " << e.fileName << "  "
                      << (e.recordKind.empty() ? "-" : e.recordKind) << "  " << e.outcome << "  " << e.ticketsPosted
                      << "/" << e.ticketsListed << " ticket(s)" << (e.reason.empty() ? "" : "  " + e.reason) << "\n";
        }
        if (entries.empty()) std::cout << "no file on the list matches\n";
        // A page exactly as long as the limit may have more behind it. With limit 50 and 50 rows,
        // the last row's id is offered as the next --before.
        if (static_cast<int>(entries.size()) == filter.limit) {
            std::cout << "more: --before " << entries.back().id << "\n";
        }
        return kExitOk;
    } catch (const std::exception& e) {
        // In JSON mode an error is still written to stdout as {"error": ...}, so a script always
        // gets JSON to parse, and the same message goes to stderr.
        if (json) std::cout << dumped({{"error", e.what()}}) << "\n";
        std::cerr << "varnok-reader list: " << e.what() << "\n";
        return kExitFailed;
    }
}

int runShow(Engine& engine, std::int64_t id, bool json) {
    try {
        const auto entry = reading::importEntry(engine.MyConnection1(), id);
        // An empty result means no entry has this id: the command reports that and exits with
        // failure.
        if (!entry) {
            if (json) std::cout << dumped({{"error", "no file " + std::to_string(id) + " on the import list"}}) << "\n";
            std::cerr << "varnok-reader show: no file " << id << " on the import list\n";
            return kExitFailed;
        }
        if (json) {
            nlohmann::ordered_json j = jsonOf(*entry);
            j["record"] = entry->record;
            std::cout << dumped(j) << "\n";
            return kExitOk;
        }
        std::cout << "file " << entry->fileName << " (" << entry->reader << " reader, number " << entry->fileNumber
                  << "), read on " << entry->host << " " << entry->firstRead
                  << (entry->lastRead != entry->firstRead ? " to " + entry->lastRead : std::string()) << "\n"
                  << "outcome: " << entry->outcome << (entry->open ? " (still being read)" : "") << ", "
                  << entry->ticketsPosted << " of " << entry->ticketsListed << " ticket(s) posted, total "
                  << entry->total << "\n";
        // The documents text is written as stored, with no newline added after it.
        if (!entry->documents.empty()) std::cout << entry->documents;
        if (!entry->reason.empty()) {
            std::cout << "flag: " << entry->reason
                      << (entry->flagLine != 0
                              ? " (line " + std::to_string(entry->flagLine) + ", columns " + entry->flagColumns + ")"
                              : std::string())
                      << "\n";
        }
        std::cout << "record:\n";
        printRecord(*entry);
        return kExitOk;
    } catch (const std::exception& e) {
        if (json) std::cout << dumped({{"error", e.what()}}) << "\n";
        std::cerr << "varnok-reader show: " << e.what() << "\n";
        return kExitFailed;
    }
}

}  // namespace varnok::app
