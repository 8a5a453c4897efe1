#pragma once
// The filter step of the track processor's run: one entry of a track's chain, made into its
// engine by id or name with the entry's profile and run unattended over a job's whole store on the
// window thread. The run page pauses and stops it through here, and may show the filter's window
// beside it: the window shows the filter's settings and the run's progress, with Pause and Cancel,
// while the engine runs without it.
#include "filters/base/ArvFilterForm.h"
#include "platform/TaskProgress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QEventLoop;
class QWidget;
class TTxtRscAbstract;
struct TTrackProcessorChainEntry;
struct TWav;

class TTrackProcessorFilterChain {
public:
    using TTextEvent = std::function<void(const std::string& aText)>;

    // Owner: the window the filter windows belong to (may be none). Texts: the track processor's.
    TTrackProcessorFilterChain(QWidget* aOwner, const TTxtRscAbstract& aTexts);
    ~TTrackProcessorFilterChain();
    TTrackProcessorFilterChain(const TTrackProcessorFilterChain&) = delete;
    TTrackProcessorFilterChain& operator=(const TTrackProcessorFilterChain&) = delete;

    // Runs Entry once over Job's store, reporting to Sink (false stops it). The filter's name (and
    // profile) goes to LogTrackStatus first; a name that makes no filter is logged and skipped
    // (Done). Cancelled when stopped, Failed with the filter's reason.
    TTaskResult RunEntry(const TTrackProcessorChainEntry& aEntry, TWav& aJob, TProgressSink& aSink,
                         const TTextEvent& aLogTrackStatus);

    // The window shown beside the running filter, or none.
    TFilterForm* ShownFilterWindow() const;
    // Shown, the running filter's window asks Cancel Query before it cancels or closes; hidden,
    // it closes without cancelling the run. Plug-ins that start while windows are hidden run
    // with their parameter -1 at 0.
    void SetShowWindows(bool aOn);
    // Holds the running filter at its next progress report until released or stopped.
    void SetPaused(bool aOn);
    bool Paused() const { return paused; }
    void Abort();

    // Asked before a shown filter is cancelled by its own button or by closing; Cancel out.
    std::function<void(bool& aCancel)> OnCancelQuery;
    // The running filter's window was shown.
    std::function<void(TFilterForm& aForm)> OnShown;
    // The running filter's window paused or resumed the run.
    std::function<void(bool aPaused)> OnPauseChanged;

private:
    class TRunSink;
    // What the running entry's window is made from.
    struct TRunning {
        std::string Name;
        std::string Profile;
        int32_t Rate = 44100;
        bool Stereo = true;
        int64_t Length = 0;
    };

    bool Stopped() const;
    void WaitWhilePaused();
    void ShowWindow();
    void CloseWindow();

    QWidget* owner;
    const TTxtRscAbstract& texts;
    std::unique_ptr<TRunning> running;
    std::unique_ptr<TFilterForm> window;
    QEventLoop* pauseWait = nullptr;
    bool showWindows = false;
    bool paused = false;
    bool stopped = false;
};
