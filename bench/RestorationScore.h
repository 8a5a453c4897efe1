#pragma once
// The score of a filter's output against the clean signal, the output aligned first since a peer
// may delay it; on the recordings and files of RestorationBenchTools.
#include "RestorationBenchTools.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

using TSignal = TRawRecording;   // interleaved stereo

inline double Power(const TSignal& x)
{
    double sum = 0;
    for (const float v : x)
        sum += double(v) * v;
    return sum;
}

// Of X against the clean signal; X may be shorter (missing samples count as 0).
inline double SnrDb(const TSignal& aClean, const TSignal& x)
{
    double error = 0;
    for (size_t i = 0; i < aClean.size(); ++i) {
        const double d = double(i < x.size() ? x[i] : 0.0f) - aClean[i];
        error += d * d;
    }
    return 10 * std::log10(Power(aClean) / error);
}

// A folder of this process for the files of one benchmark program; the program removes it.
inline const std::filesystem::path& BenchWorkFolder(const std::string& aName)
{
    static const std::filesystem::path folder = MakeBenchFolder(aName);
    return folder;
}

inline void WriteRaw(const std::string& aFile, const TSignal& x) { WriteRawRecording(aFile, x); }
inline TSignal ReadRaw(const std::string& aFile) { return ReadRawRecording(aFile); }

// The counters of a restoration: lag, snr_before_db, snr_gain_db (after minus before, against
// the clean signal), x_realtime (audio seconds per second) and input_crc of the damaged input.
inline void ScoreRestoration(benchmark::State& aState, const TSignal& aClean, const TSignal& aDamaged,
                             const TSignal& aOutput, int aRate)
{
    const int64_t frames = int64_t(aClean.size() / 2);
    // A peer may delay its output: it is scored where it meets the clean signal best, searched
    // over one second from the tenth on.
    const int64_t lag = RecordingLag(aClean, aOutput, 10 * int64_t(aRate), aRate, 8192);
    const TSignal aligned = AlignedRecording(aOutput, lag, aClean.size());
    const double before = SnrDb(aClean, aDamaged);
    aState.counters["lag"] = double(lag);
    aState.counters["snr_before_db"] = before;
    aState.counters["snr_gain_db"] = SnrDb(aClean, aligned) - before;
    aState.counters["x_realtime"] =
        benchmark::Counter(double(frames) / aRate, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["input_crc"] = double(RecordingChecksum(aDamaged));
}
