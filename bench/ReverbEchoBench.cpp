// The reverb (large room) and the echo run offline over one hour of music-like 44.1 kHz stereo,
// store to store as the filter page runs them, beside sox's reverb and FFmpeg's aecho and sox's
// echo run as programs on the same hour as a WAVE file.
// cpu_s: CPU seconds for the hour (ours: this thread, the store's reads and writes included;
// ...Alone: the engine's blocks only; the peers: the program, reading the file included). rms_db and peak_db: of each
// output.
#include <benchmark/benchmark.h>

#include "HourOfMusic.h"
#include "ProcessCpu.h"
#include "QtBenchmarkMain.h"

#include "effects/echo/ArvFilterEcho.h"
#include "effects/echo/EchoProcessor.h"
#include "effects/reverb/ArvFilterReverb.h"
#include "effects/reverb/ReverbProcessor.h"
#include "foundation/ArvCfg.h"
#include "samplestore/WavTmp.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QApplication>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int64_t HourFrames = int64_t(HourSeconds) * HourRate;

const TTempDir& BenchFolder()
{
    static const TTempDir dir;
    return dir;
}

// RMS and peak in dB of both channels of a store.
void StoreLevels(benchmark::State& aState, TWavTmp& aStore)
{
    double sum = 0, peak = 0;
    for (int64_t i = 0; i < HourFrames; ++i) {
        const TStereoSample f = aStore.GetFrame(i);
        sum += double(f.Left) * f.Left + double(f.Right) * f.Right;
        peak = std::max({peak, std::abs(double(f.Left)), std::abs(double(f.Right))});
    }
    aState.counters["rms_db"] = 10 * std::log10(sum / (2.0 * double(HourFrames)));
    aState.counters["peak_db"] = 20 * std::log10(peak);
}

// The hour in a store of its own, every block written once, so the run reads and writes the
// store's files as a document's filter run does.
void Ours(benchmark::State& aState, const std::function<std::unique_ptr<TFilterForm>()>& aMake)
{
    for (auto _ : aState) {
        aState.PauseTiming();
        TSignalLoader loader(HourFrames, HourRate, MusicLike(HourRate));
        TWavTmp store;
        if (!store.Open(BenchFolder().File("store"), &loader, false)) {
            aState.SkipWithError("the store cannot be opened");
            return;
        }
        std::vector<TStereoSample> block(65536);
        for (int32_t b = 0; int64_t(b) * 65536 < HourFrames; ++b) {
            store.ReadBlock(b, block.data());
            store.WriteBlock(b, block.data());
        }
        const std::unique_ptr<TFilterForm> filter = aMake();
        filter->SetSampleRate(HourRate);
        filter->SetStereo(true);
        filter->Job.Store = &store;
        filter->Job.RangeStart = 0;
        filter->Job.RangeEnd = HourFrames - 1;
        filter->Job.DocumentLength = HourFrames;
        filter->Job.Unattended = true;
        aState.ResumeTiming();
        const double start = ThreadCpuSeconds();
        const bool done = filter->Execute();
        aState.counters["cpu_s"] = ThreadCpuSeconds() - start;
        aState.PauseTiming();
        if (!done) {
            aState.SkipWithError("the filter run failed");
            return;
        }
        StoreLevels(aState, store);
        aState.ResumeTiming();
    }
}

void OursLargeRoom(benchmark::State& aState)
{
    Ours(aState, [] { return std::make_unique<TArvEffectFilterForm>(nullptr, ReverbFilterKind()); });
}

void OursEcho(benchmark::State& aState)
{
    Ours(aState, [] { return std::make_unique<TArvEffectFilterForm>(nullptr, EchoFilterKind()); });
}

// The engine alone over the same hour, block by block, without the store: the share of the run
// that is the effect itself (the store's reads and writes swing with the machine's disk cache).
void EngineAlone(benchmark::State& aState, TEffectEngine& aEngine)
{
    TSignalLoader loader(HourFrames, HourRate, MusicLike(HourRate));
    std::vector<TStereoSample> block(65536);
    for (auto _ : aState) {
        aEngine.SetSampleRate(HourRate);
        aEngine.SetStereo(true);
        aEngine.Reset();
        loader.SetPosition(0);
        double cpu = 0;
        for (int64_t at = 0; at < HourFrames; at += int64_t(block.size())) {
            const int64_t n =
                loader.ReadSamples(block.data(), std::min<int64_t>(int64_t(block.size()), HourFrames - at));
            const double start = ThreadCpuSeconds();
            aEngine.ProcessBlock(std::span(block.data(), size_t(n)));
            cpu += ThreadCpuSeconds() - start;
        }
        aState.counters["cpu_s"] = cpu;
    }
}

void LargeRoomAlone(benchmark::State& aState)
{
    TReverbProcessor reverb;
    EngineAlone(aState, reverb);
}

void EchoAlone(benchmark::State& aState)
{
    TEchoProcessor echo;
    EngineAlone(aState, echo);
}

// The peer once for its CPU time, writing nowhere, then once more with a level meter for the
// counters (not counted). Meter reads the dB figures from the second run's output.
void Peer(benchmark::State& aState, const std::string& aProgram, const std::vector<std::string>& aTimed,
          const std::vector<std::string>& aMeasured,
          const std::function<bool(const std::string&, double&, double&)>& aMeter)
{
    const std::string hour = HourOfMusicWav(BenchFolder().Path());
    if (!HaveTool(aProgram) || hour.empty()) {
        aState.SkipWithError((aProgram + " is missing, or the hour could not be written").c_str());
        return;
    }
    const auto withInput = [&](std::vector<std::string> aArgs) {
        for (std::string& a : aArgs)
            if (a == "IN")
                a = hour;
        return aArgs;
    };
    for (auto _ : aState) {
        const double start = ChildCpuSeconds();
        const TToolResult r = RunTool(aProgram, withInput(aTimed), 3600000);
        aState.counters["cpu_s"] = ChildCpuSeconds() - start;
        if (r.ExitCode != 0) {
            aState.SkipWithError((aProgram + " failed: " + r.Err).c_str());
            return;
        }
    }
    const TToolResult m = RunTool(aProgram, withInput(aMeasured), 3600000);
    double rms = 0, peak = 0;
    if (m.ExitCode != 0 || !aMeter(m.Err, rms, peak)) {
        aState.SkipWithError((aProgram + " gave no levels: " + m.Err).c_str());
        return;
    }
    aState.counters["rms_db"] = rms;
    aState.counters["peak_db"] = peak;
}

// The "Overall" figures of a level meter's report: the last match of each pattern.
bool LastFigures(const std::string& aText, const std::regex& aRms, const std::regex& aPeak, double& aRmsDb,
                 double& aPeakDb)
{
    const auto last = [&](const std::regex& aPattern, double& aValue) {
        bool found = false;
        for (auto it = std::sregex_iterator(aText.begin(), aText.end(), aPattern); it != std::sregex_iterator(); ++it) {
            aValue = std::strtod((*it)[1].str().c_str(), nullptr);
            found = true;
        }
        return found;
    };
    return last(aRms, aRmsDb) && last(aPeak, aPeakDb);
}

// sox with Effect, its stats for the levels: the first column of "RMS lev dB" and "Pk lev dB" is
// both channels together.
void SoxPeer(benchmark::State& aState, const std::vector<std::string>& aEffect)
{
    std::vector<std::string> timed{"IN", "-n"};
    timed.insert(timed.end(), aEffect.begin(), aEffect.end());
    std::vector<std::string> measured = timed;
    measured.push_back("stats");
    Peer(aState, "sox", timed, measured, [](const std::string& aErr, double& aRms, double& aPeak) {
        return LastFigures(aErr, std::regex(R"(RMS lev dB\s+(-?[0-9.]+))"), std::regex(R"(Pk lev dB\s+(-?[0-9.]+))"),
                           aRms, aPeak);
    });
}

void SoxReverb(benchmark::State& aState) { SoxPeer(aState, {"reverb"}); }

// The echo's two lines as sox's taps, as for aecho below.
void SoxEcho(benchmark::State& aState) { SoxPeer(aState, {"echo", "1", "1", "500", "0.158", "250", "0.158"}); }

// The echo's default lines as FFmpeg's taps: 250 ms right and 500 ms left at -10 dB of the mid
// signal would need the mid mix; aecho echoes each channel at both delays with the same level.
void FfmpegAecho(benchmark::State& aState)
{
    const std::vector<std::string> head{"-nostdin", "-hide_banner", "-i", "IN", "-af"};
    std::vector<std::string> timed = head, measured = head;
    timed.insert(timed.end(), {"aecho=1:1:500|250:0.158|0.158", "-f", "null", "-"});
    measured.insert(measured.end(),
                    {"aecho=1:1:500|250:0.158|0.158,astats=measure_perchannel=none", "-f", "null", "-"});
    Peer(aState, "ffmpeg", timed, measured, [](const std::string& aErr, double& aRms, double& aPeak) {
        return LastFigures(aErr, std::regex(R"(RMS level dB:\s*(-?[0-9.]+))"),
                           std::regex(R"(Peak level dB:\s*(-?[0-9.]+))"), aRms, aPeak);
    });
}

}   // namespace

BENCHMARK(OursLargeRoom)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(LargeRoomAlone)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(SoxReverb)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(OursEcho)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(EchoAlone)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(FfmpegAecho)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(SoxEcho)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    // The filters are windows: they need an application, on no screen. Their settings are the
    // defaults of a fresh home.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const TTestHome home;
    return RunBenchmarksWithQt<QApplication>(argc, argv);
}
