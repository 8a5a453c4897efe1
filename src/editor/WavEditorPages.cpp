// The editor's page frame and its Extra page: where the tabs sit, the inner pages' margins,
// and the commands that remove a DC offset or swap the two channels of the selection.
#include "editor/ArvUndo.h"
#include "controls/VclxButton.h"
#include "editor/ChannelFlip.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorWizardPage.h"
#include "filters/dcoffset/ArvFilterDCOffset.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QAction>
#include <QTabWidget>

void TWavEditor::ShowWizardPage() { wizardPage->Show(); }

void TWavEditor::MnuTabAlignClick(const QAction* aItem) { SetTabAlign(aItem->property("Tag").toInt()); }

void TWavEditor::TabExtraResize()
{
    ui.pgcExtra->resize(ui.TabExtra->width() - 2 * ui.pgcExtra->x(), ui.TabExtra->height() - 2 * ui.pgcExtra->y());
}

bool TWavEditor::BeginExtraCommand(int64_t& aStart, int64_t& aStop)
{
    GoToPage(TEditorPage::Editor);
    if (Wav->NumSamples <= 0)
        return false;
    GetSelection(aStart, aStop);
    if (Cfg->Undo >= 1 && !SaveRangeForUndo(aStart, aStop)) {
        ShowStatus({}, 0);   // a cancelled copy leaves its progress window
        return false;
    }
    UpdateControls(false);
    return true;
}

void TWavEditor::EndExtraCommand()
{
    ShowStatus({}, 0);
    Wav->Store->Flush();
    waveView->RedrawWave();
    UpdateControls(true);
}

void TWavEditor::BtnDCOffsetClick()
{
    int64_t start = 0, stop = 0;
    if (!BeginExtraCommand(start, stop))
        return;
    bool changed = false;
    {
        TDCOffsetFilter filter(this);
        filter.setWindowFlag(Qt::WindowStaysOnTopHint);
        PrepareFilter(filter, start, stop);
        filter.show();
        filter.Execute();
        changed = filter.Modified();
    }
    // A run the filter refused or that failed before writing leaves nothing to undo.
    if (changed)
        Wav->Modified = true;
    else if (Cfg->Undo >= 1)
        undo->DropLastStep();
    EndExtraCommand();
}

void TWavEditor::BtnFlipChannelsClick()
{
    GoToPage(TEditorPage::Editor);
    RunEdit("FlippingChannels", "BtnFlipChannels", {Wav->Stereo, {true, true}},
            [](TFilterRun& aRun) { return TChannelFlip().Run(aRun); });
}
