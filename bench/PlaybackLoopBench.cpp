// The playback loop on a JACK server with the dummy driver at 48 kHz and 256 frames per period,
// beside the same path made with the server's own tool in the same run: jack_connect joining
// the ports the signal comes from to the ports it goes to. A client of the benchmark's own
// plays a click every second into the loop's input (or straight into the peer's
// connection), another records what reaches the far end; both are connected with jack_connect
// in either case. Reported: the latency the path adds (frames and ms, from the server's frame
// clock), and the CPU time per minute of sound of this process and of the server together.
// The server runs in real time, so each case takes its measured seconds of wall time.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include "devices/ArvPlayBackLoop.h"
#include "devices/WavInpASIO.h"
#include "devices/WavOutASIO.h"
#include "support/JackTestClient.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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
constexpr double Seconds = 20;           // measured, after the loop has settled
constexpr int64_t ClickEvery = Rate;   // longer than any delay measured

std::string serverName;
qint64 serverPid = 0;

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The server's user and system time, from its /proc entry.
double ServerCpuSeconds()
{
    std::ifstream stat("/proc/" + std::to_string(serverPid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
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
    return RunTool("jack_connect", {"-s", serverName, aFrom, aTo}, 10000).ExitCode == 0;
}

// Plays clicks through the path that Join makes between the player's and the recorder's ports,
// pumping with Pump every 10 ms, and reports latency and CPU.
template <class TJoin, class TPump>
void Measure(benchmark::State& aState, TJoin aJoin, TPump aPump, double aSettle)
{
    const int64_t frames = int64_t((aSettle + Seconds + 2) * Rate);
    std::string why;
    auto player = TJackTestClient::Player(serverName, {}, Clicks(frames), why);
    auto recorder = player ? TJackTestClient::Recorder(serverName, {}, frames, why) : nullptr;
    if (!recorder || !aJoin(*player, *recorder)) {
        aState.SkipWithError(("cannot set up the path: " + why).c_str());
        return;
    }
    player->Go();
    const auto pumpFor = [&](double aSeconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(aSeconds);
        while (std::chrono::steady_clock::now() < until) {
            aPump();
            std::this_thread::sleep_for(std::chrono::milliseconds(TArvPlayBackLoop::PumpInterval));
        }
    };
    pumpFor(aSettle);
    double cpu = 0;
    for (auto _ : aState) {
        const double ours = ProcessCpuSeconds(), server = ServerCpuSeconds();
        pumpFor(Seconds);
        cpu = ProcessCpuSeconds() - ours + ServerCpuSeconds() - server;
    }
    // Every click heard after the settling time, matched to the last one played before it.
    const std::vector<int64_t> sent = player->Clicks(), heard = recorder->Clicks();
    std::vector<int64_t> delays;
    for (const int64_t h : heard) {
        const auto before = std::upper_bound(sent.begin(), sent.end(), h);
        if (before != sent.begin() && *(before - 1) >= sent.front() + int64_t(aSettle * Rate))
            delays.push_back(h - *(before - 1));
    }
    if (delays.empty()) {
        aState.SkipWithError("no click came through");
        return;
    }
    std::sort(delays.begin(), delays.end());
    const double median = double(delays[delays.size() / 2]);
    aState.counters["latency_frames"] = median;
    aState.counters["latency_ms"] = median * 1000.0 / Rate;
    aState.counters["latency_max_frames"] = double(delays.back());
    aState.counters["clicks"] = double(delays.size());
    aState.counters["cpu_s_per_min"] = cpu * 60.0 / Seconds;
}

void PeerJackConnect(benchmark::State& aState)
{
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
    aState.counters["underruns"] = double(out.Underruns());
}

BENCHMARK(PeerJackConnect)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(OursPlaybackLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}   // namespace

// A server of the benchmark's own at 256 frames per period, named first for the devices.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!HaveTool("jackd") || !HaveTool("jack_connect")) {
        std::fprintf(stderr, "jackd and jack_connect are needed\n");
        return 1;
    }
    serverName = UniqueName("arvbench");
    setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    // Started apart from this process, its output into a file: the server reports every late
    // period, and a pipe nobody reads would stall it.
    QProcess jackd;
    jackd.setProgram("jackd");
    jackd.setArguments({"--no-realtime", "-t", "5000", "-n", QString::fromStdString(serverName), "-d", "dummy", "-r",
                        QString::number(Rate), "-p", QString::number(Period)});
    jackd.setStandardOutputFile(QDir::temp().filePath(QString::fromStdString(serverName) + ".log"));
    jackd.setStandardErrorFile(QDir::temp().filePath(QString::fromStdString(serverName) + ".log"));
    qint64 pid = 0;
    bool answers = false;
    if (jackd.startDetached(&pid))
        for (int tries = 0; !answers && tries < 50; ++tries)
            if (!(answers = JackServerAnswers(serverName)))
                std::this_thread::sleep_for(200ms);
    const auto stopServer = [pid] {
        if (pid > 0)
            kill(pid_t(pid), SIGTERM);
    };
    if (!answers) {
        std::fprintf(stderr, "the JACK server did not come up\n");
        stopServer();
        return 1;
    }
    serverPid = pid;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopServer();
    return 0;
}
