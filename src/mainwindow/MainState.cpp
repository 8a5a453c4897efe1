// What the window's controls may do while something runs: one routine decides it after every
// change of state.
#include "mainwindow/MainForm.h"

#include "controls/VclxToolBarButton.h"
#include "mainwindow/PlayEngine.h"

#include <QAction>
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
    return ready;
}
