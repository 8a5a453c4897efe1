// CPU time of playback: the main window's play engine plays a WAV document to the PulseAudio
// server, through ALSA's pulse device and through the server's own client library, with the level meter fed from the
// device as the window feeds it, beside paplay playing the same file to the same server in the same run; and a 96 kHz
// document on a 48 kHz device, which the engine converts on the way. Each plays in real time; the figure is CPU seconds
// per minute of playback (user and system time of the process, or of the paplay child).
#include <benchmark/benchmark.h>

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

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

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

// Plays the file through the engine with the meter fed every 10 ms; CPU seconds used.
double PlayThroughEngine(const std::string& aFile, int aFrequencyMax, TWavIOFactoryType aKind, std::string& aError)
{
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    TWav wav;
    std::unique_ptr<TWavLoad> loader;
    if (OpenAudioFile(aFile, wav, loader) != OpenOk) {
        aError = "cannot open " + aFile;
        return 0;
    }
    TCfg cfg;
    cfg.PlaybackFrequencyMax = aFrequencyMax;
    const std::unique_ptr<TWavOut> device = TWavIOFactory::CreateOutput(aKind);
    TPlayEngine engine(nullptr);
    TVclxAudioLevelVolumePanel meter;
    meter.resize(40, 300);
    // As the main window feeds it: a fiftieth of a second per feed.
    std::vector<TStereoSample> peeked(size_t(wav.Frequency / 50));
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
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
    if (!engine.Start(*device, wav, loader.get(), request)) {
        aError = "the device did not start: " + device->LastError();
        return 0;
    }
    feed.start(10);
    QEventLoop loop;
    QObject::connect(&engine, &TPlayEngine::RangeEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot((PlaySeconds + 5) * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    engine.Stop();
    return ProcessCpuSeconds() - before;
}

// paplay plays the file; the CPU seconds of the child.
double PlayThroughPaplay(const std::string& aFile, std::string& aError)
{
    std::vector<char*> argv = {const_cast<char*>("paplay"), const_cast<char*>(aFile.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "paplay", nullptr, nullptr, argv.data(), environ) != 0) {
        aError = "paplay did not start";
        return 0;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        aError = "paplay failed";
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void Report(benchmark::State& aState, double aCpuSeconds)
{
    aState.counters["cpu_s_per_min"] = aCpuSeconds * 60.0 / PlaySeconds;
}

void EnginePlayback(benchmark::State& aState)
{
    if (const std::string why = Missing(); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    const int rate = int(aState.range(0)), frequencyMax = int(aState.range(1));
    const auto kind = TWavIOFactoryType(aState.range(2));
    const std::string file = Source(rate);
    double cpu = 0;
    std::string error;
    for (auto _ : aState)
        cpu = PlayThroughEngine(file, frequencyMax, kind, error);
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
    double cpu = 0;
    std::string error;
    for (auto _ : aState)
        cpu = PlayThroughPaplay(file, error);
    if (!error.empty())
        aState.SkipWithError(error.c_str());
    Report(aState, cpu);
}

// Arguments: the document's rate, [Playback] FrequencyMax (0: the document's own rate) and the
// device kind: 0 the system's PCM device (ALSA's pulse device here), 1 the sound server itself.
BENCHMARK(EnginePlayback)
    ->Args({44100, 0, 0})
    ->Args({96000, 48000, 0})
    ->Args({44100, 0, 1})
    ->Args({96000, 48000, 1})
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
