// How many AIR files a second the reader cuts, from bytes in memory to the tickets it hands
// over (no database): a three-passenger sale and a refund.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "air/extraction.hpp"

using namespace varnok;

namespace {

std::string fixture(const char* name) {
    std::ifstream in(std::filesystem::path(VARNOK_FIXTURES_DIR) / "air" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const text::CodePage& codePage() {
    static const text::CodePage cp("CP1256");
    return cp;
}

void BM_ThreePassengerSale(benchmark::State& state) {
    const std::string bytes = fixture("sale_family_domestic.AIR");
    air::ParsedTicket t;
    air::TicketSlots slots;
    std::vector<std::string> messages;
    std::size_t tickets = 0;
    for (auto _ : state) {
        const air::AirFile file(bytes, codePage());
        t.resetForRead();
        t.resetForFile();
        air::recognise(file, t);
        air::parseSaleHeader(file, t);
        air::parseSaleBody(file, t, slots, messages);
        const int count = air::saleTicketCount(t);
        for (int slot = 1; slot <= count; ++slot) tickets += air::takeSaleTicket(t, slots, slot) ? 1 : 0;
        air::endSaleRead(t);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["tickets"] = static_cast<double>(tickets);
}
BENCHMARK(BM_ThreePassengerSale);

void BM_Refund(benchmark::State& state) {
    const std::string bytes = fixture("refund_with_canx.AIR");
    air::ParsedTicket t;
    air::TicketSlots slots;
    for (auto _ : state) {
        const air::AirFile file(bytes, codePage());
        t.resetForRead();
        t.resetForFile();
        air::recognise(file, t);
        air::parseRefund(file, t, slots, text::Date{2026, 12, 12});
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Refund);

}  // namespace

BENCHMARK_MAIN();
