/*
 * Runs the DC offset filter through its form on a 1000-frame document that holds 0.2 in both
 * channels. The fixture ties a fresh form to the document through Job, and the tests call Execute
 * and then read back the outcome, the modified flag and the samples. The constants at the top
 * register the form and its texts for the text coverage check.
 */
#include "filters/dcoffset/ArvFilterDCOffset.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool filterDCOffsetKeys = RegisterTxrKeys("arvfilterdcoffset.txr", {"Processing"});
const bool filterDCOffsetWindow =
    RegisterTxrWindow("TDCOffsetFilter", [] { return std::make_unique<TDCOffsetFilter>(nullptr); });

struct DCOffsetForm : testing::Test {
    DCOffsetForm()
    {
        // Removed before the form is made, so that settings stored by an earlier test cannot reach
        // it.
        std::filesystem::remove(ConfigFileName());
        form = std::make_unique<TDCOffsetFilter>();
        form->Job.Store = &doc.Store();
        form->Job.RangeStart = 0;
        form->Job.RangeEnd = 999;
        form->Job.DocumentLength = 1000;
    }
    ~DCOffsetForm() override { std::filesystem::remove(ConfigFileName()); }
    // The order of these members matters: doc is built from x, and form, which points at doc's
    // store, is destroyed first.
    std::vector<float> x = std::vector<float>(1000, 0.2f);
    TFFTNoiseTestDocument doc{x};
    std::unique_ptr<TDCOffsetFilter> form;
};

// A stereo document with one channel switched off is refused: with a user, by the channel
// error box; unattended, silently with the reason kept. Either way nothing is written.
TEST_F(DCOffsetForm, RefusesAStereoRunWithOneChannelDisabled)
{
    form->SetChannelEnabled(1, false);
    QString shown;
    // Set up before Execute, because the box is modal: the lambda notes its text and accepts it,
    // so the run can return.
    AnswerNextMessageBox([&shown](QMessageBox* aBox) {
        shown = aBox->text();
        aBox->accept();
    });
    EXPECT_FALSE(form->Execute());
    const std::string expected =
        TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr").GetText("ErrMsgChannelSelection");
    EXPECT_EQ(shown.toStdString(), expected);
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(form->RunResult(), TTaskOutcome::Failed);
    EXPECT_EQ(doc.Channel(0), x);

    form->Job.Unattended = true;
    EXPECT_FALSE(form->Execute());
    EXPECT_EQ(form->RunResult(), TTaskOutcome::Failed);
    EXPECT_EQ(doc.Channel(1), x);
}

TEST_F(DCOffsetForm, RemovesTheOffsetOfBothChannels)
{
    EXPECT_TRUE(form->Execute());
    EXPECT_TRUE(form->Modified());
    EXPECT_NEAR(doc.Channel(0)[999], 0.0f, 1e-6f);
    EXPECT_NEAR(doc.Channel(1)[999], 0.0f, 1e-6f);
}

}   // namespace
