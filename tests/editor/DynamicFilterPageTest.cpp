// The dynamics effect applied to a selection from the editor's filter page, and taken back.
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvUndo.h"
#include "editor/EditorWindowTest.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "foundation/ArvCfg.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <QListWidget>

#include <cmath>
#include <filesystem>

namespace {

class DynamicFilterPage : public EditorWindow {
protected:
    // The settings are written before the test body opens a document and applies the filter.
    DynamicFilterPage() { WriteFileBytes(ConfigFileName(), "[DynamicCompressor]\nIndex=9\n"); }   // automatic -10 dB
    ~DynamicFilterPage() override { std::filesystem::remove(ConfigFileName()); }
};

TEST_F(DynamicFilterPage, RaisesTheSelectionToItsLevelAndUndoTakesItBack)
{
    TFrames original(44100);
    for (size_t i = 0; i < original.size(); ++i) {
        // A peak of 0.01 is -40 dB, so reaching -10 dB takes a gain of about 30 dB.
        const float x = 0.01f * float(std::sin(2 * M_PI * 1000 * double(i) / 44100));
        original[i] = {x, x};
    }
    Open(original);
    Select(1000, 40000);
    ASSERT_TRUE(editor->GoToPage(TEditorPage::Filter));
    TDlgFilter* page = editor->FilterDialog();
    page->SelectCategory(3);   // the effects
    const QList<QListWidgetItem*> found =
        page->lBoxFilter->findItems(QString::fromStdString(FilterNameFromId("fiDynamic")), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    found.front()->setSelected(true);
    // The count is read before the click, so a task that ends quickly is still seen as a new end.
    const int before = ended;
    Click(page->BtnApply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > before; }, PatienceMs));

    float inside = 0;
    for (int64_t i = 0; i < 44100; ++i) {
        const TStereoSample f = wav.Store->GetFrame(i);
        // Both ends of the selection belong to it, and frames outside must stay exactly equal. The
        // peak is taken only after frame 20000, so the start of the selection, where the gain may
        // still be moving, does not count.
        if (i < 1000 || i > 40000) {
            ASSERT_EQ(f.Left, original[size_t(i)].Left) << i;
        } else if (i > 20000) {
            inside = std::max(inside, std::fabs(f.Right));
        }
    }
    // The tolerance allows peaks from about 0.299 to 0.335.
    EXPECT_NEAR(20 * std::log10(inside), -10, 0.5);
    ExpectUndoRestores(original);
}

}   // namespace
