/*
 * Tests the FFT noise filter's form in its three roles: offline filter, set-up dialog and live
 * window. The fixture holds four seconds of different audio per channel and a form wired to it,
 * built after the settings file is deleted. Offline runs rewrite the document in place, so the
 * tests compare it with the untouched left and right vectors. The live tests feed blocks straight
 * to an engine and compare its output or the window's meters. Tests of stored settings build a
 * second form, which loads the file afresh.
 */
#include "filters/fftdnr/ArvFilterFFTDNR.h"

#include "filterengines/fftdnr/FFTDNRLiveEngine.h"
#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "support/EditedLive.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool filterFFTDNRKeys = RegisterTxrKeys("arvfilterfftdnr.txr", {"Processing", "NoiseFloor", "NoiseLevel"});
const bool filterFFTDNRWindow =
    RegisterTxrWindow("TFFTDNRFilterForm", [] { return std::make_unique<TFFTDNRFilterForm>(nullptr); });

constexpr int FilterFFTDNRRate = 44100;
// In frames: 4 * 44100 = 176400, so the tone added below starts at frame 88200.
constexpr int64_t Length = 4 * FilterFFTDNRRate;

// Hiss throughout, a chord in the second half; the channels differ.
std::vector<float> HissAndChord(uint32_t aSeed, double aHz)
{
    std::vector<float> x = SeededNoise(Length, aSeed, 0.02f);
    const std::vector<float> tone = Sine(Length, aHz, FilterFFTDNRRate, 0.3);
    for (int64_t i = Length / 2; i < Length; ++i)
        x[size_t(i)] += tone[size_t(i)];
    return x;
}

struct FFTDNRForm : testing::Test {
    FFTDNRForm() : left(HissAndChord(1, 440)), right(HissAndChord(2, 660)), doc(left, right) { MakeForm(true); }
    // May be called again within a test. It points Job.Store back at doc, so a test that wants
    // another document must set the store afterwards.
    void MakeForm(bool aStereo)
    {
        std::filesystem::remove(ConfigFileName());
        form = std::make_unique<TFFTDNRFilterForm>(nullptr);
        form->SetSampleRate(FilterFFTDNRRate);
        form->SetStereo(aStereo);
        form->Job.Store = &doc.Store();
        form->Job.DocumentLength = Length;
        SetRange(0, Length - 1);
    }
    // Both ends belong to the range, which is why the whole document is 0 to Length - 1.
    void SetRange(int64_t aStart, int64_t aEnd)
    {
        form->Job.RangeStart = aStart;
        form->Job.RangeEnd = aEnd;
    }

    std::vector<float> left, right;
    TFFTNoiseTestDocument doc;
    std::unique_ptr<TFFTDNRFilterForm> form;
};

}   // namespace

// The live engine with the window's settings, block by block in uneven blocks, gives what the
// window's offline run wrote, the stated delay later.
TEST_F(FFTDNRForm, LiveBlocksEqualTheOfflineRunAfterTheDelay)
{
    for (const bool stereo : {true, false}) {
        // A fresh document for each pass, because Execute overwrites it. The mono pass holds left
        // in both channels.
        TFFTNoiseTestDocument offline(left, stereo ? right : left);
        MakeForm(stereo);
        form->Job.Store = &offline.Store();
        ASSERT_TRUE(form->Execute()) << stereo;
        // The settings are taken from the form's own engine, so both paths work with the same
        // values and only the way the audio is fed differs.
        TFFTDNRLiveEngine engine(TFFTDNRLiveSettings{FFTDNRSettingsOf(form->Engine())});
        engine.SetSampleRate(FilterFFTDNRRate);
        engine.SetStereo(stereo);
        engine.ResetRealTime();
        const int32_t d = engine.GetSampleDelay();
        ASSERT_EQ(d, 4096);

        // The d extra frames of silence push the last d frames of real output out of the engine;
        // without them the comparison would run past the end of the buffer.
        std::vector<TStereoSample> frames(size_t(Length + d), TStereoSample{0, 0});
        std::vector<float> mono(frames.size(), 0.0f);
        for (int64_t i = 0; i < Length; ++i) {
            frames[size_t(i)] = {left[size_t(i)], stereo ? right[size_t(i)] : left[size_t(i)]};
            mono[size_t(i)] = left[size_t(i)];
        }
        // The block sizes run 1, 8, 57, 400, 802 and so on: 400 * 7 = 2800, which modulo 1999 is
        // 801, plus 1. The + 1 keeps a block from being empty, which would stall the loop. The
        // position advances by the old size before the next is worked out, and the last block is
        // cut to what is left.
        for (size_t at = 0, block = 1; at < frames.size(); at += block, block = block * 7 % 1999 + 1) {
            const size_t n = std::min(block, frames.size() - at);
            if (stereo)
                engine.ProcessBlock(std::span(frames).subspan(at, n));
            else
                engine.ProcessMonoBlock(std::span(mono).subspan(at, n));
        }
        const std::vector<float> l = offline.Channel(0), r = offline.Channel(1);
        for (int64_t i = 0; i < Length; ++i) {
            // The blocks were processed in place, so frames now holds output: the result for input
            // frame i stands at i + d.
            const float live = stereo ? frames[size_t(i + d)].Left : mono[size_t(i + d)];
            ASSERT_EQ(live, l[size_t(i)]) << "stereo " << stereo << " frame " << i;
            if (stereo) {
                ASSERT_EQ(frames[size_t(i + d)].Right, r[size_t(i)]) << i;
            }
        }
        std::vector<TStereoSample> after(1);
        engine.ProcessBlock(after);
        EXPECT_EQ(engine.Meter()->Stereo, stereo) << "a mono block leaves the setting as it was";
    }
}

TEST_F(FFTDNRForm, RunsOverItsRangeOnlyWithPreRoll)
{
    // Frames 44100 to 132300, leaving a second of audio on either side that must stay bit for bit
    // the same.
    SetRange(FilterFFTDNRRate, 3 * FilterFFTDNRRate);
    ASSERT_TRUE(form->Execute());
    EXPECT_TRUE(form->Modified());
    const std::vector<float> now = doc.Channel(0);
    for (int64_t i = 0; i < Length; ++i)
        if (i < FilterFFTDNRRate || i > 3 * FilterFFTDNRRate) {
            ASSERT_EQ(now[size_t(i)], left[size_t(i)]) << i;
        }
    // Settled by the second before the range: the hiss at the range start is already lowered.
    const auto power = [](const std::vector<float>& aX, int64_t aFrom) {
        // A plain sum of squares, not a mean; the comparison holds because both sums cover 8192
        // frames.
        double sum = 0;
        for (int64_t i = aFrom; i < aFrom + 8192; ++i)
            sum += double(aX[size_t(i)]) * aX[size_t(i)];
        return sum;
    };
    // A tenth of the power is 10 dB less. The window ends before frame 52292, well ahead of the
    // tone at 88200, so only hiss is measured.
    EXPECT_LT(power(now, FilterFFTDNRRate), power(left, FilterFFTDNRRate) / 10);
}

TEST_F(FFTDNRForm, CancelLeavesWhatWasWrittenAndSaysCancelled)
{
    int reports = 0;
    // The abort comes from inside the run, at the second report, when part of the range has been
    // written and part has not.
    form->Job.OnProgress = [&](TFilterForm& aForm, int) {
        if (++reports == 2)
            aForm.AbortProcessing();
    };
    // A clock that gains 600 on each reading, so what the form derives from time does not depend
    // on the speed of the machine.
    form->SetClock([t = uint32_t(0)]() mutable { return t += 600; });
    EXPECT_FALSE(form->Execute());
    EXPECT_EQ(form->RunResult(), TTaskOutcome::Cancelled);
    const std::vector<float> now = doc.Channel(0);
    // Cancelling does not roll back: an early frame keeps its filtered value, the last frame was
    // not reached, and the form still counts as modified.
    EXPECT_NE(now[100], left[100]);
    EXPECT_EQ(now[size_t(Length - 1)], left[size_t(Length - 1)]);
    EXPECT_TRUE(form->Modified());
}

TEST_F(FFTDNRForm, SettingsWithoutLowpassKeyLoadTheLowPassOffAt20kHz)
{
    // Written after the fixture has deleted the file and before the second form is built, since
    // that form loads it on construction. The hold time is stored in tenths: 6000 reads back as
    // 600.
    WriteFileBytes(ConfigFileName(), "[FFTDNRFilter]\nBandPassHoldTimeX10=6000\nNoiseMinimum=-90\n");
    TFFTDNRFilterForm again(nullptr);
    EXPECT_FALSE(again.cbLowpass->isChecked());
    EXPECT_FALSE(again.sedLowpass->isEnabled());
    EXPECT_DOUBLE_EQ(again.sedLowpass->Value(), 20.0);
    EXPECT_EQ(again.sedHoldTime->Value(), 600);
    EXPECT_FLOAT_EQ(again.Engine().BandPassHoldTime(), 600.0f);
    EXPECT_EQ(again.sedMinNoise->Value(), -90);
}

TEST_F(FFTDNRForm, TimeStepsGrowWithTheTime)
{
    struct TCase {
        int Ms, Step;
    };
    // The values probe the edges: 50 already takes the step of 5, and 499 still takes the step of
    // 10.
    for (const TCase c : {TCase{20, 1}, TCase{50, 5}, TCase{100, 10}, TCase{499, 10}, TCase{600, 50}}) {
        form->sedDecayTime->SetValue(c.Ms);
        EXPECT_EQ(form->sedDecayTime->Increment(), c.Step) << c.Ms;
        // The engine follows the control at once, with no confirmation in between.
        EXPECT_FLOAT_EQ(form->Engine().BandPassDecayTime(), float(c.Ms));
    }
}

TEST_F(FFTDNRForm, ConfigureSavesOnOk)
{
    // Prepared before Configure, which does not return until the dialog is closed by the click on
    // Ok.
    AnswerNextModal([this](QWidget*) {
        EXPECT_TRUE(form->CfgPanel->isVisible());
        form->cbLowpass->click();
        form->sedLowpass->SetValue(12.5);
        form->Foot.Buttons.Ok->click();
    });
    EXPECT_TRUE(form->Configure());
    // A new form can know the values only from the settings file, so this proves they were saved.
    // The control is in kHz and the engine in Hz: 12.5 becomes 12500.
    TFFTDNRFilterForm again(nullptr);
    EXPECT_TRUE(again.Engine().Lowpass);
    EXPECT_EQ(again.Engine().LowpassFrequency(), 12500);
}

TEST_F(FFTDNRForm, LiveWindowHidesAndClosesThroughItsOwner)
{
    int hides = 0, closes = 0;
    form->OnLiveHide = [&] { ++hides; };
    form->OnLiveClose = [&] { ++closes; };
    form->ShowRealTimeAt(40, 50);
    EXPECT_TRUE(form->LiveMode());
    EXPECT_TRUE(form->BtnMinimize->isVisible());
    EXPECT_TRUE(form->CfgPanel->isVisible());
    EXPECT_FALSE(form->ProgressBarPanel->isVisible());
    // In live mode Ok hides the window just as the minimise button does, hence two hides; only
    // close() reports a close.
    form->BtnMinimize->click();
    form->Foot.Buttons.Ok->click();
    EXPECT_EQ(hides, 2);
    form->cbBypass->click();
    EXPECT_TRUE(form->Engine().ByPass);
    form->close();
    EXPECT_EQ(closes, 1);
}

// The live window's meters show what the engine running live measured.
TEST_F(FFTDNRForm, MonoLiveLeavesTheRightMetersBlank)
{
    const TEditedLive parts = EditedLive("fiFFTDNR");
    auto* window = dynamic_cast<TFFTDNRFilterForm*>(parts.Editor.get());
    ASSERT_NE(window, nullptr);
    window->ShowRealTimeAt(0, 0);
    parts.Engine->SetSampleRate(FilterFFTDNRRate);
    // The engine is set to stereo on purpose: the right meters must stay blank because the block
    // was mono, not because of the setting.
    parts.Engine->SetStereo(true);
    parts.Engine->ResetRealTime();
    std::vector<float> x(left.begin(), left.end());
    parts.Engine->ProcessMonoBlock(x);
    const std::array<int, 4>& m = window->MeterValues();
    // One below the lowest noise level the control is set to marks a meter with nothing to show.
    const int blank = window->sedMinNoise->Value() - 1;
    // The meters are filled in while events are processed, and m is a reference, so each check
    // sees the current values. Waiting for the left meter first shows that the update has arrived,
    // so the blank right ones are not merely late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m[0] > blank; }, PatienceMs));
    EXPECT_EQ(m[1], blank);
    EXPECT_EQ(m[3], blank);
}
