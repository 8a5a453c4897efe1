/*
 * Checks that values confirmed in the noise filter's set-up dialog reach the audio. The dialog is
 * filled in and accepted, the form then processes one copy of a noise signal, and a bare engine
 * given the same settings processes another. The two results must match sample for sample.
 */
#include "filters/dnr/ArvFilterDnr.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool filterDnrKeys = RegisterTxrKeys("arvfilterdnr.txr", {"Processing"});
const bool filterDnrWindow = RegisterTxrWindow("TDNRFilter", [] { return std::make_unique<TDNRFilter>(nullptr); });

// Settings confirmed in the set-up dialog are what the next run uses.
TEST(DNRForm, ConfirmedSettingsTakeEffectInTheNextRun)
{
    std::filesystem::remove(ConfigFileName());
    TDNRFilter form;
    AnswerNextModal([&form](QWidget*) {
        form.sedFiltergrad->SetValue(20);
        // The control counts in percent and the settings in fractions: 12.3 here is the 0.123
        // expected below.
        form.sedTriggerLevel->SetValue(12.3);
        form.sedAttackTime->SetValue(5);
        form.sedDecayTime->SetValue(300);
        form.CfgBtnOk->click();
    });
    ASSERT_TRUE(form.Configure());
    const TDNRSettings confirmed{20, 0.123, 5, 300};
    EXPECT_EQ(form.SettingsFromControls(), confirmed);

    const std::vector<float> x = SeededNoise(20000, 3, 0.05f);
    TFFTNoiseTestDocument byForm(x), byEngine(x);
    // Both sides must be given the same rate, here and on the engine below, or the outputs could
    // not be compared exactly.
    form.SetSampleRate(22050);
    form.Job.Store = &byForm.Store();
    form.Job.RangeEnd = 19999;
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(form.Modified());

    TDNRFilterEngine engine;
    engine.SetSampleRate(22050);
    engine.SetSettings(confirmed);
    TStopAtSink sink;
    TFilterRun run(byEngine.Store(), {0, 19999}, {true, {true, true}}, sink);
    ASSERT_EQ(engine.Run(run), TTaskOutcome::Done);
    EXPECT_EQ(byForm.Channel(0), byEngine.Channel(0));
    // Without this check the test would also pass if neither run changed a sample.
    EXPECT_NE(byForm.Channel(0), x);
    std::filesystem::remove(ConfigFileName());
}

}   // namespace
