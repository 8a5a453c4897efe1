#pragma once
// What the restoration benchmarks share: recordings as interleaved stereo 32-bit floats, written
// to and read from raw files for the outside programs, our filter run on a store holding one,
// FFmpeg run with one audio filter on such a file, their power and checksum, the frame lag at
// which a peer's output meets the clean signal, the score of an output, and the work folder
// removed at the end.
#include "filterengines/base/ArvFilterFormRun.h"
#include "samplestore/WavTmp.h"
#include "support/Signals.h"
#include "support/Tools.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using TRawRecording = std::vector<float>;

inline void WriteRawRecording(const std::string& aFile, const TRawRecording& x)
{
    std::ofstream(aFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(x.data()), std::streamsize(x.size() * sizeof(float)));
}

inline TRawRecording ReadRawRecording(const std::string& aFile)
{
    std::ifstream in(aFile, std::ios::binary | std::ios::ate);
    TRawRecording x(in ? size_t(in.tellg()) / sizeof(float) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(x.data()), std::streamsize(x.size() * sizeof(float)));
    return x;
}

inline double Power(const TRawRecording& x)
{
    double sum = 0;
    for (const float v : x)
        sum += double(v) * v;
    return sum;
}

// FNV-1a over the bits of every sample.
inline uint32_t RecordingChecksum(const TRawRecording& x)
{
    uint32_t h = 2166136261u;
    for (const float v : x) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        h = (h ^ bits) * 16777619u;
    }
    return h;
}

// A peer may delay its output: the frame lag (within +-Reach) at which the output comes closest
// to the clean signal, over Count frames of both channels from frame From.
inline int64_t RecordingLag(const TRawRecording& aClean, const TRawRecording& aOutput, int64_t aFrom, int64_t aCount,
                            int64_t aReach)
{
    int64_t best = 0;
    double bestError = HUGE_VAL;
    for (int64_t lag = -aReach; lag <= aReach; ++lag) {
        double error = 0;
        for (int64_t i = 2 * aFrom; i < 2 * (aFrom + aCount); ++i) {
            const size_t at = size_t(i + 2 * lag);
            const double d = (at < aOutput.size() ? aOutput[at] : 0.0f) - aClean[size_t(i)];
            error += d * d;
        }
        if (error < bestError) {
            bestError = error;
            best = lag;
        }
    }
    return best;
}

// The output moved back by Lag frames, Size samples long (silence where it has none).
inline TRawRecording AlignedRecording(const TRawRecording& aOutput, int64_t aLag, size_t aSize)
{
    TRawRecording aligned(aSize, 0.0f);
    for (size_t i = 0; i < aSize; ++i) {
        const int64_t at = int64_t(i) + 2 * aLag;
        if (at >= 0 && size_t(at) < aOutput.size())
            aligned[i] = aOutput[size_t(at)];
    }
    return aligned;
}

// The counters of a restoration: lag, snr_before_db, snr_gain_db (after minus before, against
// the clean signal, both channels over their whole length), x_realtime (audio seconds per second)
// and input_crc of the damaged input. The output is scored where it meets the clean signal best,
// searched over one second from the tenth on, since a peer may delay it.
inline void ScoreRestoration(benchmark::State& aState, const TRawRecording& aClean, const TRawRecording& aDamaged,
                             const TRawRecording& aOutput, int aRate)
{
    const int64_t frames = int64_t(aClean.size() / 2);
    const int64_t lag = RecordingLag(aClean, aOutput, 10 * int64_t(aRate), aRate, 8192);
    const double before = SnrDb(aClean, aDamaged);
    aState.counters["lag"] = double(lag);
    aState.counters["snr_before_db"] = before;
    aState.counters["snr_gain_db"] = SnrDb(aClean, AlignedRecording(aOutput, lag, aClean.size())) - before;
    aState.counters["x_realtime"] =
        benchmark::Counter(double(frames) / aRate, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["input_crc"] = double(RecordingChecksum(aDamaged));
}

// The ffmpeg program, without a shell, filtering a raw stereo recording at Rate into Out.
inline TToolResult FfmpegRawStereo(const std::string& aIn, const std::string& aFilter, const std::string& aOut,
                                   int aRate)
{
    return RunTool("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "f32le", "-ar",
                              std::to_string(aRate), "-ac", "2", "-i", aIn, "-af", aFilter, "-f", "f32le", aOut});
}

// Runs Filter over a store holding the recording, refilled outside the timed loop before each
// iteration; returns what the store holds after the last run.
inline TRawRecording RunOnStore(benchmark::State& aState, const TRawRecording& aRecording,
                                const std::function<TTaskResult(TFilterRun&)>& aFilter)
{
    struct TSilentSink final : TProgressSink {
        bool Report(const TTaskProgress&) override { return true; }
    } sink;
    const int64_t frames = int64_t(aRecording.size() / 2);
    TWavTmp store;
    store.Open("", nullptr, false);
    for (auto _ : aState) {
        aState.PauseTiming();
        for (int64_t i = 0; i < frames; ++i)
            store.PutFrame(i, {aRecording[size_t(2 * i)], aRecording[size_t(2 * i + 1)]});
        aState.ResumeTiming();
        TFilterRun run(store, {0, frames - 1}, {}, sink);
        if (aFilter(run) != TTaskOutcome::Done)
            aState.SkipWithError("the filter did not finish");
    }
    TRawRecording output(aRecording.size());
    for (int64_t i = 0; i < frames; ++i) {
        const TStereoSample f = store.GetFrame(i);
        output[size_t(2 * i)] = f.Left;
        output[size_t(2 * i + 1)] = f.Right;
    }
    return output;
}

// A folder of this process for the files of one benchmark program.
inline std::filesystem::path MakeBenchFolder(const std::string& aName)
{
    auto folder = std::filesystem::temp_directory_path() / (aName + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The main of a restoration benchmark: runs the benchmarks, then removes its folder.
inline int RunBenchmarksIn(int argc, char** argv, const std::filesystem::path& aFolder)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(aFolder);
    return 0;
}
