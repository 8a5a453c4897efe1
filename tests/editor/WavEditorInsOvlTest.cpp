#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditorDlgInsOvl.h"
#include "editor/EditorWindowTest.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "platform/WavIOFactoryType.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/PulseTestSink.h"
#include "support/ScopedEnv.h"
#include "support/SinkMonitor.h"
#include "support/SoundTestServers.h"
#include "support/Tools.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace {

class EditorInsOvl : public EditorWindow {
protected:
    // Copies 100..299 to the clipboard and puts the cursor at 500 of a 1000-frame document.
    void SetUp() override
    {
        ASSERT_TRUE(WriteBoolToFile(ConfigFileName(), "Editor", "ExtraOverlayMode", false));
        Open(original);
        Select(100, 299);
        Click(editor->ui.BtnCopy);
        ASSERT_EQ(clip.Length(), 200);
        editor->SetCursorPosition(500);
        editor->UpdateControls(true);
    }
    // Answers the window in samples with the fades and mode given; an overlay mixes both
    // channels at full volume, whatever the window kept from earlier uses.
    void Answer(int aTopGap, int aEndGap, bool aOverlay)
    {
        AnswerNextModal([=](QWidget* aWindow) {
            auto* dlg = qobject_cast<TWavEditorDlgInsOvl*>(aWindow);
            ASSERT_NE(dlg, nullptr);
            dlg->SetSampleMode(true);
            dlg->ui.sedTopGap->SetValue(aTopGap);
            dlg->ui.sedEndGap->SetValue(aEndGap);
            (aOverlay ? dlg->ui.rbOverlayFadeData : dlg->ui.rbInsertFadeData)->click();
            dlg->ui.rbOverlayMix->setChecked(true);
            dlg->ui.sedOverlayVolume->SetValue(dlg->OverlayVolumeMode() == volDB ? 0 : 100);
            dlg->ui.cbMixLeftChannel->setChecked(true);
            dlg->ui.cbMixRightChannel->setChecked(true);
            dlg->ui.cbMixStereoToMonoChannel->setChecked(false);
            dlg->ui.BtnOk->click();
        });
    }

    // Chooses File in the open dialog, then answers the insert window as Answer does.
    void AnswerOpenDialog(const std::string& aFile, int aTopGap, int aEndGap, bool aOverlay)
    {
        AnswerNextModal([=, this](QWidget* aWindow) {
            auto* dialog = qobject_cast<QFileDialog*>(aWindow);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "WavOpenDialog");
            QObject::connect(dialog, &QDialog::finished, editor, [=, this] { Answer(aTopGap, aEndGap, aOverlay); });
            ChooseFileInDialog(dialog, QString::fromStdString(aFile));
        });
    }
    // The frames of a file as sox reads them, as floats.
    static TFrames SoxFrames(const std::string& aFile)
    {
        const std::string rawFile = aFile + ".f32";
        const TToolResult converted = RunTool("sox", {aFile, "-t", "f32", "-c", "2", rawFile});
        EXPECT_EQ(converted.ExitCode, 0) << converted.Err;
        std::ifstream in(rawFile, std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TFrames frames(raw.size() / sizeof(TStereoSample));
        std::memcpy(frames.data(), raw.data(), frames.size() * sizeof(TStereoSample));
        return frames;
    }

    const TFrames original = TEditorDocs::Pattern(1000);
};

TEST_F(EditorInsOvl, SpecialPasteInsertsTheClipboardWithFades)
{
    Answer(20, 30, false);
    const int endedBefore = ended;
    Click(editor->ui.BtnSpecialPaste);
    ASSERT_EQ(wav.NumSamples, 1150);
    for (int64_t i = 0; i < 500; ++i)
        ASSERT_TRUE(SameFrame(wav.Store->GetFrame(i), original[size_t(i)])) << i;
    for (int64_t i = 520; i < 670; ++i)   // the clipboard's frames between the fades
        ASSERT_TRUE(SameFrame(wav.Store->GetFrame(i), original[size_t(i - 400)])) << i;
    for (int64_t i = 700; i < 1150; ++i)   // the document goes on after the fade-out
        ASSERT_TRUE(SameFrame(wav.Store->GetFrame(i), original[size_t(i - 150)])) << i;
    EXPECT_TRUE(editor->ui.rbInsertFadeData->isChecked());
    EXPECT_EQ(ended, endedBefore + 1);
    ExpectUndoRestores(original);
}

TEST_F(EditorInsOvl, AnOverlayFromTheExtraPageIsRememberedAsTheMode)
{
    Answer(0, 0, true);
    Click(editor->ui.BtnInsOvlClipBoard);
    ASSERT_EQ(wav.NumSamples, 1000);
    const TStereoSample mixed = wav.Store->GetFrame(600);
    EXPECT_FLOAT_EQ(mixed.Left, original[600].Left + original[200].Left);
    EXPECT_TRUE(editor->ui.rbOverlayFadeData->isChecked());
    EXPECT_TRUE(ReadBoolFromFile(ConfigFileName(), "Editor", "ExtraOverlayMode", false));
    ExpectUndoRestores(original);
}

TEST_F(EditorInsOvl, TheClipboardCommandsNeedAClipboard)
{
    clip.Clear();
    editor->UpdateControls(true);
    EXPECT_FALSE(editor->ui.BtnSpecialPaste->isEnabled());
    EXPECT_FALSE(editor->ui.BtnInsOvlClipBoard->isEnabled());
    EXPECT_FALSE(editor->ui.BtnInsOvlEditor->isEnabled());   // no other editor is open
    EXPECT_FALSE(editor->ui.BtnInsOvlFile->toolTip().startsWith('#'));
}

// A file chosen in the open dialog is the source, whole: inserted at the cursor (without fades,
// exactly its frames) or laid over the document.
TEST_F(EditorInsOvl, AFileFromTheOpenDialogIsInsertedOrLaidOver)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string file = docs.Dir.File("piece.wav");
    ASSERT_EQ(RunTool("sox", {"-r", "44100", "-c", "2", "-n", "-b", "16", file, "synth", "300s", "sine", "440", "sine",
                              "660", "gain", "-6"})
                  .ExitCode,
              0);
    const TFrames piece = SoxFrames(file);
    ASSERT_EQ(piece.size(), 300u);

    ASSERT_TRUE(editor->ui.BtnInsOvlFile->isEnabled());
    AnswerOpenDialog(file, 0, 0, false);
    Click(editor->ui.BtnInsOvlFile);
    ASSERT_EQ(wav.NumSamples, 1300);
    for (int64_t i = 0; i < 1300; ++i) {
        const TStereoSample want = i < 500   ? original[size_t(i)]
                                   : i < 800 ? piece[size_t(i - 500)]
                                             : original[size_t(i - 300)];
        ASSERT_NEAR(wav.Store->GetFrame(i).Left, want.Left, 1e-6) << i;
        ASSERT_NEAR(wav.Store->GetFrame(i).Right, want.Right, 1e-6) << i;
    }
    EXPECT_EQ(editor->findChild<TWavEditorDlgInsOvl*>()->ui.InsPanel->toolTip(), "piece.wav");
    ExpectUndoRestores(original);

    editor->ui.rbOverlayFadeData->setChecked(true);
    editor->SetCursorPosition(100);
    AnswerOpenDialog(file, 0, 0, true);
    Click(editor->ui.BtnInsOvlFile);
    ASSERT_EQ(wav.NumSamples, 1000);
    for (int64_t i = 0; i < 1000; ++i) {
        const bool under = i >= 100 && i < 400;
        ASSERT_NEAR(wav.Store->GetFrame(i).Left, original[size_t(i)].Left + (under ? piece[size_t(i - 100)].Left : 0),
                    1e-6)
            << i;
    }
}

// A source at another rate would play at another speed: the user is asked first, and a No
// leaves the document alone.
TEST_F(EditorInsOvl, ASourceAtAnotherRateIsInsertedOnlyAfterAWarning)
{
    TWav otherWav;
    docs.Make(otherWav, TEditorDocs::Pattern(200, 5));
    otherWav.Frequency = 22050;
    otherWav.FileName = docs.Dir.File("other.wav");
    std::unique_ptr<TWavEditor> other(new TWavEditor(nullptr, QRect()));
    other->Cfg = &cfg;
    other->Wav = &otherWav;
    other->ClipBoard = &clip;
    other->show();
    other->BindDocument(false);
    editor->Callbacks.OnOtherEditors = [&](const TWavEditor&) { return std::vector<TWavEditor*>{other.get()}; };
    editor->UpdateControls(true);

    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert);
        auto told = std::make_shared<QString>();
        AnswerNextMessageBox([=, this](QMessageBox* aBox) {
            *told = aBox->text();
            if (insert)
                Answer(0, 0, false);
            ClickMessageBox(aBox, insert ? QMessageBox::Yes : QMessageBox::No);
        });
        Click(editor->ui.BtnInsOvlEditor);
        ASSERT_EQ(editor->ui.SelectEditorPopupMenu->actions().size(), 1);
        editor->ui.SelectEditorPopupMenu->actions().front()->trigger();
        EXPECT_TRUE(told->contains("22050") && told->contains("44100")) << told->toStdString();
        EXPECT_EQ(wav.NumSamples, insert ? 1200 : 1000);
    }
    EXPECT_TRUE(SameFrame(wav.Store->GetFrame(500), TestFrame(0, 5)));
}

// The preview plays through the system's default device, which plays into a sink of the test's
// own on the test sound server; the sink's monitor gives back what was played. The document
// counts its frames on the left (1, 2, ...); its last tenth of a second carries 1, 2, ... on the
// right too, and that tenth, copied, is what the preview lays over the document at 0.1 s, on the
// right channel only.
class EditorInsOvlPreview : public EditorWindow {
protected:
    static constexpr int64_t Frames = 22050, SourceFrames = 4410, Position = 4410;

    void SetUp() override
    {
        if (const std::string why = PulseServerMissing(); !why.empty())
            GTEST_SKIP() << "no test sound server: " << why;
        ASSERT_TRUE(sink.Loaded()) << sink.Why();
        PlayThroughPulse(alsa, cfg);
        TFrames frames(Frames);
        for (int64_t i = 0; i < Frames; ++i) {
            const int64_t donor = i - (Frames - SourceFrames);
            frames[size_t(i)] = {SmallIntToSample(int16_t(i + 1)),
                                 SmallIntToSample(int16_t(donor >= 0 ? donor + 1 : 0))};
        }
        Open(frames);
        Select(Frames - SourceFrames, Frames - 1);
        Click(editor->ui.BtnCopy);
        ASSERT_EQ(clip.Length(), SourceFrames);
        editor->SetCursorPosition(Position);
        editor->ui.rbOverlayFadeData->setChecked(true);
        editor->UpdateControls(true);
        original = frames;
    }
    // Sets the window up for a plain mix of the source into the right channel, presses Preview
    // and hands the window to Then once the preview has stopped again; then cancels.
    void PreviewInWindow(std::function<void(TWavEditorDlgInsOvl&)> aThen)
    {
        AnswerNextModal([this, aThen](QWidget* aWindow) {
            auto* dlg = qobject_cast<TWavEditorDlgInsOvl*>(aWindow);
            ASSERT_NE(dlg, nullptr);
            dlg->SetSampleMode(true);
            dlg->ui.sedTopGap->SetValue(0);
            dlg->ui.sedEndGap->SetValue(0);
            dlg->ui.rbOverlayMix->setChecked(true);
            dlg->ui.sedOverlayVolume->SetValue(dlg->OverlayVolumeMode() == volDB ? 0 : 100);
            dlg->ui.cbMixLeftChannel->setChecked(false);
            dlg->ui.cbMixRightChannel->setChecked(true);
            dlg->ui.cbMixStereoToMonoChannel->setChecked(false);
            dlg->SetPreviewNeedle(0);
            ASSERT_TRUE(dlg->ui.BtnPreview->isEnabled());
            QTest::mouseClick(dlg->ui.BtnPreview, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !dlg->ui.BtnPreview->isChecked() && dlg->ui.ParamPanel->isEnabled(); }, PatienceMs))
                << "the preview never stopped";
            aThen(*dlg);
            QTest::mouseClick(dlg->ui.BtnCancel, Qt::LeftButton);
        });
        Click(editor->ui.BtnInsOvlClipBoard);
    }

    TPulseTestSink sink{"arv_insovl"};
    TAlsaTestConfig alsa;
    const TScopedEnv defaultSink{"PULSE_SINK", sink.Name().c_str()};
    TFrames original;
};

TEST_F(EditorInsOvlPreview, PlaysTheMixOnTheOutputDeviceToItsEndAndLeavesTheDocument)
{
    TSinkMonitor monitor(sink);
    ASSERT_EQ(monitor.Why(), "");
    int64_t needleAtTheEnd = -1;
    PreviewInWindow([&](TWavEditorDlgInsOvl& aWindow) { needleAtTheEnd = aWindow.PreviewNeedle(); });
    EXPECT_GE(needleAtTheEnd, Frames) << "the needle followed the device to the end";
    // The last frame reaches the sink's monitor a server's latency after the device has played
    // it: waited for, since a busy server hands it over late.
    const auto lastFrameHeard = [&] {
        const std::vector<int16_t>& sofar = monitor.Samples();
        for (size_t left = sofar.size() & ~size_t(1); left >= 2; left -= 2)
            if (sofar[left - 2] != 0)
                return sofar[left - 2] == Frames;   // the left channel numbers the frames from 1
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(lastFrameHeard, PatienceMs)) << "the last frame was never heard";
    const std::vector<int16_t>& captured = monitor.Samples();

    // The frames heard, by the number on their left; a server may skip the very start of a new
    // stream, never more than the first tenth of a second here.
    std::vector<int64_t> heard;
    for (size_t at = 0; at + 1 < captured.size(); at += 2) {
        if (captured[at] == 0)
            continue;
        const int64_t i = captured[at] - 1;
        heard.push_back(i);
        const int64_t donor = i - (Frames - SourceFrames), laid = i - Position;
        const int expected = (donor >= 0 ? int(donor) + 1 : 0) + (laid >= 0 && laid < SourceFrames ? int(laid) + 1 : 0);
        ASSERT_EQ(captured[at + 1], expected) << "frame " << i;
    }
    ASSERT_FALSE(heard.empty()) << "nothing was heard";
    EXPECT_LT(heard.front(), Position);
    EXPECT_EQ(heard.back(), Frames - 1);
    EXPECT_EQ(int64_t(heard.size()), Frames - heard.front()) << "frames were lost or repeated";
    EXPECT_TRUE(HoldsFrames(wav, original)) << "the preview changed the document";
}

// A device that cannot open ends the preview at once and says which device and why.
TEST_F(EditorInsOvlPreview, ADeviceThatCannotOpenSaysSo)
{
    cfg.PlaybackDevice = 999;
    auto told = std::make_shared<QString>();
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    PreviewInWindow([](TWavEditorDlgInsOvl&) {});
    EXPECT_TRUE(told->contains("no such device")) << told->toStdString();
    EXPECT_TRUE(told->contains(QString::fromStdString(ConfigFileName()))) << told->toStdString();
    EXPECT_TRUE(HoldsFrames(wav, original));
}

}   // namespace
