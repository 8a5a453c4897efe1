// Reading a whole 74-minute audio CD through the CD track loader and the simulated drive (its
// image in memory), beside cd-paranoia reading the same image as a .cue/.bin from the page
// cache into /dev/null; both once, in real time. The figures: multiples of real time and the
// READ CD commands per second of audio.
#include <benchmark/benchmark.h>

#include "CDBenchDisc.h"
#include "cdtools/WavLoadAspiCD.h"
#include "support/SimulatedCDDrive.h"
#include "support/Tools.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace benchdisc;

void Ours(benchmark::State& aState)
{
    const std::vector<uint8_t>& image = Disc();
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    if (!InsertDisc(drive, aState))
        return;
    std::vector<TStereoSample> block(65536);
    std::vector<uint8_t> bytes(block.size() * 4);
    bool same = true;
    int readCommands = 0;
    for (auto _ : aState) {
        drive.ClearLog();
        TWavLoadAspiCD loader;
        if (!loader.Open("CD1")) {
            aState.SkipWithError("the disc does not open");
            return;
        }
        int64_t at = 0;
        for (int64_t n; (n = loader.ReadSamples(block.data(), int64_t(block.size()))) > 0; at += n) {
            aState.PauseTiming();   // the check of every frame is not part of the read
            for (int64_t i = 0; i < n; ++i) {
                const auto l = int16_t(std::lrint(block[size_t(i)].Left * 32768)),
                           r = int16_t(std::lrint(block[size_t(i)].Right * 32768));
                std::memcpy(&bytes[size_t(i) * 4], &l, 2);
                std::memcpy(&bytes[size_t(i) * 4 + 2], &r, 2);
            }
            same = same && std::memcmp(bytes.data(), image.data() + at * 4, size_t(n) * 4) == 0;
            aState.ResumeTiming();
        }
        readCommands = drive.Count(0xBE);
        if (at != int64_t(DiscSectors) * 588 || !same) {
            aState.SkipWithError("the frames read differ from the disc");
            return;
        }
    }
    SetDiscCounters(aState, image);
    aState.counters["READCD/s audio"] = readCommands / (DiscSectors / 75.0);
}

void CdParanoia(benchmark::State& aState)
{
    if (RunCdParanoia(aState, {"-Z", "-r", "-d", "%cue", "1-", "-"}, Folder(), false))
        SetDiscCounters(aState, Disc());
}

}   // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CdParanoia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
