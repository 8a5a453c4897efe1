// Recording beside the sound server's own recorder, in the same run: the record engine (with
// its meters fed) records the monitor of a null sink into a WAVE file and into a document's
// sample store, and parecord --file-format=wav records the same monitor into a file, while
// pacat plays seeded 16-bit noise into the sink. Reported: CPU seconds per minute of 44.1 kHz
// 16-bit stereo sound recorded (our whole process: engine, device and the server library's
// thread; the peer's process), and beside it the overruns and the frames lost (captured by the
// input but not written). Each case takes its seconds of wall time: the server runs in real
// time. Needs the test PulseAudio server (PULSE_SERVER, as scripts/bench sets it).
// The engine records alone (nothing follows it: it wakes as the input's buffer asks), or with the
// meters following at the pace the main window asks of it. Beside each figure, the wake-ups per
// second (voluntary context switches of all the process's threads).
// Beside them, a floor: this process doing nothing but run a 10 ms timer. On a virtual machine
// each wake-up of a thread costs about 0.2 ms of CPU, so such a timer alone costs several times
// what the peer, which seldom wakes, needs for the whole recording.
#include <benchmark/benchmark.h>

#include "ChildProcess.h"
#include "ProcessCpu.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "devices/RecordingSaver.h"
#include "devices/RecordEngine.h"
#include "devices/WavInpDX.h"
#include "samplestore/WavTmp.h"
#include "support/PulseTestSink.h"
#include "support/Signals.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <csignal>
#include <cmath>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int Rate = 44100;
constexpr int Seconds = 15;

std::unique_ptr<TPulseTestSink> sink;
std::string workDir;
std::string noiseFile;
uint32_t noiseChecksum = 0;

void RunEventsFor(int aMs)
{
    QEventLoop loop;
    QTimer::singleShot(aMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// pacat playing the noise into the sink for the case's time and a little more; ended with it.
TChild StartNoise() { return StartPacat(noiseFile, sink->Name()); }

void SetCounters(benchmark::State& aState, double aCpu, int64_t aWakeups, double aSeconds, int64_t aOverruns,
                 int64_t aLost)
{
    aState.counters["cpu_s_per_min"] = aCpu * 60.0 / aSeconds;
    aState.counters["wakeups_per_s"] = double(aWakeups) / aSeconds;
    aState.counters["overruns"] = double(aOverruns);
    aState.counters["lost_frames"] = double(aLost);
    aState.counters["noise_crc"] = double(noiseChecksum);
}

void Ours(benchmark::State& aState, bool aIntoStore)
{
    const int followMs = int(aState.range(0));
    if (!sink) {
        aState.SkipWithError("no test PulseAudio server (PULSE_SERVER)");
        return;
    }
    for (auto _ : aState) {
        const QTemporaryDir dir;
        TWavInpDX input;
        TWavTmp store;
        store.Open(dir.path().toStdString(), nullptr, false);
        TRecordEngine engine(nullptr);
        engine.SetFollowMs(followMs);
        TRecordEngine::TRecordSettings settings;
        settings.Device = SoundServerDeviceIndex(TSoundDirection::Capture, sink->Monitor());
        double meter = 0;   // the level meter's work: the peak of every block it gets
        QObject::connect(&engine, &TRecordEngine::Frames, [&](std::span<const TStereoSample> aFrames, int64_t, bool) {
            for (const TStereoSample& f : aFrames)
                meter = std::max({meter, double(std::fabs(f.Left)), double(std::fabs(f.Right))});
        });
        const auto pacat = StartNoise();
        std::string why;
        const double cpu0 = ProcessCpuSeconds();
        const int64_t wakeups0 = ProcessWakeups();
        bool started = false;
        if (aIntoStore) {
            started = engine.StartIntoStore(input, store, settings, why);
        } else {
            started =
                engine.StartIntoFile(input, RecordingFile(dir.filePath("ours.wav").toStdString(), Rate), settings, why);
        }
        if (!started) {
            aState.SkipWithError(("the engine does not start: " + why).c_str());
            return;
        }
        RunEventsFor(Seconds * 1000);
        const int64_t captured = input.GetPosition();
        const TRecordEngine::TRecordResult r = engine.Stop();
        const double cpu = ProcessCpuSeconds() - cpu0;
        benchmark::DoNotOptimize(meter);
        SetCounters(aState, cpu, ProcessWakeups() - wakeups0, Seconds, r.Overruns,
                    std::max<int64_t>(captured - r.Frames, 0));
        if (!r.Reason.empty())
            aState.SkipWithError(r.Reason.c_str());
    }
}

void OursIntoWav(benchmark::State& aState) { Ours(aState, false); }
void OursIntoStore(benchmark::State& aState) { Ours(aState, true); }

void TimerAlone(benchmark::State& aState)
{
    for (auto _ : aState) {
        QTimer timer;
        timer.setInterval(TRecordEngine::TickMs);
        int64_t ticks = 0;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        const double cpu0 = ProcessCpuSeconds();
        const int64_t wakeups0 = ProcessWakeups();
        timer.start();
        RunEventsFor(Seconds * 1000);
        const double cpu = ProcessCpuSeconds() - cpu0;
        benchmark::DoNotOptimize(ticks);
        aState.counters["cpu_s_per_min"] = cpu * 60.0 / Seconds;
        aState.counters["wakeups_per_s"] = double(ProcessWakeups() - wakeups0) / Seconds;
    }
}

// parecord on the same monitor; its frames lost are those it did not write of the seconds it
// recorded.
void ParecordIntoWav(benchmark::State& aState)
{
    if (!sink) {
        aState.SkipWithError("no test PulseAudio server (PULSE_SERVER)");
        return;
    }
    for (auto _ : aState) {
        const QTemporaryDir dir;
        const QString file = dir.filePath("peer.wav");
        const auto pacat = StartNoise();
        // Its whole life, start and end included, from what the system gives for children that
        // ended: to the microsecond, where /proc counts hundredths, too coarse for this little.
        const double children0 = ChildCpuSeconds();
        QProcess parecord;
        parecord.start("parecord", {"--file-format=wav", QString::fromStdString("--device=" + sink->Monitor()),
                                    "--format=s16le", "--rate=44100", "--channels=2", file});
        if (!parecord.waitForStarted(5000)) {
            aState.SkipWithError("parecord does not start");
            return;
        }
        const int64_t wakeups0 = WakeupsOf(parecord.processId());
        RunEventsFor(Seconds * 1000);
        const int64_t wakeups = WakeupsOf(parecord.processId()) - wakeups0;
        kill(pid_t(parecord.processId()), SIGINT);   // parecord finishes its file
        parecord.waitForFinished(5000);
        const double cpu = ChildCpuSeconds() - children0;
        const TToolResult soxi = RunTool("soxi", {"-s", file.toStdString()});
        const int64_t frames = std::atoll(soxi.Out.c_str());
        SetCounters(aState, cpu, wakeups, Seconds, 0,
                    std::max<int64_t>(int64_t(Seconds) * Rate - frames - Rate / 2, 0));
    }
}

// Argument: the pace of the meters that follow the engine (0: none).
BENCHMARK(OursIntoWav)
    ->Arg(0)
    ->Arg(TRecordEngine::DefaultFollowMs)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(OursIntoStore)
    ->Arg(0)
    ->Arg(TRecordEngine::DefaultFollowMs)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(ParecordIntoWav)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(TimerAlone)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QTemporaryDir work;
    workDir = work.path().toStdString();
    if (PulseServerMissing().empty() && MissingTools({"pacat", "parecord", "soxi"}).empty()) {
        sink = std::make_unique<TPulseTestSink>("arvb_rec");
        if (!sink->Loaded())
            sink.reset();
    }
    // Seeded noise for longer than a case runs, the same for every case.
    const std::vector<float> noise = SeededNoise(int64_t(Seconds + 5) * Rate * 2, 2026, 0.7f);
    std::string bytes;
    for (const float v : noise) {
        const auto s = int16_t(std::lrint(v * 32767.0f));
        bytes += char(s & 0xFF);
        bytes += char((s >> 8) & 0xFF);
        noiseChecksum = noiseChecksum * 31 + uint16_t(s);
    }
    noiseFile = workDir + "/noise.raw";
    WriteFileBytes(noiseFile, bytes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sink.reset();
    return 0;
}
