// A user opens an internet stream from the File menu and works with it while it arrives: its
// length grows; Play waits, standing still, where the stream ran dry and goes on from there once
// more has come, or plays what arrived to its end once the user stops loading from a server that
// sends no more; played into a file, the whole stream is what mpg123 decodes; Stop loading keeps
// what arrived, a broken connection keeps it and says so, a refused connection shows the load
// error, and an ftp:// address is refused before anything opens.
#include "mainwindow/EditorJourney.h"
#include "mainwindow/MenuJourney.h"

#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"
#include "support/StreamTestServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int StreamSeconds = 20;
constexpr int HeldSeconds = 3;   // the server sends this much, then waits for the release

template <class F>
bool WaitLong(F aDone)
{
    return QTest::qWaitFor(aDone, PatienceMs);
}

// File > Open HTTP stream: the address typed over the one offered and OK pressed. Offered
// receives what the window offered.
void OpenStream(TMainForm& aForm, const QString& aUrl, std::shared_ptr<QString> aOffered = nullptr)
{
    AnswerNextModal([aUrl, aOffered](QWidget* aW) {
        auto* dialog = qobject_cast<QInputDialog*>(aW);
        if (!dialog || dialog->objectName() != "OpenHttpStreamDialog") {
            ADD_FAILURE() << "not the address window: " << aW->metaObject()->className();
            aW->close();
            return;
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, PatienceMs));
        auto* edit = dialog->findChild<QLineEdit*>();
        if (aOffered)
            *aOffered = edit->text();
        Click(*edit);
        QWindow* window = dialog->windowHandle();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : aUrl)
            QTest::keyClick(window, c.toLatin1());
        EXPECT_EQ(edit->text(), aUrl);
        Click(*dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    ChooseMenuItem(aForm, "MnuFile", "MnuFileOpenHttp");
}

// lame's MP3 of a 20 s chord, as the server sends it, and every sample mpg123 decodes from it
// (nothing trimmed, the information frame decoded as audio, as a stream arrives).
class JourneyHttpStream : public EditorJourney {
protected:
    void MakeStream()
    {
        const std::string chord = dir.File("chord.wav"), mp3 = dir.File("chord.mp3");
        Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", chord, "synth", std::to_string(StreamSeconds), "sine", "440",
             "sine", "660", "vol", "0.5"});
        const TToolResult lame = RunTool("lame", {"--quiet", "-b", "128", chord, mp3});
        ASSERT_EQ(lame.ExitCode, 0) << lame.Err;
        body = QByteArray::fromStdString(ReadFileBytes(mp3));
        const TToolResult decoded = RunTool("mpg123", {"-q", "--no-gapless", "--no-infoframe", "-s", mp3});
        ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err;
        pcm.resize(decoded.Out.size() / sizeof(int16_t));
        std::memcpy(pcm.data(), decoded.Out.data(), pcm.size() * sizeof(int16_t));
        ASSERT_GT(pcm.size(), size_t(StreamSeconds - 1) * 44100 * 2);
    }
    int64_t HeldBytes() const { return body.size() * HeldSeconds / StreamSeconds; }
    void StartWindow(TMainForm& aForm)
    {
        Start(aForm);
        aForm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
    static QWidget* Panel(TMainForm& aForm) { return aForm.findChild<QWidget*>("WavLoadStreamProgressPanel"); }
    static QAbstractButton* Button(TMainForm& aForm, const char* aName)
    {
        return aForm.findChild<QAbstractButton*>(aName);
    }
    static TWav& Document(TMainForm& aForm) { return aForm.Documents().Slots().CurrentSlot(); }
    // The default device plays in real time into a sink of the test's own, as a sound card
    // does: on one that took everything at once, playback would run into the end of what
    // arrived, or through all the rest, within a single tick. The sink's monitor keeps the
    // server's time.
    void UseRealTimeDevice()
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << "no test sound server: " << why;
        sink.emplace("arv_stream_journey");
        ASSERT_TRUE(sink->Loaded()) << sink->Why();
        alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
        defaultSink.emplace("PULSE_SINK", sink->Name().c_str());
        monitor.emplace(*sink);
        ASSERT_EQ(monitor->Why(), "");
    }
    // Play pressed; playback runs until it holds for the stream, its position standing still.
    static void PlayUntilItHolds(TMainForm& aForm)
    {
        Click(*Button(aForm, "BtnPlay"));
        ASSERT_TRUE(WaitLong([&] { return aForm.Playback().Playing(); }));
        ASSERT_TRUE(WaitLong([&] { return aForm.Playback().WaitingForStream(); })) << "playback never held";
    }

    QByteArray body;
    std::vector<int16_t> pcm;   // interleaved left and right
    std::optional<TPulseTestSink> sink;
    std::optional<TScopedEnv> defaultSink;
    std::optional<TSinkMonitor> monitor;
};

TEST_F(JourneyHttpStream, PlaybackWaitsWhereTheStreamRanDryAndGoesOnFromThere)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "mpg123");
    ASSERT_NO_FATAL_FAILURE(UseRealTimeDevice());
    ASSERT_NO_FATAL_FAILURE(MakeStream());
    TStreamTestServer server({body, true, 200, HeldBytes(), -1});
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    auto offered = std::make_shared<QString>();
    ASSERT_NO_FATAL_FAILURE(OpenStream(form, server.Url(), offered));
    EXPECT_EQ(*offered, "http://") << "nothing was opened before";
    const TWav& wav = Document(form);
    EXPECT_EQ(wav.FileName, server.Url().toStdString());
    EXPECT_EQ(ReadLastURL(), server.Url().toStdString());
    EXPECT_TRUE(Panel(form)->isVisible());
    EXPECT_FALSE(Button(form, "BtnEdit")->isEnabled()) << "no editing while the stream arrives";

    // The first seconds arrive; the rest waits on the server.
    ASSERT_TRUE(WaitLong([&] { return wav.NumSamples > 2 * 44100; }));
    const int64_t arrived = wav.NumSamples;
    EXPECT_LT(arrived * 2, int64_t(pcm.size()));
    EXPECT_TRUE(wav.Stereo);
    EXPECT_EQ(wav.Frequency, 44100);

    // Play runs into the end of what has come and stands still there, playing silence.
    ASSERT_NO_FATAL_FAILURE(PlayUntilItHolds(form));
    const int64_t held = form.Playback().PlayTimeMs();
    EXPECT_LT(held, HeldSeconds * 1000) << "it stood still before the end of what arrived";
    ASSERT_TRUE(monitor->WaitFrames(66150)) << "the sink stood still";
    EXPECT_TRUE(form.Playback().Playing());
    EXPECT_EQ(form.Playback().PlayTimeMs(), held);
    EXPECT_TRUE(form.findChild<QLabel*>("StartPlayInfoPanel")->isVisible());

    // Once more has come it goes on from the frame where it stood, never from before it.
    server.Release();
    int64_t lowest = held;
    ASSERT_TRUE(WaitLong([&] {
        if (form.Playback().Playing())
            lowest = std::min(lowest, form.Playback().PlayTimeMs());
        return form.Playback().PlayTimeMs() > held + 1000;
    })) << "playback did not go on";
    EXPECT_EQ(lowest, held);
    EXPECT_TRUE(form.Playback().Playing());

    // The length has grown with the rest. Stopped, and the whole stream in: the panel goes and
    // editing is possible.
    EXPECT_GT(wav.NumSamples, arrived);
    Click(*Button(form, "BtnStop"));
    ASSERT_TRUE(WaitLong([&] { return !Panel(form)->isVisible(); }));
    ASSERT_TRUE(WaitLong([&] { return Button(form, "BtnEdit")->isEnabled(); }));
    EXPECT_EQ(wav.NumSamples * 2, int64_t(pcm.size()));
}

// A server that stops sending leaves playback waiting, with the panel and its button: Stop
// loading then lets playback go on through what arrived, to its end.
TEST_F(JourneyHttpStream, StopLoadingWhilePlaybackWaitsPlaysWhatArrivedToItsEnd)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "mpg123");
    ASSERT_NO_FATAL_FAILURE(UseRealTimeDevice());
    ASSERT_NO_FATAL_FAILURE(MakeStream());
    TStreamTestServer server({body, true, 200, HeldBytes(), -1});
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    ASSERT_NO_FATAL_FAILURE(OpenStream(form, server.Url()));
    const TWav& wav = Document(form);
    ASSERT_TRUE(WaitLong([&] { return wav.NumSamples > 2 * 44100; }));
    ASSERT_NO_FATAL_FAILURE(PlayUntilItHolds(form));
    const int64_t held = form.Playback().PlayTimeMs();
    ASSERT_TRUE(monitor->WaitFrames(44100)) << "the sink stood still";
    ASSERT_EQ(form.Playback().PlayTimeMs(), held);
    ASSERT_TRUE(form.Playback().Playing());
    ASSERT_TRUE(Panel(form)->isVisible());

    Click(*form.findChild<QPushButton*>("BtnCancelLoadingStream"));
    int64_t furthest = held;
    ASSERT_TRUE(WaitLong([&] {
        furthest = std::max(furthest, form.Playback().PlayTimeMs());
        return !form.Playback().Playing();
    })) << "playback did not end";
    // On a busy machine playback can reach the end of what arrived before it is held; then
    // there is nothing left to go on through.
    if (held + 100 < wav.NumSamples * 1000 / wav.Frequency) {
        EXPECT_GT(furthest, held) << "it went on after the stop";
    }
    EXPECT_EQ(form.Playback().PlayTimeMs(), 0) << "it ran to the end, which rewinds";
    EXPECT_FALSE(Panel(form)->isVisible());
    EXPECT_LT(wav.NumSamples * 2, int64_t(pcm.size()));
    ASSERT_TRUE(WaitLong([&] { return Button(form, "BtnEdit")->isEnabled(); }));
}

TEST_F(JourneyHttpStream, PlayedIntoAFileTheWholeStreamIsWhatMpg123Decodes)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "mpg123");
    ASSERT_NO_FATAL_FAILURE(MakeStream());
    TStreamTestServer server({body, true, 200, HeldBytes(), -1});
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    ASSERT_NO_FATAL_FAILURE(OpenStream(form, server.Url()));
    const TWav& wav = Document(form);
    ASSERT_TRUE(WaitLong([&] { return wav.NumSamples > 44100; }));

    // The file is begun with what has come, waits for the rest and ends with the stream.
    const std::string target = dir.File("played.wav");
    const auto offered = AnswerFileDialog("WavSaveDialog", target);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(form, "MnuRun", "MnuRunPlayFile"));
    ASSERT_TRUE(WaitLong([&] { return form.Playback().Playing(); }));
    EXPECT_TRUE(offered->Offered);
    QTest::qWait(1000);
    EXPECT_TRUE(form.Playback().Playing()) << "the file waits for the stream";
    server.Release();
    ASSERT_TRUE(WaitLong([&] { return !form.Playback().Playing(); }));

    const std::string raw = target + ".s16";
    const TToolResult read = RunTool("sox", {target, "-t", "s16", raw});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    const std::string bytes = ReadFileBytes(raw);
    std::vector<int16_t> played(bytes.size() / sizeof(int16_t));
    std::memcpy(played.data(), bytes.data(), played.size() * sizeof(int16_t));
    ASSERT_EQ(played.size(), pcm.size());
    int worst = 0;
    for (size_t i = 0; i < pcm.size(); ++i)
        worst = std::max(worst, std::abs(int(played[i]) - int(pcm[i])));
    EXPECT_LE(worst, 1) << "16-bit steps";
}

// ---- streams that end early

enum class TEnd { UserStops, ConnectionCut, Refused, WebPage, Damaged };

struct EarlyEndCase {
    const char* Name;
    TEnd End;
    const char* Told;   // part of the box's text; none for the user's own stop
    bool Keeps;         // what arrived stays the document
};

void PrintTo(const EarlyEndCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class JourneyHttpStreamEnd : public JourneyHttpStream, public testing::WithParamInterface<EarlyEndCase> {};

TEST_P(JourneyHttpStreamEnd, KeepsWhatArrivedOrSaysWhyNothingDid)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "mpg123");
    const EarlyEndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeStream());
    // Zeros over a few frames in the middle, as a broken relay sends them.
    const QByteArray damaged = body.left(body.size() / 2) + QByteArray(3000, '\0') + body.mid(body.size() / 2 + 3000);
    TStreamTestServer server({c.End == TEnd::WebPage   ? QByteArray("<html><body>No stream here</body></html>")
                              : c.End == TEnd::Damaged ? damaged
                                                       : body,
                              true, 200, c.End == TEnd::UserStops ? HeldBytes() : -1,
                              c.End == TEnd::ConnectionCut ? HeldBytes() : -1});
    const QString url = c.End == TEnd::Refused ? TStreamTestServer::RefusingUrl() : server.Url();
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    auto told = std::make_shared<QString>();
    if (c.Told)
        AnswerNextMessageBox([told](QMessageBox* aBox) {
            *told = aBox->text();
            ClickMessageBox(aBox, QMessageBox::Ok);
        });
    ASSERT_NO_FATAL_FAILURE(OpenStream(form, url));
    const TWav& wav = Document(form);
    if (c.End == TEnd::UserStops) {
        ASSERT_TRUE(WaitLong([&] { return wav.NumSamples > 2 * 44100; }));
        QPushButton* stop = form.findChild<QPushButton*>("BtnCancelLoadingStream");
        ASSERT_TRUE(stop->isVisible());
        Click(*stop);
    }
    ASSERT_TRUE(WaitLong([&] { return !Panel(form)->isVisible(); }));
    if (c.Told) {
        ASSERT_TRUE(WaitLong([&] { return !told->isEmpty(); })) << "nothing was said";
        EXPECT_TRUE(told->contains(c.Told)) << told->toStdString();
    }
    QTest::qWait(600);   // a box that should not come has had its chance
    EXPECT_FALSE(QApplication::activeModalWidget());
    if (c.Keeps) {
        EXPECT_GT(wav.NumSamples, 44100);
        EXPECT_LT(wav.NumSamples * 2, int64_t(pcm.size()));
        EXPECT_EQ(wav.FileName, url.toStdString());
        EXPECT_TRUE(Button(form, "BtnEdit")->isEnabled());
        EXPECT_TRUE(Button(form, "BtnPlay")->isEnabled());
    } else {
        EXPECT_EQ(wav.NumSamples, 0);
        EXPECT_EQ(wav.FileName, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, JourneyHttpStreamEnd,
                         testing::Values(EarlyEndCase{"StopLoadingKeepsWhatArrived", TEnd::UserStops, nullptr, true},
                                         EarlyEndCase{"ACutConnectionKeepsWhatArrivedAndSaysSo", TEnd::ConnectionCut,
                                                      "the stream ended before it was complete", true},
                                         EarlyEndCase{"ARefusedConnectionShowsTheLoadError", TEnd::Refused, "refused",
                                                      false},
                                         EarlyEndCase{"AWebPageShowsTheLoadErrorAndClosesTheDocument", TEnd::WebPage,
                                                      "holds no audio", false},
                                         EarlyEndCase{"ADamagedStreamLoadsAndSaysWhere", TEnd::Damaged,
                                                      "bytes that are no MPEG audio at byte", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- HTTPS

// The stream reader trusts the certificate authorities of the system's store alone. The test puts
// an authority of its own there, in a mount namespace of its own, and runs again inside it; this
// flag names the folder of the authority and the server's certificate for that run.
constexpr const char* HttpsRunFlag = "ARV_HTTPS_STREAM_RUN";

// An authority, and a certificate it signed for the loopback address: Folder/ca.pem,
// server.pem and server.key, and store/ holding the authority as the store names it.
void MakeTestAuthority(const std::string& aFolder)
{
    const auto openssl = [](const std::vector<std::string>& aArgs, std::string* aOut = nullptr) {
        const TToolResult r = RunTool("openssl", aArgs);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        if (aOut)
            *aOut = r.Out;
    };
    const std::string ca = aFolder + "/ca.pem", caKey = aFolder + "/ca.key", request = aFolder + "/server.csr",
                      extensions = aFolder + "/server.ext";
    ASSERT_NO_FATAL_FAILURE(
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca, "-days", "2", "-subj",
                 "/CN=Aurivestra Test Authority", "-addext", "basicConstraints=critical,CA:true", "-addext",
                 "keyUsage=critical,keyCertSign,cRLSign"}));
    ASSERT_NO_FATAL_FAILURE(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", aFolder + "/server.key", "-out",
                                     request, "-subj", "/CN=127.0.0.1"}));
    std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\n";
    ASSERT_NO_FATAL_FAILURE(openssl({"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-CAcreateserial",
                                     "-out", aFolder + "/server.pem", "-days", "2", "-extfile", extensions}));
    std::string hash;
    ASSERT_NO_FATAL_FAILURE(openssl({"x509", "-hash", "-noout", "-in", ca}, &hash));
    hash.erase(hash.find_last_not_of("\r\n") + 1);
    std::filesystem::create_directories(aFolder + "/store");
    std::filesystem::copy_file(ca, aFolder + "/store/" + hash + ".0");
}

TEST_F(JourneyHttpStream, AnHttpsStreamIsSavedUnderANameOfItsOwnNotItsAddress)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "lame", "mpg123", "openssl", "unshare");
    const char* tls = std::getenv(HttpsRunFlag);
    if (!tls) {
        const std::string folder = dir.File("tls");
        std::filesystem::create_directories(folder);
        ASSERT_NO_FATAL_FAILURE(MakeTestAuthority(folder));
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        TToolResult run;
        {
            const TScopedEnv flag(HttpsRunFlag, folder.c_str());
            run = RunTool("unshare",
                          {"--mount", "--propagation", "private", "sh", "-c",
                           "mount --bind \"$0\" /etc/ssl/certs || exit 77; exec \"$1\" --gtest_filter=\"$2\"",
                           folder + "/store", self, std::string(test.test_suite_name()) + "." + test.name()},
                          2 * PatienceMs);
        }
        if (run.ExitCode == 77 || (run.ExitCode != 0 && run.Err.find("unshare failed") != std::string::npos))
            GTEST_SKIP() << "no mount namespace of the test's own here: " << run.Err;
        ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        if (run.Out.find("[  SKIPPED ]") != std::string::npos)
            GTEST_SKIP() << run.Out;
        EXPECT_NE(run.Out.find("[  PASSED  ] 1 test"), std::string::npos) << run.Out;
        return;
    }

    ASSERT_NO_FATAL_FAILURE(MakeStream());
    TStreamServe serve{body, true, 200, -1, -1};
    serve.TlsCertificate = QString::fromStdString(std::string(tls) + "/server.pem");
    serve.TlsKey = QString::fromStdString(std::string(tls) + "/server.key");
    TStreamTestServer server(serve);
    const QString url = server.Url("https");
    cfg.TimeGrid = 0;   // the whole stream, as it came
    Save();
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    ASSERT_NO_FATAL_FAILURE(OpenStream(form, url));
    const TWav& wav = Document(form);
    ASSERT_TRUE(WaitLong([&] { return !Panel(form)->isVisible(); }));
    ASSERT_EQ(wav.FileName, url.toStdString());
    ASSERT_EQ(wav.NumSamples * 2, int64_t(pcm.size())) << "the whole stream came";

    const std::string target = dir.File("kept.mp3");
    const auto offered = AnswerFileDialog("WavSaveDialog", target);
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(form, "MnuFile", "MnuFileSaveAs"));
    ASSERT_TRUE(offered->Offered);
    EXPECT_EQ(offered->Name, "") << "the address is no file name";
    EXPECT_EQ(offered->Folder.find("127.0.0.1"), std::string::npos) << offered->Folder;
    EXPECT_TRUE(WaitLong([&] { return std::filesystem::exists(target); })) << "saved under the name chosen";
}

TEST_F(JourneyHttpStream, AnFtpAddressIsRefusedAndNothingOpens)
{
    TMainForm form;
    ASSERT_NO_FATAL_FAILURE(StartWindow(form));
    auto told = std::make_shared<QString>();
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    ASSERT_NO_FATAL_FAILURE(OpenStream(form, "ftp://x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told->isEmpty(); }, PatienceMs)) << "nothing was said";
    EXPECT_TRUE(told->contains("http://")) << told->toStdString();
    EXPECT_EQ(Document(form).FileName, "");
    EXPECT_FALSE(Panel(form)->isVisible());
    EXPECT_EQ(ReadLastURL(), "");
}

}   // namespace
