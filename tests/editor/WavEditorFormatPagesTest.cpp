// The editor's format and speed pages in their window: a conversion chosen with the page's
// controls and confirmed or refused in its question, the speed controls that follow each other,
// a transposition with its undo, and what the pages show of a document.
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "editor/WavEditorFormatPages.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/ModalAnswers.h"
#include "support/Signals.h"
#include "support/TxrCoverage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

const bool formatPagesKeys = RegisterTxrKeys(
    "arveditor.txr", {"FormatConversion", "VinylConversion", "SpeedConversion", "PitchConversion", "WarnResample1",
                      "WarnResample2", "FmtCvtChangeSpeedTo", "ErrSpeedPreview", "QueryPseudoStereoMonoWarning"});

QRadioButton* FpItem(QGroupBox* aGroup, int aIndex)
{
    return aGroup->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).at(aIndex);
}

TFrames FpTone(int64_t aFrames, double aHz)
{
    const std::vector<float> tone = Sine(aFrames, aHz, 44100, 0.5);
    TFrames frames(static_cast<size_t>(aFrames));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {tone[i], tone[i] * 0.5f};
    return frames;
}

class FormatPages : public EditorWindow {
protected:
    void ShowPage(QWidget* aPage)
    {
        editor->ui.pgc->setCurrentWidget(aPage);
        ASSERT_EQ(editor->ui.pgc->currentWidget(), aPage);
    }
};

TEST_F(FormatPages, HalfRateMonoChosenOnThePageConvertsAfterTheQuestion)
{
    const TFrames frames = FpTone(50001, 1000);
    Open(frames);
    ShowPage(editor->ui.TabFmtCvt);
    EXPECT_TRUE(FpItem(editor->ui.rgSrcFrequency, 5)->isChecked()) << "44100 Hz shown as the source";
    EXPECT_TRUE(FpItem(editor->ui.rgSrcSound, 1)->isChecked());
    FpItem(editor->ui.rgDesFrequency, 3)->click();   // 22050 Hz
    FpItem(editor->ui.rgDesSound, 0)->click();       // mono

    // Refused: nothing changes.
    const auto refused = AnswerMessageBoxes({QMessageBox::No});
    Click(editor->ui.BtnFmtCvtStart);
    ASSERT_EQ(refused->size(), 1);
    EXPECT_EQ(refused->front().toStdString(), EditorText("WarnResample2"));
    EXPECT_TRUE(HoldsFrames(wav, frames));
    EXPECT_EQ(wav.Frequency, 44100);
    EXPECT_FALSE(wav.Modified);

    const auto confirmed = AnswerMessageBoxes({QMessageBox::Yes});
    Click(editor->ui.BtnFmtCvtStart);
    ASSERT_EQ(confirmed->size(), 1);
    EXPECT_EQ(wav.Frequency, 22050);
    EXPECT_FALSE(wav.Stereo);
    EXPECT_EQ(wav.NumSamples, 25001);
    EXPECT_TRUE(wav.Modified);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
    EXPECT_EQ(editor->WaveView().NumSamples(), 25001);
    // The page now shows the new format as the source.
    EXPECT_TRUE(FpItem(editor->ui.rgSrcFrequency, 3)->isChecked());
    EXPECT_TRUE(FpItem(editor->ui.rgSrcSound, 0)->isChecked());
    EXPECT_EQ(editor->ui.sedFmtSpeedSource->Value(), 22050);
}

TEST_F(FormatPages, TheFloatBoxIsOnlyForThirtyTwoBitsOfAWaveFile)
{
    Open(FpTone(1000, 1000));
    ShowPage(editor->ui.TabFmtCvt);
    FpItem(editor->ui.rgDesBits, 3)->click();
    EXPECT_TRUE(editor->ui.cbDesFloat->isEnabled());
    editor->ui.cbDesFloat->click();
    FpItem(editor->ui.rgDesBits, 2)->click();
    EXPECT_FALSE(editor->ui.cbDesFloat->isEnabled());
    EXPECT_FALSE(editor->ui.cbDesFloat->isChecked());
}

TEST_F(FormatPages, SpeedBarAndSourceRateFollowEachOther)
{
    Open(FpTone(1000, 1000));
    ShowPage(editor->ui.TabFmtSpeed);
    Click(editor->ui.BtnFmtSpeed);
    ASSERT_EQ(editor->ui.pgcSpeed->currentWidget(), editor->ui.tsFmtSpeed);
    editor->ui.FmtSpeedTrackBar->SetPos(40);
    EXPECT_EQ(editor->ui.sedFmtSpeedSource->Value(), 63000);
    EXPECT_TRUE(editor->ui.FmtCvtSpeedLabel->text().endsWith("70.00 %")) << editor->ui.FmtCvtSpeedLabel->text().toStdString();
    editor->ui.FmtSpeedTrackBar->SetPos(150);
    EXPECT_EQ(editor->ui.sedFmtSpeedSource->Value(), 29400);
    editor->ui.sedFmtSpeedSource->SetValue(88200);
    EXPECT_EQ(editor->ui.FmtSpeedTrackBar->Pos(), 0);
    // The transposer choice shows only with the pitch held.
    EXPECT_FALSE(editor->ui.rbTransposeDiracLE->isVisible());
    Click(editor->ui.cbHoldPitch);
    EXPECT_TRUE(editor->ui.rbTransposeDiracLE->isVisible());
}

TEST_F(FormatPages, SpeedOfHalfTheRateDoublesTheLengthWithoutUndo)
{
    Open(FpTone(20000, 1000));
    ShowPage(editor->ui.TabFmtSpeed);
    Click(editor->ui.BtnFmtSpeed);
    editor->ui.sedFmtSpeedSource->SetValue(88200);
    const auto answers = AnswerMessageBoxes({QMessageBox::Yes});
    Click(editor->ui.BtnFmtSpeedStart);
    ASSERT_EQ(answers->size(), 1);
    EXPECT_EQ(wav.NumSamples, 40000);
    EXPECT_EQ(wav.Frequency, 44100);
    EXPECT_FALSE(editor->Undo().CanUndo());
}

TEST_F(FormatPages, AnOctaveUpKeepsTheLengthAndUndoesBitExact)
{
    const TFrames frames = FpTone(30000, 1000);
    Open(frames);
    ShowPage(editor->ui.TabFmtSpeed);
    Click(editor->ui.BtnFmtPitch);
    editor->ui.FmtPitchTrackBar->SetPos(12);
    EXPECT_EQ(editor->ui.FmtPitchPanel->text(), "# 12");
    Click(editor->ui.BtnFmtSpeedStart);
    EXPECT_EQ(wav.NumSamples, int64_t(frames.size()));
    EXPECT_FALSE(HoldsFrames(wav, frames));
    EXPECT_EQ(editor->ui.pgc->currentWidget(), editor->ui.TabEditor);
    ExpectUndoRestores(frames);
}

TEST_F(FormatPages, VinylChoicesAreKeptAndOtherStoredSpeedsReadAsDefaults)
{
    ASSERT_TRUE(WriteEditorInt("SpeedVinylSourceFrequency", 34));
    ASSERT_TRUE(WriteEditorInt("SpeedVinylDestinationFrequency", 16));
    Open(FpTone(1000, 1000));
    EXPECT_TRUE(FpItem(editor->ui.rgSrcVinyl, 3)->isChecked()) << "34 is no speed: 78";
    EXPECT_TRUE(FpItem(editor->ui.rgDesVinyl, 0)->isChecked());
    FpItem(editor->ui.rgSrcVinyl, 1)->click();
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), EditorSection, "SpeedVinylSourceFrequency", 0), 33);
}

}   // namespace
