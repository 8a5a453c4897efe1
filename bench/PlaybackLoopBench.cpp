// The playback loop beside the same path made with the servers' own tools, in the same run.
// On a JACK server with the dummy driver at 48 kHz and 256 frames per period, the peer is
// jack_connect joining the ports the signal comes from to the ports it goes to: a client of
// the benchmark's own plays a click every second into the loop's input (or straight into the
// peer's connection), another records what reaches the far end. On a PulseAudio server the
// path runs from a null sink's monitor back into the same sink, and the peer is pacat -r piped
// into pacat -p with the latencies the loop's devices ask for: one click played into the sink
// comes round again after every pass, so the distance between its echoes in a recording of the
// monitor is the latency of the path, counted in frames of one clock. Reported: that latency
// (frames and ms), and the CPU time per minute of sound of the path's processes and of the
// server together. The servers are the benchmark's own and run in real time, so each case
// takes its measured seconds of wall time.
#include <benchmark/benchmark.h>

#include "ProcessCpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "devices/ArvPlayBackLoop.h"
#include "devices/WavInpASIO.h"
#include "devices/WavOutASIO.h"
#include "platform/SoundServerDevices.h"
#include "support/JackTestClient.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include <csignal>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int Rate = 48000;
constexpr int Period = 256;
constexpr double Seconds = 20;         // measured, after the loop has settled
constexpr int64_t ClickEvery = Rate;   // longer than any delay measured

std::string jackName;
qint64 jackPid = 0;

// Calls Pump every 10 ms, as the loop's own timer does, for Seconds.
template <class TPump>
void PumpFor(double aSeconds, TPump& aPump)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(aSeconds);
    while (std::chrono::steady_clock::now() < until) {
        aPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
    }
}

// The path's latency (the median of Delays, in frames at Rate) and the CPU seconds per minute.
void Report(benchmark::State& aState, std::vector<int64_t> aDelays, int aRate, double aCpuSeconds)
{
    if (aDelays.empty()) {
        aState.SkipWithError("no click came through");
        return;
    }
    std::sort(aDelays.begin(), aDelays.end());
    const double median = double(aDelays[aDelays.size() / 2]);
    aState.counters["latency_frames"] = median;
    aState.counters["latency_ms"] = median * 1000.0 / aRate;
    aState.counters["latency_max_frames"] = double(aDelays.back());
    aState.counters["clicks"] = double(aDelays.size());
    aState.counters["cpu_s_per_min"] = aCpuSeconds * 60.0 / Seconds;
}

std::vector<TStereoSample> Clicks(int64_t aFrames)
{
    std::vector<TStereoSample> s(size_t(aFrames), TStereoSample{0, 0});
    for (int64_t i = ClickEvery; i < aFrames; i += ClickEvery)
        s[size_t(i)] = {1.0f, 1.0f};
    return s;
}

bool Connect(const std::string& aFrom, const std::string& aTo)
{
    return RunTool("jack_connect", {"-s", jackName, aFrom, aTo}, 10000).ExitCode == 0;
}

// Plays clicks through the path that Join makes between the player's and the recorder's ports,
// pumping with Pump every 10 ms, and reports latency and CPU.
template <class TJoin, class TPump>
void Measure(benchmark::State& aState, TJoin aJoin, TPump aPump, double aSettle)
{
    const int64_t frames = int64_t((aSettle + Seconds + 2) * Rate);
    std::string why;
    auto player = TJackTestClient::Player(jackName, {}, Clicks(frames), why);
    auto recorder = player ? TJackTestClient::Recorder(jackName, {}, frames, why) : nullptr;
    if (!recorder || !aJoin(*player, *recorder)) {
        aState.SkipWithError(("cannot set up the path: " + why).c_str());
        return;
    }
    player->Go();
    PumpFor(aSettle, aPump);
    double cpu = 0;
    for (auto _ : aState) {
        const double ours = ProcessCpuSeconds(), server = CpuSecondsOf(jackPid);
        PumpFor(Seconds, aPump);
        cpu = ProcessCpuSeconds() - ours + CpuSecondsOf(jackPid) - server;
    }
    // Every click heard after the settling time, matched to the last one played before it.
    const std::vector<int64_t> sent = player->Clicks(), heard = recorder->Clicks();
    std::vector<int64_t> delays;
    for (const int64_t h : heard) {
        const auto before = std::upper_bound(sent.begin(), sent.end(), h);
        if (before != sent.begin() && *(before - 1) >= sent.front() + int64_t(aSettle * Rate))
            delays.push_back(h - *(before - 1));
    }
    Report(aState, delays, Rate, cpu);
}

// A case skips, with Why, when the benchmark's own server (process Pid) did not come up.
bool ServerMissing(benchmark::State& aState, qint64 aPid, const char* aWhy)
{
    if (aPid == 0)
        aState.SkipWithError(aWhy);
    return aPid == 0;
}

bool JackMissing(benchmark::State& aState)
{
    return ServerMissing(aState, jackPid, "no JACK server of the benchmark's own (jackd and jack_connect needed)");
}

void PeerJackConnect(benchmark::State& aState)
{
    if (JackMissing(aState))
        return;
    Measure(
        aState,
        [](TJackTestClient& aPlayer, TJackTestClient& aRecorder) {
            return Connect(aPlayer.PortName(0), aRecorder.PortName(0)) &&
                   Connect(aPlayer.PortName(1), aRecorder.PortName(1));
        },
        [] {}, 1.0);
}

void OursPlaybackLoop(benchmark::State& aState)
{
    if (JackMissing(aState))
        return;
    TArvPlayBackLoop loop;
    loop.Frequency = Rate;
    loop.TypOut = loop.TypInp = TWavIOFactoryType::LowLatency;
    if (!loop.Start()) {
        aState.SkipWithError("the playback loop does not start on the server");
        return;
    }
    auto& out = dynamic_cast<TWavOutASIO&>(*loop.Output());
    auto& in = dynamic_cast<TWavInpASIO&>(*loop.Input());
    Measure(
        aState,
        [&](TJackTestClient& aPlayer, TJackTestClient& aRecorder) {
            return Connect(aPlayer.PortName(0), in.PortName(0)) && Connect(aPlayer.PortName(1), in.PortName(1)) &&
                   Connect(out.PortName(0), aRecorder.PortName(0)) && Connect(out.PortName(1), aRecorder.PortName(1));
        },
        [&] { loop.Pump(); }, 3.0);
    aState.counters["inserted_frames"] = double(loop.InsertedFrames());
    aState.counters["dropped_frames"] = double(loop.DroppedFrames());
    aState.counters["underruns"] = double(out.GetUnderruns());
}

BENCHMARK(PeerJackConnect)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(OursPlaybackLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The sound server's half.
constexpr int PulseRate = 44100;
const std::string LoopSink = "arvbench_loop";   // a null sink at PulseRate, 16 bits, stereo
const std::string LoopMonitor = LoopSink + ".monitor";
QString workDir;
qint64 pulsePid = 0;

// Frames at which the left channel of a raw 16-bit stereo recording rises above a quarter of
// full scale after a tenth of a second of quiet.
std::vector<int64_t> Onsets(const QByteArray& aRaw)
{
    std::vector<int64_t> at;
    int64_t quiet = 0;
    for (int64_t i = 0; i < int64_t(aRaw.size()) / 4; ++i) {
        int16_t left = 0;
        std::memcpy(&left, aRaw.constData() + 4 * i, sizeof left);
        if (std::abs(int(left)) <= 8192) {
            ++quiet;
            continue;
        }
        if (quiet >= PulseRate / 10)
            at.push_back(i);
        quiet = 0;
    }
    return at;
}

// With the path from the sink's monitor back into the sink running (Pump called every 10 ms),
// plays one click into the sink while a recording of the monitor runs, and reports the
// distance between the click's passes and the CPU time of the path's processes Pids, of this
// process and of the server.
template <class TPump>
void MeasureEchoes(benchmark::State& aState, const std::vector<qint64>& aPids, TPump aPump)
{
    const QString recording = QDir(workDir).filePath("monitor.raw");
    QProcess recorder;
    recorder.setStandardOutputFile(recording);
    recorder.start("parec", {"-d", QString::fromStdString(LoopMonitor), "--raw", "--format=s16le", "--rate=44100",
                             "--channels=2", "--latency-msec=10"});
    if (!recorder.waitForStarted()) {
        aState.SkipWithError("parec does not start");
        return;
    }
    PumpFor(3.0, aPump);   // settled
    QProcess click;
    click.start("paplay", {"-d", QString::fromStdString(LoopSink), QDir(workDir).filePath("click.wav")});
    const auto cpuNow = [&] {
        double sum = ProcessCpuSeconds() + CpuSecondsOf(pulsePid);
        for (const qint64 pid : aPids)
            sum += CpuSecondsOf(pid);
        return sum;
    };
    double cpu = 0;
    for (auto _ : aState) {
        const double before = cpuNow();
        PumpFor(Seconds, aPump);
        cpu = cpuNow() - before;
    }
    click.waitForFinished();
    recorder.terminate();
    recorder.waitForFinished();
    QFile raw(recording);
    const std::vector<int64_t> onsets = raw.open(QIODevice::ReadOnly) ? Onsets(raw.readAll()) : std::vector<int64_t>{};
    std::vector<int64_t> periods;
    for (size_t i = 1; i < onsets.size(); ++i)
        periods.push_back(onsets[i] - onsets[i - 1]);
    Report(aState, periods, PulseRate, cpu);
}

bool PulseMissing(benchmark::State& aState)
{
    return ServerMissing(
        aState, pulsePid,
        "no PulseAudio server of the benchmark's own (pulseaudio, pacat, parec, paplay and sox needed)");
}

// pacat asks for what the loop's devices ask for: a capture in pieces of 10 ms and a playback
// queue of half a second.
void PeerPacatPipe(benchmark::State& aState)
{
    if (PulseMissing(aState))
        return;
    const QStringList format{"--format=s16le", "--rate=44100", "--channels=2"};
    QProcess capture, playback;
    capture.setStandardOutputProcess(&playback);
    capture.start("pacat", QStringList{"-r", "-d", QString::fromStdString(LoopMonitor), "--latency-msec=10"} + format);
    playback.start("pacat", QStringList{"-p", "-d", QString::fromStdString(LoopSink), "--latency-msec=500"} + format);
    if (!capture.waitForStarted() || !playback.waitForStarted()) {
        aState.SkipWithError("pacat does not start");
        return;
    }
    MeasureEchoes(aState, {capture.processId(), playback.processId()}, [] {});
    capture.terminate();
    playback.terminate();
    capture.waitForFinished();
    playback.waitForFinished();
}

void OursPlaybackLoopOnTheSoundServer(benchmark::State& aState)
{
    if (PulseMissing(aState))
        return;
    const auto indexOf = [](TSoundDirection aDirection, const std::string& aId) {
        const std::vector<TSoundDevice> devices = ListSoundServerDevices(aDirection);
        const auto found =
            std::find_if(devices.begin(), devices.end(), [&](const TSoundDevice& d) { return d.Id == aId; });
        return found == devices.end() ? -1000 : int(found - devices.begin());
    };
    TArvPlayBackLoop loop;
    loop.Frequency = PulseRate;
    loop.TypOut = loop.TypInp = TWavIOFactoryType::SoundServer;
    loop.DevNrOut = indexOf(TSoundDirection::Playback, LoopSink);
    loop.DevNrInp = indexOf(TSoundDirection::Capture, LoopMonitor);
    if (!loop.Start()) {
        aState.SkipWithError("the playback loop does not start on the sound server");
        return;
    }
    MeasureEchoes(aState, {}, [&] { loop.Pump(); });
    aState.counters["inserted_frames"] = double(loop.InsertedFrames());
    aState.counters["dropped_frames"] = double(loop.DroppedFrames());
    aState.counters["refused_blocks"] = double(loop.RefusedBlocks());
}

BENCHMARK(PeerPacatPipe)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(OursPlaybackLoopOnTheSoundServer)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Starts a server apart from this process, its output into Log (servers report every late
// period, and a pipe nobody reads would stall them), and waits until it answers. Its process
// id, or 0 when it does not come up.
template <class TAnswers>
qint64 StartServer(const QString& aProgram, const QStringList& aArgs, const QProcessEnvironment& aEnvironment,
                   TAnswers aAnswers)
{
    QProcess server;
    server.setProgram(aProgram);
    server.setArguments(aArgs);
    server.setProcessEnvironment(aEnvironment);
    server.setStandardOutputFile(QDir(workDir).filePath(aProgram + ".log"));
    server.setStandardErrorFile(QDir(workDir).filePath(aProgram + ".log"));
    qint64 pid = 0;
    if (!server.startDetached(&pid))
        return 0;
    for (int tries = 0; tries < 50; ++tries) {
        if (aAnswers())
            return pid;
        std::this_thread::sleep_for(200ms);
    }
    std::fprintf(stderr, "%s did not come up (log: %s)\n", qPrintable(aProgram),
                 qPrintable(QDir(workDir).filePath(aProgram + ".log")));
    kill(pid_t(pid), SIGTERM);
    return 0;
}

// A JACK server at 256 frames per period, named first for the devices.
void StartJack()
{
    if (!HaveTool("jackd") || !HaveTool("jack_connect")) {
        std::fprintf(stderr, "jackd and jack_connect are needed for the JACK cases\n");
        return;
    }
    jackName = UniqueName("arvbench");
    setenv("JACK_DEFAULT_SERVER", jackName.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    jackPid = StartServer("jackd",
                          {"--no-realtime", "-t", "5000", "-n", QString::fromStdString(jackName), "-d", "dummy", "-r",
                           QString::number(Rate), "-p", QString::number(Period)},
                          QProcessEnvironment::systemEnvironment(), [] { return JackServerAnswers(jackName); });
}

// A PulseAudio server with the loop's null sink, in the work folder, as the test script starts
// its own: no default script, a socket that takes anonymous clients.
void StartPulse()
{
    if (const std::string missing = MissingTools({"pulseaudio", "pactl", "pacat", "parec", "paplay", "sox"});
        !missing.empty()) {
        std::fprintf(stderr, "%s needed for the sound server cases\n", missing.c_str());
        return;
    }
    const QDir base(QDir(workDir).filePath("pulse"));
    base.mkpath("home");
    base.mkpath("run");
    QFile::setPermissions(base.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = base.filePath("run/native");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", base.filePath("home"));
    environment.insert("XDG_RUNTIME_DIR", base.filePath("run"));
    environment.insert("XDG_CONFIG_HOME", base.filePath("home/.config"));
    setenv("PULSE_SERVER", ("unix:" + socket.toStdString()).c_str(), 1);
    // The click after a little silence: a server may begin a new stream with a skip.
    RunTool("sox", {"-n", "-r", std::to_string(PulseRate), "-c", "2", "-b", "16",
                    QDir(workDir).filePath("click.wav").toStdString(), "synth", "0.0005", "square", "vol", "0.5", "pad",
                    "0.3", "0.1"});
    pulsePid = StartServer("pulseaudio",
                           {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                            "--high-priority=no", "--log-target=stderr",
                            QString::fromStdString("--load=module-null-sink sink_name=" + LoopSink +
                                                   " rate=44100 format=s16le channels=2"),
                            "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                           environment, [] { return RunTool("pactl", {"info"}, 10000).ExitCode == 0; });
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QTemporaryDir work;
    workDir = work.path();
    StartJack();
    StartPulse();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const qint64 pid : {jackPid, pulsePid})
        if (pid > 0)
            kill(pid_t(pid), SIGTERM);
    return 0;
}
