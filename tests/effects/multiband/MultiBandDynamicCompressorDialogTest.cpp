/*
 * Works the multiband compressor's dialog through its own controls, as a user would, and checks
 * the compressor behind it. The fixture starts each test without a configuration file and with a
 * new form; tests that depend on visibility, focus or the restore point show it first. They cover
 * linked and individual bands, Cancel, Default and OK, presets, and band edges refused with a
 * message. The last tests run sound through a recorder slot and through the rack's multiband row,
 * where the dialog and the engine work side by side.
 */
#include "effects/multiband/MultiBandDynamicCompressorDialog.h"

#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "effects/dynamics/DynamicCurvePlot.h"
#include "effects/multiband/MultiBandDynamicCompressorBandDialog.h"
#include "effects/multiband/MultiBandFilterRun.h"
#include "effects/multiband/MultiBandLiveEngine.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/EffectRegistry.h"
#include "foundation/ArvCfg.h"
#include "effects/multiband/MultiBandTestSettings.h"
#include "support/EditedLive.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

const bool multiBandDialogKeys =
    RegisterTxrKeys("arvmultibanddynamicdialog.txr", {"Caption", "Bands", "Master", "FilterOrder", "IndividualBands",
                                                      "HintBtnMinimize", "Preset0", "Preset7"});
const bool multiBandBandKeys =
    RegisterTxrKeys("arvmultibanddynamicbanddialog.txr",
                    {"None", "UserDefined", "Compress1:2", "AttackTime", "HoldTime", "DecayTime", "Frequency",
                     "Enabled", "Graph", "out", "inp", "BandFrequencyRefused", "BandFrequencyRange"});
const bool multiBandDialogWindow = RegisterTxrWindow(
    "TMultiBandDynamicCompressorForm", [] { return std::make_unique<TMultiBandDynamicCompressorForm>(nullptr); });

// The row's index in the rack, used alike to switch the effect on and to find its window and its
// engine.
constexpr int MultiBandRackRow = 7;

}   // namespace

struct MultiBandDialog : testing::Test {
    MultiBandDialog()
    {
        // Must come before the form is made: a new form takes its settings from this file, which
        // the tests of OK rely on.
        std::filesystem::remove(ConfigFileName());
        form = std::make_unique<TMultiBandDynamicCompressorForm>(nullptr);
    }
    ~MultiBandDialog() override { std::filesystem::remove(ConfigFileName()); }
    // Shown, with the restore point made 100 ms later.
    void ShowForm()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
        // Cancel returns to the restore point, so a test must not edit before it exists. A failed
        // ASSERT leaves just this helper; the test itself goes on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->PostShowTimer->isActive(); }, PatienceMs));
    }
    // Drags point Point of Band's curve down by Dy pixels with the mouse.
    void DragDown(int aBand, int aPoint, int aDy) const
    {
        QWidget* box = form->BandForms()[size_t(aBand)]->PaintBox;
        // The same geometry as the paint box of this size, used to turn the curve point into the
        // pixel to grab. Pixel rows grow downwards, so a positive aDy lowers the point's output
        // level.
        const TDynamicCurvePlot plot = TDynamicCurvePlot::ForBox(box->width(), box->height());
        const TDynamicPoint p = form->Compressor().GetBand(0, aBand)->Dynamics.Points[size_t(aPoint)];
        const QPoint from(plot.XOfIn(p.In), plot.YOfOut(p.Out)), to = from + QPoint(0, aDy);
        QTest::mousePress(box, Qt::LeftButton, {}, from);
        QTest::mouseMove(box, to);
        QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    }
    // Returns a copy, so a curve kept by a test does not change with later edits.
    TDynamicCurve Points(int aBand) const { return form->Compressor().GetBand(0, aBand)->Dynamics.Points; }
    // The engine of the rack's multiband row.
    static const TMultiBandLiveEngine* RackEngine(TEffectsForm& aRack)
    {
        // Gives null when the row is empty or holds another kind of engine, which the tests check
        // before they use it.
        return dynamic_cast<const TMultiBandLiveEngine*>(aRack.Rack().Effect(MultiBandRackRow));
    }
    // The rack's multiband row switched on at 44.1 kHz in stereo, its window shown; none when it
    // would not come on.
    static TMultiBandDynamicCompressorForm* RackRowOn(TEffectsForm& aRack)
    {
        aRack.Rack().SetFrequency(44100);
        aRack.Rack().SetStereo(true);
        if (!aRack.SetEffectState(MultiBandRackRow, 1, 1))
            return nullptr;
        return dynamic_cast<TMultiBandDynamicCompressorForm*>(aRack.EffectWindow(MultiBandRackRow));
    }
    std::unique_ptr<TMultiBandDynamicCompressorForm> form;
};

TEST_F(MultiBandDialog, FiveBandsStandSideBySideWithFourSeparators)
{
    ShowForm();
    form->sedBands->SetValue(5);
    ASSERT_EQ(form->BandForms().size(), 5u);
    // One separator stands between two neighbours, so five bands need four. They are found by the
    // start of their object names.
    EXPECT_EQ(form->BandPanel->findChildren<QFrame*>(QRegularExpression("^Separator")).size(), 4);
    for (int band = 0; band < 5; ++band) {
        const TMultiBandDynamicCompressorBandForm* b = form->BandForms()[size_t(band)];
        // The box sets the edge to the next band above. The last band has none, so its box is
        // hidden.
        EXPECT_EQ(b->sedBandFrequency->isVisible(), band < 4) << band;
        if (band > 0) {
            EXPECT_GT(b->x(), form->BandForms()[size_t(band - 1)]->x());
        }
    }
    EXPECT_EQ(form->BandForms()[2]->BandFrequency(), 2000);
    form->BandForms()[1]->sedBandFrequency->SetValue(900);
    EXPECT_EQ(form->Compressor().GetBandFrequency(1), 900);
    form->MasterVolumeTrackBar->SetPos(-6);
    // The track bar is in dB and the compressor holds a factor: -6 dB is 10^(-0.3), about 0.501.
    EXPECT_FLOAT_EQ(form->Compressor().MasterGain, float(std::pow(10.0, -6.0 / 20)));
}

TEST_F(MultiBandDialog, LinkedDrawingChangesEveryBandIndividualOnlyOne)
{
    ShowForm();
    // Picked on band 0 alone; while the bands are linked, the other two must follow.
    form->BandForms()[0]->coBoxMode->setCurrentIndex(DynamicUserCurve);
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ(form->BandForms()[size_t(band)]->coBoxMode->currentIndex(), DynamicUserCurve) << band;
    DragDown(0, 3, 20);
    EXPECT_NE(Points(0), DynamicBuiltInCurve(0));
    EXPECT_EQ(Points(1), Points(0));
    EXPECT_EQ(Points(2), Points(0));

    form->cbIndividual->setChecked(true);
    // The curve all three bands share at this moment, kept to show that the next drag changes band
    // 1 and no other.
    const TDynamicCurve linked = Points(0);
    DragDown(1, 5, 15);
    EXPECT_NE(Points(1), linked);
    EXPECT_EQ(Points(0), linked);
    EXPECT_EQ(Points(2), linked);
    form->BandForms()[2]->sedAttackTime->SetValue(20);
    EXPECT_EQ(form->Compressor().GetBand(0, 0)->Dynamics.Attack, 5);
    // Band 2 is now the slowest, and the slowest band sets the latency: 20 × 44.1 = 882, less 1
    // plus 63 gives 944 frames.
    EXPECT_EQ(form->Compressor().GetSampleDelay(), int(std::nearbyint(20 * 44.1)) - 1 + 63);

    form->cbIndividual->setChecked(false);   // linked again: band 0 for all
    // Whole bands are compared, not just curves: band 1's dragged point and band 2's attack of 20
    // both give way to band 0's values.
    EXPECT_EQ(*form->Compressor().GetBand(0, 1), *form->Compressor().GetBand(0, 0));
    EXPECT_EQ(*form->Compressor().GetBand(0, 2), *form->Compressor().GetBand(0, 0));
}

TEST_F(MultiBandDialog, CancelReturnsTheEngineToWhereItWasShown)
{
    // Four bands and order 5 both differ from the defaults of 3 and 2, so a Cancel that merely
    // went back to the defaults would fail below.
    WriteFileBytes(ConfigFileName(), "[MultiBandDynamicCompressor]\nNumBands=4\nFilterOrder=5\n");
    form->LoadProfile("");
    ShowForm();
    // The settings as they would be written, line by line; one comparison covers every value that
    // is saved.
    const std::vector<std::string> before = MultiBandWritten(form->Compressor());
    form->sedBands->SetValue(5);
    form->sedFilterOrder->SetValue(12);
    form->BandForms()[3]->coBoxMode->setCurrentIndex(8);
    form->BandForms()[0]->cbEnabled->setChecked(false);
    form->MasterVolumeTrackBar->SetPos(-12);
    // Makes sure the edits reached the compressor. Without them, equal settings after Cancel would
    // prove nothing.
    ASSERT_NE(MultiBandWritten(form->Compressor()), before);
    form->BtnCfgCancel->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(MultiBandWritten(form->Compressor()), before);
    // The band windows must go back from five to four as well, not just the engine's settings.
    EXPECT_EQ(form->BandForms().size(), 4u);

    // Showing the form again makes a new restore point, so Default can be undone by Cancel like
    // any single edit.
    ShowForm();
    form->BtnCfgDefault->click();
    EXPECT_EQ(form->Compressor().BandCount(), 3) << "Default sets every value to its default";
    EXPECT_EQ(form->Compressor().FilterOrder(), 2);
    form->BtnCfgCancel->click();
    EXPECT_EQ(MultiBandWritten(form->Compressor()), before) << "Cancel after Default";
}

TEST_F(MultiBandDialog, PresetsComeFromTheTextsAndOkKeepsTheSettings)
{
    const TMultiBandPresetNames names = MultiBandPresetNames();
    EXPECT_FALSE(names[4].empty());
    EXPECT_TRUE(names[9].empty()) << "no text, no preset";
    form->LoadProfile(names[4]);
    EXPECT_EQ(form->Compressor().BandCount(), 3);
    EXPECT_EQ(form->Compressor().GetBand(0, 1)->Dynamics.Index, 6);
    EXPECT_EQ(form->BandForms()[1]->coBoxMode->currentIndex(), 6);
    EXPECT_EQ(form->coBoxUserCfg->currentText().toStdString(), "# " + names[4] + " #");

    // Leaves the preset for the user's own settings before the edits, which OK then saves.
    form->LoadProfile("");
    form->sedBands->SetValue(2);
    form->BandForms()[1]->sedDecayTime->SetValue(500);
    form->BtnCfgOk->click();
    // A second form takes its settings from the file on its own, so this shows what OK wrote and
    // not what the first form still holds.
    TMultiBandDynamicCompressorForm again(nullptr);
    EXPECT_EQ(again.Compressor().BandCount(), 2);
    // The decay was set on band 1 and is read from band 0, so the link between the bands held
    // before the save.
    EXPECT_EQ(again.Compressor().GetBand(0, 0)->Dynamics.Decay, 500) << "linked bands take the decay alike";
}

// An edge that would make the bands overlap is refused in its box with a message: typed, when
// the box is left; by a click on a step button, at once. The box shows the edge in use again,
// and the edges the user did set are saved and read back as they were.
TEST_F(MultiBandDialog, AnEdgeThatWouldMakeBandsOverlapIsRefusedWithAMessage)
{
    ShowForm();
    // Typed as a user does: the dialog active again after any message, a click into the box,
    // its text replaced, and Tab to leave it.
    const auto typeEdge = [this](int aBand, const char* aHz) {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), PatienceMs));
        TVclxSpinEdit* box = form->BandForms()[size_t(aBand)]->sedBandFrequency;
        QTest::mouseClick(box, Qt::LeftButton);
        ASSERT_TRUE(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, aHz);
        QTest::keyClick(box, Qt::Key_Tab);
    };
    // Three answers for the three refusals expected: two typed edges and one step. They must be in
    // place before the first edge is typed, since an open message box would block the test.
    const auto refused = AnswerMessageBoxes({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    // Allowed, as it lies above edge 0 at 150 Hz and below 22050 Hz, half the sample rate. It
    // becomes the upper limit for edge 0 in the cases that follow.
    typeEdge(1, "5000");
    EXPECT_EQ(form->Compressor().GetBandFrequency(1), 5000);
    EXPECT_TRUE(refused->isEmpty());

    struct TRefusal {
        int Band;
        const char* Hz;
        const char* Range;   // as the message names it
    } typed[] = {{0, "6000", "5000"}, {1, "22050", "22050"}};
    // 6000 lies above the next edge at 5000. 22050 is exactly the upper limit and is refused too,
    // so an edge must stay below its limit and not on it.
    for (const TRefusal& t : typed) {
        // The message may come a little after Tab, so the loop waits until the count has grown
        // before it reads the newest text.
        const qsizetype before = refused->size();
        typeEdge(t.Band, t.Hz);
        ASSERT_TRUE(QTest::qWaitFor([&] { return refused->size() > before; }, PatienceMs)) << t.Hz;
        EXPECT_TRUE(refused->back().contains(t.Range)) << refused->back().toStdString();
    }
    EXPECT_EQ(form->Compressor().GetBandFrequency(0), 150);
    EXPECT_EQ(form->Compressor().GetBandFrequency(1), 5000);
    EXPECT_EQ(form->BandForms()[0]->BandFrequency(), 150) << "the box shows the edge in use again";
    EXPECT_EQ(form->BandForms()[1]->BandFrequency(), 5000);

    // 4990 itself is accepted. The step up would land on 5000, equal to the edge above, and is
    // refused at once, without leaving the box.
    typeEdge(0, "4990");
    QTest::mouseClick(form->BandForms()[0]->sedBandFrequency->UpButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused->size() == 3; }, PatienceMs)) << "a step onto the edge above";
    EXPECT_EQ(form->Compressor().GetBandFrequency(0), 4990);
    EXPECT_EQ(form->BandForms()[0]->BandFrequency(), 4990);

    form->BtnCfgOk->click();
    TMultiBandDynamicCompressorForm again(nullptr);
    EXPECT_EQ(again.Compressor().GetBandFrequency(0), 4990);
    EXPECT_EQ(again.Compressor().GetBandFrequency(1), 5000);
}

// The recorder's slot sequence on a window that is never shown.
TEST_F(MultiBandDialog, ARecorderSlotNeverShownProcesses)
{
    // Written before the editor loads its profile, so that the engine plays one band on "None" and
    // its output is the input, just delayed.
    WriteFileBytes(ConfigFileName(),
                   "[MultiBandDynamicCompressor]\nNumBands=1\nGain=1000000\n[0.MultiBandDynamicCompressor]\nIndex=0\n");
    const TEditedLive parts = EditedLive("fiMultiBandDynamic");
    TLiveEngine* live = parts.Engine.get();
    parts.Editor->LoadProfile("");
    live->SetSampleRate(48000);
    live->SetStereo(true);
    // Comes after rate and channel count, as the latency in frames depends on the rate.
    live->ResetRealTime();
    // The attack is not in the stored text, so its default of 5 ms holds: 5 × 48 = 240 frames,
    // less 1. A single band has none of the 63 extra frames seen with several.
    ASSERT_EQ(live->GetSampleDelay(), 239);
    const std::vector<float> l = SeededNoise(4000, 1, 0.7f), r = SeededNoise(4000, 2, 0.7f);
    std::vector<TStereoSample> frames(l.size());
    for (size_t i = 0; i < l.size(); ++i)
        frames[i] = {l[i], r[i]};
    for (size_t at = 0; at < frames.size(); at += 500)
        live->ProcessBlock(std::span(frames).subspan(at, 500));
    // The first 239 frames come from before the input began, so the comparison starts with the
    // first frame that has a source.
    for (size_t i = 239; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].Left, l[i - 239]) << i;
        ASSERT_EQ(frames[i].Right, r[i - 239]) << i;
    }
    std::vector<float> mono = l;
    live->ProcessMonoBlock(mono);
    // Frame 1000 lies beyond the latency, so its value comes from this block and not from the
    // stereo sound played before.
    EXPECT_EQ(mono[1000], l[1000 - 239]);
    EXPECT_FALSE((&parts.Editor->Window())->isVisible());
}

// The rack's multiband row keeps one dialog beside its engine; its latency is the rack's.
TEST_F(MultiBandDialog, TheRackRowRunsTheEngineTheDialogEdits)
{
    TEffectsForm rack(nullptr);
    TMultiBandDynamicCompressorForm* dialog = RackRowOn(rack);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    rack.Rack().ResetEffects();
    // The default attack of 5 ms is 220.5 frames, rounded to the even 220; less 1 plus 63 gives
    // 282.
    EXPECT_EQ(rack.Rack().GetSampleDelay(), 282);
    const TMultiBandLiveEngine* engine = RackEngine(rack);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->Processor().Stereo());
    dialog->BtnCfgOk->click();
    EXPECT_FALSE(dialog->isVisible()) << "OK puts the window aside";
    // The same window and engine as before OK: closing the dialog hides it and neither rebuilds
    // nor stops the effect.
    EXPECT_EQ(rack.EffectWindow(MultiBandRackRow), dialog);
    EXPECT_EQ(rack.Rack().Effect(MultiBandRackRow), engine) << "and the effect keeps running";
}

// In the rack, "None" chosen for the bands and the master at 0 dB play every tone as it came,
// the edges between the bands too.
TEST_F(MultiBandDialog, NoneOnTheBandsInTheRackPlaysEveryToneAsItCame)
{
    TEffectsForm rack(nullptr);
    TMultiBandDynamicCompressorForm* dialog = RackRowOn(rack);
    ASSERT_NE(dialog, nullptr);
    dialog->sedBands->SetValue(4);
    dialog->BandForms()[0]->coBoxMode->setCurrentIndex(0);
    // The master does not start at 0 dB, so it is set here; otherwise each tone would come out at
    // another level.
    dialog->MasterVolumeTrackBar->SetPos(0);
    rack.Rack().ResetEffects();
    const TMultiBandLiveEngine* engine = RackEngine(rack);
    ASSERT_NE(engine, nullptr);
    // Asked of the second channel, while the choice was made once in band 0, so this also shows
    // that both channels get it.
    for (int band = 0; band < 4; ++band)
        ASSERT_EQ(engine->Processor().GetBand(1, band)->Dynamics.Index, 0) << "linked bands follow band 0";
    // Skips the latency, 282 frames with the default attack, and 256 more for the filters to
    // settle and the previous tone to die away, as nothing is reset between tones.
    const int settle = rack.Rack().GetSampleDelay() + 256;
    for (const double hz : {40.0, 150.0, 400.0, 1000.0, 1100.0, 3700.0, 4000.0, 12000.0}) {
        // 4410 frames are left to measure, a tenth of a second: four full periods even at 40 Hz.
        const std::vector<float> tone = ::Sine(settle + 4410, hz, 44100, 0.5);
        std::vector<TStereoSample> frames(tone.size());
        // The right side is the left turned over, so sound leaking between the channels would
        // lower the level. It is turned back before the fit.
        for (size_t i = 0; i < tone.size(); ++i)
            frames[i] = {tone[i], -tone[i]};
        for (size_t at = 0; at < frames.size(); at += 512)
            rack.Rack().ProcessBlock(std::span(frames).subspan(at, std::min<size_t>(512, frames.size() - at)));
        std::vector<float> left, right;
        for (size_t i = size_t(settle); i < frames.size(); ++i) {
            left.push_back(frames[i].Left);
            right.push_back(-frames[i].Right);
        }
        // Just the fitted amplitude counts, so the delay does not matter. 0.1 dB allows a
        // deviation of about 1.2 %.
        EXPECT_NEAR(20 * std::log10(FitSine(left, hz, 44100).Amplitude / 0.5), 0, 0.1) << hz << " Hz, left";
        EXPECT_NEAR(20 * std::log10(FitSine(right, hz, 44100).Amplitude / 0.5), 0, 0.1) << hz << " Hz, right";
    }
}
