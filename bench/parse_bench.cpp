// How many AIR files a second the reader cuts, from bytes in memory to the tickets it hands
// over (no database): a three-passenger sale and a refund, each parsed into its value.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "air/parse_file.hpp"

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

// The reader's own entry: the whole record parsed into a value, checks included.
std::size_t parseOnce(const std::string& bytes, const air::ReadContext& context) {
    const air::AirFile file(bytes, codePage());
    const air::ParsedFile parsed = air::parseFile(file, context);
    benchmark::DoNotOptimize(parsed);
    return parsed.tickets.size();
}

void BM_ThreePassengerSale(benchmark::State& state) {
    const std::string bytes = fixture("sale_family_domestic.AIR");
    air::ReadContext context;
    context.today = text::Date{2026, 12, 12};
    std::size_t tickets = 0;
    for (auto _ : state) tickets += parseOnce(bytes, context);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["tickets"] = static_cast<double>(tickets);
}
BENCHMARK(BM_ThreePassengerSale);

void BM_Refund(benchmark::State& state) {
    const std::string bytes = fixture("refund_with_canx.AIR");
    air::ReadContext context;
    context.today = text::Date{2026, 12, 12};
    for (auto _ : state) parseOnce(bytes, context);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Refund);

}  // namespace

BENCHMARK_MAIN();
