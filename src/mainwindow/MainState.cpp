// What the window's controls may do while something runs: one routine decides it after every
// change of state.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "mainwindow/ControlStates.h"
#include "mainwindow/MainAudioCD.h"
#include "mainwindow/MainDevices.h"
#include "mainwindow/MainEffectsPanel.h"
#include "mainwindow/MainFocusHold.h"
#include "mainwindow/MainSpeed.h"
#include "mainwindow/MainMessages.h"
#include "mainwindow/MainStream.h"
#include "mainwindow/MainGenerator.h"
#include "mainwindow/MainSongList.h"
#include "mainwindow/MainTimer.h"
#include "mainwindow/MainTrackProcessor.h"
#include "mainwindow/MainWizards.h"
#include "mainwindow/MainWindowMenu.h"
#include "mainwindow/SessionTimePanel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

constexpr int PeakBudgetMs = 250;      // half the housekeeping interval
constexpr int FollowPlaybackMs = 50;   // the views' time bars follow playback this often

}   // namespace

// Gathers the program's state into TControlTerms, lets ComputeControlStates decide, and only then
// hands the results to the controls, so the rules stay apart from the widgets. aEnable is kept in
// controlsEnabled: PeaksWait reads it, and a caller that only wants a refresh passes it back in,
// so that controls switched off by a long operation stay off.
bool TMainForm::UpdateControlStates(bool aEnable)
{
    controlsEnabled = aEnable;
    TDocumentSlots& documentSlots = documents.Slots();
    TControlTerms terms;
    terms.Enable = aEnable;
    terms.Playing = playback.Playing();
    terms.Seeking = playback.Seeking();
    terms.HasSamples = documentSlots.CurrentSlot().NumSamples > 0;
    terms.PlaybackAvailable = playbackAvailable;
    terms.EditorMode = documentSlots.EditorMode;
    terms.TrackProcessorOpen = documents.TrackProcessorOpen();
    // SlotEditor can give null, so a current slot without an editor counts as showing no track
    // processor. TrackProcessorOpen above asks the documents as a whole, this one asks about the
    // current slot.
    const TWavEditor* currentEditor = documents.SlotEditor(documentSlots.Current);
    terms.TrackProcessorShown = currentEditor && currentEditor->TrackProcessorMode().Open();
    terms.Streaming = documentSlots.Streaming;
    terms.SpeedFactorOne = playback.SpeedFactorOne();
    terms.MasterSpeedAt100 = mainSpeed->SpeedAt100();
    terms.InputStarted = recorder.IsRecording() || recorder.IsMonitoring();
    terms.RecordLevel = recorder.IsMonitoring();
    terms.SongListMode = mainSongList->Mode();
    terms.SongListOpen = mainSongList->Open();
    const TWav& wav = documentSlots.CurrentSlot();
    // The condition before the question mark is the whole "editor or new file mode". There a
    // change to samples or tags makes the document savable; otherwise only changed tags over
    // unmodified samples do. With Modified and TagsModified both true, the result is true in the
    // editor and false outside it. A document of 0 samples is not savable in either case.
    terms.Savable =
        terms.HasSamples && (documentSlots.EditorMode || documentSlots.NewFileMode ? wav.Modified || wav.TagsModified
                                                                                   : wav.TagsModified && !wav.Modified);
    const TControlStates states = ComputeControlStates(terms);
    playback.EnableTransport(states.Seek, states.Play, states.RewindEnd, states.PlayFile);
    for (QAction* item : historyItems)
        item->setEnabled(states.FileOpen);
    mnuFileOpen->setEnabled(states.FileOpen);
    mnuFileOpenHttp->setEnabled(states.FileOpen);
    mnuFileNew->setEnabled(states.FileOpen);
    audioCD->Enable(states.FileOpen, states.CDBurn);
    mnuFileSetup->setEnabled(states.Setup);
    wizards->Enable(states.NotRecording);
    mnuFileSave->setEnabled(states.Save);
    mnuFileSaveAs->setEnabled(states.SaveAs);
    btnEdit->setEnabled(states.Edit);
    mainSpeed->EnableHoldPitch(states.MasterSpeedTranspose);
    mainTimer->Enable(states.AudioTimer);
    mainGenerator->Enable(states.Setup);
    mainSongList->Enable(states.SongList);
    btnMaster->setEnabled(states.Master);
    mnuViewMaster->setEnabled(states.Master);
    recorder.EnableButtons(states.RecordLevelButton, states.Record);
    devices->Enable(states.DeviceButtons);
    mnuEditOpen->setEnabled(states.EditOpen);
    mnuEditClose->setEnabled(states.EditClose);
    trackProcessor->Enable(states.TrackProcessorButton, states.TrackProcessorMenu);
    // While a recording runs into it, the editor only shows it.
    documents.EnableCurrentEditor(aEnable && !recorder.IsRecording());
    PostUpdateMenuChecks();
    return states.Ready;
}

// However often this is called, at most one message is under way: menuChecksPending stays set
// until WmUpdateMenuChecks clears it. A housekeeping tick that asks here and then again through
// UpdateControlStates therefore updates the marks once.
void TMainForm::PostUpdateMenuChecks()
{
    if (closing || menuChecksPending)
        return;
    menuChecksPending = true;
    PostMainMessage(this, MainMessage::UpdateMenuChecks);
}

void TMainForm::WmUpdateMenuChecks()
{
    // Cleared before the marks are read, so a change that comes in during the update can post a
    // message of its own.
    menuChecksPending = false;
    if (closing)
        return;
    playback.UpdateRunMenuChecks();
    mnuEditOpen->setChecked(documents.Slots().EditorMode);
    mnuEditClose->setChecked(!documents.Slots().EditorMode);
    mnuViewMaster->setChecked(btnMaster->Down());
    mainSongList->UpdateMenuCheck();
    effectsPanel->UpdateMenuChecks();
}

void TMainForm::TmrCheckTimer()
{
    stream->TmrCheckTimer();
    focusHold->CountDown();
    mainTimer->TmrCheckTimer();
    if (isVisible())
        PostUpdateMenuChecks();
    windowMenu->TmrCheckTimer();
    // The order of the tests matters. PeaksWait comes before CompletePeaks, so peaks are left
    // alone during a long operation. While playing, the budgeted call is skipped and the work goes
    // straight to the small steps of PeakTimerTimer; otherwise those steps start only if the
    // budget did not finish the peaks.
    if (!peakTimer->isActive() && !PeaksWait() && (playback.Playing() || !documents.CompletePeaks(PeakBudgetMs)))
        PeakTimerTimer();
    // A document changed meanwhile gets its mark in the status line, and loses it once saved.
    const TWav& wav = documents.Slots().CurrentSlot();
    const QString shown = StatusPanel(0)->text();
    // The star at the end of the shown text serves as the memory of the last state. With "a.wav"
    // shown and NeedsSaving() true, false differs from true and the texts are written again; on
    // the next tick both agree. The controls are refreshed as well, since saving depends on the
    // same changes.
    if (!wav.FileName.empty() && shown.endsWith('*') != wav.NeedsSaving()) {
        UpdateInfoTexts();
        UpdateControlStates(controlsEnabled);
    }
    if (isVisible() && cfg.SessionTime)
        sessionTimePanel->UpdateClocks(QDateTime::currentDateTime());
}

bool TMainForm::PeaksWait() const { return documents.LongOperationRunning() || !controlsEnabled; }

// Runs from peakTimer, but is also called directly to begin a series of steps. CompletePeaks
// returns true once nothing is left, which ends the series.
void TMainForm::PeakTimerTimer()
{
    if (PeaksWait()) {
        peakTimer->stop();   // the housekeeping starts it again once the operation is over
        return;
    }
    sincePeakCheck.start();
    if (!documents.CompletePeaks(0)) {
        peakTimer->start(0);   // a block at a time, with the window's events in between
        return;
    }
    peakTimer->stop();
}

// Limits how often playback can ask for peaks: 30 ms after the last check nothing happens, from 50
// ms on a step runs. Before the first check sincePeakCheck is not valid and the step runs at once.
// An active peakTimer means that a series is already going.
void TMainForm::FollowPlaybackPeaks()
{
    if (!closing && !peakTimer->isActive() &&
        (!sincePeakCheck.isValid() || sincePeakCheck.elapsed() >= FollowPlaybackMs))
        PeakTimerTimer();
}

// An empty name, or one that comes before startup is complete, is not added; the menu is still
// rebuilt from the stored history.
void TMainForm::UpdateFileHistory(const std::string& aFileName)
{
    if (!aFileName.empty() && startupComplete)
        AddFileHistory(aFileName);
    const TFileHistory history = ReadFileHistory();
    bool any = false;
    for (size_t n = 1; n <= history.size(); ++n) {
        const std::string& entry = history[n - 1];
        // historyItems needs at least as many actions as the history has entries, because empty
        // entries are hidden but still use their action.
        QAction* item = historyItems.at(n - 1);
        item->setVisible(!entry.empty());
        // The number is filled in first and the name last, so a "%1" within a file name is not
        // taken for a placeholder. Entry 1 becomes "&1  name", with the digit as its menu key; the
        // data below keeps the bare name.
        item->setText(QString("&%1  %2").arg(n).arg(QString::fromStdString(entry)));
        item->setData(QString::fromStdString(entry));
        any = any || !entry.empty();
    }
    historySeparator->setVisible(any);
}
