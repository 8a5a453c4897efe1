// The speed page's preview on its own output device on the test sound server: the tone at the
// chosen speed, a change of the speed heard from where the preview was, the page kept while it
// plays, Esc ending it, and a device that does not open named with its reason.
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/EditorWindowTest.h"
#include "editor/WavEditorFormatPages.h"
#include "foundation/ArvCfg.h"
#include "platform/WavIOFactoryType.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/Signals.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"

#include <QStackedWidget>
#include <QTabWidget>

#include <cmath>

namespace {

constexpr int SpRate = 44100;

class SpeedPreview : public EditorWindow {
protected:
    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << "no test sound server: " << why;
        ASSERT_TRUE(sink.Loaded()) << sink.Why();
        PlayThroughPulse(alsa, cfg);
        const std::vector<float> tone = Sine(4 * SpRate, 1000, SpRate, 0.5);
        TFrames frames(tone.size());
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = {tone[i], tone[i]};
        Open(frames);
        editor->ui.pgc->setCurrentWidget(editor->ui.TabFmtSpeed);
        Click(editor->ui.BtnFmtSpeed);
        editor->ui.sedFmtSpeedSource->SetValue(2 * SpRate);   // half the speed: 500 Hz
    }
    // The left channel heard, from its first sound on.
    std::vector<float> Heard(TSinkMonitor& aMonitor)
    {
        const std::vector<int16_t>& captured = aMonitor.Samples();
        std::vector<float> left;
        bool sounding = false;
        for (size_t at = 0; at + 1 < captured.size(); at += 2) {
            sounding = sounding || std::abs(captured[at]) > 1000;
            if (sounding)
                left.push_back(float(captured[at]) / 32768.0f);
        }
        return left;
    }

    TPulseTestSink sink{"arv_speedpreview"};
    TAlsaTestConfig alsa;
    const TScopedEnv defaultSink{"PULSE_SINK", sink.Name().c_str()};
};

TEST_F(SpeedPreview, PlaysAtTheChosenSpeedGoesOnAfterAChangeAndStopsOnEsc)
{
    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    QTest::mouseClick(editor->ui.BtnFmtSpeedPreview, Qt::LeftButton);
    ASSERT_TRUE(editor->FormatPages().PreviewRunning());
    EXPECT_TRUE(editor->ui.BtnFmtSpeedPreview->isEnabled()) << "the button stays to release the preview";
    EXPECT_FALSE(editor->ui.BtnFmtSpeedStart->isEnabled());
    // The page stays while the preview plays.
    editor->ui.pgc->setCurrentWidget(editor->ui.TabEditor);
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabFmtSpeed);
    // Waited for on what the sink has played, not on the clock: a busy machine plays late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Heard(monitor).size() > size_t(SpRate) / 2; }, PatienceMs))
        << "the preview is not heard";
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->ui.FmtSpeedPreviewInfoLabel->text() != "0:00"; }, PatienceMs))
        << "the position reached is shown";

    const size_t heardBeforeChange = Heard(monitor).size();
    editor->ui.FmtSpeedTrackBar->SetPos(100);   // full speed: 1000 Hz from where it was
    // The change reaches the sink once what the device had queued has played.
    std::vector<float> heard;
    size_t last = 0;
    const auto fast = [&] { return std::span<const float>(heard).subspan(last - SpRate / 5, SpRate / 5); };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            heard = Heard(monitor);
            last = heard.size();
            while (last > 0 && std::abs(heard[last - 1]) < 0.01f)
                --last;   // the silence after the tone
            return last > heardBeforeChange + SpRate / 5 && FitSine(fast(), 1000, SpRate).Amplitude > 0.3;
        },
        PatienceMs))
        << "full speed is not heard after the change";
    editor->CancelOperation();   // what Esc does in the main window
    EXPECT_FALSE(editor->FormatPages().PreviewRunning());
    EXPECT_FALSE(editor->ui.BtnFmtSpeedPreview->Down());
    EXPECT_TRUE(editor->ui.BtnFmtSpeedStart->isEnabled());
    EXPECT_EQ(editor->ui.FmtSpeedPreviewInfoLabel->text(), "0:00");

    const std::span<const float> slow = std::span<const float>(heard).subspan(SpRate / 10, SpRate / 5);
    EXPECT_GT(FitSine(slow, 500, SpRate).Amplitude, 0.3) << "half the speed: 500 Hz";
    EXPECT_LT(FitSine(slow, 1000, SpRate).Amplitude, 0.05);
    // No start from the beginning in between: the tone went on without a gap.
    size_t longestQuiet = 0, quiet = 0;
    for (const float s : std::span(heard).first(last)) {
        quiet = std::abs(s) < 0.01f ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    EXPECT_LT(longestQuiet, size_t(SpRate / 20)) << "the preview broke off";
}

TEST_F(SpeedPreview, ADeviceThatDoesNotOpenIsNamedWithItsReason)
{
    cfg.PlaybackDevice = 999;
    auto told = std::make_shared<QString>();
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    QTest::mouseClick(editor->ui.BtnFmtSpeedPreview, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told->isEmpty(); }, PatienceMs)) << "no box said why";
    EXPECT_TRUE(told->startsWith(QString::fromStdString(EditorText("ErrSpeedPreview")))) << told->toStdString();
    EXPECT_TRUE(told->contains("no such device")) << told->toStdString();
    EXPECT_FALSE(editor->FormatPages().PreviewRunning());
    EXPECT_FALSE(editor->ui.BtnFmtSpeedPreview->Down());
    EXPECT_TRUE(editor->ui.BtnFmtSpeedStart->isEnabled());
}

}   // namespace
