// New-ticket postings per second against the private MariaDB server (scripts/test-db): one
// full posting each, with its serial number, eight tables, the trace and its commit; beside
// it, in the same run, the floor it is held against: the 24 statements a posting used to
// run, each prepared once and executed with the same values, with no program logic at all.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "air/extraction.hpp"
#include "bench_database.hpp"
#include "db/query.hpp"
#include "posting/commission.hpp"
#include "posting/posting.hpp"
#include "reading/ticket_unit.hpp"

using namespace varnok;

namespace {

// The counter deltas are divided by the number of iterations; for example, 800 fsyncs over 800
// iterations gives 1 per posting. Setting items processed to the iteration count makes
// items_per_second equal postings per second, which RatioReporter reads.
void reportPerPosting(benchmark::State& state, db::Connection& conn, const bench::ServerCounters& before) {
    bench::reportServerCounters(state, conn, before, static_cast<double>(state.iterations()), "posting");
    state.SetItemsProcessed(state.iterations());
}

// The posting objects are built once on one connection and all share rs, rows and clock. Each
// iteration then fills rs.ticket and posts it.
void BM_NewTicketPosting(benchmark::State& state) {
    // The database is rebuilt from the schema and demo data before any posting.
    db::Connection conn("MyConnection1", bench::freshDemoDatabase("vk_bench"));
    core::ReaderState rs;
    // These are the reader settings that the posting and the trace read. Only these three are set
    // here.
    rs.settings.GenCompID = 7;
    rs.settings.GenNOFTGLAccNo = "1201001";
    rs.settings.GenInactiveGLAccNo = "1201002";
    core::SystemClock clock;
    core::RecordingChannel channel;
    trace::OperationTrace trace(conn, rs.settings, clock);
    core::TicketRows rows;
    posting::AgencyLookups lookups(rows, conn, conn);
    posting::CashierAndTravelRequests cashier(rs, conn, clock);
    posting::Commission commission(rs, rows, conn);
    posting::Posting posting(rs, rows, conn, lookups, cashier, trace, channel, clock);
    // The number is pre-incremented in the loop, so the first ticket is 3000000001 and each
    // iteration posts a number not used before in this run.
    long ticket = 3000000000;
    // The counters are read before the loop, so the status query is not timed.
    const bench::ServerCounters before = bench::serverCounters(conn);
    for (auto _ : state) {
        air::ParsedTicket& t = rs.ticket;
        // The ticket is reset completely so that no field carries over from the previous
        // iteration.
        t = air::ParsedTicket{};
        t.Aircarriercod = "148";
        t.Airtktno = std::to_string(++ticket);
        t.AirTktStatus = "NW";
        t.AirPaxName = "BENALI/AHMED MR";
        t.AirFare = "1100.000";
        // The amounts agree: a fare of 1100 plus 215 in taxes, all under XT, gives a total of
        // 1315.
        t.AirGrandTOT = "1315.000";
        t.AirTOTAX = "215";
        t.AirWV = t.AirYR = t.AirYQ = t.AirLY = "0.000";
        t.Airxt = "215";
        // The route has twelve slots, of which the first three are used.
        t.AirRouts = {"TIP", "IST", "TIP", "", "", "", "", "", "", "", "", ""};
        t.AirIssueDate = t.AirFlightDate = "12/12/2026";
        t.AirPNRIssue = "0001";
        t.AirPNRIssueSign = "AH";
        t.AirIssueType = air::kInternational;
        t.AirtktPorElectronic = air::kElectronic;
        t.AirAgentID = "100234";
        t.AirFMComm = "5";
        t.AirFMFixAmount = "0";
        // The plan is rebuilt from the ticket and rs.carry on each iteration, and only then are
        // the TR and the commission written into it. If the plan were built after them, it would
        // overwrite them.
        rs.plan = core::PostingPlan::startingFrom(t, rs.carry);
        rs.plan.GenTr = cashier.Get_TR();
        commission.Commission_Calc(t, rs.plan);
        // This is one full posting with its commit, as the benchmark's header describes.
        reading::postInHand(conn, trace, rs.posting, posting);
    }
    reportPerPosting(state, conn, before);
}
BENCHMARK(BM_NewTicketPosting)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the floor: the C client and nothing else ----

using Value = std::variant<long long, double, std::string, MYSQL_TIME>;

// A date (hour, minute and second zero) or a time of day (year, month and day zero).
MYSQL_TIME timeValue(enum_mysql_timestamp_type type, unsigned a, unsigned b, unsigned c) {
    // Value-initialising the struct zeroes the fields that timeValue leaves unset, such as
    // second_part and neg.
    MYSQL_TIME t{};
    const bool date = type == MYSQL_TIMESTAMP_DATE;
    (date ? t.year : t.hour) = a;
    (date ? t.month : t.minute) = b;
    (date ? t.day : t.second) = c;
    // bindOne reads time_type to choose between MYSQL_TYPE_TIME and MYSQL_TYPE_DATE.
    t.time_type = type;
    return t;
}

// Every failure in the floor ends here, with the client's last error message appended to `what`.
[[noreturn]] void fail(MYSQL* mysql, const std::string& what) {
    throw std::runtime_error(what + ": " + mysql_error(mysql));
}

// One statement prepared once; each run binds the values, executes and reads every result.
class Prepared {
public:
    // A null handle or a failed prepare throws, with the SQL text as the message.
    Prepared(MYSQL* mysql, const std::string& sql) : mysql_(mysql), stmt_(mysql_stmt_init(mysql)) {
        if (stmt_ == nullptr || mysql_stmt_prepare(stmt_, sql.c_str(), sql.size()) != 0) fail(mysql, sql);
    }
    // Copying is deleted because the object owns stmt_. Two copies would close the same handle
    // twice.
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    ~Prepared() { mysql_stmt_close(stmt_); }

    // The values are moved into values_ because each MYSQL_BIND points directly into that storage.
    // The storage must stay unchanged until execute has read it, so the binds are rebuilt on every
    // run.
    void run(std::vector<Value> values) {
        values_ = std::move(values);
        binds_.assign(values_.size(), MYSQL_BIND{});
        for (std::size_t i = 0; i < values_.size(); ++i) bindOne(binds_[i], values_[i]);
        // Statements with no placeholders, such as max and lastid, skip binding.
        if (!binds_.empty() && mysql_stmt_bind_param(stmt_, binds_.data()) != 0) fail(mysql_, "bind");
        if (mysql_stmt_execute(stmt_) != 0) fail(mysql_, "execute");
        // Every result set is stored and freed. A CALL can return more than one, and an unread
        // result would hold up the next statement on the connection.
        do {
            // Inserts return no columns and have no result to read.
            if (mysql_stmt_field_count(stmt_) > 0) {
                if (mysql_stmt_store_result(stmt_) != 0) fail(mysql_, "store");
                mysql_stmt_free_result(stmt_);
            }
        } while (mysql_stmt_next_result(stmt_) == 0);
    }

private:
    // The bind points straight at the variant's own storage. The value must not move or change
    // between binding and execution.
    static void bindOne(MYSQL_BIND& b, Value& v) {
        if (auto* i = std::get_if<long long>(&v)) {
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = i;
        } else if (auto* d = std::get_if<double>(&v)) {
            b.buffer_type = MYSQL_TYPE_DOUBLE;
            b.buffer = d;
        } else if (auto* s = std::get_if<std::string>(&v)) {
            b.buffer_type = MYSQL_TYPE_STRING;
            // The length is given explicitly, so the string needs no terminating null.
            b.buffer = s->data();
            b.buffer_length = s->size();
        } else {
            auto& t = std::get<MYSQL_TIME>(v);
            // Any time_type other than TIME is bound as a DATE, as timeValue builds them.
            b.buffer_type = t.time_type == MYSQL_TIMESTAMP_TIME ? MYSQL_TYPE_TIME : MYSQL_TYPE_DATE;
            b.buffer = &t;
        }
    }

    MYSQL* mysql_;
    MYSQL_STMT* stmt_;
    // This is the storage that binds_ points into. It lives as long as the statement, until the
    // next run replaces it.
    std::vector<Value> values_;
    std::vector<MYSQL_BIND> binds_;
};

// Plain statements are used for the lock, unlock, begin and commit. Any result is stored and freed
// so the connection is ready for the next command.
void query(MYSQL* mysql, const char* sql) {
    if (mysql_query(mysql, sql) != 0) fail(mysql, sql);
    if (MYSQL_RES* r = mysql_store_result(mysql)) mysql_free_result(r);
}

// The statements of one new-ticket posting as the program ran them before: twenty prepared
// statements and four plain ones (the table lock, its release, begin and commit).
const std::map<std::string, std::string> kFloorSql = {
    {"max", "SELECT MAX(trsn) As Max1 From trsn"},
    {"rates", "Select officecomm, agentcomm, domcomm, domagentcomm From vendors where code= ?"},
    {"special", "Select agencycomm from spcomm where airlineid= ? and agencyid= ?"},
    {"specialdom", "Select agencydomcom from spcomm where airlineid= ? and agencyid= ?"},
    {"nocomm", "Select NoComm from agencies where agencyid= ?"},
    {"usn", "CALL spGetGenUSN(?,@pusn)"},
    {"client", "Select Comp_Status, genaccno From agencies where agencyid = ?"},
    {"glaccno", "Select glaccno From vendors where code = ?"},
    {"voided", "Select docno, status From foreigntrans where docno= ? and status= ? and carrier= ?"},
    {"sold", "Select docno From foreigntrans where  carrier= ? and status= ? and docno= ?"},
    {"foreigntrans",
     "insert into foreigntrans (tr, xdate, vendglaccno, clientglaccno, srvscode, docno, status, paxage, Paxname, "
     "xfrom, xto, remarks, xcurr, xrate, fcrvendprice, fcvendctype, fcvendcvalue, fcvendcamount, fccompctype, "
     "fccompcvalue, fccompcamount, fcagentdtype, fcagentdvalue, fcagentdamount, lccompcamount, lcagentdamount, "
     "clientdue, description, usersign, refno, vendtax, vdiscount, vdiscountype, vdisvalue, carrier, isair, salecurr, "
     "saleaddamount, officeid, fmcomm, seqsn) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
     "?,?,?,?,?,?,?,?,?)"},
    {"lastid", "select LAST_INSERT_ID() as sn"},
    {"foretax",
     "insert into foretax (usn, airlineid, docno, Status, wv, yr, yq, libya, xt, fare, seqsn) values "
     "(?,?,?,?,?,?,?,?,?,?,?)"},
    {"foredetails",
     "insert into foredetails (usn, airlineid, docno, Status, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, "
     "tktype, tktclass, flightno, papertkt, seqsn) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
    {"traceop",
     "Insert into traceop (OpID, XDate, XTime, Operation, Details, PC, more1, more2, GenCompID, usn, seqsn) "
     "Values(?,?,?,?,?,?,?,?,?,?,?)"},
    {"vendorstatment",
     "Insert into vendorstatment (vendorid, Agentid, airlineid, srvstype, XDate, Docno, invoiceno, status, Debit, "
     "Credit, Balance, Description, xcurr, xrate, amount, usn, officeid, seqsn) values "
     "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
    {"cashier",
     "insert into cashier (xdate, xtime, custid, servcode, airlineid, docno, paxname, total, grandtot, officecomm, "
     "paidcomm, dueamount, opid, cashierid, Gencompid, genofficeid, genaccno, status, agentname, extstatus, "
     "description, invstatus, tr, docstatus, usn, vendorglaccno, seqsn) values "
     "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
    {"agentmove",
     "Insert into agentmove (agentid, GenAccno, XDate, Docno, Orderno, PrcComm, MonyComm, Debit, Credit, Balance, "
     "Remarks, OpID, GenCompID, GenOfficeID, Status, Paxage, fare, grandtot, paxname, routex, airlineid, tr, usn, "
     "seqsn, xcurr) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
    {"trlist",
     "insert into trlist(xdate,trno,servtype,usersign,vendor,customer,servcode, seqsn) values(?,?,?,?,?,?,?,?)"},
    {"trsn", "INSERT INTO trsn (trsn) VALUES (?)"},
};

// This runs the same statements as the posting without any program logic: each statement is
// prepared once and executed with fixed values, in the order given below.
void BM_FloorSameStatementsPreparedOnce(benchmark::State& state) {
    const db::ConnectionSettings s = bench::freshDemoDatabase("vk_floor");
    std::unique_ptr<MYSQL, decltype(&mysql_close)> mysql(mysql_init(nullptr), &mysql_close);
    // The password is empty. CLIENT_MULTI_RESULTS lets the CALL to spGetGenUSN return its result
    // sets.
    if (mysql_real_connect(mysql.get(), s.server.c_str(), s.user.c_str(), "", s.database.c_str(), s.port, nullptr,
                           CLIENT_MULTI_RESULTS) == nullptr) {
        fail(mysql.get(), "connect");
    }
    // The character set matches the latin1 database that freshDemoDatabase creates.
    query(mysql.get(), "SET NAMES latin1");
    std::map<std::string, std::unique_ptr<Prepared>> st;
    // All twenty statements are prepared once, before any timing, and are looked up by name in the
    // loop.
    for (const auto& [name, sql] : kFloorSql) st[name] = std::make_unique<Prepared>(mysql.get(), sql);
    // Com_commit and Innodb_data_fsyncs are global. This separate connection reads them without
    // adding statements to the measured one.
    db::Connection counters("counters", s);
    const bench::ServerCounters before = bench::serverCounters(counters);

    const MYSQL_TIME issued = timeValue(MYSQL_TIMESTAMP_DATE, 2026, 12, 12);
    const MYSQL_TIME until = timeValue(MYSQL_TIMESTAMP_DATE, 2027, 12, 11);
    const MYSQL_TIME today = timeValue(MYSQL_TIMESTAMP_DATE, 2026, 12, 13);
    const MYSQL_TIME now = timeValue(MYSQL_TIMESTAMP_TIME, 9, 15, 30);
    const std::string route = "TIP-IST-TIP";
    const std::string pax = "BENALI/AHMED MR";
    const std::string newTicket(10, '\xCA');  // the trace's operation text, as long as the real one
    // n counts postings and supplies the serial values (tr, usn, seqsn) for each iteration.
    long long n = 0;
    long long ticket = 3000000000;
    for (auto _ : state) {
        ++n;
        const std::string docno = std::to_string(++ticket);
        // 1000000 + n with its first digit dropped gives a six-digit number with leading zeros.
        // For example, n = 42 gives "1000042", which becomes "000042".
        const std::string usnText = std::to_string(1000000 + n).substr(1);
        MYSQL* m = mysql.get();
        // The largest trsn is read under a table lock, which is released before the transaction
        // starts.
        query(m, "lock table trsn read");
        st["max"]->run({});
        query(m, "unlock tables");
        // The commission lookups run outside the transaction.
        st["rates"]->run({148LL});
        st["special"]->run({148LL, 100234LL});
        st["specialdom"]->run({148LL, 100234LL});
        st["nocomm"]->run({100234LL});
        // Everything from here to COMMIT is a single transaction per posting.
        query(m, "START TRANSACTION");
        // The procedure writes into the session variable @pusn. run reads and discards every
        // result the CALL returns.
        st["usn"]->run({1LL});
        st["client"]->run({std::string("100234")});
        st["glaccno"]->run({148LL});
        st["voided"]->run({docno, std::string("VO"), std::string("148")});
        st["sold"]->run({std::string("148"), std::string("NW"), docno});
        // There are 41 values, one for each column in kFloorSql's foreigntrans list, and they must
        // stay in that column order.
        st["foreigntrans"]->run({n,
                                 issued,
                                 2101148LL,
                                 1202034LL,
                                 std::string("1"),
                                 docno,
                                 std::string("NW"),
                                 std::string("ADT"),
                                 pax,
                                 issued,
                                 until,
                                 std::string(),
                                 std::string("LYD"),
                                 1.0,
                                 1100.0,
                                 0.0,
                                 0.0,
                                 0.0,
                                 0.0,
                                 0.0,
                                 0.0,
                                 1.0,
                                 6.0,
                                 66.0,
                                 0.0,
                                 0.0,
                                 1249.0,
                                 route,
                                 std::string("AH"),
                                 std::string(),
                                 215.0,
                                 7.0,
                                 1.0,
                                 77.0,
                                 std::string("148"),
                                 1LL,
                                 std::string("LYD"),
                                 0.0,
                                 0LL,
                                 5.0,
                                 n});
        // LAST_INSERT_ID is read right after the foreigntrans insert, on the same connection.
        st["lastid"]->run({});
        // The tax columns are wv, yr, yq, libya and xt. All of the 215 goes to xt, and the fare is
        // 1100.
        st["foretax"]->run({n, std::string("148"), docno, std::string("NW"), 0.0, 0.0, 0.0, 0.0, 215.0, 1100.0, n});
        // The twelve route columns r1 to r12 hold the three airports followed by nine empty
        // strings.
        st["foredetails"]->run({n,
                                std::string("148"),
                                docno,
                                std::string("NW"),
                                std::string("TIP"),
                                std::string("IST"),
                                std::string("TIP"),
                                std::string(),
                                std::string(),
                                std::string(),
                                std::string(),
                                std::string(),
                                std::string(),
                                std::string(),
                                std::string(),
                                std::string(),
                                0LL,
                                std::string(),
                                std::string(),
                                0LL,
                                n});
        // The ticket is written in the trace details as "148-" followed by the document number.
        st["traceop"]->run({std::string(), today, now, newTicket, "148-" + docno, std::string(), pax,
                            std::string("100234"), std::string("7"), n, n});
        // The description combines the passenger name with the six-digit usnText.
        st["vendorstatment"]->run({2101148LL, 1202034LL, 148LL, 1LL, issued, docno, 0LL, std::string("NW"), 0.0, 1238.0,
                                   0.0, pax + " / " + usnText, std::string("LYD"), 1.0, 1238.0, n, 0LL, n});
        // There are 27 values, matching the cashier column list in order.
        st["cashier"]->run({issued,
                            now,
                            100234LL,
                            1LL,
                            148LL,
                            docno,
                            pax,
                            1249.0,
                            1315.0,
                            -55.0,
                            66.0,
                            1249.0,
                            std::string("AH"),
                            std::string("00"),
                            7LL,
                            0LL,
                            std::string("1202034"),
                            1LL,
                            std::string(),
                            std::string("0"),
                            route,
                            0LL,
                            usnText,
                            std::string("NW"),
                            n,
                            std::string("2101148"),
                            n});
        // There are 25 values for agentmove. The route here is written without dashes.
        st["agentmove"]->run({100234LL,
                              std::string(),
                              issued,
                              docno,
                              std::string("0"),
                              6.0,
                              66.0,
                              1249.0,
                              0.0,
                              0.0,
                              std::string(),
                              1LL,
                              7LL,
                              0LL,
                              std::string("NW"),
                              std::string("ADT"),
                              1100.0,
                              1315.0,
                              pax,
                              std::string("TIPISTTIP"),
                              std::string("148"),
                              usnText,
                              n,
                              n,
                              std::string("LYD")});
        // The trsn insert that follows records this posting's n as a serial number.
        st["trlist"]->run({today, n, std::string("New Ticket"), std::string("AH"), std::string("148"),
                           std::string("100234"), std::string("1"), n});
        st["trsn"]->run({n});
        // There is one COMMIT per posting, so commits_per_posting should come to 1.
        query(m, "COMMIT");
    }
    // The counters are read on the separate connection after the loop ends.
    reportPerPosting(state, counters, before);
}
BENCHMARK(BM_FloorSameStatementsPreparedOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints each run as the console does, then the posting's rate over the floor's, run by run
// in the order they came (with repetitions and random interleaving, pairs of neighbours).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // OO_Tabular prints the counters as columns.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    // The console prints each run first. Then items_per_second is collected from iteration runs
    // only, not from aggregate rows such as mean or median. A run goes to floor_ if its function
    // name contains "Floor", and to posting_ otherwise.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const auto rate = r.counters.find("items_per_second");
            if (rate == r.counters.end()) continue;
            (r.run_name.function_name.find("Floor") != std::string::npos ? floor_ : posting_)
                .push_back(rate->second.value);
        }
    }
    // Finalize prints the median rate of each group and their ratio.
    void Finalize() override {
        ConsoleReporter::Finalize();
        // If a filter ran only one of the two benchmarks, there is no ratio to print.
        if (posting_.empty() || floor_.empty()) return;
        std::sort(posting_.begin(), posting_.end());
        std::sort(floor_.begin(), floor_.end());
        // For an even count this takes the upper middle value. For example, with four runs it
        // takes index 2, the third smallest.
        const double p = posting_[posting_.size() / 2];
        const double f = floor_[floor_.size() / 2];
        std::cout << "\nposting " << p << "/s, floor " << f << "/s (medians of " << posting_.size() << " and "
                  << floor_.size() << " runs): posting / floor = " << p / f << "\n";
    }

private:
    std::vector<double> posting_, floor_;
};

}  // namespace

// A custom main is used so the ratio reporter can be installed. Arguments the library does not
// recognise end the program with exit code 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
