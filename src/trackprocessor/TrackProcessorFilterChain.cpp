/*
 * Runs one entry of a track's filter chain over a job's whole store and lets the wizard steer that
 * run while it goes on. RunEntry makes the filter's form, wires its job to the sink and the
 * chain's callbacks, executes it and turns its end into a task result. While the form runs,
 * current points to it, and SetShowWindows, SetPaused and Abort act through that pointer. The
 * window and pause settings outlive a single form, so the next entry starts with them.
 */
#include "trackprocessor/TrackProcessorFilterChain.h"

#include "filters/catalogue/ArvFilter.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "foundation/TxtRscAbstract.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"

#include <QCoreApplication>

#include <memory>

namespace {

// A plug-in's parameter -1 held at 0 while it runs without its window, given back on every way
// out of the run.
class THiddenPluginParameter {
public:
    explicit THiddenPluginParameter(TPluginFilterForm* aPlugin) : plugin(aPlugin)
    {
        // A null plug-in makes the guard do nothing, which covers both filters that are no
        // plug-ins and runs with a window.
        if (!plugin)
            return;
        saved = plugin->GetParameter(-1);
        plugin->SetParameter(-1, 0);
    }
    ~THiddenPluginParameter()
    {
        if (plugin)
            plugin->SetParameter(-1, saved);
    }
    THiddenPluginParameter(const THiddenPluginParameter&) = delete;
    THiddenPluginParameter& operator=(const THiddenPluginParameter&) = delete;

private:
    TPluginFilterForm* plugin;
    int32_t saved = 0;
};

}   // namespace

TTrackProcessorFilterChain::TTrackProcessorFilterChain(QWidget* aOwner, const TTxtRscAbstract& aTexts)
    : owner(aOwner), texts(aTexts)
{
}

TTaskResult TTrackProcessorFilterChain::RunEntry(const TTrackProcessorChainEntry& aEntry, TWav& aJob,
                                                 TProgressSink& aSink, const TTextEvent& aLogTrackStatus)
{
    std::string why;
    const std::unique_ptr<TFilterForm> form =
        CreateChainFilterForm(owner, aEntry.FilterName, aEntry.UserProfile, aJob.Frequency, aJob.Stereo, &why);
    if (!form) {
        aLogTrackStatus(texts.GetText("FilterNotFound") + " " + aEntry.FilterName + (why.empty() ? "" : ": " + why));
        // An entry without a form is logged and counts as Done, so it does not end the chain.
        return TTaskResult::Done();
    }
    // Declared after form, so it is destroyed first and gives the parameter back while the plug-in
    // still exists.
    const THiddenPluginParameter parameter(showWindows ? nullptr : dynamic_cast<TPluginFilterForm*>(form.get()));

    std::string name = FilterNameFromId(aEntry.FilterName);
    if (name.empty())
        name = aEntry.FilterName;
    if (!form->GetProfileName().empty())
        name += " [" + form->GetProfileName() + "]";
    aLogTrackStatus(name);

    TFilterForm::TJob& job = form->Job;
    job.Store = aJob.Store.get();
    job.RangeStart = 0;
    // The range's end is inclusive: 1000 samples give 0 to 999, with a document length of 1000.
    job.RangeEnd = aJob.NumSamples - 1;
    job.DocumentLength = aJob.NumSamples;
    job.Unattended = true;
    job.OnProgress = [&aSink](TFilterForm& aForm, int aPercent) {
        // A false from the sink is the cancel request and is passed on to the form.
        if (!aSink.Report({{}, aForm.Position(), aPercent}))
            aForm.AbortProcessing();
    };
    job.OnPause = [this](TFilterForm& aForm) {
        paused = aForm.Paused();
        if (OnPauseChanged)
            OnPauseChanged(paused);
    };
    if (showWindows)
        ConnectCancelQuery(*form);
    // Set before the pause state and the window, so that calls arriving from processEvents or
    // Execute reach this form.
    current = form.get();
    form->SetPaused(paused);
    if (showWindows)
        Show(*form);
    QCoreApplication::processEvents();
    const bool done = form->Execute();
    current = nullptr;
    // The progress callback refers to the caller's sink, so it is detached before the form closes.
    job.OnProgress = nullptr;
    job.OnPause = nullptr;
    job.OnCancelQuery = nullptr;
    job.CancelOnClose = false;
    form->close();
    aJob.Store->Flush();
    if (done)
        return TTaskResult::Done();
    if (form->Cancelled())
        return TTaskResult::Cancelled();
    const TTaskResult& run = form->RunResult();
    // A run that neither finished nor was cancelled must not pass as Done, so it fails with the
    // filter's name as the reason.
    return run == TTaskOutcome::Done ? TTaskResult::Failed(name) : run;
}

void TTrackProcessorFilterChain::ConnectCancelQuery(TFilterForm& aForm)
{
    aForm.Job.OnCancelQuery = [this](TFilterForm&, bool& aCancel) {
        if (OnCancelQuery)
            OnCancelQuery(aCancel);
    };
}

void TTrackProcessorFilterChain::Show(TFilterForm& aForm)
{
    aForm.show();
    aForm.raise();
    if (OnShown)
        OnShown(aForm);
}

void TTrackProcessorFilterChain::SetShowWindows(bool aOn)
{
    showWindows = aOn;
    TFilterForm* form = current.data();
    if (!form)
        return;
    if (aOn) {
        ConnectCancelQuery(*form);
        Show(*form);
        return;
    }
    // Closing the window must not cancel its run; the close is over when close() returns.
    form->Job.OnCancelQuery = nullptr;
    form->Job.CancelOnClose = false;
    form->close();
    // A form still running after the close gets its cancel-on-close back.
    if (current)
        current->Job.CancelOnClose = true;
}

void TTrackProcessorFilterChain::SetPaused(bool aOn)
{
    // Kept even when no form runs; RunEntry hands it to the next one.
    paused = aOn;
    if (TFilterForm* form = current.data()) {
        form->SetPaused(aOn);
        if (form->isVisible())
            form->raise();
    }
}

void TTrackProcessorFilterChain::Abort()
{
    paused = false;
    if (TFilterForm* form = current.data())
        form->AbortProcessing();
}
