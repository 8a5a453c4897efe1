/*
 * Drives the limiter's settings window through its three uses: modal configuration, an offline run
 * over a range, and live editing of a running engine. In each, edited controls must reach the
 * curve of the window's own engine, while the settings file changes only on OK. The fixture starts
 * and ends every test without that file, so expected levels rest on the defaults or on values the
 * test sets. The live tests take their engine from the registry and compare its output with fixed
 * levels or with the window's engine.
 */
#include "filters/limiter/ArvFilterLimiter.h"

#include "filters/catalogue/ArvFilterProcessBlock.h"
#include "filterengines/catalogue/FilterEngineRegistry.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "platform/IniFile.h"
#include "support/EditedLive.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

const bool filterLimiterKeys = RegisterTxrKeys("arvfilterlimiter.txr", {"Processing"});
// The constant exists only so that the registration runs during static initialisation, before
// main. The window is handed over as a factory because a Qt widget cannot be built until a
// QApplication exists.
const bool filterLimiterWindow =
    RegisterTxrWindow("TLimiterFilterForm", [] { return std::make_unique<TLimiterFilterForm>(nullptr); });

std::string FilterLimiterStored(const std::string& aKey)
{
    // The file is opened afresh on each call, so the answer is what has been written by then; a
    // missing key gives a text no number can match.
    return TIniFile(ConfigFileName()).ReadString("LimiterFilter", aKey, "<none>");
}

struct LimiterForm : testing::Test {
    LimiterForm()
    {
        // The file must go before the form is built, or settings saved by an earlier test could
        // reach it.
        std::filesystem::remove(ConfigFileName());
        form = std::make_unique<TLimiterFilterForm>();
    }
    ~LimiterForm() override { std::filesystem::remove(ConfigFileName()); }
    std::unique_ptr<TLimiterFilterForm> form;
};

TEST_F(LimiterForm, RaisingTheSaturationLowersTheLimitsMaximumAndTheLimit)
{
    form->sedLimit->SetValue(90);
    form->sedSaturation->SetValue(25);
    // The maximum is 100 - 25 = 75, so the 90 set above is pulled down to 75, and the ceiling
    // becomes 75 + 25 = 100, full scale.
    EXPECT_EQ(form->sedLimit->MaxValue(), 75);
    EXPECT_EQ(form->sedLimit->Value(), 75);
    EXPECT_DOUBLE_EQ(form->Engine().Curve().LimitLevel(), 0.75);
    EXPECT_DOUBLE_EQ(form->Engine().Curve().CeilingLevel(), 1.0);
    // The saturation has to drop first: while it is 25, a limit of 100 would be held at 75.
    form->sedSaturation->SetValue(0);
    form->sedLimit->SetValue(100);
    EXPECT_EQ(form->sedLimit->Value(), 100);
    EXPECT_TRUE(form->Engine().Curve().HardLimit());
}

// OK saves the settings; Cancel keeps what was edited, unsaved, for the next run.
TEST_F(LimiterForm, ConfigureSavesOnOkAndKeepsEditsOnCancel)
{
    // The answer is queued before Configure, which does not return until its modal window is
    // closed.
    AnswerNextModal([this](QWidget*) {
        EXPECT_TRUE(form->CfgPanel->isVisible());
        EXPECT_FALSE(form->ProgressBarPanel->isVisible());
        EXPECT_FALSE(form->BtnMinimize->isVisible());
        form->sedLimit->SetValue(60);
        form->BtnCfgOk->click();
    });
    EXPECT_TRUE(form->Configure());
    EXPECT_EQ(FilterLimiterStored("Limit"), "60");

    AnswerNextModal([this](QWidget*) {
        form->sedLimit->SetValue(40);
        form->BtnCfgCancel->click();
    });
    EXPECT_FALSE(form->Configure());
    EXPECT_EQ(FilterLimiterStored("Limit"), "60");
    EXPECT_EQ(form->SettingsFromControls().Limit, 40);
    // The curve follows the cancelled edit, 40 / 100 = 0.4, although the file still holds 60.
    EXPECT_DOUBLE_EQ(form->Engine().Curve().LimitLevel(), 0.4);
}

TEST_F(LimiterForm, ExecuteLimitsTheRangeOfTheDocument)
{
    const std::vector<float> x = Sine(4000, 441, 44100, 1.0);
    TFFTNoiseTestDocument doc(x);
    form->Job.Store = &doc.Store();
    form->Job.RangeStart = 1000;
    form->Job.RangeEnd = 2999;
    EXPECT_TRUE(form->Execute());
    EXPECT_TRUE(form->Modified());
    const std::vector<float> y = doc.Channel(0);
    for (size_t i = 0; i < y.size(); ++i) {
        // Both ends of the range belong to it, so 2000 frames are limited, to the default ceiling
        // of 70 + 5 percent; frames outside must stay bit for bit the same.
        if (i >= 1000 && i <= 2999) {
            ASSERT_LE(std::fabs(y[i]), 0.75f + 1e-6f) << i;
        } else {
            ASSERT_EQ(y[i], x[i]) << i;
        }
    }
}

// The live window is the settings panel alone: OK saves and asks to be put aside (or closes
// without anyone to ask), Cancel closes; closing tells the owner.
TEST_F(LimiterForm, LiveWindowSavesHidesAndCloses)
{
    int hidden = 0, closed = 0;
    form->OnLiveHide = [&] { ++hidden; };
    form->OnLiveClose = [&] { ++closed; };
    form->ShowRealTimeAt(40, 50);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Live());
    EXPECT_TRUE(form->CfgPanel->isVisible());
    EXPECT_FALSE(form->ProgressBarPanel->isVisible());
    EXPECT_TRUE(form->BtnMinimize->isVisible());

    form->sedLimit->SetValue(55);
    form->BtnCfgOk->click();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(FilterLimiterStored("Limit"), "55");
    form->BtnMinimize->click();
    EXPECT_EQ(hidden, 2);
    EXPECT_EQ(closed, 0);

    form->BtnCfgCancel->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closed, 1);

    // With no hide handler there is nobody to bring the window back, so the minimise button is not
    // offered and OK takes the closing path, which raises closed to 2.
    form->OnLiveHide = nullptr;
    form->ShowRealTimeAt(40, 50);
    EXPECT_FALSE(form->BtnMinimize->isVisible());
    form->BtnCfgOk->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closed, 2);
}

TEST_F(LimiterForm, LiveBlocksOfAMonoDocumentCarryTheLimitedLeftValueOnTheRight)
{
    const std::unique_ptr<TLiveEngine> live = RegisteredFilterEngine("fiLimiter")->MakeLive("");
    live->SetStereo(false);
    live->ResetRealTime();
    EXPECT_EQ(live->GetSampleDelay(), 0);
    // The right values differ from the left ones, so a right side limited on its own would show:
    // frame 1 must give -0.75 on the right although 0.0 went in.
    std::vector<TStereoSample> frames = {{0.5f, 0.9f}, {-1.0f, 0.0f}, {0.9f, -0.2f}};
    live->ProcessBlock(frames);
    EXPECT_EQ(frames[0].Left, 0.5f);
    EXPECT_EQ(frames[0].Right, 0.5f);
    EXPECT_NEAR(frames[1].Right, -0.75f, 1e-5);
    EXPECT_EQ(frames[2].Right, frames[2].Left);
}

// The live limiter runs the settings its window shows: a value the user types reaches it at the
// next block, with the curve the window's own engine has; hiding or closing the window leaves it
// running with what it has.
TEST_F(LimiterForm, TheLiveWindowEditsTheRunningLimiter)
{
    const TEditedLive live = EditedLive("fiLimiter");
    ASSERT_NE(live.Engine, nullptr);
    auto& window = dynamic_cast<TLimiterFilterForm&>(live.Editor->Window());
    live.Engine->SetStereo(true);
    live.Engine->ResetRealTime();
    const std::vector<float> x = SeededNoise(2048, 3, 0.99f);
    // Feeds the same noise to the running limiter and to the reference engine and asks for exact
    // equality, sample by sample. The noise peaks near 0.99, well above both limits used here, so
    // engines with different limits give different output.
    const auto limited = [&](const TLimiterEngine& aReference) {
        std::vector<TStereoSample> heard, expected;
        for (const float v : x) {
            heard.push_back({v, -v});
            expected.push_back({v, -v});
        }
        live.Engine->ProcessBlock(heard);
        aReference.ProcessBlock(expected, true);
        return std::equal(heard.begin(), heard.end(), expected.begin(), expected.end(),
                          [](TStereoSample a, TStereoSample b) { return a.Left == b.Left && a.Right == b.Right; });
    };
    EXPECT_TRUE(limited(window.Engine())) << "the settings in use";
    // A copy, taken before the edit, keeps the old settings; a reference would follow the window
    // and make the later check for a difference meaningless.
    TLimiterEngine before = window.Engine();
    window.show();
    window.sedLimit->SetValue(40);
    ASSERT_EQ(window.Engine().Settings().Limit, 40);
    EXPECT_TRUE(limited(window.Engine())) << "the typed limit";
    EXPECT_FALSE(limited(before)) << "the edit was heard";
    window.close();
    EXPECT_TRUE(limited(window.Engine())) << "a closed window leaves the limiter as it was";
}

}   // namespace
