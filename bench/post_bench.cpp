// New-ticket postings per second against the private MariaDB server (scripts/test-db):
// one full posting each, with its serial number, eight tables, the trace and its commit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "air/extraction.hpp"
#include "bench_database.hpp"
#include "db/query.hpp"
#include "posting/commission.hpp"
#include "posting/posting.hpp"

using namespace varnok;
using varnok::bench::client;
using varnok::bench::env;
using varnok::bench::run;

namespace {

void BM_NewTicketPosting(benchmark::State& state) {
    db::Connection conn("MyConnection1", bench::freshDemoDatabase("vk_bench"));
    core::ReaderState rs;
    rs.settings.GenCompID = 7;
    rs.settings.GenNOFTGLAccNo = "1201001";
    rs.settings.GenInactiveGLAccNo = "1201002";
    core::SystemClock clock;
    core::RecordingChannel channel;
    trace::OperationTrace trace(conn, rs.settings, clock);
    posting::AgencyLookups lookups(rs, conn, conn);
    posting::CashierAndTravelRequests cashier(rs, conn, clock);
    posting::Commission commission(rs, conn);
    posting::Posting posting(rs, conn, lookups, cashier, trace, channel, clock);
    long ticket = 3000000000;
    for (auto _ : state) {
        air::ParsedTicket& t = rs.ticket;
        t.resetForRead();
        t.Aircarriercod = "148";
        t.Airtktno = std::to_string(++ticket);
        t.AirTktStatus = "NW";
        t.AirPaxName = "BENALI/AHMED MR";
        t.AirFare = "1100.000";
        t.AirGrandTOT = "1315.000";
        t.AirTOTAX = "215";
        t.AirWV = t.AirYR = t.AirYQ = t.AirLY = "0.000";
        t.Airxt = "215";
        t.AirRouts = {"TIP", "IST", "TIP", "", "", "", "", "", "", "", "", ""};
        t.AirIssueDate = t.AirFlightDate = "12/12/2026";
        t.AirPNRIssue = "0001";
        t.AirPNRIssueSign = "AH";
        t.AirIssueType = air::kInternational;
        t.AirtktPorElectronic = air::kElectronic;
        t.AirAgentID = "100234";
        t.AirFMComm = "5";
        t.AirFMFixAmount = "0";
        t.GenTr = cashier.Get_TR();
        commission.Commission_Calc(148, 100234);
        posting.post();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewTicketPosting)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
