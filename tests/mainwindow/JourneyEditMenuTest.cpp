// A user edits from the Edit menu: its entries follow the active editor's buttons, a cut and its
// undo leave the document as it was, and an undo chosen while another editor is active leaves
// the first one alone.
#include "mainwindow/MenuJourney.h"
#include "support/Patience.h"
#include "waveview/WavSubEditor.h"

#include <QMdiArea>
#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

constexpr std::array<const char*, 7> EditMenuEntries{"MnuEditUndo",     "MnuEditRedo",  "MnuEditCut",
                                                     "MnuEditCopy",     "MnuEditPaste", "MnuEditSpecialPaste",
                                                     "MnuEditSelectAll"};

// The enabled state of each Edit entry as the open menu shows it.
std::array<bool, 7> EditMenuEnables(TMainForm& aForm)
{
    std::array<bool, 7> enabled{};
    QMenu* menu = OpenMainMenu(aForm, "MnuEdit");
    if (!menu)
        return enabled;
    for (size_t i = 0; i < EditMenuEntries.size(); ++i)
        enabled[i] = aForm.findChild<QAction*>(EditMenuEntries[i])->isEnabled();
    CloseMenu(*menu);
    return enabled;
}

QWidget& WaveOf(const TWavEditor& aEditor) { return *aEditor.WaveView().findChild<QWidget*>("LPaintBox"); }

TEST_F(EditorJourney, EditMenuActsOnTheActiveEditorOnly)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    Sox({"-n", "-r", "8000", "-c", "2", "-b", "16", first, "synth", "2", "sine", "100-1900", "sine", "330"});
    Sox({"-n", "-r", "8000", "-c", "2", "-b", "16", second, "synth", "1", "sine", "440"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, first);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    const TSamples original = DocumentSamples(wav);
    QWidget& wave = WaveOf(*editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.isVisible() && wave.width() > 100; }, PatienceMs));
    const auto x = [](const QWidget& aWave, double aShare) {
        const QRect shown = Visible(aWave);
        return QPoint(shown.left() + int(shown.width() * aShare), shown.center().y());
    };

    // Undo, Redo, Cut, Copy, Paste, Special paste, Select all.
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        std::array<bool, 7> Enabled;
    };
    const std::vector<TStep> steps{
        {"opened", [] {}, {false, false, false, false, false, false, true}},
        {"a stretch dragged",
         [&] { Drag(wave, x(wave, 0.25), x(wave, 0.5)); },
         {false, false, true, true, false, false, true}},
        {"Edit > Cut",
         [&] { ChooseMenuItem(form, "MnuEdit", "MnuEditCut"); },
         {true, false, false, false, true, true, true}},
        {"Edit > Undo",
         [&] { ChooseMenuItem(form, "MnuEdit", "MnuEditUndo"); },
         {false, true, true, true, true, true, true}},
        {"Edit > Redo",
         [&] { ChooseMenuItem(form, "MnuEdit", "MnuEditRedo"); },
         {true, false, false, false, true, true, true}},
        {"Edit > Undo again",
         [&] { ChooseMenuItem(form, "MnuEdit", "MnuEditUndo"); },
         {false, true, true, true, true, true, true}},
    };
    for (const TStep& step : steps) {
        step.Do();
        EXPECT_EQ(EditMenuEnables(form), step.Enabled) << "after " << step.Name;
    }
    int64_t at = FirstDifference(DocumentSamples(wav), original, 0.0f);
    EXPECT_EQ(at, -1) << "cut and undone, the document parts from the file at sample " << at;

    // Cut again, then an undo from the menu while the second file's editor is the active one.
    ChooseMenuItem(form, "MnuEdit", "MnuEditRedo");
    const TSamples cut = DocumentSamples(wav);
    ASSERT_LT(cut.size(), original.size());
    TWavEditor* other = OpenAnotherWithF3(form, second);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, editor);
    EXPECT_EQ(EditMenuEnables(form), (std::array<bool, 7>{false, false, false, false, true, true, true}))
        << "with the second editor active";
    at = FirstDifference(DocumentSamples(wav), cut, 0.0f);
    EXPECT_EQ(at, -1) << "the first document is still cut";

    // The windows side by side, and a click into the first makes it the active one again.
    ChooseMenuItem(form, "MnuWindow", "MnuWindowVTile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Visible(wave).width() > 50; }, PatienceMs));
    Click(wave, x(wave, 0.5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.MDIClient()->currentSubWindow() == editor; }, PatienceMs));
    ChooseMenuItem(form, "MnuEdit", "MnuEditUndo");
    at = FirstDifference(DocumentSamples(wav), original, 0.0f);
    EXPECT_EQ(at, -1) << "undone in the first editor, its document parts from the file at sample " << at;
    EXPECT_EQ(other->Wav->NumSamples, 8000) << "the second document keeps its length";
}

}   // namespace
