// CPU time of playback: the main window's play engine plays a WAV document to the PulseAudio
// server, through ALSA's pulse device and through the server's own client library, beside
// paplay playing the same file to the same server in the same run; and a 96 kHz document on a
// 48 kHz device, which the engine converts on the way. The engine plays alone (nothing follows its
// position), or with the level meter fed on every position it reports, at the pace the main
// window asks of it. Each plays in real time; the figures are CPU seconds per minute of playback
// (user and system time of the process, or of the paplay child) and the process's wake-ups per
// second (voluntary context switches of all its threads).
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "devices/PlayEngine.h"
#include "devices/WavIOFactory.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "support/AlsaTestConfig.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int PlaySeconds = 10;

double Seconds(const timeval& aTime) { return double(aTime.tv_sec) + double(aTime.tv_usec) / 1e6; }

struct TCost {
    double CpuSeconds = 0;
    int64_t Wakeups = 0;
};

const TTempDir& Folder()
{
    static const TTempDir dir;
    return dir;
}

// A file of music-like pink noise at Rate, made once.
std::string Source(int aRate)
{
    const std::string file = Folder().File("play-" + std::to_string(aRate) + ".wav");
    static std::vector<std::string> made;
    if (std::find(made.begin(), made.end(), file) == made.end()) {
        RunTool("sox", {"-n", "-r", std::to_string(aRate), "-c", "2", "-b", "16", file, "synth",
                        std::to_string(PlaySeconds), "pinknoise", "vol", "0.5"});
        made.push_back(file);
    }
    return file;
}

// Why the benchmark cannot run here; empty when it can.
std::string Missing()
{
    if (std::string tools = MissingTools({"sox", "paplay"}); !tools.empty())
        return tools;
    return PulseServerMissing();
}

// Plays the file through the engine, with the meter fed on each position when FollowMs is not 0.
TCost PlayThroughEngine(const std::string& aFile, int aFrequencyMax, TWavIOFactoryType aKind, int aFollowMs,
                        std::string& aError)
{
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aFile, wav, loader) != OpenOk) {
        aError = "cannot open " + aFile;
        return {};
    }
    TCfg cfg;
    cfg.PlaybackFrequencyMax = aFrequencyMax;
    const std::unique_ptr<TWavOut> device = TWavIOFactory::CreateOutput(aKind);
    TPlayEngine engine(nullptr);
    engine.SetFollowMs(aFollowMs);
    TVclxAudioLevelVolumePanel meter;
    meter.resize(40, 300);
    // As the main window feeds it: a fiftieth of a second per feed.
    std::vector<TStereoSample> peeked(size_t(wav.Frequency / 50));
    if (aFollowMs > 0)
        QObject::connect(&engine, &TPlayEngine::PositionChanged, [&] {
            if (!device->PeekFloat(peeked))
                return;
            float left = 0, right = 0;
            for (const TStereoSample& frame : peeked) {
                left = std::max(left, std::fabs(frame.Left));
                right = std::max(right, std::fabs(frame.Right));
            }
            meter.SetLevels(left, right);
        });
    TPlayEngine::TRequest request;
    request.RangeStop = wav.NumSamples - 1;
    request.Format = PlayOutputFormat(cfg, wav, false);
    const double before = ProcessCpuSeconds();
    const int64_t wakeupsBefore = ProcessWakeups();
    if (!engine.Start(*device, wav, loader.get(), request)) {
        aError = "the device did not start: " + device->LastError();
        return {};
    }
    QEventLoop loop;
    QObject::connect(&engine, &TPlayEngine::RangeEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot((PlaySeconds + 5) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    engine.Stop();
    return {ProcessCpuSeconds() - before, ProcessWakeups() - wakeupsBefore};
}

// paplay plays the file; the CPU seconds of the child.
TCost PlayThroughPaplay(const std::string& aFile, std::string& aError)
{
    std::vector<char*> argv = {const_cast<char*>("paplay"), const_cast<char*>(aFile.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "paplay", nullptr, nullptr, argv.data(), environ) != 0) {
        aError = "paplay did not start";
        return {};
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        aError = "paplay failed";
    return {Seconds(usage.ru_utime) + Seconds(usage.ru_stime), int64_t(usage.ru_nvcsw)};
}

void Report(benchmark::State& aState, const TCost& aCost)
{
    aState.counters["cpu_s_per_min"] = aCost.CpuSeconds * 60.0 / PlaySeconds;
    aState.counters["wakeups_per_s"] = double(aCost.Wakeups) / PlaySeconds;
}

void EnginePlayback(benchmark::State& aState)
{
    if (const std::string why = Missing(); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    const int rate = int(aState.range(0)), frequencyMax = int(aState.range(1));
    const auto kind = TWavIOFactoryType(aState.range(2));
    const int followMs = int(aState.range(3));
    const std::string file = Source(rate);
    TCost cpu;
    std::string error;
    for (auto _ : aState)
        cpu = PlayThroughEngine(file, frequencyMax, kind, followMs, error);
    if (!error.empty())
        aState.SkipWithError(error.c_str());
    Report(aState, cpu);
}

void PaplayPlayback(benchmark::State& aState)
{
    if (const std::string why = Missing(); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    const std::string file = Source(int(aState.range(0)));
    TCost cpu;
    std::string error;
    for (auto _ : aState)
        cpu = PlayThroughPaplay(file, error);
    if (!error.empty())
        aState.SkipWithError(error.c_str());
    Report(aState, cpu);
}

// Arguments: the document's rate, [Playback] FrequencyMax (0: the document's own rate), the
// device kind (0 the system's PCM device, ALSA's pulse device here; 1 the sound server itself) and
// the pace of the meter that follows the position (0: none).
BENCHMARK(EnginePlayback)
    ->Args({44100, 0, 0, 0})
    ->Args({44100, 0, 0, TPlayEngine::DefaultFollowMs})
    ->Args({96000, 48000, 0, 0})
    ->Args({44100, 0, 1, 0})
    ->Args({44100, 0, 1, TPlayEngine::DefaultFollowMs})
    ->Args({96000, 48000, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(PaplayPlayback)->Arg(44100)->Iterations(1)->Unit(benchmark::kSecond);

}   // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
