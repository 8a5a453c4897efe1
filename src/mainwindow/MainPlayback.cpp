// The main window's side of playback: starting the engine on the current document with the
// configured device and format, following its position, stopping, and cueing while a seek
// button is held.
#include "mainwindow/MainForm.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "devices/WavOut.h"
#include "editor/WavEditor.h"
#include "foundation/ArvCmdLine.h"
#include "devices/WavOutFile.h"
#include "mainwindow/MainMessages.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "devices/PlayEngine.h"
#include "devices/SlotTime.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>

namespace {

// Shorter selections are refused unless they loop: they would end before they are heard.
constexpr int64_t ShortestPlayMs = 100;
// Ticks of the seek timer before a held seek button starts cueing.
constexpr int CueStartTick = 5;
// Ticks after which a held seek button steps the cursor while nothing plays.
constexpr int StepStartTick = 10;

}   // namespace

bool TMainForm::Playing() const { return playEngine->Playing(); }

void TMainForm::PostPlay(bool aBackward, int aSpeedFactor)
{
    PostMainMessage(this, MainMessage::StartPlayback, aBackward ? 1 : 0, aSpeedFactor);
}

std::pair<int64_t, int64_t> TMainForm::PlayRange()
{
    const TWav& wav = documentSlots.CurrentSlot();
    if (const TWavEditor* editor = SlotEditor(documentSlots.Current)) {
        int64_t start = 0, stop = 0;
        editor->GetSelection(start, stop);
        return {start, stop < 0 ? wav.NumSamples - 1 : stop};
    }
    return {0, wav.NumSamples - 1};
}

void TMainForm::SetPlayPosition(int64_t aMs, bool aMoveSlot)
{
    playTime = aMs;
    TWav& wav = documentSlots.CurrentSlot();
    if (aMoveSlot)
        wav.Position = MsToSamples(double(aMs), wav.Frequency, wav.NumSamples);
    UpdatePositionDisplays(aMoveSlot, true);
}

void TMainForm::WmStartPlayback(bool aBackward, int aSpeedFactor)
{
    StopAll();
    TWav& wav = documentSlots.CurrentSlot();
    bool started = false;
    if (!wav.FileName.empty() && output) {
        const auto [rangeStart, rangeStop] = PlayRange();
        if (!btnLoop->Down() && SamplesToMs(rangeStop - rangeStart, wav.Frequency) < ShortestPlayMs) {
            btnPlay->SetDown(false);
            QMessageBox::information(this, texts->Text("ProblemWithPlay"), texts->Text("YouHaveSelectedOnlyAFewSamples"));
            return;
        }
        TPlayEngine::TRequest request;
        request.RangeStart = rangeStart;
        request.RangeStop = rangeStop;
        request.PlayTimeMs = playTime;
        request.Backward = aBackward;
        request.SpeedFactor = aSpeedFactor;
        request.Loop = btnLoop->Down();
        request.Device = cfg.PlaybackDevice;
        request.BufferSeconds = cfg.PlaybackBuffer;
        pseudoStereo = PseudoStereoChecked();
        BindPluginList();
        request.Format = PlayOutputFormat(cfg, wav, pseudoStereo);
        if (std::string why; pluginList && !liveChain.Begin(*pluginList, why)) {
            pseudoStereo = false;   // nothing plays: the list hears of mono again
            BindPluginList();
            btnPlay->SetDown(false);
            QMessageBox::critical(this, texts->Text("ProblemWithPlay"), QString::fromStdString(why));
            return;
        }
        if (!liveChain.Empty()) {
            request.LiveChain = [this](std::span<TStereoSample> aFrames, std::string& aWhy) {
                return liveChain.Process(aFrames, aWhy);
            };
            request.LiveLatency = liveChain.Latency();
        }
        TWavOut* device = output.get();
        if (mnuRunPlayFile->isChecked()) {
            device = PlayToFile(request.Format.Rate, request.Format.Channels);
            if (!device) {
                StopPlayback();
                return;
            }
            request.IntoFile = true;
            // A looped range would never end in the file; the loop comes back afterwards.
            loopTag = 1;
            if (btnLoop->Down()) {
                btnLoop->SetDown(false);
                BtnLoopClick();
                loopTag = 2;
            }
            request.Loop = false;
        }
        TWavLoad* loader = documentSlots.EditorMode ? nullptr : documentSlots.PlayerLoader();
        started = (loader || wav.Store) && playEngine->Start(*device, wav, loader, request);
        if (!started)
            liveChain.End();
        if (!started && !device->LastError().empty())
            SetStatusText(5, QString::fromStdString(device->LastError()));
        lastBackward = aBackward;
        lastSpeedFactor = aSpeedFactor;
    }
    wav.Playing = started;
    if (TWavEditor* editor = SlotEditor(documentSlots.Current))
        editor->SetPlaying(started);
    btnPlay->SetDown(started);
    btnStop->setVisible(started);
    UpdateControlStates(true);
    if (started) {
        ResetMeterFeed();
        playTime = playEngine->PlayTimeMs();
        UpdateInfoTexts();
    } else if (playFileDevice) {
        EndPlayToFile();
    }
}

void TMainForm::PlayPositionChanged()
{
    playTime = playEngine->PlayTimeMs();
    if (isVisible())
        UpdatePositionDisplays(true, false);
}

void TMainForm::StopPlayback()
{
    playEngine->Stop();
    liveChain.End();
    pseudoStereo = false;
    BindPluginList();
    TWav& wav = documentSlots.CurrentSlot();
    wav.Playing = false;
    btnStop->hide();
    btnPlay->SetDown(false);
    UpdateLevelMeters(true);
    UpdateControlStates(true);
    SetPlayPosition(playTime, true);
    if (TWavEditor* editor = SlotEditor(documentSlots.Current)) {
        editor->SetCursorPosition(wav.Position);
        editor->SetPlaying(false);
    }
    EndPlayToFile();
    UpdateInfoTexts();
}

void TMainForm::PlayDeviceFailed(const std::string& aReason)
{
    // A file that cannot be written is reported with the saver's own reason when it is closed.
    const bool intoFile = playFileDevice != nullptr;
    StopPlayback();
    if (!intoFile)
        QMessageBox::critical(this, texts->Text("ProblemWithPlay"), QString::fromStdString(aReason));
}

void TMainForm::PlayLiveChainFailed(const std::string& aReason)
{
    StopPlayback();
    QMessageBox::critical(this, texts->Text("ProblemWithPlay"), QString::fromStdString(aReason));
}

void TMainForm::StopAll()
{
    if (playEngine->Playing())
        StopPlayback();
}

void TMainForm::PlayNextListedFile()
{
    const bool wasPlaying = Playing();
    std::vector<std::string>& files = CmdLineFiles();
    while (!files.empty()) {
        files.erase(files.begin());
        StopPlayback();
        if (!files.empty() && LoadDocument(files.front(), false, true)) {
            if (wasPlaying)
                PostPlay(false, 1);
            return;
        }
    }
    PostMainMessage(this, MainMessage::PlaybackEnd, 0);
    if (autoClose) {
        tmrCloseTag = 0;
        tmrClose->start();
    }
}

void TMainForm::WmPlaybackEnd(bool aRewind)
{
    StopPlayback();
    if (aRewind)
        BtnRewindClick();
}

void TMainForm::SeekTimerTimer()
{
    ++seekTick;
    if (!seekBackward && !seekForward) {
        seekTick = 0;
        return;
    }
    if (playEngine->Playing() || seekCueing) {
        if (seekTick == CueStartTick) {
            seekCueing = true;
            StopPlayback();
            PostPlay(seekBackward, 2);
        } else if (const int factor = SeekSpeedFactor(seekTick); factor > 0) {
            playEngine->SetSpeedFactor(factor);
        }
        return;
    }
    if (seekTick >= StepStartTick) {
        if (seekBackward)
            BtnBackwardClick();
        else
            BtnForwardClick();
    }
}
