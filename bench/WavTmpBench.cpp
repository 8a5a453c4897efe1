// The sample store on a one-hour stereo document (44.1 kHz), in memory and on temporary files:
// sequential frame reading, block-wise copying and the peak pass, each beside a plain memcpy of
// the same bytes in the same run. The counter vs_memcpy is the speed as a fraction of that memcpy.
//
// Memory the process has never touched can cost far more than the copying itself (on virtual
// machines several seconds per GB), and a copy into a cleared store takes its blocks afresh. So
// that the figures show the store's own work, freed memory stays with the process and every
// benchmark warms up first.
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpTempFiles.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

constexpr int64_t Frames = int64_t(44100) * 3600;   // 158,760,000
constexpr int64_t Bytes = Frames * int64_t(sizeof(TStereoSample));
constexpr int32_t Blocks = int32_t((Frames + 65535) >> 16);

enum TMode { Memory = 0, TempFiles = 1 };

std::string StorageName(int aMode)
{
    return aMode == TempFiles ? MakeTempFileName(PrivateTempFolder(""), ".tmp") : std::string();
}

// The reference: a plain memcpy of the same bytes between two buffers already in memory, timed
// right after every iteration of the measured operation so both see the same machine load.
class TMemcpyReference {
public:
    TMemcpyReference() : from(size_t(Bytes), 1), to(size_t(Bytes), 0) {}
    void Run(benchmark::State& aState)
    {
        aState.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), size_t(Bytes));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        aState.ResumeTiming();
    }
    double Seconds() const { return seconds; }

private:
    std::vector<char> from, to;
    double seconds = 0;
};

TMemcpyReference& Reference()
{
    static TMemcpyReference reference;
    return reference;
}

// One filled document per mode, made once.
TWavTmp& Document(int aMode)
{
    static std::unique_ptr<TWavTmp> stores[2];
    if (!stores[aMode]) {
        stores[aMode] = std::make_unique<TWavTmp>();
        stores[aMode]->Open(StorageName(aMode), nullptr, true);
        std::vector<TStereoSample> block(65536);
        for (int32_t b = 0; b < Blocks; ++b) {
            for (int i = 0; i < 65536; ++i)
                block[i] = {float((b + i) % 2001) / 2000.0f - 0.5f, float(i % 333) / 333.0f};
            stores[aMode]->WriteBlock(b, block.data());
        }
        stores[aMode]->Flush();
    }
    return *stores[aMode];
}

// Bytes per second, the memcpy reference's bytes per second and the ratio of the two.
void Report(benchmark::State& aState, double aReferenceSeconds)
{
    aState.SetBytesProcessed(int64_t(aState.iterations()) * Bytes);
    const double memcpySpeed = double(aState.iterations()) * double(Bytes) / aReferenceSeconds;
    aState.counters["memcpy_Bps"] =
        benchmark::Counter(memcpySpeed, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    aState.counters["vs_memcpy"] =
        benchmark::Counter(double(aState.iterations()) * double(Bytes) / memcpySpeed, benchmark::Counter::kIsRate);
}

// Runs Body once per iteration, each followed by the untimed memcpy reference.
template <typename TBody>
void Measure(benchmark::State& aState, TBody aBody)
{
    TMemcpyReference& reference = Reference();
    const double before = reference.Seconds();
    for (auto _ : aState) {
        aBody();
        reference.Run(aState);
    }
    Report(aState, reference.Seconds() - before);
}

void BM_GetFrame(benchmark::State& aState)
{
    TWavTmp& store = Document(int(aState.range(0)));
    Measure(aState, [&] {
        uint32_t mix = 0;
        for (int64_t i = 0; i < Frames; ++i) {
            const TStereoSample f = store.GetFrame(i);
            mix ^= std::bit_cast<uint32_t>(f.Left) ^ std::bit_cast<uint32_t>(f.Right);
        }
        benchmark::DoNotOptimize(mix);
    });
}

void BM_CopyRange(benchmark::State& aState)
{
    TWavTmp& source = Document(int(aState.range(0)));
    TWavTmp dest;
    dest.Open(StorageName(int(aState.range(0))), nullptr, true);
    Measure(aState, [&] {
        if (const TTaskResult r = CopyRange(source, dest, 0, Frames - 1); r != TTaskOutcome::Done)
            aState.SkipWithError(("copy failed: " + r.Reason()).c_str());
        dest.Flush();   // the copy is done when every block is in storage
    });
}

void BM_PeakPass(benchmark::State& aState)
{
    TWavTmp& store = Document(int(aState.range(0)));
    Measure(aState, [&] {
        store.SetPeaks(0);
        store.SetPeaks(2);
        while (!store.PeaksReady(0, Frames - 1)) {
        }
    });
    store.SetPeaks(0);
}

const char* ModeName(int aMode) { return aMode == Memory ? "memory" : "tempfiles"; }

}   // namespace

void Modes(benchmark::internal::Benchmark* aBench)
{
    aBench->ArgName("mode")
        ->Arg(Memory)
        ->Arg(TempFiles)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2)
        ->MinWarmUpTime(0.5);
}

BENCHMARK(BM_GetFrame)->Apply(Modes);
BENCHMARK(BM_CopyRange)->Apply(Modes);
BENCHMARK(BM_PeakPass)->Apply(Modes);

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 32 << 20);   // blocks come from the heap ...
    mallopt(M_TRIM_THRESHOLD, INT_MAX);    // ... which keeps what is freed
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("modes", std::string(ModeName(Memory)) + "=0, " + ModeName(TempFiles) + "=1");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
