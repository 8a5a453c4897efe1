// The ZOD codec beside MP3 (the lame and mpg123 programs) at 64, 128, 192 and 320 kbit/s, on 30
// seconds of a music-like stereo signal (a changing chord, a little noise, drum hits and hi-hats)
// and of a speech-like one (formant-filtered pulse trains and hiss in syllables, with pauses; the
// same in both channels). ZOD codes frames in memory with the settings a save uses (16 steps, a
// constant rate, the rate's cut-off); lame codes a 16-bit WAV file of the same signal at a
// constant rate at 44.1 kHz, and mpg123 decodes it into a 16-bit WAV file; the programs are timed
// as whole processes.
// Quality is measured once per codec, signal and rate before timing, each decoded signal aligned
// to the source by cross-correlation: snr_db over both channels, lsd_db the mean log-spectral
// distance of 2,048-point Hann frames (frames where the source is near silence are skipped; both
// spectra floored at 16-bit rounding noise).
// x_realtime is audio seconds per second; input_sum a checksum of the signal.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "audiofiles/WavLoadRiffPcm.h"
#include "audiofiles/WavSaveRiffPcm.h"
#include "audiofiles/zod/ZodFrameDecoder.h"
#include "audiofiles/zod/ZodFrameEncoder.h"

#include "support/Signals.h"
#include "support/Tools.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Rate = 44100;
constexpr int Seconds = 30;
constexpr int64_t Frames = int64_t(Rate) * Seconds;
constexpr std::array<int, 4> Rates = {64, 128, 192, 320};
constexpr int FftSize = 2048;
constexpr int MaxLag = 4096;
// The power of 16-bit quantisation noise in one bin of a Hann-windowed frame, (2^-15)^2 / 12 x
// 768: spectra are floored there, so that a band one codec leaves empty and a 16-bit file fills
// with rounding noise do not differ by the depth of the float format.
constexpr double QuantisationFloor = 6e-8;

fs::path Folder()
{
    static const fs::path folder = fs::temp_directory_path() / "aurivestra-zodcodec-bench";
    fs::create_directories(folder);
    return folder;
}

struct TSignal {
    std::string Name;
    std::vector<TStereoSample> Frames;
    std::string Wav;   // the same as a 16-bit WAV file
    double Checksum = 0;
};

std::vector<TStereoSample> StereoFrames(const std::vector<float>& aInterleaved)
{
    std::vector<TStereoSample> x(aInterleaved.size() / 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = {aInterleaved[2 * i], aInterleaved[2 * i + 1]};
    return x;
}

bool WriteWav(const std::vector<TStereoSample>& aFrames, const std::string& aFile)
{
    TWavSaveRiffPcm saver;
    saver.SetFrequency(Rate);
    saver.SetStereo(true);
    saver.SetBitsPerSample(16);
    if (!saver.Open(aFile) || !saver.WriteSamples(aFrames.data(), int64_t(aFrames.size())))
        return false;
    saver.Close();
    return !saver.Failed();
}

std::vector<TStereoSample> ReadWav(const std::string& aFile)
{
    TWavLoadRiffPCM loader;
    if (!loader.Open(aFile))
        return {};
    std::vector<TStereoSample> x(size_t(loader.NumSamples()));
    x.resize(size_t(std::max<int64_t>(loader.ReadSamples(x.data(), int64_t(x.size())), 0)));
    return x;
}

const TSignal& Signal(const std::string& aName)
{
    static std::map<std::string, TSignal> signals;
    TSignal& s = signals[aName];
    if (s.Frames.empty()) {
        s.Name = aName;
        s.Frames = StereoFrames(aName == "music" ? MusicLikeStereo(Frames, Rate) : SpeechLikeStereo(Frames, Rate));
        s.Wav = (Folder() / (aName + ".wav")).string();
        WriteWav(s.Frames, s.Wav);
        uint32_t sum = 0;
        for (const TStereoSample& f : s.Frames)
            sum = sum * 31 + uint32_t(int32_t(std::lrint(f.Left * 32767)) + 3 * int32_t(std::lrint(f.Right * 32767)));
        s.Checksum = double(sum);
    }
    return s;
}

// --- ZOD in memory ---------------------------------------------------------------------------

std::vector<uint8_t> ZodEncode(const TSignal& aSignal, int aKbps)
{
    TZodFrameEncoder encoder(true);
    encoder.SetStereo(true);
    encoder.SetFrequency(Rate);
    encoder.Setkbps(aKbps);
    encoder.SetNumSubBands(ZodSubBandsForBitrate(Rate, aKbps, true));
    encoder.Reset();
    const size_t frameValues = size_t(2 * encoder.FrameSamples());
    std::vector<float> values(2 * aSignal.Frames.size());
    std::memcpy(values.data(), aSignal.Frames.data(), values.size() * sizeof(float));
    values.resize((values.size() + frameValues - 1) / frameValues * frameValues);
    std::vector<uint8_t> stream, out(ZodMaxEncodedFrameBytes);
    for (size_t at = 0; at < values.size(); at += frameValues) {
        const int n = encoder.EncodeFrame(std::span(values).subspan(at, frameValues), out);
        stream.insert(stream.end(), out.begin(), out.begin() + n);
    }
    return stream;
}

std::vector<TStereoSample> ZodDecode(const std::vector<uint8_t>& aStream)
{
    TZodFrameDecoder decoder;
    std::vector<float> values, out(TZodFrameDecoder::MaxFrameValues);
    for (size_t at = 0; at + ZodFrameHeadBytes <= aStream.size();) {
        const size_t size = ZodFrameHeadBytes + size_t(aStream[at + 4] | aStream[at + 5] << 8);
        const int n = decoder.DecodeFrame(std::span(aStream).subspan(at, size), out);
        values.insert(values.end(), out.begin(), out.begin() + 2 * n);
        at += size;
    }
    std::vector<TStereoSample> frames(values.size() / 2);
    std::memcpy(frames.data(), values.data(), frames.size() * sizeof(TStereoSample));
    return frames;
}

// --- lame and mpg123 ----------------------------------------------------------------------------

std::string Mp3File(const TSignal& aSignal, int aKbps)
{
    return (Folder() / (aSignal.Name + "-" + std::to_string(aKbps) + ".mp3")).string();
}

bool LameEncode(const TSignal& aSignal, int aKbps)
{
    // At the source's rate: lame would otherwise lower it at low bit rates.
    return RunTool("lame",
                   {"--quiet", "--cbr", "-b", std::to_string(aKbps), "--resample", "44.1", aSignal.Wav,
                    Mp3File(aSignal, aKbps)},
                   600000)
               .ExitCode == 0;
}

std::string Mpg123Decode(const TSignal& aSignal, int aKbps)
{
    const std::string wav = (Folder() / (aSignal.Name + "-" + std::to_string(aKbps) + "-mp3.wav")).string();
    return RunTool("mpg123", {"-q", "-w", wav, Mp3File(aSignal, aKbps)}, 600000).ExitCode == 0 ? wav : std::string();
}

// --- quality ------------------------------------------------------------------------------------

// Where the decoded signal best matches the source: the lag of the largest cross-correlation of
// the left channels over three seconds from the fifth on.
int FindLag(const std::vector<TStereoSample>& aSource, const std::vector<TStereoSample>& aDecoded)
{
    const int64_t from = 5 * Rate, length = 3 * Rate;
    double best = -1;
    int lag = 0;
    for (int l = -MaxLag; l <= MaxLag; ++l) {
        double sum = 0;
        for (int64_t i = from; i < from + length; i += 2)
            sum += double(aSource[size_t(i)].Left) * aDecoded[size_t(i + l)].Left;
        if (sum > best) {
            best = sum;
            lag = l;
        }
    }
    return lag;
}

struct TQuality {
    double SnrDb = 0, LsdDb = 0, Kbps = 0;
    int Lag = 0;
};

TQuality Measure(const std::vector<TStereoSample>& aSource, const std::vector<TStereoSample>& aDecoded, double aBytes)
{
    TQuality q;
    q.Kbps = aBytes * 8 / Seconds / 1000;
    if (aDecoded.size() < aSource.size() / 2)
        return q;
    q.Lag = FindLag(aSource, aDecoded);
    // Compared where both exist, leaving out the first and last second.
    const int64_t first = Rate, last = std::min<int64_t>(Frames, int64_t(aDecoded.size()) - q.Lag) - Rate;
    std::vector<float> a, b;
    for (int64_t i = first; i < last; ++i) {
        const TStereoSample s = aSource[size_t(i)], d = aDecoded[size_t(i + q.Lag)];
        a.insert(a.end(), {s.Left, s.Right});
        b.insert(b.end(), {d.Left, d.Right});
    }
    q.SnrDb = SnrDb(a, b);

    float* in = fftwf_alloc_real(FftSize);
    fftwf_complex* spectrum = fftwf_alloc_complex(FftSize / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(FftSize, in, spectrum, FFTW_ESTIMATE);
    const auto power = [&](const std::vector<float>& aX, size_t aAt, int aChannel, std::vector<double>& aOut) {
        double energy = 0;
        for (int n = 0; n < FftSize; ++n) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / FftSize);
            const float v = aX[2 * (aAt + size_t(n)) + size_t(aChannel)];
            in[n] = float(w * v);
            energy += double(v) * v;
        }
        fftwf_execute(plan);
        for (int k = 0; k <= FftSize / 2; ++k)
            aOut[size_t(k)] = std::max(
                double(spectrum[k][0]) * spectrum[k][0] + double(spectrum[k][1]) * spectrum[k][1], QuantisationFloor);
        return energy / FftSize;
    };
    std::vector<double> pa(FftSize / 2 + 1), pb(FftSize / 2 + 1);
    double sum = 0;
    int frames = 0;
    for (size_t at = 0; at + FftSize <= a.size() / 2; at += FftSize)
        for (int c = 0; c < 2; ++c) {
            if (power(a, at, c, pa) < 1e-7)   // near silence: -70 dBFS
                continue;
            power(b, at, c, pb);
            double d = 0;
            for (size_t k = 0; k < pa.size(); ++k) {
                const double l = 10 * std::log10(pa[k] / pb[k]);
                d += l * l;
            }
            sum += std::sqrt(d / double(pa.size()));
            ++frames;
        }
    fftwf_destroy_plan(plan);
    fftwf_free(spectrum);
    fftwf_free(in);
    q.LsdDb = frames > 0 ? sum / frames : 0;
    return q;
}

// --- the benchmarks -----------------------------------------------------------------------------

struct TRow {
    TQuality Quality;
    double EncodeX = 0, DecodeX = 0;
};
std::map<std::string, TRow>& Rows()
{
    static std::map<std::string, TRow> rows;
    return rows;
}

std::string Key(const std::string& aCodec, const TSignal& aSignal, int aKbps)
{
    char text[64];
    std::snprintf(text, sizeof text, "%-7s %-5s %3d", aSignal.Name.c_str(), aCodec.c_str(), aKbps);
    return text;
}

// Times Run over the loop and records the multiple of real time under Key.
template <typename TRun>
void Timed(benchmark::State& aState, const TSignal& aSignal, const std::string& aKey, bool aEncode, TRun aRun)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : aState)
        if (!aRun()) {
            aState.SkipWithError("the codec failed");
            return;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double x = Seconds * double(aState.iterations()) / seconds;
    (aEncode ? Rows()[aKey].EncodeX : Rows()[aKey].DecodeX) = x;
    const TQuality& q = Rows()[aKey].Quality;
    aState.counters["x_realtime"] = benchmark::Counter(Seconds, benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["snr_db"] = q.SnrDb;
    aState.counters["lsd_db"] = q.LsdDb;
    aState.counters["kbps"] = q.Kbps;
    aState.counters["input_sum"] = aSignal.Checksum;
}

void Zod(benchmark::State& aState, const std::string& aSignal, int aKbps, bool aEncode)
{
    const TSignal& s = Signal(aSignal);
    const std::string key = Key("ZOD", s, aKbps);
    std::vector<uint8_t> stream = ZodEncode(s, aKbps);
    if (aEncode)
        Rows()[key].Quality = Measure(s.Frames, ZodDecode(stream), double(stream.size()));
    Timed(aState, s, key, aEncode, [&] {
        if (aEncode)
            stream = ZodEncode(s, aKbps);
        else
            benchmark::DoNotOptimize(ZodDecode(stream).data());
        return !stream.empty();
    });
}

void Mp3(benchmark::State& aState, const std::string& aSignal, int aKbps, bool aEncode)
{
    if (!HaveTool("lame") || !HaveTool("mpg123")) {
        aState.SkipWithError("the lame or mpg123 program is missing");
        return;
    }
    const TSignal& s = Signal(aSignal);
    const std::string key = Key("MP3", s, aKbps);
    if ((aEncode || !fs::exists(Mp3File(s, aKbps))) && !LameEncode(s, aKbps)) {
        aState.SkipWithError("lame failed");
        return;
    }
    if (aEncode)
        Rows()[key].Quality =
            Measure(s.Frames, ReadWav(Mpg123Decode(s, aKbps)), double(fs::file_size(Mp3File(s, aKbps))));
    Timed(aState, s, key, aEncode, [&] { return aEncode ? LameEncode(s, aKbps) : !Mpg123Decode(s, aKbps).empty(); });
}

void PrintTable()
{
    std::printf("\n%-7s %-5s %4s %8s %8s %8s %5s %10s %10s\n", "signal", "codec", "kbps", "actual", "SNR dB", "LSD dB",
                "lag", "enc x RT", "dec x RT");
    for (const auto& [key, row] : Rows())
        std::printf("%s %8.1f %8.2f %8.2f %5d %10.1f %10.1f\n", key.c_str(), row.Quality.Kbps, row.Quality.SnrDb,
                    row.Quality.LsdDb, row.Quality.Lag, row.EncodeX, row.DecodeX);
}

}   // namespace

int main(int argc, char** argv)
{
    for (const char* signal : {"music", "speech"})
        for (const int kbps : Rates)
            for (const bool encode : {true, false}) {
                const std::string what =
                    std::string(signal) + "/" + std::to_string(kbps) + (encode ? "/encode" : "/decode");
                benchmark::RegisterBenchmark(("ZOD/" + what).c_str(), Zod, signal, kbps, encode)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
                benchmark::RegisterBenchmark(("MP3/" + what).c_str(), Mp3, signal, kbps, encode)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
            }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    return 0;
}
