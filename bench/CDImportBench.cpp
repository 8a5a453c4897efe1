// The audio-CD import's file mode: every track of a 74-minute disc from the simulated drive (its
// image in memory) into 16-bit WAV files, each written beside its name, then synced and renamed
// while the next track is read, beside cd-paranoia writing the same tracks as WAV files from the
// image's .cue/.bin in batch mode. Both once, in real time; the figure: multiples of real time.
// The files of both sides are compared with each other's frames afterwards, outside the timing.
// cpu_s: CPU seconds of the import (ours: this process, every thread; the peer: the program).
#include <benchmark/benchmark.h>

#include "CDBenchDisc.h"
#include "ProcessCpu.h"
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3TagKeeper.h"
#include "platform/SaveBeside.h"
#include "cdtools/WavLoadAspiCD.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/AudioCDImport.h"
#include "samplestore/WavTmpDocument.h"

namespace {

using namespace benchdisc;

struct TNoProgress final : TProgressSink {
    bool Report(const TTaskProgress&) override { return true; }
};

fs::path OutFolder(const char* aName)
{
    const fs::path folder = Folder() / aName;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The bytes of a WAV file's data chunk; empty without one.
std::string WavData(const fs::path& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const auto size = size_t(uint8_t(bytes[at + 4]) | uint8_t(bytes[at + 5]) << 8 | uint8_t(bytes[at + 6]) << 16 |
                                 uint32_t(uint8_t(bytes[at + 7])) << 24);
        if (bytes.compare(at, 4, "data") == 0)
            return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

void Ours(benchmark::State& aState)
{
    const std::vector<uint8_t>& image = Disc();
    TSimulatedCDMachine machine;
    TSimulatedCDDrive& drive = machine.Add({});
    if (!InsertDisc(drive, aState))
        return;
    TCfg cfg;
    TMP3ID3TagKeeper tagKeeper;
    TNoProgress sink;
    const fs::path out = OutFolder("ours");
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : aState) {
        TWavLoadAspiCD loader;
        TFinishBeside finisher;
        if (!loader.Open("CD1")) {
            aState.SkipWithError("the disc does not open");
            return;
        }
        for (int i = 0; i < loader.GetTrackCount(); ++i) {
            const TAspiCDTrackInfo info = loader.GetTrackInfo(i);
            const TCDImportTrack track{i + 1, info.StartFrame, info.FrameCount, {}, {}};
            TWav wav;
            const std::string target = (out / ("track" + std::to_string(100 + i + 1).substr(1) + ".wav")).string();
            InitWav(&tagKeeper, wav, target, 44100, 16, true, FileTypeRiff, 1, true);
            TCDTrackSave save;
            save.Loader = &loader;
            save.Track = &track;
            save.Target = target;
            save.Wav = &wav;
            save.Cfg = &cfg;
            save.Finisher = &finisher;
            int64_t unreadable = 0;
            const TTaskResult result = SaveCDTrackToFile(save, sink, unreadable);
            FreeWav(wav);
            if (result != TTaskOutcome::Done || unreadable != 0) {
                aState.SkipWithError(("track " + std::to_string(i + 1) + ": " + result.Reason()).c_str());
                return;
            }
        }
        if (const auto failures = finisher.Wait(); !failures.empty()) {
            aState.SkipWithError((failures.front().Target + ": " + failures.front().Why).c_str());
            return;
        }
    }
    aState.counters["cpu_s"] = (ProcessCpuSeconds() - cpuBefore) / double(aState.iterations());
    SetDiscCounters(aState, image);
}

void CdParanoia(benchmark::State& aState)
{
    // Batch mode writes its files into the folder it runs in.
    const fs::path out = OutFolder("theirs");
    const double cpuBefore = ChildCpuSeconds();
    if (!RunCdParanoia(aState, {"-Z", "-B", "-d", "%cue", "1-"}, out, true))
        return;
    aState.counters["cpu_s"] = (ChildCpuSeconds() - cpuBefore) / double(aState.iterations());
    // Both sides wrote the same sound; the files go then, they are 1.5 GB.
    std::string differing;
    for (size_t i = 1; i <= TrackStarts().size() && differing.empty(); ++i) {
        const std::string number = std::to_string(100 + i).substr(1);
        if (WavData(out / ("track" + number + ".cdda.wav")) != WavData(Folder() / "ours" / ("track" + number + ".wav")))
            differing = "track " + number + " differs from ours";
    }
    fs::remove_all(out);
    fs::remove_all(Folder() / "ours");
    if (!differing.empty()) {
        aState.SkipWithError(differing.c_str());
        return;
    }
    SetDiscCounters(aState, Disc());
}

}   // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(CdParanoia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
