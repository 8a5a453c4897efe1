// The whole program while it plays and while it records, beside paplay and parecord in the same
// run. The program is started as its own process on a settings file that asks no questions,
// with the document on its command line, and driven by aurivestra-remote ("PLAY", "RECORD FILE",
// "STOP"); it plays and records through the sound server's own library. Its window shows on Qt's
// offscreen platform, so the position displays, the meters and the recording view draw as they
// do on a screen. Figures: CPU seconds per minute of sound (user and system time of the process)
// and wake-ups per second (voluntary context switches of all its threads), and the same for the
// program doing nothing, the floor under both. The sound goes to the test PulseAudio server's
// default sink; a recording takes the server's default source (the sink's monitor) while pacat
// plays noise into the sink. Last, the program is started again to record at 192 kHz, where its
// recording view draws from peak records instead of samples. Then the start-up with no document:
// the seconds from starting the program to its first answer, with the welcome splash (on by
// default; it shows only when no file is named) and without it. Needs the sound servers that
// scripts/bench starts.
#include <benchmark/benchmark.h>

#include "ChildProcess.h"
#include "ProcessCpu.h"

#include "foundation/ArvCfgHelperProgram.h"
#include "support/AlsaTestConfig.h"
#include "support/QuietStart.h"
#include "support/SoundTestServers.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int Seconds = 20;
// The program takes many seconds to start on a busy machine; beyond this it did not.
constexpr int StartPatienceMs = 120000;

void RunEventsFor(int aMs)
{
    QEventLoop loop;
    QTimer::singleShot(aMs, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/"; }

// The CPU seconds and wake-ups of a process over a span of time.
struct TSpan {
    int64_t Pid = 0;
    double Cpu = CpuSecondsOf(Pid);
    int64_t Wakeups = WakeupsOf(Pid);
    void Report(benchmark::State& aState) const
    {
        aState.counters["cpu_s_per_min"] = (CpuSecondsOf(Pid) - Cpu) * 60.0 / Seconds;
        aState.counters["wakeups_per_s"] = double(WakeupsOf(Pid) - Wakeups) / Seconds;
    }
};

// The folders of every program started here, made once: where the settings file lies is fixed
// for the life of this process when it is first asked.
const TTempDir& ProgramFolders()
{
    static const TTempDir dir;
    static const bool made = [] {
        for (const char* folder : {"home", "config", "data", "run", "tmp"})
            std::filesystem::create_directories(dir.File(folder));
        std::filesystem::permissions(dir.File("run"), std::filesystem::perms::owner_all);
        setenv("HOME", dir.File("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.File("run").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        UseMainProgramFile(BinFolder() + "aurivestra");
        return true;
    }();
    (void)made;
    return dir;
}

// How the program is started: with the song on its command line and no splash, or with no
// document, with or without the welcome splash.
enum class TStart { Song, Bare, BareWithSplash };

// The program, started for the cases, on folders and settings of its own.
class TProgram {
public:
    // Rate: what the program records at.
    explicit TProgram(int aRate, TStart aStart = TStart::Song) : rate(aRate)
    {
        // The system's devices (the mixer's among them) lead to the server as well.
        alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
        TCfg cfg;
        QuietStartSettings(cfg, dir.File("tmp") + "/");
        // The sound server's default sink and source (the sink's monitor).
        cfg.DriverMode = 1;
        cfg.PlaybackDevice = -1;
        cfg.RecorderDevice = -1;
        cfg.Frequency = aRate;
        cfg.WelcomeScreen = aStart == TStart::BareWithSplash;
        if (!SaveQuietStart(cfg)) {
            why = "the settings file cannot be written";
            return;
        }
        song = dir.File("song.wav");
        if (!std::filesystem::exists(song) && RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", song, "synth",
                                                              std::to_string(Seconds + 30), "pinknoise", "vol", "0.5"})
                                                      .ExitCode != 0) {
            why = "sox cannot make the song";
            return;
        }
        program.reset(new QProcess);
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer sinceStart;
        sinceStart.start();
        const QStringList files = aStart == TStart::Song ? QStringList{QString::fromStdString(song)} : QStringList{};
        program->start(QString::fromStdString(BinFolder() + "aurivestra"), files);
        if (!program->waitForStarted(10000)) {
            why = "the program does not start";
            return;
        }
        // Answered once the window runs; a document is loaded when its length is there.
        const auto ready = [&] {
            return aStart == TStart::Song ? Remote("STATUS PLAY TOTALSAMPLES").toLongLong() > 0
                                          : !Remote("STATUS PLAY").isEmpty();
        };
        while (!ready()) {
            if (sinceStart.elapsed() > StartPatienceMs || program->state() != QProcess::Running) {
                why = "the program does not answer remote commands";
                return;
            }
            RunEventsFor(50);
        }
        startSeconds = double(sinceStart.nsecsElapsed()) / 1e9;
    }

    const std::string& Why() const { return why; }
    int Rate() const { return rate; }
    // From starting the program to its first answer (with the document loaded where it has one).
    double StartSeconds() const { return startSeconds; }
    int64_t Pid() const { return program->processId(); }
    std::string File(const std::string& aName) const { return dir.File(aName); }

    // One command line through aurivestra-remote; its answer.
    QString Remote(const std::string& aLine) const
    {
        QProcess remote;
        remote.start(QString::fromStdString(BinFolder() + "aurivestra-remote"),
                     {"--pid", QString::number(program->processId()), QString::fromStdString(aLine)});
        remote.waitForFinished(30000);
        return QString::fromUtf8(remote.readAllStandardOutput()).trimmed();
    }

private:
    const TTempDir& dir = ProgramFolders();
    TAlsaTestConfig alsa;
    int rate;
    std::string song;
    std::string why;
    TChild program;
    double startSeconds = 0;
};

constexpr int CdRate = 44100;
constexpr int HighRate = 192000;

// One program runs at a time: a second one started beside it does not answer.
std::unique_ptr<TProgram> program;

// Why no case can run here; empty when they can.
std::string CannotRun()
{
    if (std::string tools = MissingTools({"sox", "paplay", "parecord", "pacat"}); !tools.empty())
        return tools;
    return PulseServerMissing();
}

// Why the cases cannot run; empty when they can. Starts the program recording at Rate if the
// one running does not.
std::string Missing(int aRate = CdRate)
{
    if (std::string why = CannotRun(); !why.empty())
        return why;
    if (program && program->Rate() != aRate)
        program.reset();
    if (!program)
        program = std::make_unique<TProgram>(aRate);
    return program->Why();
}

std::string NoiseFile()
{
    const std::string file = program->File("noise.raw");
    if (!std::filesystem::exists(file))
        RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-t", "raw", "-e", "signed", file, "synth",
                        std::to_string(Seconds + 10), "whitenoise", "vol", "0.5"});
    return file;
}

void ProgramIdle(benchmark::State& aState)
{
    if (const std::string why = Missing(); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : aState) {
        const TSpan span{program->Pid()};
        RunEventsFor(Seconds * 1000);
        span.Report(aState);
    }
}

void ProgramPlaying(benchmark::State& aState)
{
    if (const std::string why = Missing(); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : aState) {
        program->Remote("PLAY 0");
        // The start (opening the device, filling it) is part of playing.
        const TSpan span{program->Pid()};
        RunEventsFor(Seconds * 1000);
        span.Report(aState);
        const bool played = program->Remote("STATUS PLAY") != "0";
        program->Remote("STOP");
        if (!played)
            aState.SkipWithError("the program was not playing");
    }
}

void Recording(benchmark::State& aState, int aRate)
{
    if (const std::string why = Missing(aRate); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    // A program just started plays the document on its command line.
    program->Remote("STOP");
    for (auto _ : aState) {
        const TChild pacat = StartPacat(NoiseFile());
        const TSpan span{program->Pid()};
        const QString answer = program->Remote("RECORD FILE \"" + program->File("recorded.wav") + "\"");
        RunEventsFor(Seconds * 1000);
        span.Report(aState);
        const bool recording = program->Remote("STATUS RECORD") != "0";
        program->Remote("STOP");
        if (!recording)
            aState.SkipWithError(("the program was not recording (it answered " + answer.toStdString() + ")").c_str());
    }
}

void ProgramRecording(benchmark::State& aState) { Recording(aState, CdRate); }

void ProgramRecording192k(benchmark::State& aState) { Recording(aState, HighRate); }

void ProgramStartUp(benchmark::State& aState)
{
    if (const std::string why = CannotRun(); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : aState) {
        program.reset();
        program = std::make_unique<TProgram>(CdRate, aState.range(0) != 0 ? TStart::BareWithSplash : TStart::Bare);
        if (!program->Why().empty()) {
            aState.SkipWithError(program->Why().c_str());
            return;
        }
        aState.counters["first_answer_s"] = program->StartSeconds();
    }
    // The cases run again start a program with the song.
    program.reset();
}

// A peer program run for the case's seconds, then interrupted: its wake-ups meanwhile, and its
// CPU over its whole life, start and end included, from what the system gives for children that
// ended (to the microsecond, where /proc counts hundredths, too coarse for this little).
void Peer(benchmark::State& aState, const QString& aProgram, const std::function<QStringList()>& aArguments,
          bool aNoise)
{
    if (const std::string why = Missing(); !why.empty()) {
        aState.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : aState) {
        const TChild pacat = aNoise ? StartPacat(NoiseFile()) : TChild();
        const double children0 = ChildCpuSeconds();
        QProcess peer;
        peer.start(aProgram, aArguments());
        if (!peer.waitForStarted(5000)) {
            aState.SkipWithError("the peer does not start");
            return;
        }
        const TSpan span{peer.processId()};
        RunEventsFor(Seconds * 1000);
        span.Report(aState);
        kill(pid_t(peer.processId()), SIGINT);
        peer.waitForFinished(5000);
        aState.counters["cpu_s_per_min"] = (ChildCpuSeconds() - children0) * 60.0 / Seconds;
    }
}

void PaplayPlaying(benchmark::State& aState)
{
    Peer(
        aState, "paplay", [] { return QStringList{QString::fromStdString(program->File("song.wav"))}; }, false);
}

void ParecordRecording(benchmark::State& aState)
{
    Peer(
        aState, "parecord",
        [] {
            return QStringList{"--file-format=wav", "--format=s16le", "--rate=44100", "--channels=2",
                               QString::fromStdString(program->File("peer.wav"))};
        },
        true);
}

BENCHMARK(ProgramPlaying)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(PaplayPlaying)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(ProgramRecording)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(ParecordRecording)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// Last: the document on the command line plays as the program starts.
BENCHMARK(ProgramIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
// After the others: it starts a program of its own in place of theirs.
BENCHMARK(ProgramRecording192k)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(ProgramStartUp)->ArgName("splash")->Arg(1)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    program.reset();
    return 0;
}
