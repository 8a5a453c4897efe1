// The click filter beside FFmpeg's adeclick on the same damaged recording, in one run: a minute
// of music-like stereo at 44.1 kHz with 300 clicks and 20 pops of known place. Both outputs are
// scored by the same functions against the clean signal: disturbances found and missed, false
// repairs and SNR; speed is a multiple of real time. adeclick runs as the ffmpeg program, started
// without a shell and timed as a whole process, on a float WAV written here.
#include <benchmark/benchmark.h>

#include "QtBenchmarkMain.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "filterengines/click/ArvFilterClickEngine.h"
#include "samplestore/Crc32.h"
#include "samplestore/WavTmp.h"
#include "support/Clicks.h"
#include "support/FloatWav.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

namespace {

constexpr int Rate = 44100;
constexpr double Seconds = 60;

// One damaged recording shared by both benchmarks, so their scores can be compared. Index 0 is the
// left channel and 1 the right, and each Clean and Damaged vector is expected to hold Length
// samples.
struct TInput {
    // Frames in each channel: 60 * 44100 = 2,646,000.
    int64_t Length = int64_t(Seconds * Rate);
    std::array<std::vector<float>, 2> Clean, Damaged;
    std::array<std::vector<TDisturbance>, 2> Injected;
    uint32_t Checksum = 0;   // of the damaged samples, so figures of different runs compare
};

// 150 clicks and 10 pops in each channel, at different places.
const TInput& Input()
{
    // Built on the first call and kept for the whole process. Both benchmarks call Input before
    // their loops, so the building is not timed.
    static const TInput input = [] {
        TInput in;
        TCrc32 crc;
        for (int c = 0; c < 2; ++c) {
            in.Clean[size_t(c)] = MusicLikeSignal(in.Length, Rate, 101 + uint32_t(c));
            in.Injected[size_t(c)] = SpreadDisturbances(in.Length, 150, 10, Rate, 201 + uint32_t(c));
            in.Damaged[size_t(c)] = in.Clean[size_t(c)];
            // The last argument differs for every disturbance: the left channel counts up from 0
            // and the right from 10000, which stay apart as long as a channel has fewer than 10000
            // of them.
            for (size_t i = 0; i < in.Injected[size_t(c)].size(); ++i)
                Inject(in.Damaged[size_t(c)], in.Injected[size_t(c)][i], Rate, uint32_t(c * 10000 + i));
            // One running checksum over both channels, left first; another channel order would
            // give another value for the same sound.
            crc.Update(in.Damaged[size_t(c)].data(), in.Damaged[size_t(c)].size() * sizeof(float));
        }
        in.Checksum = crc.Value();
        return in;
    }();
    return input;
}

// Both channels scored by the same functions; the SNR over both channels at once.
void Score(benchmark::State& aState, const std::array<std::vector<float>, 2>& aRepaired)
{
    const TInput& in = Input();
    TClickScore total;
    std::vector<float> clean, out;
    for (int c = 0; c < 2; ++c) {
        // The counts of both channels add up in total, each channel being scored against its own
        // list of injected places.
        AddCounts(total, ScoreRepair(in.Clean[size_t(c)], in.Damaged[size_t(c)], aRepaired[size_t(c)],
                                     in.Injected[size_t(c)], Rate));
        // The channels are laid end to end, left then right, so one SNR covers both. clean, out
        // and damaged must keep this same order, or samples of different channels would be
        // compared.
        clean.insert(clean.end(), in.Clean[size_t(c)].begin(), in.Clean[size_t(c)].end());
        out.insert(out.end(), aRepaired[size_t(c)].begin(), aRepaired[size_t(c)].end());
    }
    // The SNR before any repair is the baseline: 18 dB damaged and 30 dB repaired would mean a
    // gain of 12 dB.
    std::vector<float> damaged = in.Damaged[0];
    damaged.insert(damaged.end(), in.Damaged[1].begin(), in.Damaged[1].end());
    aState.counters["found"] = total.Found;
    aState.counters["missed"] = total.Missed;
    aState.counters["false_repairs"] = total.FalseRepairs;
    aState.counters["snr_db"] = SnrDb(clean, out);
    aState.counters["snr_damaged_db"] = SnrDb(clean, damaged);
    aState.counters["input_crc"] = in.Checksum;
    // A rate counter is divided by the measured time: three runs of 60 seconds of sound done in
    // 1.5 seconds give 180 / 1.5 = 120 times real time.
    aState.counters["x_realtime"] =
        benchmark::Counter(Seconds * double(aState.iterations()), benchmark::Counter::kIsRate);
}

// Also checks the length, so a result that could not be read, which comes back as empty channels,
// is refused before Score.
bool AllFinite(const std::array<std::vector<float>, 2>& x, int64_t aLength)
{
    for (const std::vector<float>& channel : x) {
        if (int64_t(channel.size()) != aLength)
            return false;
        for (const float v : channel)
            if (!std::isfinite(v))
                return false;
    }
    return true;
}

struct TNoSink : TProgressSink {
    bool Report(const TTaskProgress&) override { return true; }
};

// Filling the store and reading it back are timed with the filter, much as the ffmpeg process is
// timed with its file reading and writing. Only the output of the last iteration is checked and
// scored, after the loop.
void ClickFilter(benchmark::State& aState)
{
    const TInput& in = Input();
    std::array<std::vector<float>, 2> repaired;
    for (auto _ : aState) {
        // The repaired sound is read back from the store the engine worked on, so each iteration
        // needs a new one filled with the damaged samples; a reused store would hand the filter
        // its own output.
        TWavTmp store;
        store.Open("", nullptr, false);
        for (int64_t i = 0; i < in.Length; ++i)
            store.PutFrame(i, {in.Damaged[0][size_t(i)], in.Damaged[1][size_t(i)]});
        TClickFilterEngine engine;
        TNoSink sink;
        // The range is given by its first and last frame, hence Length - 1.
        TFilterRun run(store, {0, in.Length - 1}, {true, {true, true}}, sink);
        engine.Run(run);
        for (int c = 0; c < 2; ++c)
            repaired[size_t(c)].resize(size_t(in.Length));
        for (int64_t i = 0; i < in.Length; ++i) {
            const TStereoSample f = store.GetFrame(i);
            repaired[0][size_t(i)] = f.Left;
            repaired[1][size_t(i)] = f.Right;
        }
        benchmark::DoNotOptimize(repaired[0].data());
    }
    if (!AllFinite(repaired, in.Length)) {
        aState.SkipWithError("the click filter gave a wrong-sized or non-finite result");
        return;
    }
    Score(aState, repaired);
}

// The data of a stereo 32-bit float WAV, whatever chunks surround it; empty when it is none.
std::array<std::vector<float>, 2> ReadFloatWav(const std::string& aFile)
{
    const std::string bytes = ReadFileBytes(aFile);
    std::array<std::vector<float>, 2> x;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return x;
    uint16_t format = 0, channels = 0, bits = 0;
    // Walks the chunks after the 12-byte RIFF header, as long as a whole 8-byte chunk header (name
    // and size) is left.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const std::string id = bytes.substr(at, 4);
        const size_t body = at + 8;
        if (id == "fmt " && size >= 16) {
            std::memcpy(&format, bytes.data() + body, 2);
            std::memcpy(&channels, bytes.data() + body + 2, 2);
            std::memcpy(&bits, bytes.data() + body + 14, 2);
        } else if (id == "data") {
            // Format 3 is IEEE float and 0xFFFE the extensible format. A data chunk that comes
            // before any fmt chunk finds all three fields still 0 and is refused as well.
            if ((format != 3 && format != 0xFFFE) || channels != 2 || bits != 32)
                return x;
            // The size in the header may exceed what the file holds, so the smaller one counts. A
            // frame is two 4-byte floats; an incomplete last frame is dropped, so 20 bytes give 2
            // frames.
            const size_t frames = std::min<size_t>(size, bytes.size() - body) / 8;
            for (auto& channel : x)
                channel.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                std::memcpy(&x[0][i], bytes.data() + body + i * 8, 4);
                std::memcpy(&x[1][i], bytes.data() + body + i * 8 + 4, 4);
            }
            return x;
        }
        // Chunks start at even offsets: a 5-byte chunk is followed by one pad byte that its size
        // does not count.
        at = body + size + (size & 1);
    }
    return x;
}

// The input file is written once before the loop. Each iteration then times a whole ffmpeg process
// and the reading of its output.
void FFmpegAdeclick(benchmark::State& aState)
{
    if (!HaveTool("ffmpeg")) {
        aState.SkipWithError("ffmpeg is not installed");
        return;
    }
    const TInput& in = Input();
    const TTempDir dir;
    const std::string input = dir.File("damaged.wav"), output = dir.File("repaired.wav");
    std::vector<TStereoSample> frames(size_t(in.Length));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {in.Damaged[0][i], in.Damaged[1][i]};
    if (!WriteStereoFloatWav(input, Rate, frames)) {
        aState.SkipWithError("the damaged recording could not be written");
        return;
    }
    std::array<std::vector<float>, 2> repaired;
    for (auto _ : aState) {
        // -y lets later iterations overwrite the output of the one before, and pcm_f32le gives the
        // 32-bit float samples that ReadFloatWav accepts.
        const TToolResult r = RunTool("ffmpeg",
                                      {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", input, "-af",
                                       "adeclick", "-c:a", "pcm_f32le", output},
                                      600000);
        if (r.ExitCode != 0) {
            aState.SkipWithError(("ffmpeg failed: " + r.Err).c_str());
            return;
        }
        repaired = ReadFloatWav(output);
        benchmark::DoNotOptimize(repaired[0].data());
    }
    if (!AllFinite(repaired, in.Length)) {
        aState.SkipWithError("adeclick gave a wrong-sized or non-finite result");
        return;
    }
    Score(aState, repaired);
}

// Real time is needed for a fair comparison, as adeclick's work happens in another process and
// would not show in this one's CPU time.
BENCHMARK(ClickFilter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FFmpegAdeclick)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}   // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
