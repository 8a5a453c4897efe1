// The graphic equalizer applied to a selection from the editor's filter page: the selection
// changes, the rest does not, and undo brings the frames back bit for bit.
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/EditorWindowTest.h"

#include "effects/equalizer/EqualizerPresets.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "support/Patience.h"

#include <QListWidget>

#include <filesystem>

namespace {

// Stores a three-point curve in the settings file, applies the equalizer from the filter page to
// 10,000 of 60,000 frames and compares every frame with the original. The settings have to be on
// disk before the page selects the filter, since the test never opens a configuration window. The
// end of the run is seen through the fixture's counter of finished operations.
TEST_F(EditorWindow, TheGraphicEqualizerFiltersTheSelectionAndUndoRestoresIt)
{
    std::filesystem::remove(ConfigFileName());
    {
        TEqualizerCfg lifted;
        lifted.NumSlider = 3;
        // The curve is flat up to 5000 and rises towards 22050, half the document's 44,100 Hz
        // rate.
        lifted.Sliders = {{{0, 0}, {5000, 0}, {22050, 12}}};
        TCacheIniFile ini(ConfigFileName());
        WriteEqualizerSettings(ini, {}, {lifted, 1, 0});
        ASSERT_TRUE(ini.UpdateFile());
    }
    const TFrames original = TEditorDocs::Pattern(60000);
    Open(original);
    Select(10000, 19999);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->SelectCategory(2);
    const QList<QListWidgetItem*> found =
        page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiEqu")), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.front()->setSelected(true);
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));
    // Counts selected frames in which at least one channel differs; more than half of the 10,000
    // must, so a few altered frames do not pass.
    int64_t changed = 0;
    for (int64_t i = 0; i < int64_t(original.size()); ++i) {
        const TStereoSample now = wav.Store->GetFrame(i);
        const bool same = now.Left == original[size_t(i)].Left && now.Right == original[size_t(i)].Right;
        if (i < 10000 || i > 19999)
            ASSERT_TRUE(same) << "frame " << i << " lies outside the selection";
        else
            changed += same ? 0 : 1;
    }
    EXPECT_GT(changed, 5000);
    ExpectUndoRestores(original);
    std::filesystem::remove(ConfigFileName());
}

}   // namespace
