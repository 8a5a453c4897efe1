// The frame of the editor's edits and its track scan over a document whose store fails part-way
// and is closed after the error box is answered Abort.
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "support/ModalAnswers.h"
#include "support/ScriptedErrors.h"

#include <QMessageBox>

#include <memory>
#include <string>

namespace {

struct TFailureCase {
    const char* Name;
    TVclxButton* TWavEditorComponents::*Button;
    // The edits fail writing their changed blocks back; the scan, which only reads, fails reading
    // the document's file from its fourth block on.
    bool ReadFails;
};

class EditOverFailingStore : public EditorWindow, public testing::WithParamInterface<TFailureCase> {};

// Six blocks over a cache of three: the edits' blocks must be written back while they run.
constexpr int64_t Frames = 6 * 65536;

TEST_P(EditOverFailingStore, EndsFailedWithTheReasonAndLeavesTheDocumentUnmarked)
{
    const TFailureCase& c = GetParam();
    docs.MakeFailing(wav, Frames, c.ReadFails ? 3 * 65536 : -1);
    Show();
    Select(0, Frames - 1);
    TScriptedErrors errors({TFatalErrorAnswer::Abort});
    auto told = std::make_shared<QString>();
    AnswerNextMessageBox([told](QMessageBox* aBox) {
        *told = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    Click(editor->ui.*c.Button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told->isEmpty(); }, 10000)) << "no box told of the failure";

    EXPECT_EQ(errors.Asked.size(), 1u);
    ASSERT_TRUE(wav.Store->Aborted());
    EXPECT_TRUE(told->contains(WavTmpAbortedReason)) << told->toStdString();
    // The store holds nothing after the Abort; what the editor keeps is the document's length,
    // its unmodified flag (no prompt to save silence over the file) and an undo store without
    // the failed step.
    EXPECT_FALSE(wav.Modified);
    EXPECT_EQ(wav.NumSamples, Frames);
    EXPECT_FALSE(editor->Undo().CanUndo());
    EXPECT_FALSE(editor->Undo().CanRedo());
    EXPECT_TRUE((editor->ui.*c.Button)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Table, EditOverFailingStore,
                         testing::Values(TFailureCase{"FadeIn", &TWavEditorComponents::BtnFadeIn, false},
                                         TFailureCase{"FadeOut", &TWavEditorComponents::BtnFadeOut, false},
                                         TFailureCase{"FillSilence", &TWavEditorComponents::BtnSilence, false},
                                         TFailureCase{"AutoScale", &TWavEditorComponents::BtnAutoScale, false},
                                         TFailureCase{"FlipChannels", &TWavEditorComponents::BtnFlipChannels, false},
                                         TFailureCase{"TrackScan", &TWavEditorComponents::BtnTrackScan, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
