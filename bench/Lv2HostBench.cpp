// One hour of 44,100 Hz 16-bit stereo through an LV2 equaliser (SWH's DJ EQ, the low band at
// -6 dB) with our LV2 layer, beside lv2apply applying the same plug-in with the same control
// value. Each side is timed as a whole, WAV file to WAV file: ours reads, runs the plug-in in
// blocks of 2,048 frames and writes; lv2apply does the same through libsndfile (one frame per run).
// Both outputs must agree within one 16-bit step (libsndfile scales floats to 16 bits by 32,767,
// the program by 32,768).
#include <benchmark/benchmark.h>

#include "dsp/StereoSample.h"
#include "platform/Lv2Host.h"

#include "HourOfMusic.h"
#include "support/Tools.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* Equaliser = "http://plugin.org.uk/swh-plugins/dj_eq";
constexpr float LowBandNormalised = 64.0f / 76.0f;   // -6 dB of -70..6
constexpr const char* LowBandValue = "-6";
constexpr int64_t Block = 2048;
constexpr std::streamoff WavHead = 44;

fs::path Folder()
{
    static const fs::path folder = fs::temp_directory_path() / "aurivestra-lv2host-bench";
    fs::create_directories(folder);
    return folder;
}

// The 44-byte head of Source followed by its frames through the equaliser, written to Target.
bool RunOurs(const TLv2Host& aHost, const std::string& aSource, const std::string& aTarget)
{
    TLv2Host::TError err = TLv2Host::TError::None;
    std::string why;
    const auto effect = aHost.Open(Equaliser, HourRate, err, why);
    if (!effect)
        return false;
    for (int i = 0; i < effect->NumParams(); ++i)
        if (effect->ParamName(i).starts_with("Lo"))
            effect->SetParam(i, LowBandNormalised);
    std::ifstream in(aSource, std::ios::binary);
    std::ofstream out(aTarget, std::ios::binary);
    std::vector<char> head(WavHead);
    in.read(head.data(), WavHead);
    out.write(head.data(), WavHead);
    std::vector<int16_t> pcm(size_t(Block) * 2);
    std::vector<float> inL(Block), inR(Block), outL(Block), outR(Block);
    const std::vector<const float*> ins = {inL.data(), inR.data()};
    const std::vector<float*> outs = {outL.data(), outR.data()};
    effect->Resume();
    while (in.read(reinterpret_cast<char*>(pcm.data()), std::streamsize(pcm.size() * 2)) || in.gcount() > 0) {
        const int64_t n = in.gcount() / 4;
        for (int64_t j = 0; j < n; ++j) {
            inL[size_t(j)] = SmallIntToSample(pcm[size_t(2 * j)]);
            inR[size_t(j)] = SmallIntToSample(pcm[size_t(2 * j + 1)]);
        }
        if (!effect->Process(ins, outs, n))
            return false;
        for (int64_t j = 0; j < n; ++j) {
            pcm[size_t(2 * j)] = SampleToSmallInt(outL[size_t(j)]);
            pcm[size_t(2 * j + 1)] = SampleToSmallInt(outR[size_t(j)]);
        }
        out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(n * 4));
    }
    effect->Suspend();
    return bool(out);
}

bool RunPeer(const std::string& aSource, const std::string& aTarget)
{
    return RunTool("lv2apply", {"-i", aSource, "-o", aTarget, "-c", "lo", LowBandValue, Equaliser}, 3600 * 1000)
               .ExitCode == 0;
}

// The largest difference between the samples of two 16-bit WAV files of one length; -1 when
// they differ in length.
int MaxDifference(const std::string& aFile1, const std::string& aFile2)
{
    if (fs::file_size(aFile1) != fs::file_size(aFile2))
        return -1;
    std::ifstream a(aFile1, std::ios::binary), b(aFile2, std::ios::binary);
    a.seekg(WavHead);
    b.seekg(WavHead);
    std::vector<int16_t> x(1 << 20), y(1 << 20);
    int worst = 0;
    while (a.read(reinterpret_cast<char*>(x.data()), std::streamsize(x.size() * 2)) || a.gcount() > 0) {
        b.read(reinterpret_cast<char*>(y.data()), std::streamsize(y.size() * 2));
        for (size_t i = 0; i < size_t(a.gcount() / 2); ++i)
            worst = std::max(worst, std::abs(x[i] - y[i]));
    }
    return worst;
}

void OneHour(benchmark::State& aState, bool aOurs)
{
    const TLv2Host host;
    const auto list = host.Effects();
    if (!HaveTool("lv2apply") ||
        std::none_of(list.begin(), list.end(), [](const TLv2EffectEntry& e) { return e.Uri == Equaliser; })) {
        aState.SkipWithError("lv2apply or the SWH plug-ins (swh-lv2) are missing");
        return;
    }
    const std::string source = HourOfMusicWav(Folder());
    if (source.empty()) {
        aState.SkipWithError("cannot make the source file");
        return;
    }
    const std::string target = (Folder() / (aOurs ? "ours.wav" : "peer.wav")).string();
    for (auto _ : aState)
        if (!(aOurs ? RunOurs(host, source, target) : RunPeer(source, target))) {
            aState.SkipWithError("the run failed");
            return;
        }
    // The peer runs second: its result is compared with ours.
    if (!aOurs) {
        const int difference = MaxDifference(target, (Folder() / "ours.wav").string());
        if (difference < 0 || difference > 1)
            aState.SkipWithError("the outputs differ by more than one step");
        aState.counters["maxDiffLSB"] = difference;
    }
    aState.counters["xRealTime"] =
        benchmark::Counter(double(HourSeconds), benchmark::Counter::kIsIterationInvariantRate);
    aState.counters["checksum"] = FileChecksum(source);
}

void Ours(benchmark::State& aState) { OneHour(aState, true); }
void Lv2apply(benchmark::State& aState) { OneHour(aState, false); }

}   // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Lv2apply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
