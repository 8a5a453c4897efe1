/*
 * Runs the gap filter's window over a whole document with a silent stretch cut into a tone, and
 * checks that the stretch is filled and counted.
 */
#include "filters/gap/ArvFilterGap.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool filterGapKeys = RegisterTxrKeys("arvfiltergap.txr", {"processing1", "processing2"});
const bool filterGapWindow =
    RegisterTxrWindow("TGapFilterForm", [] { return std::make_unique<TGapFilterForm>(nullptr); });

TEST(GapForm, ExecuteBridgesADropoutOfTheRange)
{
    std::filesystem::remove(ConfigFileName());
    std::vector<float> x = Sine(44100, 441, 44100, 0.5);
    std::fill(x.begin() + 20000, x.begin() + 20882, 0.0f);
    TFFTNoiseTestDocument doc(x);
    TGapFilterForm form;
    form.Job.Store = &doc.Store();
    form.Job.RangeEnd = 44099;
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(form.Modified());
    EXPECT_EQ(form.Engine().BridgedGaps(), 2);   // the same gap in each channel
    // Frame 20441 is the middle of the zeroed 20000 to 20881, so a level above 0.1 there can only
    // come from the bridge.
    EXPECT_GT(std::fabs(doc.Channel(0)[20441]), 0.1f);
}

}   // namespace
