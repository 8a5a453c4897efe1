// The ten-band equalizer applied from the editor's filter page: configured through its window on
// a built-in preset, run over the selection, undone to the very bits.
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "controls/VclxVTrackBar.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "effects/equalizer10/ArvEqualizer10.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfg.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

// Runs an equalizer chosen on the filter page over part of a tone, after a modal handler has
// picked a preset in its window. The handler leaves the preset's name in a local variable, which
// the test compares with the page's profile before it applies the filter. Frames outside the
// selection must stay identical, those inside must move, and undo must bring all of them back.
class Equalizer10FilterPage : public EditorWindow {
protected:
    Equalizer10FilterPage() { std::filesystem::remove(ConfigFileName()); }
    ~Equalizer10FilterPage() override { std::filesystem::remove(ConfigFileName()); }
};

TEST_F(Equalizer10FilterPage, AppliesTheConfiguredPresetToTheSelectionAndUndoesIt)
{
    // A 12 kHz tone, which the preset raises by 3 dB, over the editor's distinct frames.
    TFrames original(60000);
    for (size_t i = 0; i < original.size(); ++i) {
        const auto tone = float(0.3 * std::sin(2 * std::numbers::pi * 12000.0 * double(i) / 44100));
        const TStereoSample distinct = TestFrame(int64_t(i));
        // The sum stays between -0.4 and 0.4, as the pattern adds at most 0.1 to a tone of 0.3, so
        // a 3 dB lift has headroom.
        original[i] = {tone + 0.1f * distinct.Left, tone + 0.1f * distinct.Right};
    }
    cfg.FilterWindowsVisible = false;
    Open(original);
    // Both ends belong to the selection: 23999 - 20000 + 1 = 4000 frames.
    constexpr int64_t Start = 20000, Stop = 23999;
    Select(Start, Stop);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->SetFilterWindowsVisible(false);
    page->SelectCategory(2);
    const QList<QListWidgetItem*> found =
        page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiEqu10")), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.front()->setSelected(true);
    ASSERT_NE(page->SelectedForm(), nullptr);

    std::string chosen;
    // The handler has to be in place before the click on BtnConfig, because it answers the window
    // which that click opens. A failed ASSERT inside leaves only the lambda, not the test.
    AnswerNextModal([&](QWidget* aWindow) {
        auto* form = dynamic_cast<TEqualizer10Form*>(aWindow);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Active(); }, PatienceMs));
        chosen = form->Presets().BuiltInNames()[5];   // more treble
        const int index = form->cbxPreset->findText(QString::fromStdString("# " + chosen + " #"));
        form->cbxPreset->setCurrentIndex(index);
        // Qt sends activated only for a user's choice, not for setCurrentIndex, so the signal is
        // raised by hand.
        emit form->cbxPreset->activated(index);
        EXPECT_EQ(form->s[9]->Pos(), 60);
        QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    });
    Click(page->BtnConfig);
    EXPECT_EQ(page->SelectedForm()->GetProfileName(), chosen);

    // Counted before the click, so that a run ending at once is not missed.
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));
    EXPECT_TRUE(wav.Modified);
    double moved = 0;
    for (int64_t i = 0; i < wav.NumSamples; ++i) {
        const TStereoSample now = wav.Store->GetFrame(i);
        const TStereoSample was = original[size_t(i)];
        if (i < Start || i > Stop) {
            ASSERT_TRUE(SameFrame(now, was)) << "frame " << i << " outside the selection";
            continue;
        }
        // The largest change in the left channel alone decides.
        moved = std::max(moved, double(std::fabs(now.Left - was.Left)));
    }
    EXPECT_GT(moved, 0.01) << "the treble was raised";
    ExpectUndoRestores(original);
}

}   // namespace
