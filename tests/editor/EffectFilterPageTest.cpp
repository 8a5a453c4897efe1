// Effects run from the editor's filter page over a selection, with undo: the stereo expander,
// vibrato/tremolo and the multiband compressor, whose windows the effects library registers.
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "support/Patience.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

namespace {

struct TEffectPageCase {
    const char* Id;
    const char* Section;
    std::vector<std::pair<const char*, int>> Settings;
    // What the selected frame becomes, or none for a change that is checked only as a change.
    std::function<TStereoSample(TStereoSample)> Expected;
};

void PrintTo(const TEffectPageCase& aCase, std::ostream* aOut) { *aOut << aCase.Id; }

class EffectOnFilterPage : public EditorWindow, public testing::WithParamInterface<TEffectPageCase> {};

TEST_P(EffectOnFilterPage, ChangesTheSelectionOnlyAndUndoRestoresIt)
{
    const TEffectPageCase& c = GetParam();
    {
        std::filesystem::remove(ConfigFileName());
        TCacheIniFile ini(ConfigFileName());
        for (const auto& [key, value] : c.Settings)
            ini.WriteInteger(c.Section, key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }
    TFrames original(40000);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = {0.4f * float(std::sin(double(i) * 0.031)), 0.3f * float(std::sin(double(i) * 0.017))};
    Open(original);
    constexpr int64_t start = 5000, stop = 34999;
    Select(start, stop);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->SelectCategory(3);
    const QList<QListWidgetItem*> found =
        page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId(c.Id)), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << c.Id;
    found.front()->setSelected(true);
    ASSERT_NE(page->SelectedForm(), nullptr);
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));
    ASSERT_NE(page->SelectedForm(), nullptr);
    ASSERT_EQ(page->SelectedForm()->RunResult().Outcome(), TTaskOutcome::Done)
        << page->SelectedForm()->RunResult().Reason();

    // The page blends the filtered frames into the untouched ones over its fading time.
    const int64_t blend = std::llround(double(page->FadingMs()) * wav.Frequency / 1000.0);
    bool changed = false;
    for (int64_t i = 0; i < int64_t(original.size()); ++i) {
        const TStereoSample now = wav.Store->GetFrame(i), was = original[size_t(i)];
        if (i < start || i > stop) {
            ASSERT_TRUE(now.Left == was.Left && now.Right == was.Right) << c.Id << " outside at " << i;
            continue;
        }
        changed = changed || now.Left != was.Left || now.Right != was.Right;
        if (c.Expected && i >= start + blend && i <= stop - blend) {
            const TStereoSample want = c.Expected(was);
            ASSERT_NEAR(now.Left, want.Left, 1e-6) << c.Id << " at " << i;
            ASSERT_NEAR(now.Right, want.Right, 1e-6) << c.Id << " at " << i;
        }
    }
    EXPECT_TRUE(changed || c.Expected) << c.Id;
    ExpectUndoRestores(original);
    std::filesystem::remove(ConfigFileName());
}

const TEffectPageCase EffectPageCases[] = {
    {"fiStereoExpander",
     "StereoExpanderFilter",
     {{"Value", 0}},
     [](TStereoSample f) {
         const float mid = (f.Left + f.Right) * 0.5f;
         return TStereoSample{mid, mid};
     }},
    // No vibrato and no tremolo: the delay is made up for to the frame.
    {"fiVibratoTremolo", "VibratoTremoloFilter", {{"Vibrato", 0}, {"Tremolo", 0}}, [](TStereoSample f) { return f; }},
    {"fiVibratoTremolo", "VibratoTremoloFilter", {{"Vibrato", 1}, {"Tremolo", 1}, {"TremoloDepth", 80}}, {}},
    // The multiband compressor's three bands, the middle one at an automatic -10 dB.
    {"fiMultiBandDynamic", "1.MultiBandDynamicCompressor", {{"Index", 9}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Effects, EffectOnFilterPage, testing::ValuesIn(EffectPageCases), [](const auto& aInfo) {
    return std::string(aInfo.param.Id + 2) + std::to_string(aInfo.index);
});

}   // namespace
