#pragma once
// The recording journeys' window: a sink of the test's own on the test sound server, its monitor
// as the recording device and the sink as the playback device, a signal played into it by pacat.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "mainwindow/EditorJourney.h"
#include "mainwindow/MainFormFixture.h"
#include "support/ModalAnswers.h"
#include "support/PacatPlayer.h"
#include "support/Patience.h"
#include "support/PulseTestServer.h"
#include "support/PulseTestSink.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline constexpr int RecordJourneyRate = 44100;

// Recordings go into 16-bit stereo WAVE files at the journeys' rate, without a question and
// without the recording view.
inline void RecordWaveFilesWithoutAsking(TCfg& aCfg)
{
    aCfg.Frequency = RecordJourneyRate;
    aCfg.Bits = 16;
    aCfg.Stereo = true;
    aCfg.FileType = 1;
    aCfg.FileFormat = 1;
    aCfg.QueryRecord = false;
    aCfg.WaveFormDisplay = false;
}

class JourneyRecord : public MainFormFixture {
protected:
    void SetUp() override
    {
        server = std::make_unique<TOwnPulseServer>();
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << "no test sound server to record from: " << why;
        if (const std::string missing = MissingTools({"sox", "pacat"}); !missing.empty())
            GTEST_SKIP() << "missing tools: " << missing;
        MainFormFixture::SetUp();
        sink = std::make_unique<TPulseTestSink>("arv_rec");
        ASSERT_TRUE(sink->Loaded()) << sink->Why();
        cfg.DriverMode = 1;
        cfg.RecorderDevice = SoundServerDeviceIndex(TSoundDirection::Capture, sink->Monitor());
        ASSERT_GE(cfg.RecorderDevice, 0) << sink->Monitor() << " is not among the recording devices";
        cfg.PlaybackDevice = SoundServerDeviceIndex(TSoundDirection::Playback, sink->Name());
        RecordWaveFilesWithoutAsking(cfg);
        Save();
    }
    // Starts the window, in front.
    void StartWindow(TMainForm& aForm)
    {
        Start(aForm);
        aForm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
    // Plays Samples into the sink; pacat runs on while the window records.
    void Play(const std::vector<int16_t>& aSamples)
    {
        player = std::make_unique<TPacatPlayer>(sink->Name(), aSamples, dir.Path().string());
        ASSERT_TRUE(player->Why().empty()) << player->Why();
    }
    // Waits until pacat has played everything and a recording of Form has taken in what the
    // monitor gave back of it: by then it has taken half a second more of the monitor, which
    // keeps the server's time however late it delivers.
    void WaitPlayed(TMainForm& aForm)
    {
        ASSERT_TRUE(player->WaitDone(PatienceMs));
        TMainRecorder& recorder = aForm.Recorder();
        const int64_t endedAt = recorder.RecordedFrames();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !recorder.IsRecording() || recorder.RecordedFrames() >= endedAt + RecordJourneyRate / 2; },
            PatienceMs))
            << "the recording stood still";
    }
    // Answers the start dialog: the target and the name, then Start.
    static void AnswerStartDialog(bool aIntoFile, const QString& aName, bool aMono = false)
    {
        AnswerNextModal([=](QWidget* aW) {
            auto* target = aW->findChild<QComboBox*>("coboxTarget");
            target->setCurrentIndex(aIntoFile ? 1 : 0);
            emit target->activated(target->currentIndex());
            auto* stereo = aW->findChild<QComboBox*>("coboxStereo");
            stereo->setCurrentIndex(aMono ? 0 : 1);
            emit stereo->activated(stereo->currentIndex());
            if (aIntoFile) {
                auto* name = aW->findChild<QLineEdit*>("edFileName");
                name->selectAll();
                QTest::keyClicks(name, aName);
            }
            Click(*aW->findChild<QPushButton*>("BtnStart"));
        });
    }
    // Stop, as a user presses it (the main window's button, or Button): a box at the stop
    // (overruns, a failure) is answered and fails the test with its text instead of holding it.
    static void PressStop(TMainForm& aForm, QWidget* aButton = nullptr)
    {
        // Armed only for this press, so that it answers no box of a later step.
        const auto armed = std::make_shared<bool>(true);
        const auto told = std::make_shared<QString>();
        AnswerModalWhen([armed](QWidget* aW) { return *armed && qobject_cast<QMessageBox*>(aW); },
                        [told](QWidget* aW) {
                            *told = static_cast<QMessageBox*>(aW)->text();
                            ClickMessageBox(aW, QMessageBox::Ok);
                        });
        Click(aButton ? *aButton : *Button(aForm, "BtnStop"));
        *armed = false;
        EXPECT_TRUE(told->isEmpty()) << told->toStdString();
    }
    static TVclxToolBarButton* Button(TMainForm& aForm, const char* aName)
    {
        return aForm.findChild<TVclxToolBarButton*>(aName);
    }

    std::unique_ptr<TOwnPulseServer> server;
    std::unique_ptr<TPulseTestSink> sink;
    std::unique_ptr<TPacatPlayer> player;
};
