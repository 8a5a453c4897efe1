// What the window's controls may do while something runs: one routine decides it after every
// change of state.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "mainwindow/MainMessages.h"
#include "mainwindow/PlayEngine.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

bool TMainForm::UpdateControlStates(bool aEnable)
{
    controlsEnabled = aEnable;
    if (!playEngine)
        return aEnable;
    const bool playing = playEngine->Playing();
    const bool seeking = seekTimer->isActive();
    const bool ready = aEnable && !seeking;
    const bool hasSamples = documentSlots.CurrentSlot().NumSamples > 0;
    const bool seekable = aEnable && playbackAvailable && hasSamples;
    const bool playable = seekable && !seeking;
    btnBackward->setEnabled(seekable);
    btnForward->setEnabled(seekable);
    btnPlay->setEnabled(playable);
    btnRewind->setEnabled(playable);
    btnEndPos->setEnabled(playable);
    for (QAction* item : {mnuRunPlay, mnuRunPlayBackward})
        item->setEnabled(playable);
    for (QAction* item : historyItems)
        item->setEnabled(ready && !playing);
    mnuFileOpen->setEnabled(ready && !playing);
    PostUpdateMenuChecks();
    return ready;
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
