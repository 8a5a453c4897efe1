// What the main window asks of an editor beyond its own buttons: its menu and remote-control
// commands, the mouse wheel, the recording view, settings and colours, and the peaks.
#include "controls/VclxButton.h"
#include "controls/VclxSpinEditDouble.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "editor/WavEditorVolumePage.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QtDebug>

#include <algorithm>
#include <cmath>

void TWavEditor::RunSilence() { ui.BtnSilence->click(); }

void TWavEditor::RunScaleToPercent(int aPercent) { volumePage->ScaleToPercent(aPercent); }
void TWavEditor::RunFadeIn(int aPercent, bool aLogarithmic) { volumePage->Fade(true, aPercent, aLogarithmic); }
void TWavEditor::RunFadeOut(int aPercent, bool aLogarithmic) { volumePage->Fade(false, aPercent, aLogarithmic); }

void TWavEditor::RunFilter(const std::function<TTaskResult(TFilterRun&)>& aEngine)
{
    RunEdit("ApplyFilter", "ApplyFilter", ChosenChannels(), aEngine);
}

void TWavEditor::HandleMouseWheel(int aDelta, bool aCtrl)
{
    // The docked processor's pages take no wheel for the view.
    if (aDelta == 0 || (trackProcessor->TrackMode && !trackProcessor->TrackModeDisabled))
        return;
    if (aCtrl) {
        // Towards the user (negative) brings the wave closer.
        if (aDelta < 0)
            waveView->Zoom().ZoomIn();
        else
            waveView->Zoom().ZoomOut();
        ShowStatus({}, 0);
        return;
    }
    const int64_t step = std::max<int64_t>(1, (waveView->GetViewStop() - waveView->GetViewStart()) / 20);
    waveView->Zoom().ScrollBy(aDelta > 0 ? -step : step);
}

void TWavEditor::wheelEvent(QWheelEvent* aEvent)
{
    const int delta = aEvent->angleDelta().y();
    if (delta == 0 || !Wav) {
        QMdiSubWindow::wheelEvent(aEvent);
        return;
    }
    HandleMouseWheel(delta, aEvent->modifiers().testFlag(Qt::ControlModifier));
    aEvent->accept();
}

void TWavEditor::ZoomIn() { ZoomView(&TWavViewZoom::ZoomIn); }
void TWavEditor::ZoomToSelection() { ZoomView(&TWavViewZoom::ZoomToSelection); }
void TWavEditor::ZoomOut() { ZoomView(&TWavViewZoom::ZoomOut); }
void TWavEditor::ZoomFull() { ZoomView(&TWavViewZoom::ZoomOutFull); }

void TWavEditor::ZoomView(void (TWavViewZoom::*aZoom)())
{
    if (IsEditorPageActive() && isEnabled())
        (waveView->Zoom().*aZoom)();
}

void TWavEditor::SetRecordingMode(bool aOn)
{
    recordingMode = aOn;
    ui.EditControlPanel->setVisible(!aOn);
    waveView->SetViewOnly(aOn);
    // The tab bar goes as a whole: hiding the active page's own tab would make another active.
    ui.pgc->tabBar()->setVisible(!aOn);
    if (aOn) {
        ui.pgc->setCurrentWidget(ui.TabEditor);
        PageEntered();
        return;
    }
    UpdateControls(true);
    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabEditor), true);
    ui.pgc->setTabVisible(ui.pgc->indexOf(ui.TabWizard), true);
    ui.pgc->setCurrentWidget(ui.TabEditor);
}

void TWavEditor::UpdateRecordedLength(int64_t aAdded, int64_t aShown)
{
    const int64_t length = Wav->NumSamples + aAdded;
    if (length == waveView->NumSamples())
        return;
    waveView->SetNumSamples(length);
    if (aShown > 0)
        waveView->Zoom().ZoomToRange(std::max<int64_t>(0, length - aShown), length - 1);
    waveView->RedrawWave();
}

void TWavEditor::PopMnuSettingsClick() { Notify(Callbacks.OnShowSettings); }

bool TWavEditor::SavePeaks() { return waveView->PeakFiles().Save(); }

bool TWavEditor::PeaksReady()
{
    if (cdSource || trackProcessor->FromCDImport())
        return true;
    const bool ready = waveView->CheckPeaksReady();
    // The readouts were drawn from the peaks built so far: once they are complete, the levels
    // are the document's.
    if (ready != levelsFromCompletePeaks) {
        levelsFromCompletePeaks = ready;
        if (ready && ActivePage() == TEditorPage::Editor && !progressForm)
            ShowDefaultStatus();
    }
    if (!peakFilePending)
        return ready;
    if (!ready) {
        peaksIncomplete = true;
    } else {
        peakFilePending = false;
        // The peaks were built here rather than read: they are kept for the next opening.
        if (peaksIncomplete && !SavePeaks())
            qWarning("the peak file of %s could not be written", Wav->FileName.c_str());
        peaksIncomplete = false;
    }
    return ready;
}
