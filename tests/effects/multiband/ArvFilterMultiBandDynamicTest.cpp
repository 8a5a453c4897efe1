/*
 * Runs the offline multiband compressor filter on small documents in memory and compares the
 * result with the input, with the compressor driven directly, and with the live output of the
 * effects rack. The fixture makes the filter's form through the effect registry; a test then
 * stores settings in the configuration file, aims the form at a document and a range, and executes
 * it. Live output comes late by the compressor's latency, which the filter takes back, so each
 * comparison shifts one side by it.
 */
#include "effects/multiband/ArvFilterMultiBandDynamic.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "effects/multiband/MultiBandDynamicCompressorBandDialog.h"
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"
#include "effects/multiband/MultiBandFilterRun.h"
#include "effects/multiband/MultiBandTestSettings.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/EffectRegistry.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

namespace {

// Set by a call at namespace scope, so the keys are registered during start-up, before a test
// runs.
const bool filterMultiBandKeys =
    RegisterTxrKeys("arvfiltermultibanddynamic.txr", {"MultiBandDynamicFilter", "Processing"});
const bool filterMultiBandWindow = RegisterTxrWindow("TArvMultiBandDynamicFilterForm", [] {
    return std::make_unique<TArvEffectFilterForm>(nullptr, MultiBandDynamicFilterKind());
});

constexpr int MultiBandFilterRackRow = 7;

// The peak in dBFS of Samples from frame From on.
double MultiBandPeakDb(const std::vector<float>& aSamples, size_t aFrom)
{
    // Starting at aFrom lets the caller skip the time the compressor needs to settle. A peak of
    // 0.5 gives -6.02 dB, and pure silence gives minus infinity.
    float peak = 0;
    for (size_t i = aFrom; i < aSamples.size(); ++i)
        peak = std::max(peak, std::fabs(aSamples[i]));
    return 20 * std::log10(double(peak));
}

}   // namespace

// The configuration file is shared by all tests of the program, so it is removed before the form
// is made and again afterwards; settings stored by one test must not reach the next.
struct MultiBandFilter : testing::Test {
    MultiBandFilter()
    {
        std::filesystem::remove(ConfigFileName());
        const TEffectMakers* makers = RegisteredEffect("fiMultiBandDynamic");
        EXPECT_TRUE(makers && makers->MakeFilter && makers->MakeLiveEditor);
        // The maker returns ownership through a more general pointer. It is released, cast down to
        // the filter's form and taken over by form at once, so there is one owner throughout.
        form.reset(static_cast<TArvEffectFilterForm*>(makers->MakeFilter(nullptr).release()));
    }
    ~MultiBandFilter() override { std::filesystem::remove(ConfigFileName()); }
    void Store(const std::string& aText) const { WriteFileBytes(ConfigFileName(), aText); }
    // Points the job at a document and a range whose two ends are both included. The job keeps
    // just a pointer to the store, so the document must outlive the run.
    void Aim(TFFTNoiseTestDocument& aDoc, int64_t aFirst, int64_t aLast)
    {
        form->Job.Store = &aDoc.Store();
        form->Job.DocumentLength = aDoc.Length();
        form->Job.RangeStart = aFirst;
        form->Job.RangeEnd = aLast;
    }
    std::unique_ptr<TArvEffectFilterForm> form;
};

// One band on "None" leaves the sound as it was, sample for sample, the latency taken back; the
// frames outside the range stay, and the one channel chosen is the only one written.
TEST_F(MultiBandFilter, AnIdentityRunLeavesTheRangeBitForBit)
{
    // Band mode 0 is "None", and this gain leaves the level alone. The long attack raises the
    // latency, so a shift not taken back in full would show at once in noise.
    Store(
        "[MultiBandDynamicCompressor]\nNumBands=1\nGain=1000000\n[0.MultiBandDynamicCompressor]\nIndex=0\nAttack=20\n");
    // Two seeds give each channel its own noise, so mixed or swapped channels could not pass for
    // the input.
    const std::vector<float> left = SeededNoise(20000, 3, 0.9f), right = SeededNoise(20000, 4, 0.9f);
    TFFTNoiseTestDocument doc(left, right);
    Aim(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());
    EXPECT_EQ(doc.Channel(0), left);
    EXPECT_EQ(doc.Channel(1), right);

    // With this gain the run does change samples, so the edges of the range and the channel choice
    // can be seen.
    Store("[MultiBandDynamicCompressor]\nNumBands=1\nGain=500000\n");
    Aim(doc, 5000, 9000);
    form->SetChannelEnabled(0, false);
    ASSERT_TRUE(form->Execute());
    EXPECT_EQ(doc.Channel(0), left) << "the left channel is not chosen";
    const std::vector<float> out = doc.Channel(1);
    // Frames 4999 and 9001 are the neighbours just outside the range 5000 to 9000; both must keep
    // their old value.
    EXPECT_EQ(out[4999], right[4999]);
    EXPECT_EQ(out[9001], right[9001]);
    EXPECT_NE(out[9000], right[9000]) << "the range's last frame is processed";
}

// A preset chosen as the filter's profile applies as it does in the dialog, not every default.
TEST_F(MultiBandFilter, APresetProfileAppliesThePreset)
{
    // The same index 4 is applied to the reference compressor below. The profile list shows the
    // preset between # marks, while loading takes the bare name after the section and a dot.
    const std::string preset = MultiBandPresetNames()[4];
    const auto profiles = form->GetProfileNames(true);
    EXPECT_NE(std::find(profiles.begin(), profiles.end(), "# " + preset + " #"), profiles.end());
    const TCacheIniFile ini(ConfigFileName());
    form->LoadSettings(ini, std::string(MultiBandSection) + "." + preset);
    EXPECT_EQ(form->EffectProfile(), preset);
    const std::vector<float> music = SeededNoise(30000, 12, 0.2f);
    TFFTNoiseTestDocument doc(music);
    form->SetStereo(false);
    Aim(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());

    TMultiBandDynamicCompressor reference;
    reference.ApplyPreset(4, false);
    const int d = reference.GetSampleDelay();
    std::vector<float> expected = music;
    // The compressor gives each sample out d frames late. The d zeros at the end push the last
    // samples out, and dropping the first d frames afterwards brings the result back to the length
    // and position of the input.
    expected.resize(music.size() + size_t(d), 0.0f);
    reference.ProcessMonoBlock(expected);
    expected.erase(expected.begin(), expected.begin() + d);
    EXPECT_EQ(doc.Channel(0), expected);
}

// What the rack's multiband row plays equals what the filter writes, less the rack's latency.
TEST_F(MultiBandFilter, OfflineOutputEqualsTheRacksLiveOutput)
{
    Store(
        "[MultiBandDynamicCompressor]\nNumBands=4\nFilterOrder=6\n[1.MultiBandDynamicCompressor]\nIndex=7\nAttack=9\n");
    const std::vector<float> l = ::Sine(30000, 440, 44100, 0.3), right = SeededNoise(30000, 8, 0.5f);
    TFFTNoiseTestDocument doc(l, right);
    Aim(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());

    TEffectsForm rack(nullptr);
    // Rate and channel count are set before the row is switched on, and the reset follows before
    // the latency is read.
    rack.Rack().SetFrequency(44100);
    rack.Rack().SetStereo(true);
    ASSERT_TRUE(rack.SetEffectState(MultiBandFilterRackRow, 1, 0));
    rack.Rack().ResetEffects();
    const int32_t d = rack.Rack().GetSampleDelay();
    // Band 1 has the longest attack: 9 ms × 44.1 = 396.9, rounded to 397, less 1 plus 63 gives 459
    // frames.
    EXPECT_EQ(d, int(std::nearbyint(9 * 44.1)) - 1 + 63) << "the slowest band sets the latency";
    std::vector<TStereoSample> played(l.size() + size_t(d));
    for (size_t i = 0; i < l.size(); ++i)
        played[i] = {l[i], right[i]};
    // A fixed seed repeats the same run lengths, from 1 to 1500 frames, each time. The sound must
    // not depend on how the stream is cut into blocks.
    std::mt19937 random(5);
    for (size_t at = 0; at < played.size();) {
        const size_t n = std::min<size_t>(1 + random() % 1500, played.size() - at);
        rack.Rack().ProcessBlock(std::span(played).subspan(at, n));
        at += n;
    }
    for (int64_t i = 0; i < doc.Length(); ++i) {
        const TStereoSample f = doc.Store().GetFrame(i);
        ASSERT_EQ(played[size_t(i + d)].Left, f.Left) << i;
        ASSERT_EQ(played[size_t(i + d)].Right, f.Right) << i;
    }
}

// Configure shows the dialog modally with the document's channels; OK keeps what it shows, and
// the next run uses it. Cancel keeps what was there.
TEST_F(MultiBandFilter, ConfigureShowsTheDialogAndTheRunUsesItsSettings)
{
    form->SetStereo(true);
    // The answer has to be waiting before Configure is called, since Configure does not return
    // until the dialog is closed.
    AnswerNextModal([](QWidget* aWindow) {
        auto* dialog = qobject_cast<TMultiBandDynamicCompressorForm*>(aWindow);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->Compressor().Stereo());
        EXPECT_FALSE(dialog->BtnMinimize->isVisible());
        // The dialog makes its restore point shortly after it is shown. The edits wait for that,
        // or they could become part of what Cancel returns to.
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->PostShowTimer->isActive(); }, PatienceMs));
        dialog->sedBands->SetValue(1);
        dialog->BandForms()[0]->coBoxMode->setCurrentIndex(9);   // everything at -10 dB
        dialog->BtnCfgOk->click();
    });
    EXPECT_TRUE(form->Configure());
    AnswerNextModal([](QWidget* aWindow) {
        auto* dialog = qobject_cast<TMultiBandDynamicCompressorForm*>(aWindow);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->PostShowTimer->isActive(); }, PatienceMs));
        EXPECT_EQ(dialog->Compressor().BandCount(), 1);
        dialog->sedBands->SetValue(5);
        dialog->BtnCfgCancel->click();
    });
    EXPECT_FALSE(form->Configure());
    // A quiet tone at -40 dB. Had the run missed the dialog's settings, the result would not be
    // near -10 - 3 = -13 dB. The first 15000 frames are left out of the peak to let the compressor
    // settle.
    const std::vector<float> quiet = ::Sine(30000, 1000, 44100, 0.01);
    TFFTNoiseTestDocument doc(quiet);
    Aim(doc, 0, doc.Length() - 1);
    ASSERT_TRUE(form->Execute());
    EXPECT_NEAR(MultiBandPeakDb(doc.Channel(0), 15000), -13, 0.5) << "one band at -10 dB, the master at -3 dB";
}
