// The main window's side of the recorder wizard: where it shows, what its commands do, and how
// the current editor, the recording view or the spectrum are laid out beside it.
#include "mainwindow/MainRecorder.h"

#include "controls/SettingsNotWritten.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "foundation/ArvCfgRecord.h"
#include "recorder/ArvRecorderWizard.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "waveview/WavSubEditor.h"

#include <QApplication>
#include <QMdiArea>
#include <QScreen>

#include <algorithm>

namespace {

// Pixels left free between the wizard and the band that BesideRecorderWizard picks above or below
// it.
constexpr int WizardGap = 5;
constexpr int MixerBelowWizard = 8;
// A floor, not a promise of free room: when neither side of the wizard has 130 pixels, the band is
// still made this high and overlaps the wizard.
constexpr int LeastBesideHeight = 130;
constexpr int MostRecordViewHeight = 300;
constexpr int RecorderSetupPage = 2;

}   // namespace

// The form is made once and reused until it closes, but every call moves it back to the record
// button and hands it the settings again.
void TMainRecorder::ShowRecorderWizard()
{
    if (!recorderWizard) {
        recorderWizard = new TArvRecorderWizardForm(&window.Window());
        recorderWizard->OnCloseNotify = [this](TArvRecorderWizardForm& aWizard) { RecorderWizardClosed(aWizard); };
        recorderWizard->OnCommand = [this](TArvRecorderWizardCommand aCommand) { RecorderWizardCommand(aCommand); };
        recorderWizard->MainWindowMonitoring = [this] { return IsMonitoring(); };
    }
    recorderWizard->adjustSize();
    QPoint at = btnRecord->mapToGlobal(QPoint(0, btnRecord->height()));
    const QRect work = btnRecord->screen()->availableGeometry();
    const QSize size = recorderWizard->frameGeometry().size();
    // QRect::bottom() is the last row inside, hence the + 1. With a work area of rows 0 to 1039
    // and a wizard 300 high, the top is held at 740 or less. Only the bottom and right edges are
    // held this way.
    at.setY(std::min(at.y(), work.bottom() + 1 - size.height()));
    at.setX(std::min(at.x(), work.right() + 1 - size.width()));
    recorderWizard->move(at);
    recorderWizard->SetConfig(cfg);
    // A wizard opened during a recording has to be told the state it missed.
    if (IsRecording()) {
        if (Paused())
            recorderWizard->ShowPaused();
        else
            recorderWizard->ShowRecording();
        PlaceEditorBelowRecorderWizard();
    }
}

TArvRecorderWizardForm* TMainRecorder::RecorderWizard() const { return recorderWizard; }

const QWidget* TMainRecorder::KeptAboveWindow() const
{
    if (recorderWizard && recorderWizard->isVisible())
        return recorderWizard;
    if (recordView && recordView->isVisible())
        return recordView;
    return nullptr;
}

void TMainRecorder::CloseRecorderWizard()
{
    if (recorderWizard)
        recorderWizard->close();
}

// The pointer is cleared first, so whatever runs from here on finds no wizard to lay windows out
// beside; the form itself is reached only through aWizard.
void TMainRecorder::RecorderWizardClosed(TArvRecorderWizardForm& aWizard)
{
    recorderWizard = nullptr;
    if (aWizard.CfgChanged())
        SaveConfigReported(&window.Window(), cfg);
    if (IsMonitoring())
        playback.StopAll();
    if (documents.AnyEditor())
        documents.CascadeEditors();
}

void TMainRecorder::RecorderWizardCommand(TArvRecorderWizardCommand aCommand)
{
    switch (aCommand) {
    case TArvRecorderWizardCommand::rwzExtended:
        SaveConfigReported(&window.Window(), cfg);
        playback.StopAll();
        // The wizard is tested after the dialog returns, since it may have been closed meanwhile.
        if (window.ShowSetupDialog(RecorderSetupPage, false, false) && recorderWizard)
            recorderWizard->SetConfig(cfg);
        break;
    case TArvRecorderWizardCommand::rwzMixer:
        if (!ShowMixerDialog)
            break;
        if (recorderWizard) {
            const QRect wizard = recorderWizard->frameGeometry();
            // A wizard from row 100 with height 200 ends at row 299, so the mixer starts at 308,
            // leaving 8 rows free.
            const QPoint at(wizard.left(), wizard.bottom() + 1 + MixerBelowWizard);
            ShowMixerDialog(&at, IsMonitoring() || IsRecording());
        } else {
            ShowMixerDialog(nullptr, IsMonitoring() || IsRecording());
        }
        break;
    case TArvRecorderWizardCommand::rwzLevel:
        SaveConfigReported(&window.Window(), cfg);
        if (!IsMonitoring() && !IsRecording()) {
            playback.StopAll();
            // The handler is called directly, so the button is put down first to match what a
            // click leaves.
            btnRecordLevel->SetDown(true);
            BtnRecordLevelClick();
            PlaceSpectrumBelowRecorderWizard();
        }
        break;
    case TArvRecorderWizardCommand::rwzStart:
        RecordFromWizard();
        break;
    case TArvRecorderWizardCommand::rwzStop:
        playback.StopAll();
        break;
    case TArvRecorderWizardCommand::rwzPause:
        // This only pauses; going on again is the start command's work, in RecordFromWizard.
        if (IsRecording() && !Paused()) {
            btnPause->SetDown(true);
            BtnPauseClick();
        }
        break;
    case TArvRecorderWizardCommand::rwzNone:
        break;
    }
}

// Start also resumes a paused recording, and does nothing more while one runs. Otherwise the order
// matters: stop what plays, settle the editor mode, get a document, then start.
void TMainRecorder::RecordFromWizard()
{
    SaveConfigReported(&window.Window(), cfg);
    if (IsRecording()) {
        if (Paused()) {
            btnPause->SetDown(false);
            BtnPauseClick();
        }
        return;
    }
    TDocumentSlots& docSlots = documents.Slots();
    playback.StopAll();
    // Type 0 records into the document's store and may keep its editor; the other types write a
    // file. docSlots is a reference, so the second test sees whether the mode was really left.
    if (cfg.FileType > 0 && docSlots.EditorMode) {
        documents.SetEditorMode(false);
        // An editor that stays (its changes kept) holds the window in editor mode.
        if (docSlots.EditorMode) {
            RestoreIdleButtons();
            return;
        }
    }
    QApplication::processEvents();
    documents.EditorWindowState = Qt::WindowNoState;
    NewDocumentWithoutEditor();
    QApplication::processEvents();
    // A changed document the user kept (the question cancelled) is not recorded over.
    if (!docSlots.EditorMode && !docSlots.NewDocumentPending) {
        RestoreIdleButtons();
        return;
    }
    // A recording into the document that is to be watched needs an editor in the current slot.
    if (cfg.FileType == 0 && cfg.WaveFormDisplay && !documents.SlotEditor(docSlots.Current))
        documents.SetEditorMode(true);
    ResetRecorderSettings();
    if (StartRecording(false) && cfg.WaveFormDisplay)
        PlaceEditorBelowRecorderWizard();
}

// Both callers check that the wizard exists. The rectangles are compared in screen coordinates and
// the result is relative to the document area. With the area at rows 100 to 699 and the wizard at
// 120 to 319, 375 rows are free below and 15 above, so the band starts at 324 and 224 is returned
// as its top.
QRect TMainRecorder::BesideRecorderWizard() const
{
    const QMdiArea* area = window.MDIClient();
    const QRect client(area->mapToGlobal(QPoint(0, 0)), area->size());
    const QRect wizard = recorderWizard->frameGeometry();
    const int below = client.bottom() - wizard.bottom() - WizardGap;
    const int above = wizard.top() - client.top() - WizardGap;
    int top = below >= above ? wizard.bottom() + WizardGap : client.top();
    const int height = std::max(LeastBesideHeight, std::max(below, above));
    // Happens when the least height exceeds the room below: the band moves up to stay inside the
    // area, over part of the wizard.
    if (top + height > client.bottom())
        top = client.bottom() - height;
    return {0, top - client.top(), client.width(), height};
}

void TMainRecorder::PlaceEditorBelowRecorderWizard()
{
    if (!recorderWizard)
        return;
    const QRect place = BesideRecorderWizard();
    // Cascading moves the editors, so the current one gets its place afterwards.
    if (documents.AnyEditor()) {
        documents.CascadeEditors();
        if (TWavEditor* editor = documents.SlotEditor(documents.Slots().Current))
            editor->setGeometry(0, place.top(), place.width() - 4, place.height() - 4);
    } else if (recordView) {
        const QPoint client = window.MDIClient()->mapToGlobal(QPoint(0, 0));
        // The recording view is a tool window of its own, not a child of the area, so its place is
        // turned back into screen coordinates.
        recordView->setGeometry(client.x() + 2, client.y() + place.top(), place.width() - 4,
                                std::min(MostRecordViewHeight, place.height() - 4));
    }
}

void TMainRecorder::PlaceSpectrumBelowRecorderWizard()
{
    if (!recorderWizard || !PlaceSpectrum)
        return;
    const QRect place = BesideRecorderWizard();
    PlaceSpectrum(QRect(0, place.top(), place.width() - 4, place.height() - 4));
}
