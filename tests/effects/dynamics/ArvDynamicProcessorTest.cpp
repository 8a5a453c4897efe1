/*
 * Drives the dynamic processor's window with real widgets and mouse events, and the sound engines
 * behind it with tones, comparing the two through their settings and levels. A test changes a
 * control or drags a curve point, then reads the outcome back from the form, its engine or the
 * settings file. That file is the state shared between windows: a form reads it when built and
 * writes it on OK, so the fixture clears it around each test. Curve points and meter levels count
 * dB below full scale, so a larger number is a quieter sound.
 */
#include "effects/dynamics/ArvDynamicProcessor.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "effects/dynamics/DynamicCurvePlot.h"
#include "filters/catalogue/EffectRegistry.h"
#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// The two constants exist for their initialisers, which register the text keys and the window
// before any test runs.
const bool dynamicProcessorKeys = RegisterTxrKeys(
    "arvdynamicprocessor.txr", {"DynamicCompressor", "None", "UserDefined", "VolumeBoost1", "VolumeBoost2",
                                "VolumeBoost3", "Compress2:3", "Compress1:2", "Compress1:3", "Compress1:4", "Auto-10dB",
                                "Effect", "AttackTime", "DecayTime", "HoldTime", "out", "inp"});
const bool dynamicProcessorWindow =
    RegisterTxrWindow("TDynamicProcessorForm", [] { return std::make_unique<TDynamicProcessorForm>(nullptr); });

std::string DynamicStored(const std::string& aKey)
{
    return TIniFile(ConfigFileName()).ReadString(DynamicSection, aKey, "<none>");
}

struct DynamicWindow : testing::Test {
    DynamicWindow()
    {
        // Must come before the form is built, as the constructor loads whatever settings the file
        // holds.
        std::filesystem::remove(ConfigFileName());
        form = std::make_unique<TDynamicProcessorForm>(nullptr);
    }
    ~DynamicWindow() override { std::filesystem::remove(ConfigFileName()); }
    void ShowForm()
    {
        // The size is set before showing because Plot() and Handle() derive their pixel positions
        // from the paint box.
        form->resize(300, 420);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), PatienceMs));
    }
    TDynamicCurvePlot Plot() const
    {
        return TDynamicCurvePlot::ForBox(form->PaintBox->width(), form->PaintBox->height());
    }
    // Points are counted from 0 here, while the settings keys and the test messages count from 1.
    // The position comes from the current settings, so ask again after each drag.
    QPoint Handle(int aPoint) const
    {
        const TDynamicPoint p = form->SettingsFromControls().Points[size_t(aPoint)];
        return {Plot().XOfIn(p.In), Plot().YOfOut(p.Out)};
    }
    // Presses on point Point's handle, drags to To and lets go, as the mouse does.
    void Drag(int aPoint, QPoint aTo) const
    {
        QTest::mousePress(form->PaintBox, Qt::LeftButton, {}, Handle(aPoint));
        QTest::mouseMove(form->PaintBox, aTo);
        QTest::mouseRelease(form->PaintBox, Qt::LeftButton, {}, aTo);
    }
    std::unique_ptr<TDynamicProcessorForm> form;
};

// A click on the unchanged curve makes it the user's; point 1 stays at full scale input, a point
// stops 1 dB short of its neighbours, and the compressor follows every move.
TEST_F(DynamicWindow, DraggedPointsKeepTheirEdgesAndSpacing)
{
    form->coBoxMode->setCurrentIndex(0);
    ShowForm();
    // Left and down both mean more dB below full scale. The 40 pixels to the left are refused and
    // the 30 down are kept.
    Drag(0, Handle(0) + QPoint(-40, 30));
    EXPECT_EQ(form->coBoxMode->currentIndex(), DynamicUserCurve);
    TDynamicCurve curve = form->SettingsFromControls().Points;
    EXPECT_EQ(curve[0].In, 0.0f) << "point 1 is held at the right edge";
    EXPECT_NEAR(curve[0].Out, Plot().OutOfY(Plot().YOfOut(0) + 30), 1e-4);
    EXPECT_GT(curve[0].Out, 5.0f);

    // In grows to the left, so pixel 0 asks for 90 dB, beyond the next point's In; the point stops
    // 1 dB short of it.
    Drag(4, {0, Handle(4).y()});   // far left: past point 6
    curve = form->SettingsFromControls().Points;
    EXPECT_EQ(curve[4].In, curve[5].In - 1);
    Drag(4, {form->PaintBox->width(), Handle(4).y()});   // far right: past point 4
    curve = form->SettingsFromControls().Points;
    EXPECT_EQ(curve[4].In, curve[3].In + 1);
    // Asks for the middle of the box and 50 pixels below it, so both coordinates have to be held
    // back.
    Drag(9, {form->PaintBox->width() / 2, form->PaintBox->height() + 50});
    curve = form->SettingsFromControls().Points;
    EXPECT_EQ(curve[9].In, 90.0f) << "point 10 is held at the left edge";
    EXPECT_EQ(curve[9].Out, 90.0f) << "held inside the area";
    // The engine already has the dragged points, without OK having been pressed.
    EXPECT_EQ(form->Engine().Settings().Points, curve);

    form->coBoxMode->setCurrentIndex(6);
    const TDynamicCurve builtIn = form->SettingsFromControls().Points;
    Drag(4, {0, 0});
    EXPECT_EQ(form->SettingsFromControls().Points, builtIn) << "a built-in curve does not move";
    EXPECT_EQ(form->coBoxMode->currentIndex(), 6);
}

// OK keeps the user's points in the settings file; the next window reads them back, rounded.
TEST_F(DynamicWindow, TheUserCurveComesBackInTheNextWindow)
{
    ShowForm();
    form->coBoxMode->setCurrentIndex(DynamicUserCurve);
    // A purely vertical move, so In stays at the 30 that is expected under Inp04 below.
    Drag(3, Handle(3) + QPoint(0, 25));
    form->sedAttackTime->SetValue(12);
    const TDynamicSettings edited = form->SettingsFromControls();
    form->BtnCfgOk->click();
    EXPECT_FALSE(form->isVisible()) << "no owner to hide it: OK closes";
    EXPECT_EQ(DynamicStored("Index"), "1");
    EXPECT_EQ(DynamicStored("Inp04"), "30");
    EXPECT_EQ(DynamicStored("Out04"), std::to_string(int(std::nearbyint(edited.Points[3].Out))));

    TDynamicProcessorForm again(nullptr);
    const TDynamicSettings back = again.SettingsFromControls();
    EXPECT_EQ(back.Index, DynamicUserCurve);
    EXPECT_EQ(back.Attack, 12);
    for (size_t i = 0; i < back.Points.size(); ++i) {
        EXPECT_EQ(back.Points[i].In, std::nearbyint(edited.Points[i].In)) << i;
        EXPECT_EQ(back.Points[i].Out, std::nearbyint(edited.Points[i].Out)) << i;
    }
    // 12 ms x 44.1 frames = 529.2, rounded to 529, less one frame: 528.
    EXPECT_EQ(again.Engine().GetSampleDelay(), int(std::nearbyint(12 * 44.1)) - 1);

    // Cancel returns to what is kept.
    again.coBoxMode->setCurrentIndex(8);
    // Curve 8 was chosen but never stored, so Cancel brings back the user curve with its rounded
    // points.
    again.BtnCfgCancel->click();
    EXPECT_EQ(again.coBoxMode->currentIndex(), DynamicUserCurve);
    EXPECT_EQ(again.SettingsFromControls().Points, back.Points);
}

// The recorder's slot makes the live window, loads the current settings and runs it without ever
// showing it: a mono run, then a stereo one in the same window, both on the curve.
TEST_F(DynamicWindow, ARecorderSlotNeverShownProcesses)
{
    // The fixture's form is already built by now; this curve is meant for the window that
    // EditedLive makes.
    WriteFileBytes(ConfigFileName(), "[DynamicCompressor]\nIndex=6\n");
    const TEditedLive parts = EditedLive("fiDynamic");
    // Borrowed: parts owns the engine and has to outlive this pointer.
    TLiveEngine* live = parts.Engine.get();
    parts.Editor->LoadProfile("");
    live->SetSampleRate(48000);
    // Peak of the second half only, which leaves out the delay and the follower's settling.
    const auto steadyDb = [](const std::vector<float>& aX) {
        float peak = 0;
        for (size_t i = aX.size() / 2; i < aX.size(); ++i)
            peak = std::max(peak, std::fabs(aX[i]));
        return 20 * std::log10(double(peak));
    };
    // An amplitude of 0.01 is -40 dB, so the -23 dB expected below means curve 6 lifts it by 17
    // dB.
    const std::vector<float> tone = Sine(48000, 1000, 48000, 0.01);
    for (const bool stereo : {false, true}) {
        live->SetStereo(stereo);
        live->ResetRealTime();
        // 5 ms at 48 kHz is 240 frames, less one.
        EXPECT_EQ(live->GetSampleDelay(), 239);
        std::vector<float> mono = tone;
        std::vector<TStereoSample> frames(tone.size());
        for (size_t i = 0; i < tone.size(); ++i)
            frames[i] = {tone[i], tone[i]};
        if (stereo) {
            // Blocks of 480 divide the 48000 frames evenly, so the last subspan ends exactly at
            // the end.
            for (size_t at = 0; at < frames.size(); at += 480)
                live->ProcessBlock(std::span(frames).subspan(at, 480));
            std::vector<float> right(frames.size());
            for (size_t i = 0; i < frames.size(); ++i) {
                mono[i] = frames[i].Left;
                right[i] = frames[i].Right;
            }
            EXPECT_NEAR(steadyDb(right), -23, 0.5) << "the right channel is processed after a mono run";
        } else {
            for (size_t at = 0; at < mono.size(); at += 480)
                live->ProcessMonoBlock(std::span(mono).subspan(at, 480));
        }
        EXPECT_NEAR(steadyDb(mono), -23, 0.5) << stereo;
    }
    EXPECT_FALSE((&parts.Editor->Window())->isVisible());
}

// The meter shows the follower's level, redrawn at most every 20 ms.
TEST_F(DynamicWindow, TheMeterFollowsTheLevelAtMostEvery20ms)
{
    uint32_t now = 0;
    form->SetClock([&] { return now; });
    TDynamicLiveEngine live(form->SettingsFromControls());
    form->ShowMeterOf(live.Meter());
    // Each call makes fresh frames, since the engine works in place. 0.1 is -20 dB, hence the
    // final reading of 20; 90 is the meter at rest.
    const auto feed = [&] {
        std::vector<TStereoSample> frames(4410, TStereoSample{0.1f, 0.1f});
        live.ProcessBlock(frames);
        form->UpdateMeter();
    };
    feed();
    EXPECT_EQ(form->MeterLevel(), 90) << "no 20 ms since the last redraw";
    now = 19;
    feed();
    EXPECT_EQ(form->MeterLevel(), 90);
    now = 20;
    feed();
    EXPECT_EQ(form->MeterLevel(), 20);
}

// The live window: OK keeps the settings and asks to be put aside, Minimise only asks, Cancel and
// closing tell the owner it closed.
TEST_F(DynamicWindow, LiveWindowKeepsHidesAndCloses)
{
    int hidden = 0, closed = 0;
    form->OnLiveHide = [&] { ++hidden; };
    form->OnLiveClose = [&] { ++closed; };
    form->ShowRealTimeAt(30, 40);
    EXPECT_TRUE(form->BtnMinimize->isVisible());
    form->sedDecayTime->SetValue(500);
    form->BtnCfgOk->click();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(DynamicStored("Decay"), "500");
    form->BtnMinimize->click();
    EXPECT_EQ(hidden, 2);
    form->BtnCfgCancel->click();
    // The closed count of 1 covers all three clicks: OK and Minimise added nothing to it.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closed, 1);
}

// The follower on tone bursts: it rises within about the attack time and, once the burst ends,
// holds for the hold time and falls 20 dB in ln 10 thirds of the decay time.
TEST_F(DynamicWindow, AttackAndDecayShapeTheFollowerOnToneBursts)
{
    struct TCase {
        int Attack, Hold, Decay;
    };
    // The second case changes only the attack against the first, the third only hold and decay.
    for (const TCase c : {TCase{5, 10, 100}, TCase{20, 10, 100}, TCase{5, 50, 400}}) {
        TDynamicSettings s;
        s.Attack = c.Attack;
        s.Hold = c.Hold;
        s.Decay = c.Decay;
        TDynamicCompressor engine;
        engine.SetSettings(s);
        const std::vector<float> burst = Sine(22050, 1000, 44100, 0.5);
        std::vector<float> levels;
        for (int i = 0; i < 44100; ++i) {
            const float x = i < 22050 ? burst[size_t(i)] : 0.0f;
            TStereoSample f{x, x};
            engine.ProcessFrame(f);
            levels.push_back(engine.Level());
        }
        const float steady = levels[22049];
        int rise = 0;
        // Levels fall as the sound gets louder, so this finds the first frame within 3 dB of the
        // steady level. It stops at frame 22049 at the latest, where the steady level was taken.
        while (levels[size_t(rise)] > steady + 3)
            ++rise;
        const double riseMs = rise / 44.1;
        EXPECT_GT(riseMs, 0.3 * c.Attack) << c.Attack;
        EXPECT_LT(riseMs, 1.5 * c.Attack) << c.Attack;
        int fall = 22050;
        while (levels[size_t(fall)] < steady + 20)
            ++fall;
        // 20 dB is a factor of 10, so the follower decays with a time constant of a third of the
        // decay time. Hold 10 and decay 100 give 441 + 3385 = 3826 frames; hold 50 and decay 400
        // give about 15744, which still fits in the 22050 frames of silence.
        const double expectedFall = c.Hold * 44.1 + std::log(10.0) * c.Decay * 44.1 / 3;
        EXPECT_NEAR(fall - 22050, expectedFall, 0.05 * expectedFall) << c.Hold << "/" << c.Decay;
    }
}

}   // namespace
