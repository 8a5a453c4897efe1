// A user changes how a tone plays: an octave up through the pitch box, half speed with the pitch
// held through the speed box, each played into a file that sox then reads; and the cue speeds
// Ctrl+2 and Ctrl+3 while it plays on the sound device.
#include "devices/PlayEngine.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MenuJourney.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SoundTestServers.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

class JourneySpeedPitch : public EditorJourney {
protected:
    // A cue speed is told from a restart only on a device that plays in real time: the default
    // device plays into a sink of the test's own.
    void PlayThroughTestSink()
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << "no test sound server: " << why;
        cueSink.emplace("arv_speed_journey");
        ASSERT_TRUE(cueSink->Loaded()) << cueSink->Why();
        alsa.Use(TAlsaTestConfig::DefaultThroughPulse());
        cueSinkEnv.emplace("PULSE_SINK", cueSink->Name().c_str());
    }
    // The Play menu's box Item answered by typing Text over what it offers and pressing OK.
    static void TypeIntoBox(TMainForm& aForm, const char* aItem, const char* aBox, const QString& aText)
    {
        AnswerNextModal([aBox, aText](QWidget* aW) {
            auto* box = qobject_cast<QInputDialog*>(aW);
            if (!box || box->objectName() != aBox) {
                ADD_FAILURE() << "not the box " << aBox << ": " << aW->metaObject()->className();
                aW->close();
                return;
            }
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box, PatienceMs));
            auto* edit = box->findChild<QLineEdit*>();
            Click(*edit);
            QWindow* window = box->windowHandle();
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : aText)
                QTest::keyClick(window, c.toLatin1());
            EXPECT_EQ(edit->text(), aText);
            Click(*box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
        });
        ChooseMenuItem(aForm, "MnuRun", aItem);
    }
    // Play > Play into a file, into File; returns once it has been written.
    static void PlayIntoFile(TMainForm& aForm, const std::string& aFile)
    {
        AnswerFileDialog("WavSaveDialog", aFile);
        ChooseMenuItem(aForm, "MnuRun", "MnuRunPlayFile");
        EXPECT_TRUE(QTest::qWaitFor([&] { return aForm.Playback().Playing(); }, PatienceMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !aForm.Playback().Playing(); }, PatienceMs));
    }
    // The left channel's zero crossings per second over the middle half of a file sox reads.
    static double ToneHz(const std::string& aFile, int64_t& aFrames)
    {
        const TSamples x = SoxSamples(aFile);
        aFrames = int64_t(x.size() / 2);
        int crossings = 0;
        for (int64_t i = aFrames / 4 + 1; i < aFrames * 3 / 4; ++i)
            crossings += (x[size_t(2 * i - 2)] < 0) != (x[size_t(2 * i)] < 0);
        return crossings / 2.0 / (double(aFrames) / 2 / 44100);
    }
    std::optional<TPulseTestSink> cueSink;
    std::optional<TScopedEnv> cueSinkEnv;
};

TEST_F(JourneySpeedPitch, OctaveUpAndHalfSpeedWithHeldPitchPlayIntoFiles)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    cfg.TransposerMode = 0;
    Save();
    const std::string tone = dir.File("tone.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "1000", "gain", "-6"});
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, tone), nullptr);

    ASSERT_NO_FATAL_FAILURE(TypeIntoBox(form, "MnuRunPlayPitch", "PitchBox", "#12"));
    const std::string up = dir.File("up.wav");
    ASSERT_NO_FATAL_FAILURE(PlayIntoFile(form, up));
    int64_t frames = 0;
    EXPECT_NEAR(ToneHz(up, frames), 2000, 20);
    EXPECT_EQ(frames, 2 * 44100) << "the range's length";

    ChooseMenuItem(form, "MnuRun", "MnuRunPlayPitchNo");
    AnswerNextMessageBox([](QMessageBox* aBox) { ClickMessageBox(aBox, QMessageBox::Yes); });
    ASSERT_NO_FATAL_FAILURE(TypeIntoBox(form, "MnuRunPlayVarioSpeed", "VarioSpeedBox", "50"));
    const std::string slow = dir.File("slow.wav");
    ASSERT_NO_FATAL_FAILURE(PlayIntoFile(form, slow));
    EXPECT_NEAR(ToneHz(slow, frames), 1000, 10);
    EXPECT_NEAR(double(frames), 4 * 44100, 4) << "twice the range's length";
}

TEST_F(JourneySpeedPitch, CtrlThreeAtCueSpeedTwoChangesWithoutARestart)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    ASSERT_NO_FATAL_FAILURE(PlayThroughTestSink());
    if (IsSkipped())
        return;
    const std::string tone = dir.File("long.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "60", "sine", "440", "gain", "-6"});
    TMainForm form;
    ASSERT_NE(OpenWithF3(form, tone), nullptr);
    const auto* engine = form.Playback().findChild<TPlayEngine*>();
    ASSERT_NE(engine, nullptr);
    Key(form, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Playback().Playing(); }, PatienceMs));
    Key(form, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form.Playback().Playing() && form.Playback().SpeedFactor() == 2; }, PatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->DeviceTimeMs() > 200; }, PatienceMs));
    const int64_t before = engine->DeviceTimeMs();
    Key(form, Qt::Key_3, Qt::ControlModifier);
    QTest::qWait(100);
    EXPECT_EQ(form.Playback().SpeedFactor(), 3);
    EXPECT_TRUE(form.Playback().Playing());
    EXPECT_GE(engine->DeviceTimeMs(), before) << "the device went on playing";
    Key(form, Qt::Key_Space);
}

}   // namespace
