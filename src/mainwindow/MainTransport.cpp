// The transport buttons, the Run menu, the position bar and the time panels: play, stop, rewind,
// step and cue, loop, moving the position by dragging, and the keys that do the same.
#include "mainwindow/MainPlayback.h"

#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainSongList.h"
#include "mainwindow/MainWindowLink.h"

#include "controls/ArvProgressBar.h"
#include "controls/LabelPlace.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "devices/PlayEngine.h"
#include "devices/SlotTime.h"
#include "devices/WavOut.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackMode.h"
#include "controls/TransportGlyphs.h"
#include "foundation/ArvUtils.h"

#include <QApplication>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>

namespace {

// About 18 ticks a second while a seek button or key is held.
constexpr int SeekIntervalMs = 55;
// A drag of the position bar ends this long after its last move; playback then goes on.
constexpr int DragSettleMs = 330;
// The bar counts in hundredths of the total time, so one step in a recording of 200 seconds is 2
// seconds.
constexpr int TimeBarMax = 100;
constexpr int OverloadBlinkMs = 500;

// The tool tip is made from the object name, as in "#HintBtnPlay", so renaming a button also
// changes which hint it asks for.
TVclxToolBarButton* TransportButton(QWidget* aParent, const char* aName, TTransportGlyph aGlyph)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName(aName);
    button->SetGlyph(TransportGlyph(aGlyph));
    button->setToolTip(QString("#Hint") + aName);
    button->setFixedSize(28, 26);
    return button;
}

// The current editor while it plays its tracks' beginnings and ends: the transport buttons then
// move among the tracks.
TWavEditor* PreviewingEditor(TWavEditor* aEditor)
{
    // Also takes a null editor, so callers can pass CurrentEditor() directly and need to test only
    // the result.
    return aEditor && aEditor->TrackMode().IsPreviewingTracks() ? aEditor : nullptr;
}

}   // namespace

// Creates the buttons, bar, panels and timers that the other methods here use without a null
// check, so it has to run before them.
void TMainPlayback::BuildTransport(QHBoxLayout* aBar, QWidget* aPanel)
{
    QWidget* panel = aPanel;
    btnRewind = TransportButton(panel, "BtnRewind", TTransportGlyph::Rewind);
    btnBackward = TransportButton(panel, "BtnBackward", TTransportGlyph::Backward);
    btnPlay = TransportButton(panel, "BtnPlay", TTransportGlyph::Play);
    btnStop = TransportButton(panel, "BtnStop", TTransportGlyph::Stop);
    btnForward = TransportButton(panel, "BtnForward", TTransportGlyph::Forward);
    btnEndPos = TransportButton(panel, "BtnEndPos", TTransportGlyph::EndPos);
    btnLoop = TransportButton(panel, "BtnLoop", TTransportGlyph::Loop);
    // Play and loop stay down while they are on.
    btnPlay->SetGroupIndex(1);
    btnPlay->SetAllowAllUp(true);
    btnLoop->SetGroupIndex(2);
    btnLoop->SetAllowAllUp(true);
    // Stop is hidden from the start and takes Play's place only during a recording, through
    // ShowRecordingTransport.
    btnStop->hide();
    for (TVclxToolBarButton* button : {btnRewind, btnBackward, btnPlay, btnStop, btnForward, btnEndPos, btnLoop})
        aBar->addWidget(button);

    timeTrackBar = new TVclxHTrackBar(panel);
    timeTrackBar->setObjectName("TimeTrackBar");
    timeTrackBar->setToolTip("#PlayPosition");
    // The range is set before OnChange is connected. The handler reads seekTimer, which is created
    // further down, so no change may reach it yet.
    timeTrackBar->SetMax(TimeBarMax);
    timeTrackBar->setMinimumWidth(60);   // leaves room for the record buttons in a small window
    aBar->addWidget(timeTrackBar, 1);

    connect(btnPlay, &QAbstractButton::clicked, this, &TMainPlayback::BtnPlayClick);
    connect(btnStop, &QAbstractButton::clicked, this, &TMainPlayback::StopAll);
    connect(btnRewind, &QAbstractButton::clicked, this, &TMainPlayback::BtnRewindClick);
    connect(btnEndPos, &QAbstractButton::clicked, this, &TMainPlayback::BtnEndPosClick);
    connect(btnBackward, &QAbstractButton::clicked, this, &TMainPlayback::BtnBackwardClick);
    connect(btnForward, &QAbstractButton::clicked, this, &TMainPlayback::BtnForwardClick);
    // One push of these buttons reaches three handlers: pressed starts the seek timer, released
    // stops it, and clicked follows released with a single step. A push shorter than one timer
    // interval thus moves by that step alone.
    connect(btnBackward, &QAbstractButton::pressed, this, [this] { SeekButtonDown(true); });
    connect(btnForward, &QAbstractButton::pressed, this, [this] { SeekButtonDown(false); });
    connect(btnBackward, &QAbstractButton::released, this, &TMainPlayback::SeekButtonUp);
    connect(btnForward, &QAbstractButton::released, this, &TMainPlayback::SeekButtonUp);
    connect(btnLoop, &QAbstractButton::clicked, this, &TMainPlayback::BtnLoopClick);
    connect(timeTrackBar, &TVclxHTrackBar::OnChange, this, &TMainPlayback::OnTimeTrackBarChange);

    timePanel = new QLabel(panel);
    timePanel->setObjectName("TimePanel");
    totalTimePanel = new QLabel(panel);
    totalTimePanel->setObjectName("TotalTimePanel");
    for (QLabel* label : {timePanel, totalTimePanel}) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // The width is measured for the longest form, with milliseconds, so the panel keeps its
        // size when the format changes.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance("00:00.000") + 12);
        label->setAlignment(Qt::AlignCenter);
        // Their times change up to 50 times a second while playing or recording.
        aBar->addWidget(new TLabelPlace(panel, label));
    }
    // Notices over the document area: the pre-buffer while playback starts, and steady overload.
    const auto notice = [this](const char* aName, const char* aCaption) {
        auto* label = new QLabel(QString("#") + aCaption, &window.Window());   // the window owns it
        label->setObjectName(aName);
        label->setFrameShape(QFrame::Box);
        label->setAutoFillBackground(true);
        label->setMargin(6);
        label->hide();
        return label;
    };
    startPlayInfoPanel = notice("StartPlayInfoPanel", "StartingPlayBack");
    appOverloadInfoPanel = notice("AppOverloadInfoPanel", "AppOverload");
    noticeAnchor = panel;
    overloadBlinkTimer = new QTimer(this);
    overloadBlinkTimer->setInterval(OverloadBlinkMs);
    connect(overloadBlinkTimer, &QTimer::timeout, this, &TMainPlayback::BlinkOverloadNotice);
    seekTimer = new QTimer(this);
    seekTimer->setInterval(SeekIntervalMs);
    connect(seekTimer, &QTimer::timeout, this, &TMainPlayback::SeekTimerTimer);
    dragEndTimer = new QTimer(this);
    // Starting a running timer begins its wait anew, so during a drag it is put off with each move
    // and fires once after the last.
    dragEndTimer->setSingleShot(true);
    dragEndTimer->setInterval(DragSettleMs);
    connect(dragEndTimer, &QTimer::timeout, this, &TMainPlayback::TimeTrackBarDragEnded);
}

// Call it once, since a second call with the same actions would connect each of them twice.
// EnableTransport and UpdateRunMenuChecks need the actions kept here.
void TMainPlayback::ConnectRunMenu(const TRunMenu& aItems)
{
    mnuRunPlay = aItems.Play;
    mnuRunPlayBackward = aItems.PlayBackward;
    mnuRunPlayEndlessLoop = aItems.PlayEndlessLoop;
    mnuRunPlayFile = aItems.PlayFile;
    connect(mnuRunPlay, &QAction::triggered, this, [this] { MnuRunPlayClick(false); });
    connect(mnuRunPlayBackward, &QAction::triggered, this, [this] { MnuRunPlayClick(true); });
    connect(aItems.Stop, &QAction::triggered, this, &TMainPlayback::StopAll);
    // The button is set to the item's new state first, because BtnLoopClick reads the state from
    // the button, whichever of the two was used.
    connect(mnuRunPlayEndlessLoop, &QAction::triggered, this, [this](bool aOn) {
        btnLoop->SetDown(aOn);
        BtnLoopClick();
    });
    connect(mnuRunPlayFile, &QAction::triggered, this, &TMainPlayback::MnuRunPlayFileClick);
}

void TMainPlayback::ShowRecordingTransport(bool aRecording)
{
    btnStop->setVisible(aRecording);
    btnPlay->setVisible(!aRecording);
}

// The keyboard methods ask the buttons whether they are enabled, so what is set here governs the
// keys as well. The loop button is left alone, though its menu item follows Play.
void TMainPlayback::EnableTransport(bool aSeek, bool aPlay, bool aRewindEnd, bool aPlayFile)
{
    btnBackward->setEnabled(aSeek);
    btnForward->setEnabled(aSeek);
    btnPlay->setEnabled(aPlay);
    btnRewind->setEnabled(aRewindEnd);
    btnEndPos->setEnabled(aRewindEnd);
    for (QAction* item : {mnuRunPlay, mnuRunPlayBackward, mnuRunPlayEndlessLoop})
        item->setEnabled(aPlay);
    mnuRunPlayFile->setEnabled(aPlayFile);
}

// While playing, exactly one of the two directions is checked; when stopped, neither is.
void TMainPlayback::UpdateRunMenuChecks()
{
    const bool playing = playEngine->Playing();
    mnuRunPlay->setChecked(playing && !playEngine->Backward());
    mnuRunPlayBackward->setChecked(playing && playEngine->Backward());
    mnuRunPlayEndlessLoop->setChecked(btnLoop->Down());
}

// True from SeekButtonDown until SeekButtonUp, as the timer runs just that long. A skip among
// previewed tracks does not count, since it starts no timer.
bool TMainPlayback::Seeking() const { return seekTimer->isActive(); }

// Stopping works even while the Play button is disabled; only starting depends on it.
void TMainPlayback::PlayOrStopKey()
{
    if (Playing())
        StopPlayback();
    else if (btnPlay->isEnabled())
        MnuRunPlayClick(false);
}

// A held key sends repeated key-downs, and the running timer keeps them from restarting the seek.
// In a track preview no timer runs, so each repeat skips one more track and the release does
// nothing. The Forward button answers for both directions because EnableTransport sets the two
// alike.
void TMainPlayback::SeekKey(bool aDown, bool aBackward)
{
    if (aDown && !seekTimer->isActive() && btnForward->isEnabled())
        SeekButtonDown(aBackward);
    else if (!aDown && seekTimer->isActive())
        SeekButtonUp();
}

// Rewind answers for both keys, as EnableTransport gives it and the end button the same state.
void TMainPlayback::RewindOrEndKey(bool aRewind)
{
    if (!btnRewind->isEnabled())
        return;
    if (aRewind)
        BtnRewindClick();
    else
        BtnEndPosClick();
}

void TMainPlayback::BtnPlayClick()
{
    autoClose = false;   // the user takes over from the command-line play list
    // The click has already changed the button, so down means that playback is wanted. With Shift
    // held it runs backward; the speed is normal either way.
    if (btnPlay->Down())
        PostPlay(QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier), 1);
    else
        StopPlayback();
}

// From a standstill the speed goes back to 1. While playing, choosing the direction already in use
// at normal speed does nothing; another direction or speed posts a new start with the last speed
// factor.
void TMainPlayback::MnuRunPlayClick(bool aBackward)
{
    if (!playEngine->Playing())
        lastSpeedFactor = 1;
    if (!playEngine->Playing() || playEngine->Backward() != aBackward || playEngine->SpeedFactor() != 1)
        PostPlay(aBackward, lastSpeedFactor);
}

void TMainPlayback::BtnLoopClick()
{
    // While loopTag is set, the loop cannot be switched on: the wish is noted, the button comes up
    // again and a tip explains why.
    if (loopTag != 0) {
        HoldLoopForFile();
        QToolTip::showText(btnLoop->mapToGlobal(QPoint(0, btnLoop->height())),
                           window.Texts().Text("LoopAfterPlayToFile"), btnLoop);
        return;
    }
    playEngine->SetLoop(btnLoop->Down());
    // setChecked does not emit triggered, so the menu item does not call back into this method.
    mnuRunPlayEndlessLoop->setChecked(btnLoop->Down());
    // Playback already running is posted again with its direction and speed, so that it goes on
    // with the new loop setting.
    if (playEngine->Playing())
        PostPlay(lastBackward, lastSpeedFactor);
}

// The value 2 records that a loop was wanted. It is stored before the button is raised, because
// the button is the only source of that wish here. A button that is already up leaves the tag
// unchanged.
void TMainPlayback::HoldLoopForFile()
{
    if (btnLoop->Down())
        loopTag = 2;
    btnLoop->SetDown(false);
    mnuRunPlayEndlessLoop->setChecked(false);
}

// Three meanings, tried in order: skip back among previewed tracks, step to the previous song, or
// go to the start of the play range. The first that applies ends the call.
void TMainPlayback::BtnRewindClick()
{
    if (TWavEditor* editor = PreviewingEditor(CurrentEditor())) {
        editor->TrackMode().PreviewSkipBack();
        return;
    }
    if (songList && songList->StepSong(-1, playTime))
        return;
    autoClose = false;
    // State and direction are read before StopPlayback, which ends the playback they describe.
    const bool wasPlaying = playEngine->Playing();
    const bool forward = !playEngine->Backward();
    if (wasPlaying)
        StopPlayback();
    const TWav& wav = CurrentWav();
    SetPlayPosition(std::max<int64_t>(0, SamplesToMs(PlayRange().first, wav.Frequency)), !wasPlaying);
    // Only forward playback goes on from the start; backward playback has nothing left to play
    // there and stays stopped.
    if (wasPlaying && forward)
        PostPlay(false, lastSpeedFactor);
}

// The mirror of BtnRewindClick: next track, next song or the end of the play range. Here only
// backward playback goes on, since forward playback would already be at its end.
void TMainPlayback::BtnEndPosClick()
{
    if (TWavEditor* editor = PreviewingEditor(CurrentEditor())) {
        editor->TrackMode().PreviewSkipForward();
        return;
    }
    if (songList && songList->StepSong(1, playTime))
        return;
    autoClose = false;
    const bool wasPlaying = playEngine->Playing();
    const bool backward = playEngine->Backward();
    if (wasPlaying)
        StopPlayback();
    const TWav& wav = CurrentWav();
    SetPlayPosition(SamplesToMs(PlayRange().second, wav.Frequency), true);
    if (wasPlaying && backward)
        PostPlay(true, lastSpeedFactor);
}

void TMainPlayback::BtnBackwardClick()
{
    autoClose = false;
    // While playing or cueing, the held button is the seek timer's business, and a track preview
    // has already skipped on the press, so the click adds no step.
    if (playEngine->Playing() || seekCueing || PreviewingEditor(CurrentEditor()))
        return;
    const TWav& wav = CurrentWav();
    const int64_t start = SamplesToMs(PlayRange().first, wav.Frequency);
    // One step is a hundredth of the total time, stopped by the range's start and by zero. With
    // 200000 ms in all and the position at 50000, the step leads to 48000, or to 49000 if the
    // range begins there.
    SetPlayPosition(std::max({int64_t(0), start, playTime - totalTime / 100}), true);
}

void TMainPlayback::BtnForwardClick()
{
    autoClose = false;
    if (playEngine->Playing() || seekCueing || PreviewingEditor(CurrentEditor()))
        return;
    const TWav& wav = CurrentWav();
    const int64_t stop = SamplesToMs(PlayRange().second, wav.Frequency);
    // The same step forward, stopped by the range's end and the total time: from 199000 of 200000
    // ms it would reach 201000 and is held at 200000.
    SetPlayPosition(std::min({totalTime, stop, playTime + totalTime / 100}), true);
}

// In a track preview each press skips one track and returns before the timer starts, so holding
// the button does not repeat the skip. Otherwise the count and direction are set before the timer,
// whose ticks do the seeking.
void TMainPlayback::SeekButtonDown(bool aBackward)
{
    if (TWavEditor* editor = PreviewingEditor(CurrentEditor())) {
        if (aBackward)
            editor->TrackMode().PreviewSkipBack();
        else
            editor->TrackMode().PreviewSkipForward();
        return;
    }
    seekTick = 0;
    seekBackward = aBackward;
    seekForward = !aBackward;
    seekTimer->start();
}

// In a track preview the press started nothing, so there is nothing to end.
void TMainPlayback::SeekButtonUp()
{
    if (PreviewingEditor(CurrentEditor()))
        return;
    seekTimer->stop();
    seekTick = 0;
    seekBackward = seekForward = false;
    // Kept in a local because the flag is cleared before the controls are updated; they then find
    // the seek over and Seeking() false.
    const bool cued = seekCueing;
    seekCueing = false;
    window.UpdateControlStates(true);
    // After cueing, or if playback was on, it goes on forward at normal speed, whichever way the
    // seek went. A seek made at a standstill leaves it stopped.
    if (cued || playEngine->Playing()) {
        StopPlayback();
        PostPlay(false, 1);
    }
}

void TMainPlayback::OnTimeTrackBarChange()
{
    // During a seek the timer moves the position, so the bar is ignored, and without a total time
    // there is nothing to map it to.
    if (seekTimer->isActive() || totalTime <= 0)
        return;
    autoClose = false;
    // Only the first change of a drag stops playback and notes that it was on. Later changes would
    // find it stopped and lose that fact.
    if (!dragging) {
        dragging = true;
        dragWasPlaying = playEngine->Playing();
        if (dragWasPlaying)
            StopPlayback();
    }
    // Multiplying before dividing keeps the fraction: at 25 of 100 in 200000 ms the position is
    // 50000 ms, whereas 25 / 100 in integers would be 0.
    SetPlayPosition(int64_t(timeTrackBar->Pos()) * totalTime / TimeBarMax, true);
    dragEndTimer->start();
}

// Clearing the flag lets UpdatePositionDisplays move the bar again. Playback resumes in its last
// direction and at its last speed only if the drag interrupted it.
void TMainPlayback::TimeTrackBarDragEnded()
{
    dragging = false;
    if (dragWasPlaying)
        PostPlay(lastBackward, lastSpeedFactor);
}

void TMainPlayback::UpdatePositionDisplays(bool aMoveEditor, bool aWithMs)
{
    // The program moves the position bar without taking it for the user's drag.
    const QSignalBlocker quiet(timeTrackBar);
    // A document without a file name shows no time and puts the bar at zero; the editor, the
    // meters and the displays are then not touched.
    if (CurrentWav().FileName.empty()) {
        timePanel->clear();
        timeTrackBar->SetPos(0);
        return;
    }
    if (playFileProgress)
        ShowPlayToFileProgress();
    timePanel->setText(QString::fromStdString(aWithMs ? FormatMinSecMs(playTime) : FormatMinSec(playTime)));
    // The reverse of the mapping in OnTimeTrackBarChange: 50000 of 200000 ms gives 25. During a
    // drag the bar stays where the user holds it, and a total time of zero is kept out of the
    // division.
    if (!dragging)
        timeTrackBar->SetPos(totalTime > 0 ? int(playTime * timeTrackBar->Max() / totalTime) : 0);
    // The editor's cursor is left alone during a long operation, even if the caller asked to move
    // it.
    if (aMoveEditor && !documents.LongOperationRunning())
        if (TWavEditor* editor = CurrentEditor())
            editor->SetCursorPositionMs(playTime);
    if (playEngine->Playing())
        UpdateLevelMeters(false);
    if (displays) {
        // While playing, the displays get their sound from the device; otherwise they read the
        // document at the sample under the position, so 1500 ms at 44100 Hz is sample 66150.
        // Outside editor mode the player's loader is passed along, in editor mode null.
        if (playEngine->Playing())
            displays->FeedFromDevice(PlayingDevice());
        else
            displays->FeedFromDocument(CurrentWav(),
                                       documents.Slots().EditorMode ? nullptr : documents.Slots().PlayerLoader(),
                                       playTime * CurrentWav().Frequency / 1000);
    }
}

// Formats the total like UpdatePositionDisplays formats the position, so passing the same aWithMs
// to both keeps the two panels alike.
void TMainPlayback::ShowTotalTime(bool aShown, bool aWithMs)
{
    if (aShown)
        totalTimePanel->setText(QString::fromStdString(aWithMs ? FormatMinSecMs(totalTime) : FormatMinSec(totalTime)));
    else
        totalTimePanel->clear();
}
