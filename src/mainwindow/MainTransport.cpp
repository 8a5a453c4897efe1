// The transport buttons, the Run menu and the position bar: play, stop, rewind, step and cue,
// loop, and moving the position by dragging.
#include "mainwindow/MainForm.h"

#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "devices/PlayEngine.h"
#include "devices/SlotTime.h"
#include "editor/WavEditor.h"
#include "mainwindow/TransportGlyphs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>

namespace {

constexpr int SeekIntervalMs = 55;
// A drag of the position bar ends this long after its last move; playback then goes on.
constexpr int DragSettleMs = 330;
constexpr int TimeBarMax = 100;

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
TWavEditor* PreviewingEditor(TMainForm& aForm)
{
    TWavEditor* editor = aForm.SlotEditor(aForm.Slots().Current);
    return editor && editor->IsPreviewingTracks() ? editor : nullptr;
}

}   // namespace

void TMainForm::BuildTransport(QHBoxLayout* aBar)
{
    QWidget* panel = toolBarPanel;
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
    btnStop->hide();
    for (TVclxToolBarButton* button : {btnRewind, btnBackward, btnPlay, btnStop, btnForward, btnEndPos, btnLoop})
        aBar->addWidget(button);

    timeTrackBar = new TVclxHTrackBar(panel);
    timeTrackBar->setObjectName("TimeTrackBar");
    timeTrackBar->setToolTip("#PlayPosition");
    timeTrackBar->SetMax(TimeBarMax);
    timeTrackBar->setMinimumWidth(120);
    aBar->addWidget(timeTrackBar, 1);

    connect(btnPlay, &QAbstractButton::clicked, this, &TMainForm::BtnPlayClick);
    connect(btnStop, &QAbstractButton::clicked, this, &TMainForm::StopAll);
    connect(btnRewind, &QAbstractButton::clicked, this, &TMainForm::BtnRewindClick);
    connect(btnEndPos, &QAbstractButton::clicked, this, &TMainForm::BtnEndPosClick);
    connect(btnBackward, &QAbstractButton::clicked, this, &TMainForm::BtnBackwardClick);
    connect(btnForward, &QAbstractButton::clicked, this, &TMainForm::BtnForwardClick);
    connect(btnBackward, &QAbstractButton::pressed, this, [this] { SeekButtonDown(true); });
    connect(btnForward, &QAbstractButton::pressed, this, [this] { SeekButtonDown(false); });
    connect(btnBackward, &QAbstractButton::released, this, &TMainForm::SeekButtonUp);
    connect(btnForward, &QAbstractButton::released, this, &TMainForm::SeekButtonUp);
    connect(btnLoop, &QAbstractButton::clicked, this, &TMainForm::BtnLoopClick);
    connect(timeTrackBar, &TVclxHTrackBar::OnChange, this, &TMainForm::OnTimeTrackBarChange);

    playEngine = new TPlayEngine(this);
    connect(playEngine, &TPlayEngine::PositionChanged, this, &TMainForm::PlayPositionChanged);
    connect(playEngine, &TPlayEngine::LiveChainFailed, this, &TMainForm::PlayLiveChainFailed);
    connect(playEngine, &TPlayEngine::RangeEnded, this, [this] {
        if (autoClose)
            PlayNextListedFile();
        else
            WmPlaybackEnd(true);
    });
    connect(playEngine, &TPlayEngine::DeviceFailed, this, &TMainForm::PlayDeviceFailed);
    seekTimer = new QTimer(this);
    seekTimer->setInterval(SeekIntervalMs);
    connect(seekTimer, &QTimer::timeout, this, &TMainForm::SeekTimerTimer);
    dragEndTimer = new QTimer(this);
    dragEndTimer->setSingleShot(true);
    dragEndTimer->setInterval(DragSettleMs);
    connect(dragEndTimer, &QTimer::timeout, this, &TMainForm::TimeTrackBarDragEnded);
}

void TMainForm::BtnPlayClick()
{
    autoClose = false;   // the user takes over from the command-line play list
    if (btnPlay->Down())
        PostPlay(QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier), 1);
    else
        StopPlayback();
}

void TMainForm::MnuRunPlayClick(bool aBackward)
{
    if (!playEngine->Playing())
        lastSpeedFactor = 1;
    if (!playEngine->Playing() || playEngine->Backward() != aBackward || playEngine->SpeedFactor() != 1)
        PostPlay(aBackward, lastSpeedFactor);
}

void TMainForm::BtnLoopClick()
{
    playEngine->SetLoop(btnLoop->Down());
    mnuRunPlayEndlessLoop->setChecked(btnLoop->Down());
    if (playEngine->Playing())
        PostPlay(lastBackward, lastSpeedFactor);
}

void TMainForm::BtnRewindClick()
{
    if (TWavEditor* editor = PreviewingEditor(*this)) {
        editor->PreviewSkipBack();
        return;
    }
    autoClose = false;
    const bool wasPlaying = playEngine->Playing();
    const bool forward = !playEngine->Backward();
    if (wasPlaying)
        StopPlayback();
    const TWav& wav = documentSlots.CurrentSlot();
    SetPlayPosition(std::max<int64_t>(0, SamplesToMs(PlayRange().first, wav.Frequency)), !wasPlaying);
    if (wasPlaying && forward)
        PostPlay(false, lastSpeedFactor);
}

void TMainForm::BtnEndPosClick()
{
    if (TWavEditor* editor = PreviewingEditor(*this)) {
        editor->PreviewSkipForward();
        return;
    }
    autoClose = false;
    const bool wasPlaying = playEngine->Playing();
    const bool backward = playEngine->Backward();
    if (wasPlaying)
        StopPlayback();
    const TWav& wav = documentSlots.CurrentSlot();
    SetPlayPosition(SamplesToMs(PlayRange().second, wav.Frequency), true);
    if (wasPlaying && backward)
        PostPlay(true, lastSpeedFactor);
}

void TMainForm::BtnBackwardClick()
{
    autoClose = false;
    if (playEngine->Playing() || seekCueing || PreviewingEditor(*this))
        return;
    const TWav& wav = documentSlots.CurrentSlot();
    const int64_t start = SamplesToMs(PlayRange().first, wav.Frequency);
    SetPlayPosition(std::max({int64_t(0), start, playTime - totalTime / 100}), true);
}

void TMainForm::BtnForwardClick()
{
    autoClose = false;
    if (playEngine->Playing() || seekCueing || PreviewingEditor(*this))
        return;
    const TWav& wav = documentSlots.CurrentSlot();
    const int64_t stop = SamplesToMs(PlayRange().second, wav.Frequency);
    SetPlayPosition(std::min({totalTime, stop, playTime + totalTime / 100}), true);
}

void TMainForm::SeekButtonDown(bool aBackward)
{
    if (TWavEditor* editor = PreviewingEditor(*this)) {
        if (aBackward)
            editor->PreviewSkipBack();
        else
            editor->PreviewSkipForward();
        return;
    }
    seekTick = 0;
    seekBackward = aBackward;
    seekForward = !aBackward;
    seekTimer->start();
}

void TMainForm::SeekButtonUp()
{
    if (PreviewingEditor(*this))
        return;
    seekTimer->stop();
    seekTick = 0;
    seekBackward = seekForward = false;
    const bool cued = seekCueing;
    seekCueing = false;
    UpdateControlStates(true);
    if (cued || playEngine->Playing()) {
        StopPlayback();
        PostPlay(false, 1);
    }
}

void TMainForm::OnTimeTrackBarChange()
{
    if (seekTimer->isActive() || totalTime <= 0)
        return;
    autoClose = false;
    if (!dragging) {
        dragging = true;
        dragWasPlaying = playEngine->Playing();
        if (dragWasPlaying)
            StopPlayback();
    }
    SetPlayPosition(int64_t(timeTrackBar->Pos()) * totalTime / TimeBarMax, true);
    dragEndTimer->start();
}

void TMainForm::TimeTrackBarDragEnded()
{
    dragging = false;
    if (dragWasPlaying)
        PostPlay(lastBackward, lastSpeedFactor);
}
