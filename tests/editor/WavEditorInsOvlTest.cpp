#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditorDlgInsOvl.h"
#include "editor/EditorWindowTest.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/ModalAnswers.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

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
            EXPECT_FALSE(dlg->BtnPreview->isEnabled());
            dlg->SetSampleMode(true);
            dlg->sedTopGap->SetValue(aTopGap);
            dlg->sedEndGap->SetValue(aEndGap);
            (aOverlay ? dlg->rbOverlayFadeData : dlg->rbInsertFadeData)->click();
            dlg->rbOverlayMix->setChecked(true);
            dlg->sedOverlayVolume->SetValue(dlg->OverlayVolumeMode() == volDB ? 0 : 100);
            dlg->cbMixLeftChannel->setChecked(true);
            dlg->cbMixRightChannel->setChecked(true);
            dlg->cbMixStereoToMonoChannel->setChecked(false);
            dlg->BtnOk->click();
        });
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

}   // namespace
