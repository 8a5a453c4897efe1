// The editor's format and speed pages in their window: a conversion chosen with the page's
// controls and confirmed or refused in its question, the speed controls that follow each other,
// a transposition with its undo or stopped part-way, what the pages show of a document, the
// resolution a converted document is saved with, and a mono document that a pseudo-stereo
// plug-in on the filter page needs in stereo.
#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/DitherOptions.h"
#include "controls/ArvProgressBar.h"
#include "controls/VclxButton.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "editor/WavEditorFormatPages.h"
#include "filedialogs/ArvLoadSaveWindow.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "platform/IniFile.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/Signals.h"
#include "support/Tools.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <cstring>

namespace {

const testing::Environment* const pseudoStereoPlugin = InstallTestPluginsFirst({"testpseudostereo"});

const bool formatPagesKeys = RegisterTxrKeys(
    "arveditor.txr", {"FormatConversion", "VinylConversion", "SpeedConversion", "PitchConversion", "WarnResample1",
                      "WarnResample2", "FmtCvtChangeSpeedTo", "ErrSpeedPreview", "QueryPseudoStereoMonoWarning"});

QRadioButton* FpItem(QGroupBox* aGroup, int aIndex)
{
    return aGroup->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).at(aIndex);
}

// The checked item of a group; -1 with none.
int FpCheckedItem(const QGroupBox* aGroup)
{
    const QList<QRadioButton*> items = aGroup->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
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
    // The speed page entered next shows the sheet whose button is down; the speed sheet behind
    // it has taken the new rate.
    ShowPage(editor->ui.TabFmtSpeed);
    EXPECT_TRUE(editor->ui.BtnFmtVinyl->Down());
    EXPECT_EQ(editor->ui.pgcSpeed->currentWidget(), editor->ui.tsFmtVinyl);
    EXPECT_EQ(editor->ui.FmtSpeedDestiLabel->text(), "22050 Hz");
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
    EXPECT_TRUE(editor->ui.FmtCvtSpeedLabel->text().endsWith("70.00 %"))
        << editor->ui.FmtCvtSpeedLabel->text().toStdString();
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

// The transposer buttons clicked with the mouse set the setting and show it; the editor opened
// again shows the stored choice, and an open one follows a choice made elsewhere.
TEST_F(FormatPages, TheTransposerButtonsAndTheSettingAgree)
{
    Open(FpTone(1000, 1000));
    const auto showPitchSheet = [this] {
        ShowPage(editor->ui.TabFmtSpeed);
        Click(editor->ui.BtnFmtPitch);
    };
    showPitchSheet();
    const int vinylSource = FpCheckedItem(editor->ui.rgSrcVinyl), vinylPlayed = FpCheckedItem(editor->ui.rgDesVinyl);
    ASSERT_GE(vinylSource, 0);
    for (const auto& [name, mode] : {std::pair{"rbTransposeAurivestra", 0}, std::pair{"rbTransposeDiracLE", 1},
                                     std::pair{"rbTransposeAurivestra", 0}}) {
        auto* button = editor->findChild<QRadioButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->isChecked()) << name;
        EXPECT_EQ(editor->ui.rbTransposeAurivestra->isChecked(), mode == 0) << name << ": one choice is shown";
        EXPECT_EQ(editor->ui.rbTransposeDiracLE->isChecked(), mode == 1) << name;
        EXPECT_EQ(cfg.TransposerMode, mode) << name;
        EXPECT_EQ(ReadIntFromFile(ConfigFileName(), "Flags", "TransposerMode", -1), mode) << name;
        EXPECT_EQ(editor->ui.FmtCbxTransposerQuality->isVisible(), mode == 1) << name;
        EXPECT_EQ(FpCheckedItem(editor->ui.rgSrcVinyl), vinylSource) << name << ": the vinyl speeds stay";
        EXPECT_EQ(FpCheckedItem(editor->ui.rgDesVinyl), vinylPlayed) << name;
    }

    delete editor.data();
    Show();
    showPitchSheet();
    EXPECT_TRUE(editor->ui.rbTransposeAurivestra->isChecked()) << "opened again";
    EXPECT_FALSE(editor->ui.rbTransposeDiracLE->isChecked());

    ASSERT_TRUE(SetTransposerSettings(cfg, 1, 2));   // as the settings dialog stores it
    editor->ApplyConfigAgain();
    EXPECT_TRUE(editor->ui.rbTransposeDiracLE->isChecked());
    EXPECT_EQ(editor->ui.FmtCbxTransposerQuality->currentIndex(), 2);
    EXPECT_TRUE(editor->ui.FmtCbxTransposerQuality->isVisible());
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), "Flags", "TransposerQuality", -1), 2) << "showing writes nothing else";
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

// A transposition stopped part-way asks, as a stopped filter does, whether to undo it: Yes gives
// back the document as it was; No keeps the transposed beginning beside the untouched rest, and
// its one undo step restores the original.
class PitchStopped : public FormatPages, public testing::WithParamInterface<bool> {};

TEST_P(PitchStopped, AsksWhetherToUndoThePartlyTransposedDocument)
{
    const bool undoIt = GetParam();
    // A minute of tone: long enough for the cancel to land part-way.
    const TFrames frames = FpTone(60 * 44100, 1005);
    Open(frames);
    ShowPage(editor->ui.TabFmtSpeed);
    Click(editor->ui.BtnFmtPitch);
    editor->ui.FmtPitchTrackBar->SetPos(12);
    const QString caption = QString::fromStdString(EditorText("PitchConversion"));
    bool cancelled = false;
    QStringList asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked.append(box->text());
            ClickMessageBox(box, undoIt ? QMessageBox::Yes : QMessageBox::No);
            return;
        }
        // The transposition's own progress, not the undo copy's before it, once a tenth is done.
        auto* progress = editor->findChild<TProgressBarForm*>();
        if (!cancelled && progress && progress->Caption().startsWith(caption) && progress->Progress() >= 10) {
            cancelled = true;
            progress->findChild<TVclxButton*>("BtnCancel")->click();
        }
    });
    poll.start(0);
    Click(editor->ui.BtnFmtSpeedStart);
    poll.stop();
    ASSERT_TRUE(cancelled) << "the transposition ended before it could be stopped";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.front().contains(QString::fromStdString(EditorText("MsgUndoLastAction"))))
        << asked.front().toStdString();
    EXPECT_EQ(editor->findChild<TProgressBarForm*>(), nullptr);
    if (undoIt) {
        EXPECT_TRUE(HoldsFrames(wav, frames));
        EXPECT_FALSE(wav.Modified);
        return;
    }
    ASSERT_EQ(wav.NumSamples, int64_t(frames.size()));
    EXPECT_FALSE(SameFrame(wav.Store->GetFrame(44100), frames[44100])) << "the beginning is transposed";
    for (int64_t i = wav.NumSamples - 44100; i < wav.NumSamples; ++i)
        ASSERT_TRUE(SameFrame(wav.Store->GetFrame(i), frames[size_t(i)])) << "frame " << i << " past the stop";
    ExpectUndoRestores(frames);
}

INSTANTIATE_TEST_SUITE_P(Answer, PitchStopped, testing::Bool(),
                         [](const auto& aInfo) { return aInfo.param ? "Undo" : "Keep"; });

// A 16-bit document converted on the format page to another resolution is saved with it, as the
// main window saves an editor's document in place: outside tools read the bits and the sample
// format from the file, and sox reads back the frames.
struct TFpSavedFormat {
    const char* Name;
    int BitsItem;
    bool Float;
    const char* SoxEncoding;
    const char* Codec;
    const char* SampleFormat;
    const char* Bits;
};

class SavedResolution : public FormatPages, public testing::WithParamInterface<TFpSavedFormat> {};

// The value of Key in ffprobe's report of the first stream.
std::string FpProbed(const std::string& aReport, const std::string& aKey)
{
    const size_t at = aReport.find("\n" + aKey + "=");
    if (at == std::string::npos)
        return {};
    const size_t from = at + aKey.size() + 2;
    return aReport.substr(from, aReport.find('\n', from) - from);
}

TEST_P(SavedResolution, ShowsInTheSavedFile)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "soxi", "ffprobe");
    const TFpSavedFormat& c = GetParam();
    const TFrames frames = FpTone(22050, 1000);
    Open(frames);
    ShowPage(editor->ui.TabFmtCvt);
    FpItem(editor->ui.rgDesBits, c.BitsItem)->click();
    if (c.Float)
        Click(editor->ui.cbDesFloat);
    const auto confirmed = AnswerMessageBoxes({QMessageBox::Yes});
    Click(editor->ui.BtnFmtCvtStart);
    ASSERT_EQ(confirmed->size(), 1);
    ASSERT_TRUE(wav.Modified);

    const std::string file = docs.Dir.File("saved.wav");
    const TWavSaveDialogDitherOptions dither = ReadDitherOptions(TIniFile(ConfigFileName()));
    std::string why;
    ASSERT_TRUE(SaveAudioFile(editor, file, nullptr, wav, 0, wav.NumSamples - 1, wav.FileType, wav.FileFormat, false,
                              cfg, file, true, {}, nullptr, &dither, &why))
        << why;
    const auto soxi = [&file](const char* aOption) {
        const TToolResult read = RunTool("soxi", {aOption, file});
        EXPECT_EQ(read.ExitCode, 0) << read.Err;
        return read.Out.substr(0, read.Out.find('\n'));
    };
    EXPECT_EQ(soxi("-b"), c.Bits);
    EXPECT_EQ(soxi("-e"), c.SoxEncoding);
    EXPECT_EQ(soxi("-s"), std::to_string(frames.size()));
    const TToolResult probe = RunTool("ffprobe", {"-v", "error", "-show_streams", file});
    ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
    EXPECT_EQ(FpProbed(probe.Out, "codec_name"), c.Codec);
    EXPECT_EQ(FpProbed(probe.Out, "sample_fmt"), c.SampleFormat);
    EXPECT_EQ(FpProbed(probe.Out, "bits_per_sample"), c.Bits);

    // The frames as sox reads them, 24 bits within their last bits (dither).
    const std::string raw = docs.Dir.File("saved.f32");
    ASSERT_EQ(RunTool("sox", {file, "-t", "f32", raw}).ExitCode, 0);
    const std::string bytes = ReadFileBytes(raw);
    ASSERT_EQ(bytes.size(), frames.size() * 2 * sizeof(float));
    // sox passes samples through its 32-bit integers: floats come back within a few of their last bits.
    const float tolerance = c.Float ? 1e-7f : 4.0f / 8388608;
    for (size_t i = 0; i < frames.size(); ++i) {
        float read[2];
        std::memcpy(read, bytes.data() + i * sizeof(read), sizeof(read));
        ASSERT_NEAR(read[0], frames[i].Left, tolerance) << "frame " << i;
        ASSERT_NEAR(read[1], frames[i].Right, tolerance) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SavedResolution,
    testing::Values(TFpSavedFormat{"Int24", 2, false, "Signed Integer PCM", "pcm_s24le", "s32", "24"},
                    TFpSavedFormat{"Float32", 3, true, "Floating Point PCM", "pcm_f32le", "flt", "32"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A pseudo-stereo plug-in chosen on the filter page for a mono document asks first: Yes makes the
// document stereo through the format page and then runs the plug-in over it; No runs nothing.
class PseudoStereoOnMono : public FormatPages, public testing::WithParamInterface<bool> {};

TEST_P(PseudoStereoOnMono, ConvertsToStereoFirstOrLeavesTheDocument)
{
    const bool convert = GetParam();
    InstallTestPlugin("testpseudostereo");
    TFrames frames = FpTone(30000, 1000);
    for (TStereoSample& f : frames)
        f.Right = f.Left;
    Open(frames, false);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->CategoryButtons[PluginFilterCategory - 1]->click();
    const QList<QListWidgetItem*> found = page->lBoxFilter->findItems("Test gain 32", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    ASSERT_TRUE(found.front()->flags() & Qt::ItemIsEnabled) << found.front()->toolTip().toStdString();
    page->lBoxFilter->setCurrentItem(found.front());
    auto* plugin = dynamic_cast<TPluginFilterForm*>(page->SelectedForm());
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(plugin->GetShortName(), "Pseudostereo");
    plugin->SetParameter(2, 500);   // half the level: the plug-in's mark on the document

    const auto answers =
        AnswerMessageBoxes(convert ? std::vector{QMessageBox::Yes, QMessageBox::Yes} : std::vector{QMessageBox::No});
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers->size() == (convert ? 2 : 1); }, PatienceMs));
    EXPECT_EQ(answers->front().toStdString(), EditorText("QueryPseudoStereoMonoWarning"));
    if (!convert) {
        QTest::qWait(50);
        EXPECT_EQ(ended, before) << "nothing ran";
        EXPECT_FALSE(wav.Stereo);
        EXPECT_FALSE(wav.Modified);
        EXPECT_TRUE(HoldsFrames(wav, frames));
        return;
    }
    EXPECT_EQ(answers->back().toStdString(), EditorText("WarnResample2"));
    // The conversion and then the filter each end a long operation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == before + 2; }, PatienceMs));
    EXPECT_TRUE(wav.Stereo);
    EXPECT_TRUE(wav.Modified);
    ASSERT_EQ(wav.NumSamples, int64_t(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        const TStereoSample f = wav.Store->GetFrame(int64_t(i));
        ASSERT_FLOAT_EQ(f.Left, 0.5f * frames[i].Left) << "frame " << i;
        ASSERT_FLOAT_EQ(f.Right, 0.5f * frames[i].Left) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Answer, PseudoStereoOnMono, testing::Bool(),
                         [](const auto& aInfo) { return aInfo.param ? "Yes" : "No"; });

}   // namespace
