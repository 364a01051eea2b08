// status: the import list agency staff know from back-office systems, read from the books and
// the AIR folder. It writes nothing and takes no lock, so it runs beside the daemon.

#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>

#include "air/air_file.hpp"
#include "app/cli_verbs.hpp"
#include "app/daemon.hpp"
#include "app/ticket_json.hpp"
#include "db/query.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "reading/agent_copies.hpp"
#include "reading/file_watch.hpp"
#include "reading/sequence.hpp"
#include "reading/stall_watch.hpp"
#include "text/numbers.hpp"

namespace varnok::app {
namespace {

using Json = nlohmann::ordered_json;

std::string kindOf(const std::vector<reading::Registration>& registrations) {
    for (const auto& r : registrations) {
        const std::string& status = r.status;
        if (status == "NW" || status == "EX") return "sale";
        if (status == "RF") return "refund";
        if (status == "VO") return "void";
        if (status == "ET" || status == "BT") return status;
    }
    return "";
}

// Where the next file stands: there and complete, there but still being written, or missing.
Json nextFile(const core::CompanySettings& s, int number, double settleSeconds) {
    Json next;
    next["number"] = number;
    const std::string path = s.GenAirFilePath + reading::FileSequence::fileName(s, number);
    next["path"] = path;
    if (const auto problem = reading::folderProblem(s.GenAirFilePath)) {
        next["state"] = "folder unusable";
        next["detail"] = *problem;
    } else if (const auto stamp = platform::stampOf(path)) {
        const double age = stamp->ageSeconds;
        bool ended = false;
        try {
            ended = reading::endsWithEndLine(path);
        } catch (const platform::FileFault&) {
            // Told as not ended: the reader, which looks again, says why it cannot read it.
        }
        if (!ended) {
            next["state"] = "being written";
            next["detail"] = "no end line (ENDX) yet, unchanged for " + std::to_string(static_cast<long>(age)) + " s";
        } else if (age < settleSeconds || age < 0) {
            next["state"] = "settling";
            next["detail"] = "written in the last " + std::to_string(static_cast<long>(settleSeconds)) + " s";
        } else {
            next["state"] = "waiting to be read";
        }
    } else if (const auto later = reading::laterFileWaiting(s, number)) {
        next["state"] = "missing";
        next["detail"] = "missing while file " + std::to_string(*later) + " and perhaps others wait";
    } else {
        next["state"] = "not there yet";
    }
    next["files_beyond"] = reading::laterFilesWaiting(s, number);
    return next;
}

// Where the record that failed is at fault, read again from the AIR folder: the place and the
// whole message. Nothing when the file is gone or a fault of posting (the log has those).
std::optional<Json> whereInFile(const core::CompanySettings& s, int number, const air::Books& books,
                                const text::Date& today, const text::CodePage& codePage) {
    const std::string path = s.GenAirFilePath + reading::FileSequence::fileName(s, number);
    try {
        const Json parsed = parseFileJson(air::AirFile::load(path, codePage), path, today, books);
        const bool flagged = !parsed["flags"].empty();
        const Json& line = flagged ? parsed["flags"][0]["line"] : parsed["error_line"];
        if (!line.is_number()) return std::nullopt;
        return Json{{"line", line},
                    {"columns", flagged ? parsed["flags"][0]["columns"] : parsed["error_columns"]},
                    {"message", parseProblem(parsed)}};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json lastFiles(db::Connection& c, const core::CompanySettings& s, bool foreign, const air::Books& books,
               const text::Date& today, const text::CodePage& codePage) {
    Json files = Json::array();
    const auto numbers =
        // The last ten files read.
        db::Query(c, foreign ? "select airfileid, null as xdate from airfileseqforetrans order by id desc limit 10"
                             : "select airfileid, date_format(xdate, '%Y-%m-%d') as xdate from airfileseqsn "
                               "order by id desc limit 10")
            .openAll();
    for (const auto& n : numbers) {
        const int number = n.integer("airfileid");
        Json file;
        file["number"] = number;
        file["read_on"] = n.text("xdate");
        const auto registrations = reading::registrationsOf(c, number);
        db::Query error(c,
                        {"select Details, more1 from traceop where Operation = 'Reader Error' and (Details = :file or "
                         "Details in (select concat(crrid, '-', tktno) from airfilestkt where fileno = :fileno)) ",
                         "order by id desc limit 1"});
        error.setText("file", reading::FileSequence::fileName(s, number));
        error.setText("fileno", std::to_string(number));
        const auto failed = error.open();
        file["kind"] = kindOf(registrations);
        Json tickets = Json::array();
        for (const auto& r : registrations) {
            if (r.crrid.empty()) continue;
            const std::string ticket = r.crrid + "-" + r.tktno;
            if (failed && failed->text("Details") == ticket) continue;
            tickets.push_back({{"ticket", ticket}, {"status", r.status}});
        }
        file["tickets"] = tickets;
        file["error"] = failed ? Json(failed->text("more1")) : Json(nullptr);
        if (failed) {
            file["failed_at"] = failed->text("Details");
            // The trace keeps a short form; the file, read again as the reader read it, says
            // where in it the fault is.
            if (const auto where = whereInFile(s, number, books, today, codePage)) file["where"] = *where;
        }
        files.push_back(file);
    }
    return files;
}

Json perDay(db::Connection& c, const text::Date& since, bool foreign) {
    std::map<std::string, Json> days;
    auto count = [&](const char* key, std::initializer_list<std::string_view> sql) {
        db::Query q(c, sql);
        q.setDate("since", since);
        for (const auto& r : q.openAll()) {
            Json& day = days[r.text("day")];
            day[key] = r.integer("n");
        }
    };
    if (!foreign) {
        count("files", {"select date_format(xdate, '%Y-%m-%d') as day, count(*) as n from airfileseqsn ",
                        "where xdate >= :since group by xdate"});
    }
    // A file read again traces its tickets again: each ticket's event counts once.
    count("tickets", {"select date_format(XDate, '%Y-%m-%d') as day, count(distinct Operation, Details) as n ",
                      "from traceop where XDate >= :since ",
                      "and Operation in ('ReaderNW', 'ReaderEX', 'Reader Refunding Procedure', ",
                      "'Refunding Procedure', 'Reader Voiding Procedure') group by XDate"});
    count("failures",
          {"select date_format(XDate, '%Y-%m-%d') as day, count(*) as n from traceop where XDate >= :since ",
           "and Operation = 'Reader Error' group by XDate"});
    Json out = Json::array();
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        Json day;
        day["date"] = it->first;
        if (!foreign) day["files"] = it->second.value("files", 0);
        day["tickets"] = it->second.value("tickets", 0);
        day["failures"] = it->second.value("failures", 0);
        out.push_back(day);
    }
    return out;
}

// A running service writes its line at every tick (9.5 s), and at least every 30 s through an
// outage's back-off.
constexpr long kStaleSeconds = 60;

// What the service said last (its status line, kept in its state folder), and how long ago:
// the one place that knows of an outage that began before this command ran.
Json serviceLine() {
    const std::string path = platform::textOf(serviceStatusPath());
    const auto stamp = platform::stampOf(path);
    if (!stamp || !stamp->plainFile) return nullptr;
    std::string line;
    try {
        line = platform::readWholeFile(path, std::uintmax_t{64} * 1024);
    } catch (const platform::FileFault&) {
        return nullptr;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    Json service;
    service["line"] = line;
    service["seconds_ago"] = static_cast<long>(stamp->ageSeconds);
    const bool stopped = line.starts_with(kStoppedMark);
    service["running"] = !stopped && stamp->ageSeconds <= kStaleSeconds;
    if (stopped) service["stopped"] = true;
    return service;
}

void printService(const Json& j) {
    if (!j.contains("service")) return;
    if (j["service"].is_null()) {
        std::cout << "service:     no service has run here yet (no status line at "
                  << platform::textOf(serviceStatusPath()) << ")\n";
        return;
    }
    const long ago = j["service"]["seconds_ago"].get<long>();
    const std::string line = j["service"]["line"].get<std::string>();
    std::cout << "service:     " << line << "\n";
    // A clean stop says so itself. Otherwise the daemon says something at least every tick
    // (every 9.5 s), so a line more than a few ticks old is history: the service died or hangs.
    if (!line.starts_with(kStoppedMark) && ago > kStaleSeconds) {
        std::cout << "             (said "
                  << (ago >= 120 ? std::to_string(ago / 60) + " min" : std::to_string(ago) + " s")
                  << " ago: the service is not running, or hangs)\n";
    }
}

// Which reader, which books, and what the service said: the head of every answer.
Json head(const db::Connection& c, bool foreign) {
    Json j;
    j["reader"] = foreign ? "foreign-transaction" : "automatic";
    j["database"] = c.settings().database;
    j["service"] = serviceLine();
    // Kept by the service in its state folder: a copy that failed, whoever runs status.
    Json copies = Json::array();
    for (const auto& p : reading::AgentCopies::readStore(agentCopiesPath())) {
        copies.push_back(
            {{"file", p.file}, {"folder", p.folder}, {"sub_agent", p.sign}, {"tries", p.tries}, {"reason", p.reason}});
    }
    j["sub_agent_copies_failing"] = copies;
    return j;
}

void printHead(const Json& j) {
    std::cout << "reader:      " << j["reader"].get<std::string>() << ", database " << j["database"].get<std::string>()
              << "\n";
    printService(j);
    const auto& copies = j["sub_agent_copies_failing"];
    if (!copies.empty()) {
        std::cout << "sub-agents:  " << copies.size() << " cop" << (copies.size() == 1 ? "y" : "ies")
                  << " not made, tried again by the service:\n";
        for (const auto& c : copies) {
            std::cout << "             " << platform::nameOf(c["file"].get<std::string>()) << " into "
                      << c["folder"].get<std::string>() << " (" << c["tries"].get<int>()
                      << " tries): " << c["reason"].get<std::string>() << "\n";
        }
    }
}

void printJson(const Json& j) { std::cout << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n"; }

void printText(const Json& j) {
    const Json& next = j["next"];
    printHead(j);
    std::cout << "next file:   " << next["number"] << " (" << next["path"].get<std::string>()
              << "): " << next["state"].get<std::string>()
              << (next.contains("detail") ? ", " + next["detail"].get<std::string>() : std::string()) << "\n"
              << "beyond it:   " << next["files_beyond"] << " file(s) in the folder\n\n"
              << "last files read:\n";
    for (const auto& f : j["last_files"]) {
        std::cout << "  " << std::setw(6) << f["number"].get<int>() << "  " << std::setw(10)
                  << f["read_on"].get<std::string>() << "  " << std::left << std::setw(7)
                  << f["kind"].get<std::string>() << std::right;
        for (const auto& t : f["tickets"]) {
            std::cout << " " << t["ticket"].get<std::string>() << " " << t["status"].get<std::string>();
        }
        if (!f["error"].is_null()) {
            std::cout << " Reader Error at " << f["failed_at"].get<std::string>() << ": "
                      << f["error"].get<std::string>();
            if (f.contains("where")) std::cout << "\n          " << f["where"]["message"].get<std::string>();
        }
        std::cout << "\n";
    }
    std::cout << "\nper day:       date   files  tickets  failures\n";
    for (const auto& d : j["per_day"]) {
        std::cout << "       " << d["date"].get<std::string>() << "  " << std::setw(6)
                  << (d.contains("files") ? std::to_string(d["files"].get<int>()) : std::string("-")) << "  "
                  << std::setw(7) << d["tickets"].get<int>() << "  " << std::setw(8) << d["failures"].get<int>()
                  << "\n";
    }
}

}  // namespace

int runStatus(Engine& engine, bool json, int days, bool foreign) {
    db::Connection& c = engine.MyConnection1();
    const core::CompanySettings& s = engine.state().settings;
    if (!s.loaded) {
        // What status can still tell: why the books cannot be read, and what the service said.
        Json j = head(c, foreign);
        try {
            c.open();
            j["error"] = "the company settings could not be loaded (see above)";
        } catch (const std::exception& e) {
            j["error"] = std::string("database unreachable: ") + e.what();
        }
        if (json) {
            printJson(j);
        } else {
            printHead(j);
            std::cout << "problem:     " << j["error"].get<std::string>() << "\n";
        }
        return kExitFailed;
    }
    try {
        const int next = reading::numberAfter(
            reading::lastConsumed(c, foreign ? reading::SequenceKind::Foreign : reading::SequenceKind::Automatic)
                .value_or(0),
            s);
        Json j = head(c, foreign);
        j["next"] = nextFile(s, next, engine.conf().settleSeconds);
        j["last_files"] = lastFiles(c, s, foreign, engine.state().books, engine.clock().today(), engine.airCodePage());
        j["per_day"] = perDay(c, engine.clock().today().addDays(1 - days), foreign);
        if (json) {
            printJson(j);
        } else {
            printText(j);
        }
        return kExitOk;
    } catch (const std::exception& e) {
        if (json) {
            Json j = head(c, foreign);
            j["error"] = e.what();
            printJson(j);
        } else {
            std::cerr << "status: " << e.what() << "\n";
        }
        return kExitFailed;
    }
}

}  // namespace varnok::app
