// What the window's controls may do while something runs: one routine decides it after every
// change of state.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "devices/PlayEngine.h"
#include "editor/WavEditor.h"
#include "mainwindow/ControlStates.h"
#include "mainwindow/MainMessages.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

bool TMainForm::UpdateControlStates(bool aEnable)
{
    controlsEnabled = aEnable;
    if (!playEngine)
        return aEnable;
    TControlTerms terms;
    terms.Enable = aEnable;
    terms.Playing = playEngine->Playing();
    terms.Seeking = seekTimer->isActive();
    terms.HasSamples = documentSlots.CurrentSlot().NumSamples > 0;
    terms.PlaybackAvailable = playbackAvailable;
    terms.EditorMode = documentSlots.EditorMode;
    terms.TrackProcessorOpen = trackProcessorOpen;
    terms.Streaming = documentSlots.Streaming;
    terms.SpeedFactorOne = playEngine->SpeedFactor() == 1;
    const TWav& wav = documentSlots.CurrentSlot();
    terms.Savable = terms.HasSamples && (documentSlots.EditorMode || documentSlots.NewFileMode
                                             ? wav.Modified || wav.TagsModified
                                             : wav.TagsModified && !wav.Modified);
    const TControlStates states = ComputeControlStates(terms);
    btnBackward->setEnabled(states.Seek);
    btnForward->setEnabled(states.Seek);
    btnPlay->setEnabled(states.Play);
    btnRewind->setEnabled(states.RewindEnd);
    btnEndPos->setEnabled(states.RewindEnd);
    for (QAction* item : {mnuRunPlay, mnuRunPlayBackward, mnuRunPlayEndlessLoop})
        item->setEnabled(states.Play);
    mnuRunPlayFile->setEnabled(states.PlayFile);
    for (QAction* item : historyItems)
        item->setEnabled(states.FileOpen);
    mnuFileOpen->setEnabled(states.FileOpen);
    mnuFileNew->setEnabled(states.FileOpen);
    mnuFileSetup->setEnabled(states.Setup);
    mnuFileSave->setEnabled(states.Save);
    mnuFileSaveAs->setEnabled(states.SaveAs);
    btnEdit->setEnabled(states.Edit);
    mnuEditOpen->setEnabled(states.EditOpen);
    mnuEditClose->setEnabled(states.EditClose);
    if (passEnableToEditor)
        if (TWavEditor* editor = SlotEditor(documentSlots.Current))
            editor->EnableEditing(aEnable);
    PostUpdateMenuChecks();
    return states.Ready;
}

void TMainForm::PostUpdateMenuChecks()
{
    if (closing || menuChecksPending)
        return;
    menuChecksPending = true;
    PostMainMessage(this, MainMessage::UpdateMenuChecks);
}

void TMainForm::WmUpdateMenuChecks()
{
    menuChecksPending = false;
    if (closing)
        return;
    const bool playing = playEngine->Playing();
    mnuRunPlay->setChecked(playing && !playEngine->Backward());
    mnuRunPlayBackward->setChecked(playing && playEngine->Backward());
    mnuRunPlayEndlessLoop->setChecked(btnLoop->Down());
    mnuEditOpen->setChecked(documentSlots.EditorMode);
    mnuEditClose->setChecked(!documentSlots.EditorMode);
    mnuToolsPlugins->menuAction()->setChecked(btnPlugins->Down());
}

void TMainForm::TmrCheckTimer()
{
    if (isVisible())
        PostUpdateMenuChecks();
    // A document changed meanwhile gets its mark in the status line, and loses it once saved.
    const TWav& wav = documentSlots.CurrentSlot();
    const QString shown = StatusPanel(0)->text();
    if (!wav.FileName.empty() && shown.endsWith('*') != wav.NeedsSaving()) {
        UpdateInfoTexts();
        UpdateControlStates(controlsEnabled);
    }
}
