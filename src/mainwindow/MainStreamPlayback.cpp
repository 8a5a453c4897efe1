// Playing a stream while it arrives: when the device is about to run ahead of it, playback holds
// the frame it had reached, plays silence and goes on from that frame once five seconds more are
// in (or all of it).
#include "mainwindow/MainPlayback.h"

#include "mainwindow/MainDocuments.h"

#include "audiofiles/WavLoadStream.h"
#include "devices/PlayEngine.h"
#include "devices/SlotTime.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr int PlayWaitStreamMs = 500;
// Playback goes on once this much of the stream lies ahead of the loader.
constexpr int64_t ResumeSeconds = 5;

}   // namespace

void TMainPlayback::BuildStreamWait()
{
    playWaitStreamTimer = new QTimer(this);
    playWaitStreamTimer->setInterval(PlayWaitStreamMs);
    connect(playWaitStreamTimer, &QTimer::timeout, this, &TMainPlayback::PlayWaitStreamTimerTimer);
    connect(playEngine, &TPlayEngine::StreamRanDry, this, &TMainPlayback::StreamRanDry);
}

bool TMainPlayback::WaitingForStream() const { return playEngine->WaitingForStream(); }

void TMainPlayback::StreamRanDry()
{
    if (playWaitStreamTimer->isActive())
        return;
    playWaitStreamTimer->start();
    ShowNotice(startPlayInfoPanel);
    UpdateLevelMeters(true);
    ResetMeterFeed();
}

void TMainPlayback::PlayWaitStreamTimerTimer()
{
    auto* stream = dynamic_cast<TWavLoadStream*>(documents.Slots().PlayerLoader());
    if (!playEngine->Playing() || !stream || documents.Slots().EditorMode) {
        playWaitStreamTimer->stop();
        return;
    }
    // Once the housekeeping has seen the stream complete, the document has its whole length and
    // playback can run to its end.
    const int64_t at = stream->GetPosition();   // brings the length up to date as well
    if (documents.Slots().Streaming && stream->NumSamples() - at < ResumeSeconds * stream->Frequency())
        return;
    playWaitStreamTimer->stop();
    streamResumeFrame = playEngine->HeldFrame();
    stream->SetPosition(streamResumeFrame);
    playTime = SamplesToMs(streamResumeFrame, CurrentWav().Frequency);
    PostPlay(playEngine->Backward(), playEngine->SpeedFactor());
}

void TMainPlayback::StreamComplete()
{
    const TWav& wav = CurrentWav();
    playEngine->StreamComplete(std::max<int64_t>(0, wav.NumSamples - 1));
}
