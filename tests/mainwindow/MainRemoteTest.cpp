// Remote control through aurivestra-remote, run as a process of its own against the main window
// of this test: what each line answers, what it does to the document, and what the files hold.
#include "editor/ArvUndo.h"
#include "editor/WavEditor.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"
#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvShutdownComputer.h"
#include "foundation/CacheIniFile.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainFormFixture.h"
#include "mainwindow/MainPlayback.h"
#include "platform/UserSocket.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "support/AlsaTestConfig.h"
#include "support/Patience.h"
#include "support/SoundTestServers.h"
#include "support/Clicks.h"
#include "support/FloatWav.h"
#include "support/ModalAnswers.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const bool powerOffKeys = RegisterTxrKeys("arvmain.txr", {"PowerOffFailedCaption", "PowerOffFailed"});

// One run of aurivestra-remote for this process's window; the window's events run meanwhile.
class TRemoteCall {
public:
    explicit TRemoteCall(const std::vector<std::string>& aArgs)
    {
        QStringList args{"--pid", QString::number(getpid())};
        for (const std::string& a : aArgs)
            args << QString::fromStdString(a);
        process.start(QString::fromStdString(GetProgramFolder() + "aurivestra-remote"), args);
    }
    bool Finished() const { return process.state() == QProcess::NotRunning; }
    // Its printed answer, once it has ended; "exit N: ..." when it failed.
    std::string Answer()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return Finished(); }, PatienceMs)) << "aurivestra-remote still runs";
        if (!Finished())
            process.kill();
        const std::string out = process.readAllStandardOutput().trimmed().toStdString();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return "exit " + std::to_string(process.exitCode()) + ": " + process.readAllStandardError().toStdString();
        return out;
    }

private:
    QProcess process;
};

std::string Remote(const std::string& aLine) { return TRemoteCall({aLine}).Answer(); }

// Interleaved 32-bit float samples of a file, as sox reads it.
std::vector<float> SamplesOf(const std::string& aFile)
{
    const TToolResult raw = RunTool("sox", {aFile, "-t", "f32", "-"});
    std::vector<float> samples(raw.Out.size() / sizeof(float));
    std::memcpy(samples.data(), raw.Out.data(), samples.size() * sizeof(float));
    return samples;
}

double SnrDb(const std::vector<float>& aClean, const std::vector<float>& aOther)
{
    double signal = 0, noise = 0;
    for (size_t k = 0; k < std::min(aClean.size(), aOther.size()); ++k) {
        signal += double(aClean[k]) * aClean[k];
        noise += double(aOther[k] - aClean[k]) * (aOther[k] - aClean[k]);
    }
    return 10 * std::log10(signal / std::max(noise, 1e-20));
}

std::string AudioMd5(const std::string& aFile)
{
    return RunTool("ffmpeg", {"-v", "error", "-i", aFile, "-map", "0:a", "-f", "md5", "-"}).Out;
}

// A stereo recording with clicks in the left channel and a quieter, different right one.
std::string WriteClickyStereo(const std::string& aFile, int aRate, double aSeconds)
{
    const int64_t count = std::llround(aSeconds * aRate);
    const std::vector<float> music = MusicLikeSignal(count, aRate, 7), other = MusicLikeSignal(count, aRate, 5);
    std::vector<float> left = music;
    for (const TDisturbance& d : SpreadDisturbances(count, 6, 0, aRate, 11))
        Inject(left, d, aRate, 3);
    std::vector<TStereoSample> frames;
    for (int64_t k = 0; k < count; ++k)
        frames.push_back({left[size_t(k)], 0.5f * other[size_t(k)]});
    EXPECT_TRUE(WriteStereoFloatWav(aFile, aRate, frames));
    return aFile;
}

class RemoteFixture : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        ASSERT_TRUE(fs::exists(GetProgramFolder() + "aurivestra-remote"));
    }
    void TearDown() override
    {
        form.reset();
        MainFormFixture::TearDown();
    }
    void StartForm()
    {
        form = std::make_unique<TMainForm>();
        Start(*form);
    }
    // A tone of that many seconds made by sox and loaded by the remote LOAD; its path.
    std::string LoadTone(const std::string& aName, double aSeconds)
    {
        const std::string file = dir.File(aName);
        EXPECT_EQ(SoxTone(file, 44100, 2, aSeconds).ExitCode, 0);
        EXPECT_EQ(Remote("load \"" + file + "\""), "100");
        return file;
    }
    // A two-second recording (WriteClickyStereo) loaded by the remote, 0:00.25 to 0:01.5 of it
    // selected; its editor.
    TWavEditor* LoadSelectedClickyStereo()
    {
        const std::string source = WriteClickyStereo(dir.File("clicky.wav"), 44100, 2.0);
        EXPECT_EQ(Remote("load \"" + source + "\""), "100");
        EXPECT_EQ(Remote("edit select 0:00.25 0:01.5"), "100");
        return form->Documents().SlotEditor(form->Documents().Slots().Current);
    }
    std::unique_ptr<TMainForm> form;
};

// The answers of lines as a script sends them, on a 40-second document.
TEST_F(RemoteFixture, LinesAnswerTheirCodesAndValues)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = dir.File("My Take.wav");
    ASSERT_EQ(SoxTone(file, 44100, 2, 40.0).ExitCode, 0);
    StartForm();

    struct TCase {
        std::string line;
        std::string answer;
    };
    const TCase cases[] = {
        // The quotes keep the blanks and the capitals of the name.
        {"load " + file, "111"},
        {"load \"" + file + "\"", "100"},
        {"status play totalsamples", "1764000"},
        {"status play totaltime", "40000"},
        {"seek 0:01.5", "100"},
        {"status play position", "66150"},
        {"status play time", "1500"},
        {"foo", "101"},
        // Nothing records here: RECORD itself is a journey of its own.
        {"status record", "0"},
        {"status foo", "0"},
        {"edit foo", "1"},
        {"edit process foo", "2"},
        {"edit process", "102"},
        {"edit process fadein 50 lin", "4"},
        {"edit process fadein x", "3"},
        {"show 10", "2"},
        {"show 10 20 640", "4"},
        {"show 10 20 x 480", "3"},
        {"effect chorus", "1"},
        // Its Tools item switches the reverb on in the effects rack.
        {"effect reverb", "100"},
        {"effect 0", "100"},
        // More than ten tokens: the first ten count, the rest is ignored.
        {"status play totalsamples 1 2 3 4 5 6 7 8 9 10 11", "1764000"},
        // The "@" shows the tokens only with -DEBUG; else it is dropped and the command runs.
        {"@status play totalsamples", "1764000"},
        {"edit select 0:10 0:05", "123"},
        {"edit select 0 0", "123"},
        {"edit select 0", "100"},
        {"edit process silence", "121"},
        {"edit 0", "100"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Remote(c.line), c.answer) << c.line;
    EXPECT_FALSE(form->Documents().Slots().EditorMode);

    // Another tag is answered 0 and runs nothing.
    std::string why;
    const std::string socket = fs::path(ListUserSockets("remote-" + std::to_string(getpid())).at(0)).string();
    auto asked = std::async(std::launch::async, [&] { return AskUserSocket(socket, "xyzw\tseek 0", 10000, why); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                PatienceMs));
    EXPECT_EQ(asked.get(), "0") << why;
    EXPECT_EQ(Remote("status play position"), "66150");
}

// Lower case is upper-cased; PLAY with a time seeks there first and plays from it.
TEST_F(RemoteFixture, PlayWithATimeSeeksFirstAndPlaysFromThere)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    // A device that plays at the real rate: one that discards at once would end at once.
    if (const std::string why = PulseServerMissing(); !why.empty())
        GTEST_SKIP() << why;
    TAlsaTestConfig alsa;
    alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    cfg.PlaybackDevice = -1;
    Save();
    StartForm();
    LoadTone("tone.wav", 40.0);
    EXPECT_EQ(Remote("play 0:30"), "100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Playback().Playing(); }, PatienceMs));
    EXPECT_EQ(Remote("status play"), "1");
    const int64_t position = std::stoll(Remote("status play position"));
    EXPECT_GE(position, 1323000);
    EXPECT_LT(position, 1323000 + 3 * 44100) << "played from the start, not from 0:30";
    EXPECT_EQ(Remote("stop"), "100");
    EXPECT_EQ(Remote("status play"), "0");

    // From the start, too, the position follows playback as the time does.
    EXPECT_EQ(Remote("play 0"), "100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Playback().Playing(); }, PatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::stoll(Remote("status play position")) >= 44100; }, PatienceMs))
        << "the position stands still while playing";
    EXPECT_EQ(Remote("stop"), "100");
}

// A load that is refused leaves the document as it was, and PLAY with nothing to play is refused
// instead of answered as done.
TEST_F(RemoteFixture, ARefusedLoadKeepsTheDocumentAndPlayingNothingIsRefused)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    StartForm();
    EXPECT_EQ(Remote("play"), "112") << "nothing is loaded";
    EXPECT_FALSE(form->Playback().Playing());
    const std::string file = LoadTone("tone.wav", 3.0);
    const std::string missing = dir.File("missing.wav");
    for (const std::string& line : {"load \"" + missing + "\"", "play \"" + missing + "\""}) {
        EXPECT_EQ(Remote(line), "111") << line;
        EXPECT_EQ(Remote("status play totalsamples"), "132300") << line;
        EXPECT_EQ(Remote("status play totaltime"), "3000") << line;
        EXPECT_EQ(form->Documents().Slots().CurrentSlot().FileName, file) << line;
    }
    EXPECT_FALSE(form->Playback().Playing());
}

// A script selects a second, silences it and saves the document under a new name. In the editor
// a save writes the selection, as the save dialog's region does: the script selects nothing first.
TEST_F(RemoteFixture, SelectSilenceAndSaveWriteTheFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi");
    StartForm();
    const std::string source = LoadTone("a.wav", 3.0);
    const std::string target = dir.File("b.wav");
    const std::string part = dir.File("part.wav");
    EXPECT_EQ(Remote("edit select 0:01 0:02"), "100");
    EXPECT_EQ(Remote("edit process silence"), "100");
    EXPECT_EQ(Remote("save \"" + part + "\""), "100");
    EXPECT_NEAR(std::stoll(RunTool("soxi", {"-s", part}).Out), 44100, 1) << "the selected second";
    EXPECT_EQ(Remote("edit select 0"), "100");
    EXPECT_EQ(Remote("save \"" + target + "\""), "100");
    EXPECT_EQ(RunTool("soxi", {"-s", target}).Out, RunTool("soxi", {"-s", source}).Out);
    const TToolResult stats = RunTool("sox", {target, "-n", "trim", "1", "1", "stats"});
    const size_t at = stats.Err.find("Pk lev dB");
    ASSERT_NE(at, std::string::npos) << stats.Err;
    const std::string peak = stats.Err.substr(at + 9, stats.Err.find('\n', at) - at - 9);
    EXPECT_TRUE(peak.find("-inf") != std::string::npos || std::stod(peak) <= -80) << peak;
    // The document keeps its own name.
    EXPECT_EQ(form->Documents().Slots().CurrentSlot().FileName, source);
}

// A save onto the file the document plays from writes the same audio and goes on playing it.
TEST_F(RemoteFixture, SaveOntoTheOpenFileKeepsItsAudio)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffmpeg");
    StartForm();
    EXPECT_EQ(Remote("save"), "112") << "nothing to save";
    const std::string file = LoadTone("own.wav", 5.0);
    const std::string before = AudioMd5(file);
    ASSERT_FALSE(before.empty());
    for (const std::string& line : {std::string("save"), "save \"" + file + "\""}) {
        EXPECT_EQ(Remote("load \"" + file + "\""), "100");
        EXPECT_EQ(Remote(line), "100") << line;
        EXPECT_EQ(AudioMd5(file), before) << line;
        EXPECT_EQ(Remote("status play totalsamples"), "220500") << line;
    }
    // In the editor, too: the store reads the new file afterwards.
    EXPECT_EQ(Remote("edit"), "100");
    EXPECT_EQ(Remote("save"), "100");
    EXPECT_EQ(AudioMd5(file), before);
    EXPECT_EQ(Remote("edit select all"), "100");
    EXPECT_EQ(Remote("save \"" + dir.File("copy.wav") + "\""), "100");
    EXPECT_EQ(AudioMd5(dir.File("copy.wav")), before);
}

// A save that cannot be written is answered with its code at once: no box waits for someone to
// read it while the script waits for its answer.
TEST_F(RemoteFixture, ASaveThatFailsIsAnsweredWithItsCodeAndNoBox)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    StartForm();
    LoadTone("tone.wav", 1.0);
    for (const bool inEditor : {false, true}) {
        SCOPED_TRACE(inEditor ? "in the editor" : "in the player");
        if (inEditor) {
            ASSERT_EQ(Remote("edit"), "100");
        }
        TRemoteCall call({"save \"" + dir.File("no such folder/out.wav") + "\""});
        const bool answered = QTest::qWaitFor([&] { return call.Finished(); }, PatienceMs);
        if (QWidget* box = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "a box holds the command: " << box->metaObject()->className();
            box->close();
        }
        EXPECT_TRUE(answered);
        EXPECT_EQ(call.Answer(), "112");
    }
}

// The click filter, run by its remote name over the whole document, repairs injected clicks.
TEST_F(RemoteFixture, DeclickRaisesTheSignalToNoiseRatio)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    constexpr int rate = 44100;
    const std::vector<float> music = MusicLikeSignal(4 * rate, rate, 7);
    std::vector<float> damaged = music;
    for (const TDisturbance& d : SpreadDisturbances(int64_t(damaged.size()), 12, 0, rate, 11))
        Inject(damaged, d, rate, 3);
    std::vector<TStereoSample> frames;
    std::vector<float> clean;
    for (size_t k = 0; k < music.size(); ++k) {
        frames.push_back({damaged[k], damaged[k]});
        clean.insert(clean.end(), {music[k], music[k]});
    }
    const std::string source = dir.File("clicks.wav");
    ASSERT_TRUE(WriteStereoFloatWav(source, rate, frames));
    const std::string target = dir.File("repaired.wav");
    StartForm();
    EXPECT_EQ(Remote("load \"" + source + "\""), "100");
    EXPECT_EQ(Remote("edit process filter declick"), "121") << "nothing is selected yet";
    EXPECT_EQ(Remote("edit select all"), "100");
    EXPECT_EQ(Remote("edit process filter declick"), "100");
    EXPECT_EQ(Remote("save \"" + target + "\""), "100");
    const double before = SnrDb(clean, SamplesOf(source));
    const double after = SnrDb(clean, SamplesOf(target));
    EXPECT_GT(after, before + 6) << "before " << before << " dB, after " << after << " dB";
}

// Frames 0 .. Count - 1 of a store.
std::vector<TStereoSample> FramesOf(TWavTmp& aStore, int64_t aCount)
{
    std::vector<TStereoSample> frames(static_cast<size_t>(aCount));
    for (int64_t i = 0; i < aCount; ++i)
        frames[size_t(i)] = aStore.GetFrame(i);
    return frames;
}

bool SameFrames(const std::vector<TStereoSample>& aA, const std::vector<TStereoSample>& aB)
{
    return aA.size() == aB.size() && std::memcmp(aA.data(), aB.data(), aA.size() * sizeof(TStereoSample)) == 0;
}

// What a filter's window does to Frames over Start..Stop of a stereo document of Rate, both
// channels on: the way the remote ran its filters before it ran their engines.
std::vector<TStereoSample> WindowResult(TFilterForm& aForm, const std::vector<TStereoSample>& aFrames, int64_t aStart,
                                        int64_t aStop, int32_t aRate)
{
    TWavTmp store;
    EXPECT_TRUE(store.Open("", nullptr, false));
    for (size_t i = 0; i < aFrames.size(); ++i)
        store.PutFrame(int64_t(i), aFrames[i]);
    aForm.SetSampleRate(aRate);
    aForm.SetStereo(true);
    aForm.SetChannelEnabled(0, true);
    aForm.SetChannelEnabled(1, true);
    aForm.Job.Store = &store;
    aForm.Job.RangeStart = aStart;
    aForm.Job.RangeEnd = aStop;
    aForm.Job.DocumentLength = int64_t(aFrames.size());
    EXPECT_TRUE(aForm.Execute()) << aForm.RunResult().Reason();
    return FramesOf(store, int64_t(aFrames.size()));
}

// A remote filter runs the filter's engine over the selection, with the settings in use: the
// document holds what the filter's window gives on the same frames, outside the selection what
// it held, and one undo takes the run back. A name the remote does not know is refused and
// changes nothing.
TEST_F(RemoteFixture, AFilterGivesWhatItsWindowGivesAndIsUndone)
{
    StartForm();
    TWavEditor* editor = LoadSelectedClickyStereo();
    ASSERT_TRUE(editor);
    TWav& wav = *editor->Wav;
    int64_t start = 0, stop = 0;
    editor->GetSelection(start, stop);
    ASSERT_GT(start, 0);
    ASSERT_LT(stop, wav.NumSamples - 1);
    const std::vector<TStereoSample> original = FramesOf(*wav.Store, wav.NumSamples);

    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TFilterForm>()> Window;
    };
    const TCase cases[] = {
        {"declick", [] { return CreateFilterFormById(nullptr, "fiClickPop"); }},
        {"lopass", [] { return CreateFilterFormById(nullptr, "fiLoPass"); }},
        {"echo", [] { return CreateFilterFormById(nullptr, "fiEcho"); }},
        // A plug-in of the program's plug-in folder, by its file name.
        {"aurivestra_riaa", [] { return CreatePluginFilterForm(nullptr, "aurivestra_riaa"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TFilterForm> window = c.Window();
        ASSERT_TRUE(window);
        const std::vector<TStereoSample> expected = WindowResult(*window, original, start, stop, wav.Frequency);
        ASSERT_FALSE(SameFrames(expected, original)) << "the filter changes nothing here";
        EXPECT_EQ(Remote(std::string("edit process filter ") + c.Name), "100");
        EXPECT_TRUE(SameFrames(FramesOf(*wav.Store, wav.NumSamples), expected));
        EXPECT_TRUE(wav.Modified);
        EXPECT_EQ(Remote("edit undo"), "100");
        EXPECT_TRUE(SameFrames(FramesOf(*wav.Store, wav.NumSamples), original)) << "undo took the run back";
    }
    // A catalogue id is no remote name, and no plug-in file is called so.
    for (const char* unknown : {"nosuch", "fiEcho"}) {
        EXPECT_EQ(Remote(std::string("edit process filter ") + unknown), "124") << unknown;
        EXPECT_TRUE(SameFrames(FramesOf(*wav.Store, wav.NumSamples), original)) << unknown;
    }
}

// A filter that fails part-way leaves the document as it was, frame for frame and unmarked, with
// no undo step left over; the failure is told with its reason.
TEST_F(RemoteFixture, AFailedFilterLeavesTheDocumentAsItWas)
{
    static constexpr char breakdown[] = "the stand-in engine broke down";
    // The echo's engine turns the frames over up to the middle of the range, then fails.
    struct TFailingEcho {
        TFailingEcho() : echo(*RegisteredFilterEngine("fiEcho"))
        {
            RegisterFilterEngine("fiEcho", {[](const std::string&, int32_t, bool) -> TFilterEngine {
                                     return [](TFilterRun& aRun) {
                                         const int64_t middle = (aRun.Range().Start + aRun.Range().End) / 2;
                                         aRun.ProcessFrames("", 1024, [&](TStereoSample& aFrame, int64_t aIndex) {
                                             if (aIndex == middle)
                                                 aRun.Fail(breakdown);
                                             aFrame = {-aFrame.Left, -aFrame.Right};
                                         });
                                         return aRun.Result();
                                     };
                                 }});
        }
        ~TFailingEcho() { RegisterFilterEngine("fiEcho", echo); }
        TFilterEngineEntry echo;
    } failing;
    StartForm();
    TWavEditor* editor = LoadSelectedClickyStereo();
    ASSERT_TRUE(editor);
    TWav& wav = *editor->Wav;
    const std::vector<TStereoSample> original = FramesOf(*wav.Store, wav.NumSamples);

    const auto told = AnswerMessageBoxes({QMessageBox::Ok});
    EXPECT_EQ(Remote("edit process filter echo"), "100");
    ASSERT_EQ(told->size(), 1);
    EXPECT_TRUE(told->front().contains(breakdown)) << told->front().toStdString();
    EXPECT_TRUE(SameFrames(FramesOf(*wav.Store, wav.NumSamples), original));
    EXPECT_FALSE(wav.Modified);
    EXPECT_FALSE(editor->Undo().CanUndo());
}

// A plug-in named by its path is refused and its library never loaded.
TEST_F(RemoteFixture, AFilterByPathIsRefusedAndNotLoaded)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string plugin = GetProgramFolder() + "testplugins/testgain16.so";
    ASSERT_TRUE(fs::exists(plugin));
    StartForm();
    LoadTone("a.wav", 2.0);
    EXPECT_EQ(Remote("edit select all"), "100");
    EXPECT_EQ(Remote("edit process filter \"" + plugin + "\""), "124");
    EXPECT_EQ(Remote("edit process filter \"testplugins/testgain16.so\""), "124");
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mapped.find("testgain16"), std::string::npos);
}

// A command sent while a filter runs waits for it and is answered after it, never in between.
TEST_F(RemoteFixture, ACommandDuringALongFilterIsAnsweredAfterIt)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    StartForm();
    LoadTone("long.wav", 240.0);
    EXPECT_EQ(Remote("edit select all"), "100");
    TRemoteCall filter({"edit process filter declick"});
    TWavEditor* editor = form->Documents().SlotEditor(form->Documents().Slots().Current);
    ASSERT_TRUE(editor);
    int64_t start = 0, stop = 0;
    // The filter lets events run while it works: the second command is sent from among them, and
    // they watch that it is neither carried out nor answered until the filter has ended. (Which of
    // the two client programs ends first says nothing: both may end long after their answers.)
    std::unique_ptr<TRemoteCall> select;
    bool doneWhileFiltering = false;
    QElapsedTimer sinceSent;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!form->Documents().LongOperationRunning())
            return;
        if (!select) {
            select = std::make_unique<TRemoteCall>(std::vector<std::string>{"edit select 0 44100"});
            sinceSent.start();
            return;
        }
        editor->GetSelection(start, stop);
        doneWhileFiltering = doneWhileFiltering || select->Finished() || (start == 0 && stop == 44100);
    });
    watch.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return filter.Finished(); }, PatienceMs));
    watch.stop();
    ASSERT_TRUE(select) << "the filter let no events run";
    EXPECT_FALSE(doneWhileFiltering) << "the command was carried out or answered while the filter ran";
    EXPECT_EQ(filter.Answer(), "100");
    EXPECT_EQ(select->Answer(), "100");
    std::cout << "the second command was answered " << sinceSent.elapsed() << " ms after it was sent\n";
    editor->GetSelection(start, stop);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(stop, 44100);
}

// CLOSE ends the program through its normal close, without asking about the changed document.
TEST_F(RemoteFixture, CloseEndsWithoutQuestions)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    StartForm();
    LoadTone("a.wav", 2.0);
    EXPECT_EQ(Remote("edit select 0:00 0:01"), "100");
    EXPECT_EQ(Remote("edit process silence"), "100");
    ASSERT_TRUE(form->Documents().Slots().CurrentSlot().Modified);
    fs::remove(ConfigFileName());
    EXPECT_EQ(Remote("close"), "100");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Closing() && !form->isVisible(); }, PatienceMs));
    EXPECT_TRUE(fs::exists(ConfigFileName())) << "the settings were not written on close";
    EXPECT_FALSE(form->Documents().RemoteCommandRunning);
}

// Another program of this user may ask for a power-off: the system's command runs (here a
// stand-in, never the real one); one that fails is told, and the program goes on.
TEST_F(RemoteFixture, PowerOffRunsTheSystemsCommandAndTellsAFailure)
{
    const std::string marker = dir.File("switched-off");
    const auto askPowerOff = [&](const std::string& aCommand) {
        TCacheIniFile ini(ConfigFileName());
        ini.WriteString("Default", "ShutdownCommand", aCommand);
        EXPECT_TRUE(ini.UpdateFile());
        std::string why;
        if (PowerOffCommand().empty() || PowerOffCommand().front() != "sh")
            return std::string("the stand-in command was not stored");
        const std::string socket = ListUserSockets("remote-" + std::to_string(getpid())).at(0);
        auto asked = std::async(std::launch::async, [&] { return AskUserSocket(socket, "poweroff", 10000, why); });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, PatienceMs));
        return asked.get().value_or(why);
    };
    StartForm();
    EXPECT_EQ(askPowerOff("sh -c \"echo off > " + marker + "\""), "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker); }, PatienceMs));
    EXPECT_TRUE(ComputerShuttingDown);

    form.reset();
    ComputerShuttingDown = false;
    StartForm();
    const auto told = AnswerMessageBoxes({QMessageBox::Ok});
    EXPECT_EQ(askPowerOff("sh -c \"exit 3\""), "1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told->isEmpty(); }, PatienceMs));
    ASSERT_EQ(told->size(), 1);
    EXPECT_TRUE(told->front().contains("status 3")) << told->front().toStdString();
    EXPECT_FALSE(ComputerShuttingDown);
    EXPECT_TRUE(form->isVisible());
}

}   // namespace
