#pragma once
// The filter step of the track processor's run: one entry of a track's chain, made into its filter
// window by id or name, set to the entry's profile and run unattended over a job's whole store.
// The run page shows or hides the running filter's window, pauses and stops it through here.
#include "filters/base/ArvFilterForm.h"
#include "platform/TaskProgress.h"

#include <QPointer>

#include <functional>
#include <string>

class QWidget;
class TTxtRscAbstract;
struct TTrackProcessorChainEntry;
struct TWav;

class TTrackProcessorFilterChain {
public:
    using TTextEvent = std::function<void(const std::string& aText)>;

    // Owner: the window the filter windows belong to (may be none). Texts: the track processor's.
    TTrackProcessorFilterChain(QWidget* aOwner, const TTxtRscAbstract& aTexts);

    // Runs Entry once over Job's store, reporting its percentage to Sink (false stops it). The
    // filter's name (and profile) goes to LogTrackStatus first; a name that makes no filter is
    // logged and skipped (Done). Cancelled when stopped, Failed with the filter's reason.
    TTaskResult RunEntry(const TTrackProcessorChainEntry& aEntry, TWav& aJob, TProgressSink& aSink,
                         const TTextEvent& aLogTrackStatus);

    // The filter that runs at the moment, or none.
    TFilterForm* CurrentFilter() const { return current.data(); }
    // Shown, a running filter asks Cancel Query before it closes; hidden, its window closes
    // without cancelling the run, and plug-ins run with their parameter -1 at 0.
    void SetShowWindows(bool aOn);
    void SetPaused(bool aOn);
    void Abort();

    // Asked before a shown filter is cancelled by its own button or by closing; Cancel out.
    std::function<void(bool& aCancel)> OnCancelQuery;
    // The running filter's window was shown.
    std::function<void(TFilterForm& aForm)> OnShown;
    // The running filter paused or resumed by itself.
    std::function<void(bool aPaused)> OnPauseChanged;

private:
    void ConnectCancelQuery(TFilterForm& aForm);
    void Show(TFilterForm& aForm);

    QWidget* owner;
    const TTxtRscAbstract& texts;
    QPointer<TFilterForm> current;
    bool showWindows = false;
    bool paused = false;
};
