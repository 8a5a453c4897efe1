// The main window's side of playback: starting the engine on the current document with the
// configured device and format, following its position, stopping, and cueing while a seek
// button is held.
#include "mainwindow/MainPlayback.h"

#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainRecorder.h"
#include "mainwindow/MainSongList.h"
#include "mainwindow/MainSpeed.h"
#include "mainwindow/MainWindowLink.h"

#include "audiofiles/WavSave.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "devices/WavOut.h"
#include "editor/WavEditor.h"
#include "effects/equalizer/ArvEqualizer.h"
#include "effects/rack/ArvMainEffects.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCmdLine.h"
#include "devices/WavOutFile.h"
#include "mainwindow/MainMessages.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "devices/PlayEngine.h"
#include "devices/SlotTime.h"
#include "platform/ProcessPriority.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Shorter selections are refused unless they loop: they would end before they are heard.
constexpr int64_t ShortestPlayMs = 100;
// The rack's row of the graphic equalizer, whose large sizes may be too heavy to play live.
constexpr int GraphicEqualizerRow = 1;
// Ticks of the seek timer before a held seek button starts cueing.
constexpr int CueStartTick = 5;
// Ticks after which a held seek button steps the cursor while nothing plays.
constexpr int StepStartTick = 10;
// "Starting playback" shows until the device has played this long (ms).
constexpr int64_t StartNoticeMs = 333;
// The notices sit this far right of the window's left edge (beside the master panel) and below
// the tool bar.
constexpr int NoticeLeft = 74;
constexpr int NoticeGap = 10;
// How long an echo or a reverb is heard after the end of the range.
constexpr int64_t EffectTailMs = 5000;

}   // namespace

// The engine is created as a child of this object, so Qt deletes it and playEngine stays a plain
// pointer.
TMainPlayback::TMainPlayback(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TCfg& aCfg)
    : window(aWindow), documents(aDocuments), cfg(aCfg), playEngine(new TPlayEngine(this))
{
    connect(playEngine, &TPlayEngine::PositionChanged, this, &TMainPlayback::PlayPositionChanged);
    connect(playEngine, &TPlayEngine::LiveChainFailed, this, &TMainPlayback::PlayLiveChainFailed);
    connect(playEngine, &TPlayEngine::OverloadChanged, this, &TMainPlayback::PlayOverloadChanged);
    // The end of a range is offered to the song list first; a true answer from AdvanceAtEnd
    // settles it. After that the command-line files get their turn, and only without them does
    // playback stop and rewind.
    connect(playEngine, &TPlayEngine::RangeEnded, this, [this] {
        if (songList && songList->AdvanceAtEnd())
            return;
        if (autoClose)
            PlayNextListedFile();
        else
            WmPlaybackEnd(true);
    });
    connect(playEngine, &TPlayEngine::DeviceFailed, this, &TMainPlayback::PlayDeviceFailed);
    BuildStreamWait();
}

// Defined here because the header only forward-declares TWavOut, TWavSave and TWavOutFile, and
// their unique_ptr members need the complete types to delete them.
TMainPlayback::~TMainPlayback() = default;

TWav& TMainPlayback::CurrentWav() const { return documents.Slots().CurrentSlot(); }

TWavEditor* TMainPlayback::CurrentEditor() const { return documents.SlotEditor(documents.Slots().Current); }

// The former device is destroyed here, while WmStartPlayback passes the engine a plain reference
// to it: change the device only while nothing plays.
void TMainPlayback::SetOutput(std::unique_ptr<TWavOut> aOutput) { output = std::move(aOutput); }

bool TMainPlayback::Playing() const { return playEngine->Playing(); }

bool TMainPlayback::SpeedFactorOne() const { return playEngine->SpeedFactor() == 1; }

int TMainPlayback::SpeedFactor() const { return playEngine->SpeedFactor(); }

bool TMainPlayback::Backward() const { return playEngine->Backward(); }

// The factor is also remembered for PostPlayAgain. The speed steps of a held seek button go
// straight to the engine and are not remembered.
void TMainPlayback::SetSpeedFactor(int aFactor)
{
    playEngine->SetSpeedFactor(aFactor);
    lastSpeedFactor = aFactor;
}

// Sets the total time only and leaves playTime alone. 441000 samples at 44100 Hz make 10000 ms.
void TMainPlayback::TakeDocumentLength()
{
    const TWav& wav = CurrentWav();
    totalTime = SamplesToMs(wav.NumSamples, wav.Frequency);
}

void TMainPlayback::PostPlayAgain() { PostPlay(lastBackward, lastSpeedFactor); }

// Nothing has started yet when this returns: direction (1 for backward) and speed travel as the
// message's two numbers, and WmStartPlayback does the work.
void TMainPlayback::PostPlay(bool aBackward, int aSpeedFactor)
{
    PostMainMessage(&window.Window(), MainMessage::StartPlayback, aBackward ? 1 : 0, aSpeedFactor);
}

// Both ends are inclusive, and a negative stop from the editor means up to the last sample. With
// 1000 samples, no editor gives {0, 999} and a selection of 200 to -1 gives {200, 999}. An empty
// document without an editor gives {0, -1}.
std::pair<int64_t, int64_t> TMainPlayback::PlayRange()
{
    const TWav& wav = CurrentWav();
    if (const TWavEditor* editor = CurrentEditor()) {
        int64_t start = 0, stop = 0;
        editor->GetSelection(start, stop);
        return {start, stop < 0 ? wav.NumSamples - 1 : stop};
    }
    return {0, wav.NumSamples - 1};
}

// aMoveSlot decides two things: whether the document's own position follows the play time, and
// whether the displays move the editor's cursor along.
void TMainPlayback::SetPlayPosition(int64_t aMs, bool aMoveSlot)
{
    playTime = aMs;
    TWav& wav = CurrentWav();
    if (aMoveSlot)
        wav.Position = MsToSamples(double(aMs), wav.Frequency, wav.NumSamples);
    UpdatePositionDisplays(aMoveSlot, true);
}

// Stops what runs, checks that the range may be played, fills a request, readies the live chain
// for it and only then starts the engine. Each early return leaves the Play button released, and
// the steps at the end bring the controls in line with whether the start worked.
void TMainPlayback::WmStartPlayback(bool aBackward, int aSpeedFactor)
{
    // The resume frame serves one start only. It is taken before any return, so a refused start
    // uses it up too and a later one falls back to -1.
    const int64_t resumeFrame = std::exchange(streamResumeFrame, -1);
    // This comes before the request is built: stopping ends the live chain, which is begun anew
    // below, and may switch the loop button back on, which the request reads.
    StopAll();
    // A song of the list that did not load is not played, nor the one before it.
    if (songList && songList->EntryFailed()) {
        btnPlay->SetDown(false);
        return;
    }
    TWav& wav = CurrentWav();
    bool started = false;
    if (!wav.FileName.empty() && output) {
        const auto [rangeStart, rangeStop] = PlayRange();
        // A stream that has only begun to arrive waits for more.
        const bool stream = documents.Slots().Streaming && !documents.Slots().EditorMode;
        // At 44100 Hz a distance of 2205 samples is 50 ms and is refused, while 4410 samples are
        // exactly 100 ms and play.
        if (!stream && !btnLoop->Down() && SamplesToMs(rangeStop - rangeStart, wav.Frequency) < ShortestPlayMs) {
            btnPlay->SetDown(false);
            QMessageBox::information(&window.Window(), window.Texts().Text("ProblemWithPlay"),
                                     window.Texts().Text("YouHaveSelectedOnlyAFewSamples"));
            return;
        }
        if (const TEffectsForm* rack = window.EffectsRack();
            rack && !EqualizerLoadAccepted(&window.Window(), rack->Rack().Effect(GraphicEqualizerRow),
                                           cfg.WarnHighCpuConsumption)) {
            btnPlay->SetDown(false);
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
        request.Stream = stream;
        request.StartFrame = resumeFrame;
        // A file would get nothing but its header: the user learns why before naming one. A store
        // that a storage error closed is the reason wherever the position stands: it is told when
        // the file is asked for.
        if (mnuRunPlayFile->isChecked() && !stream && !PlayedStoreLost() &&
            TPlayEngine::NothingToPlay(request, wav.Frequency)) {
            StopPlayback();
            QMessageBox::information(
                &window.Window(), window.Texts().Text("ProblemWithPlay"),
                window.Texts().Text(aBackward ? "NothingToPlayIntoFileBackward" : "NothingToPlayIntoFileForward"));
            return;
        }
        // Must be settled before the next two steps, since BindLiveEffects and PlayOutputFormat
        // both depend on it.
        pseudoStereo = PseudoStereoChecked();
        BindLiveEffects();
        request.Format = PlayOutputFormat(cfg, wav, pseudoStereo);
        // The chain follows the channels of the output format, not those of the document: a mono
        // document may be played on two.
        liveChain.SetStereo(request.Format.Channels == 2);
        if (std::string why; window.PluginList() && !liveChain.Begin(*window.PluginList(), why)) {
            pseudoStereo = false;   // nothing plays: the list hears of mono again
            BindLiveEffects();
            btnPlay->SetDown(false);
            QMessageBox::critical(&window.Window(), window.Texts().Text("ProblemWithPlay"),
                                  QString::fromStdString(why));
            return;
        }
        if (masterSpeed) {
            masterSpeed->AddTransposers(liveChain, wav, wav.Stereo || pseudoStereo);
            request.MasterSpeed = masterSpeed->SpeedFactor();
        }
        // Worked out only now because the request must already hold its format and master speed.
        // The length is kept in a field so that JoinEffectsRack can give it to a rack opened
        // during playback.
        playBufferFrames = PlayBufferFrames(request, wav.Stereo);
        if (TEffectsForm* rack = window.EffectsRack())
            liveChain.BeginEffects(*rack, playBufferFrames);
        // Also while nothing is in it, so that effects switched on later are heard at once.
        request.LiveChain = [this](std::span<TStereoSample> aFrames, std::string& aWhy) {
            return liveChain.Process(aFrames, aWhy);
        };
        // Latency and tail are handed over as functions, so each answer reflects the chain at the
        // moment of asking, including effects switched during playback.
        request.LiveLatency = [this] { return liveChain.Latency(); };
        request.TailMs = [this] { return liveChain.Rings() ? EffectTailMs : 0; };
        TWavOut* device = output.get();
        if (mnuRunPlayFile->isChecked()) {
            device = PlayToFile(request.Format.Rate, request.Format.Channels);
            if (!device) {
                // Reached when the save dialog was cancelled as well as when the file could not be
                // opened; PlayToFile has already shown any error. StopPlayback ends the chain
                // begun above and, through EndPlayToFile, clears the menu entry's check mark.
                StopPlayback();
                return;
            }
            request.IntoFile = true;
            // A looped range would never end in the file; the loop comes back afterwards.
            loopTag = 1;
            // loopTag has to be 1 before this call, as 2 marks a loop held off for the file.
            // EndPlayToFile switches the loop back on only for a value above 1.
            HoldLoopForFile();
            // The request copied the loop button's state before the hold, so it has to be cleared
            // separately.
            request.Loop = false;
        }
        // In editor mode the loader is left out and the document's store is played. With neither
        // loader nor store the engine is not started at all.
        TWavLoad* loader = documents.Slots().EditorMode ? nullptr : documents.Slots().PlayerLoader();
        started = (loader || wav.Store) && playEngine->Start(*device, wav, loader, request);
        if (started)
            ApplyPriority(cfg.PriorityAudio);
        if (!started)
            liveChain.End();
        // Only the sound card's failure is told here; a file's failure is reported by
        // EndPlayToFile at the end of this method.
        if (!started && !request.IntoFile && !device->LastError().empty())
            ReportDeviceCannotOpen(device->LastError());
        // Remembered even when the device did not start, so PostPlayAgain repeats the attempt the
        // same way.
        lastBackward = aBackward;
        lastSpeedFactor = aSpeedFactor;
    }
    // From here on the code also runs for a document without a name or when no output device is
    // set; started is then false and the controls fall back to the stopped state.
    wav.Playing = started;
    if (TWavEditor* editor = CurrentEditor())
        editor->SetPlaying(started);
    btnPlay->SetDown(started);
    btnStop->setVisible(started);
    window.UpdateControlStates(true);
    if (started) {
        ShowNotice(startPlayInfoPanel);
        ResetMeterFeed();
        // The engine's own time replaces the requested one, so the displays begin from where
        // playback really stands.
        playTime = playEngine->PlayTimeMs();
        window.UpdateInfoTexts();
    } else if (playFileDevice) {
        // The file was opened but nothing went into it.
        EndPlayToFile(playFileDevice->LastError());
    }
}

void TMainPlayback::PlayPositionChanged()
{
    playTime = playEngine->PlayTimeMs();
    if (!startPlayInfoPanel->isHidden() && playEngine->DeviceTimeMs() > StartNoticeMs)
        startPlayInfoPanel->hide();
    // Drawing is skipped while the window is hidden, but PositionFollowed is still called, so work
    // attached to it keeps going.
    if (window.Window().isVisible())
        UpdatePositionDisplays(true, false);
    if (PositionFollowed)
        PositionFollowed();
}

// Also called when the engine never started, to undo a half-prepared start, so each step has to
// work with nothing playing.
void TMainPlayback::StopPlayback()
{
    ApplyPriority(cfg.Priority);
    playWaitStreamTimer->stop();
    playEngine->Stop();
    // The engine is stopped first because its callbacks run blocks through this chain.
    liveChain.End();
    // Cleared before BindLiveEffects, which then tells the plug-in list and the rack the
    // document's own channel count again.
    pseudoStereo = false;
    BindLiveEffects();
    TWav& wav = CurrentWav();
    wav.Playing = false;
    btnStop->hide();
    btnPlay->SetDown(false);
    UpdateLevelMeters(true);
    window.UpdateControlStates(true);
    // Writes the last play time into the document's position, which the editor's cursor takes over
    // just below.
    SetPlayPosition(playTime, true);
    if (TWavEditor* editor = CurrentEditor()) {
        editor->SetCursorPosition(wav.Position);
        editor->SetPlaying(false);
    }
    // This destroys the file device and lets go of the progress window, so it has to come after
    // the engine has stopped and the position has been shown a last time.
    EndPlayToFile();
    startPlayInfoPanel->hide();
    PlayOverloadChanged(false);
    window.UpdateInfoTexts();
}

void TMainPlayback::ShowNotice(QLabel* aNotice)
{
    // The tool bar's lower left corner in window coordinates. A bar 40 pixels high at the window's
    // top left corner puts the notice at (74, 50).
    const QPoint below = noticeAnchor->mapTo(&window.Window(), QPoint(0, noticeAnchor->height()));
    aNotice->adjustSize();
    aNotice->move(below + QPoint(NoticeLeft, NoticeGap));
    aNotice->raise();
    aNotice->show();
}

void TMainPlayback::PlayOverloadChanged(bool aOverloaded)
{
    // Nothing to do when the notice already shows the reported state; a repeated report would
    // otherwise restart the blink timer.
    if (aOverloaded == !appOverloadInfoPanel->isHidden())
        return;
    if (aOverloaded) {
        ShowNotice(appOverloadInfoPanel);
        overloadBlinkTimer->start();
    } else {
        appOverloadInfoPanel->hide();
        overloadBlinkTimer->stop();
    }
}

void TMainPlayback::BlinkOverloadNotice()
{
    overloadBlinkRed = !overloadBlinkRed;
    QPalette palette = appOverloadInfoPanel->palette();
    palette.setColor(QPalette::Window, overloadBlinkRed ? QColor(Qt::red) : QColor(128, 0, 0));
    palette.setColor(QPalette::WindowText, Qt::white);
    appOverloadInfoPanel->setPalette(palette);
}

void TMainPlayback::PlayDeviceFailed(const std::string& aReason)
{
    // A file that cannot be written is reported with the saver's own reason when it is closed.
    const bool intoFile = playFileDevice != nullptr;
    // This resets playFileDevice by way of EndPlayToFile, which is why the flag above is read
    // first.
    StopPlayback();
    if (!intoFile)
        QMessageBox::critical(&window.Window(), window.Texts().Text("ProblemWithPlay"),
                              QString::fromStdString(aReason));
}

void TMainPlayback::ReportDeviceCannotOpen(const std::string& aReason)
{
    TTxtRscAdapter& texts = window.Texts();
    const std::string name = GetPlaybackDeviceName(cfg.PlaybackDevice, cfg.DriverMode);
    QMessageBox::critical(&window.Window(), texts.Text("ProblemWithPlay"),
                          texts.Text("PlayDeviceCannotOpen") + " \"" + QString::fromStdString(name) + "\":\n" +
                              QString::fromStdString(aReason) + "\n\n" + texts.Text("ChooseAnotherPlayDevice") + "\n" +
                              QString::fromStdString(ConfigFileName()));
}

void TMainPlayback::PlayLiveChainFailed(const std::string& aReason)
{
    // Stopped before the message box, which runs an event loop of its own until the user closes
    // it.
    StopPlayback();
    QMessageBox::critical(&window.Window(), window.Texts().Text("ProblemWithPlay"), QString::fromStdString(aReason));
}

// To be called when the current slot changes, since the chain, the displays and the generator
// window keep what they were last given. Displays and generator are optional and passed over when
// unset.
void TMainPlayback::BindSlotToPlayChain()
{
    playEngine->SetChannelMask(playbackChannelMask[0], playbackChannelMask[1]);
    BindLiveEffects();
    if (displays)
        displays->SourceChanged(CurrentWav());
    if (BindGenerator)
        BindGenerator(CurrentWav());
}

void TMainPlayback::RestartPlaybackIfRunning()
{
    // Takes direction and speed from the engine rather than from the remembered values, because a
    // held seek button may have changed the speed since the start.
    if (Playing())
        PostPlay(playEngine->Backward(), playEngine->SpeedFactor());
}

bool TMainPlayback::PlaysThroughPlugins() const { return liveChain.RunsPlugins() && Playing(); }

void TMainPlayback::JoinEffectsRack(TEffectsForm& aRack)
{
    // Without running playback there is nothing to join: the next WmStartPlayback prepares the
    // rack itself.
    if (Playing())
        liveChain.BeginEffects(aRack, playBufferFrames);
}

bool TMainPlayback::PseudoStereoChecked() const
{
    const TPluginListForm* pluginList = window.PluginList();
    if (!pluginList)
        return false;
    // The plug-in is recognized by its exact, case-sensitive entry text, so renaming the entry
    // would switch pseudo-stereo off. If several entries match, one checked is enough.
    const QList<QListWidgetItem*> items =
        pluginList->PluginCheckListBox->findItems("Pseudostereo", Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return std::any_of(items.begin(), items.end(),
                       [](const QListWidgetItem* aItem) { return aItem->checkState() == Qt::Checked; });
}

void TMainPlayback::BindLiveEffects()
{
    const TWav& wav = CurrentWav();
    // With PlayStereo off even a stereo document is bound as mono; with it on, a mono document
    // counts as stereo while pseudoStereo is set.
    const bool stereo = (wav.Stereo || pseudoStereo) && cfg.PlayStereo;
    if (TPluginListForm* pluginList = window.PluginList()) {
        // A plain pointer, null for a document without a store. It is not renewed by itself, so
        // binding has to be repeated when the slot or its store changes.
        pluginList->SetWavTmp(wav.Store.get());
        pluginList->SetFrequency(wav.Frequency);
        pluginList->SetStereo(stereo);
    }
    if (TEffectsForm* rack = window.EffectsRack()) {
        rack->Rack().SetWavTmp(wav.Store.get());
        rack->Rack().SetFrequency(wav.Frequency);
        rack->Rack().SetStereo(stereo);
    }
    UpdateEffectsLength();
}

// Separate from BindLiveEffects so that a change in the number of samples alone can be passed on
// without binding everything again.
void TMainPlayback::UpdateEffectsLength()
{
    if (TPluginListForm* pluginList = window.PluginList())
        pluginList->SetWaveLength(CurrentWav().NumSamples);
    if (TEffectsForm* rack = window.EffectsRack())
        rack->Rack().SetWaveLength(CurrentWav().NumSamples);
}

void TMainPlayback::ApplyPriority(int aPriority)
{
    std::string why;
    if (SetProcessPriority(aPriority, why))
        return;
    // Each start of playback would fail the same way: it is said once.
    if (why != priorityFailure)
        std::fprintf(stderr, "aurivestra: the process priority stays as it was: %s\n", why.c_str());
    // A different reason is printed again. A success returns earlier and leaves the stored reason,
    // so the same failure after it stays silent.
    priorityFailure = why;
}

void TMainPlayback::StopAll()
{
    if (recorder)
        recorder->StopAll();
    // Needed here as well, since StopPlayback, which also restores the priority, is skipped when
    // the engine is idle.
    ApplyPriority(cfg.Priority);
    // The condition matters for playing into a file: StopPlayback clears that menu entry's check
    // mark, which WmStartPlayback still has to read after calling this.
    if (playEngine->Playing())
        StopPlayback();
}

void TMainPlayback::PlayNextListedFile()
{
    // Read before the loop, because StopPlayback ends the state it asks about.
    const bool wasPlaying = Playing();
    std::vector<std::string>& files = CmdLineFiles();
    while (!files.empty()) {
        // The first entry is the file just played or the one that just failed to load. With A, B
        // and C listed and B unreadable, A is dropped, B fails and is dropped in the next round,
        // and C is loaded.
        files.erase(files.begin());
        StopPlayback();
        if (!files.empty() && documents.LoadDocument(files.front(), false, true)) {
            if (wasPlaying)
                PostPlay(false, 1);
            return;
        }
    }
    PostMainMessage(&window.Window(), MainMessage::PlaybackEnd, 0);
    if (autoClose)
        window.CloseAfterPlayList();
}

// Without aRewind the position stays where playback ended.
void TMainPlayback::WmPlaybackEnd(bool aRewind)
{
    StopPlayback();
    if (aRewind)
        BtnRewindClick();
}

// Counts ticks while a seek button is held. During playback the hold turns into cueing at rising
// speed; otherwise it steps the cursor.
void TMainPlayback::SeekTimerTimer()
{
    ++seekTick;
    if (!seekBackward && !seekForward) {
        seekTick = 0;
        return;
    }
    // seekCueing keeps the hold in this branch between StopPlayback and the posted start, when the
    // engine is not playing; without it the hold could slip into stepping the cursor.
    if (playEngine->Playing() || seekCueing) {
        // Compared for equality, so playback restarts once per hold, at double speed in the
        // button's direction. Later ticks only change the factor, and a result of 0 or less leaves
        // it as it is.
        if (seekTick == CueStartTick) {
            seekCueing = true;
            StopPlayback();
            PostPlay(seekBackward, 2);
        } else if (const int factor = SeekSpeedFactor(seekTick); factor > 0) {
            playEngine->SetSpeedFactor(factor);
            window.UpdateInfoTexts();
        }
        return;
    }
    // Ticks 1 to 9 pass without a step; from the tenth on, each tick makes one for as long as the
    // button is held.
    if (seekTick >= StepStartTick) {
        if (seekBackward)
            BtnBackwardClick();
        else
            BtnForwardClick();
    }
}
