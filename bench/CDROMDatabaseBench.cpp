// The local CD database at 2,000 and 20,000 discs: looking up a disc that is there and one that
// is not, and erasing all of them in one go (the editor's deletion). Times that grow with the
// number of discs, not its square, keep a long-used database usable.
#include <benchmark/benchmark.h>

#include "cdtools/CDROMDatabase.h"
#include "cdtools/CddbHttpInfo.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint32_t DiscId(int64_t aIndex) { return 0x10000000u + uint32_t(aIndex) * 7919u; }

std::string DatabaseFile(int64_t aDiscs)
{
    const fs::path file = fs::temp_directory_path() / ("arv-bench-cddb-" + std::to_string(aDiscs) + ".ini");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int64_t i = 0; i < aDiscs; ++i) {
        const std::string name = CddbDiscIdText(DiscId(i));
        out << "[" << name << "]\r\nDISCID=" << name << "\r\nDTITLE=Artist / Album " << i
            << "\r\nTTITLE0=Song\r\nEXTD=\r\nGENRE=rock\r\n\r\n";
    }
    return file.string();
}

void BM_LookUp(benchmark::State& aState)
{
    const std::string file = DatabaseFile(aState.range(0));
    const TCDROMDatabase database(file);
    int64_t i = 0;
    for (auto _ : aState) {
        benchmark::DoNotOptimize(database.Entry(DiscId(i % aState.range(0))));
        benchmark::DoNotOptimize(database.Entry(0x0FFFFFFF));   // a disc that is not there
        ++i;
    }
    fs::remove(file);
}
BENCHMARK(BM_LookUp)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_EraseAll(benchmark::State& aState)
{
    std::vector<uint32_t> ids;
    for (int64_t i = 0; i < aState.range(0); ++i)
        ids.push_back(DiscId(i));
    for (auto _ : aState) {
        aState.PauseTiming();
        const std::string file = DatabaseFile(aState.range(0));
        aState.ResumeTiming();
        TCDROMDatabase database(file);
        benchmark::DoNotOptimize(database.EraseEntries(ids));
        aState.PauseTiming();
        fs::remove(file);
        aState.ResumeTiming();
    }
}
BENCHMARK(BM_EraseAll)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}   // namespace

BENCHMARK_MAIN();
