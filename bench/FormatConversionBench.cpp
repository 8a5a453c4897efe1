// The editor's format conversion of a one-hour stereo 44,100 Hz document kept in temporary files
// to 48,000 Hz, store to store (the new store's writes included), beside sox converting the
// hour's WAV file with its default rate effect. Both report CPU seconds; ours also the SNR of its
// first minute against sox's very-high-quality rate (rate -v).
#include <benchmark/benchmark.h>

#include "HourOfMusic.h"
#include "ProcessCpu.h"
#include "effects/transposer/DocumentResample.h"
#include "samplestore/WavTmpTempFiles.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One operand is widened first, so the product is computed in 64 bits: 3600 * 44100 = 158,760,000
// frames.
constexpr int64_t HourFrames = int64_t(HourSeconds) * HourRate;
constexpr int TargetRate = 48000;
constexpr int ToolTimeoutMs = 3600 * 1000;
constexpr int64_t MinuteOut = 60 * int64_t(TargetRate);

fs::path Folder()
{
    // The initialiser runs on the first call only; later calls return the stored path without
    // touching the disk.
    static const fs::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path p = fs::path(tmp ? tmp : "/tmp") / "aurivestra-conversion-bench";
        fs::create_directories(p);
        return p;
    }();
    return folder;
}

const TSampleBufferSettings& Buffers()
{
    static const TSampleBufferSettings buffers{1, 0, false, Folder().string()};
    return buffers;
}

// The hour as the editor holds it after loading: every block in the store's temporary files.
TWavTmp& HourStore()
{
    static TWavTmp store;
    // Runs once per process and is not tried again after a failure. Its result is dropped because
    // the caller tests Opened() on the store instead.
    static const bool filled = [] {
        if (!OpenSampleBuffer(store, nullptr, Buffers()))
            return false;
        TSignalLoader signal(HourFrames, HourRate, MusicLike(HourRate));
        std::vector<TStereoSample> block(WavTmpBlockFrames);
        // Counts up to the first block that starts at or past the end, so a partly used last block
        // is written too.
        for (int32_t b = 0; int64_t(b) * WavTmpBlockFrames < HourFrames; ++b) {
            // Whatever part of the block the loader leaves unfilled is then silence, not frames of
            // the previous block.
            std::fill(block.begin(), block.end(), TStereoSample{0, 0});
            signal.ReadSamples(block.data(), WavTmpBlockFrames);
            store.WriteBlock(b, block.data());
        }
        return true;
    }();
    (void)filled;
    return store;
}

// The left channel of the first minute of sox's rate -v conversion of the hour.
std::vector<float> SoxReferenceMinute()
{
    static const std::vector<float> left = [] {
        // Trimming comes before the rate effect, so sox resamples 70 seconds only. The ten spare
        // seconds keep the cut's edge out of the measured minute.
        const std::string source = HourOfMusicWav(Folder()), raw = (Folder() / "reference.f32").string();
        std::vector<float> out;
        if (source.empty() ||
            RunTool("sox", {source, "-t", "f32", raw, "trim", "0", "70", "rate", "-v", std::to_string(TargetRate)},
                    ToolTimeoutMs)
                    .ExitCode != 0)
            return out;
        const std::string bytes = ReadFileBytes(raw);
        std::vector<float> both(bytes.size() / sizeof(float));
        std::memcpy(both.data(), bytes.data(), both.size() * sizeof(float));
        // The floats are interleaved left and right, hence the step of 2. A short file gives a
        // short vector, which SnrAgainstSox detects by its size.
        for (size_t i = 0; i < both.size() && out.size() < size_t(MinuteOut); i += 2)
            out.push_back(both[i]);
        return out;
    }();
    return left;
}

// The SNR of the first minute against the reference, the resampler's delay taken out.
double SnrAgainstSox(TWavTmp& aConverted)
{
    const std::vector<float> reference = SoxReferenceMinute();
    // Without a full reference the counter reads 0, and the timing still stands.
    if (reference.size() < size_t(MinuteOut))
        return 0;
    // The 64 extra frames let every shifted window keep the full length: the largest lag, 63, ends
    // at frame 2,880,062 of 2,880,064.
    std::vector<float> ours(size_t(MinuteOut) + 64);
    for (size_t i = 0; i < ours.size(); ++i)
        ours[i] = aConverted.GetFrame(int64_t(i)).Left;
    double best = -1e9;
    // The delay is found by trial, in whole frames from 0 to 63, and the best match counts.
    for (size_t lag = 0; lag < 64; ++lag)
        best = std::max(best, SnrDb(reference, std::span(ours).subspan(lag, reference.size())));
    return best;
}

void OursConvertTo48k(benchmark::State& aState)
{
    // Filled before the loop, so making the hour is not part of the measurement.
    TWavTmp& hour = HourStore();
    if (!hour.Opened()) {
        aState.SkipWithError("the hour's store could not be made");
        return;
    }
    TNoProgress sink;
    TDocumentResample settings;
    settings.InputRate = HourRate;
    settings.OutputRate = TargetRate;
    double cpu = 0, snr = 0;
    for (auto _ : aState) {
        TWavTmp target;
        if (!OpenSampleBuffer(target, nullptr, Buffers())) {
            aState.SkipWithError("no store for the result");
            return;
        }
        const double before = ProcessCpuSeconds();
        if (ResampleStore(hour, HourFrames, target, settings, sink) != TTaskOutcome::Done) {
            aState.SkipWithError("the conversion failed");
            return;
        }
        cpu += ProcessCpuSeconds() - before;
        // The comparison reads the store back and, on first use, runs sox, so it is kept out of
        // the real time. The CPU sum is already closed.
        aState.PauseTiming();
        snr = SnrAgainstSox(target);
        aState.ResumeTiming();
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["cpu_s_per_minute"] = cpu / double(aState.iterations()) / 60;
    aState.counters["snr_vs_sox_rate_v_db"] = snr;
}

void SoxRateTo48k(benchmark::State& aState)
{
    const std::string source = HourOfMusicWav(Folder()), target = (Folder() / "sox-48000.wav").string();
    if (source.empty() || !HaveTool("sox")) {
        aState.SkipWithError("sox or the hour's file is missing");
        return;
    }
    double cpu = 0;
    for (auto _ : aState) {
        // sox works in a child process, whose CPU time this process's own counter would not
        // include.
        const double before = ChildCpuSeconds();
        // The -r before the target sets the output file's rate, which the bare rate effect then
        // converts to.
        if (RunTool("sox", {source, "-r", std::to_string(TargetRate), target, "rate"}, ToolTimeoutMs).ExitCode != 0) {
            aState.SkipWithError("sox failed");
            return;
        }
        cpu += ChildCpuSeconds() - before;
    }
    aState.counters["cpu_s"] = cpu / double(aState.iterations());
    aState.counters["cpu_s_per_minute"] = cpu / double(aState.iterations()) / 60;
}

}   // namespace

// Real time is reported because sox's work happens outside this process. With one iteration, the
// averages are that single run's figures.
BENCHMARK(OursConvertTo48k)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(SoxRateTo48k)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
