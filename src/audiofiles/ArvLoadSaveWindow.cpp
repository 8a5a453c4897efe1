/*
 * Runs a save with an optional progress window and tells the user when it fails. SaveAudioFile
 * sets up the window and a sink and passes both the request and the sink to SaveAudioFileRun,
 * which calls back through Report. Each report moves the bar, informs the caller, lets waiting
 * window messages run and then checks for a confirmed cancel.
 */
#include "audiofiles/ArvLoadSaveWindow.h"

#include "foundation/ArvCfg.h"
#include "controls/ArvProgressBar.h"
#include "foundation/ArvUtils.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/Txtrsc.h"

#include <QMessageBox>
#include <QPointer>

namespace {

// Keeps references to the caller's callback, texts and file name, so it must not outlive the
// SaveAudioFile call that made it.
class TWindowSink final : public TProgressSink {
public:
    TWindowSink(QWidget* aOwner, TProgressBarForm* aWindow, const TSaveProgressEvent& aOnProgress,
                const TTxtRsc& aTexts, const std::string& aFileName)
        : owner(aOwner), window(aWindow), onProgress(aOnProgress), texts(aTexts), fileName(aFileName)
    {
    }

    bool Report(const TTaskProgress& aProgress) override
    {
        if (window)
            window->SetProgress(aProgress.Percent);
        // Calling an empty std::function would throw, and the callback is optional.
        if (onProgress)
            onProgress(owner, aProgress.Percent);
        // The save runs in this thread, so a click on Cancel gets through only while messages are
        // handled; that is why this comes before the question whether to stop.
        ProcessMessagesSleep(0);
        return !StopConfirmed();
    }

private:
    // The user asked to stop and confirmed it.
    bool StopConfirmed()
    {
        if (!window || !window->Canceled())
            return false;
        // The save stands still while the box is open, because Report has not returned yet.
        const auto answer =
            QMessageBox::question(owner, TxtRscToQString(texts.GetText("AbortSavingFile")),
                                  QString::fromStdString(fileName) + "\n\n" +
                                      TxtRscToQString(texts.GetText("DoYouWantToAbortSavingFile")) + " ?",
                                  QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return true;
        // Tested again because the box runs its own event loop, in which the window may have been
        // destroyed; the QPointer is then null. Without the reset the next report would ask again
        // at once.
        if (window)
            window->ResetCanceled();
        return false;
    }

    QWidget* owner;
    // Becomes null by itself when the window is destroyed, for instance together with its owner.
    QPointer<TProgressBarForm> window;
    const TSaveProgressEvent& onProgress;
    const TTxtRsc& texts;
    const std::string& fileName;
};

}   // namespace

bool SaveAudioFile(QWidget* aOwner, const std::string& aFileName, TWavLoad* aLoader, TWav& aWav, int64_t aStart,
                   int64_t aStop, int32_t aFileType, int32_t aFileFormat, bool aForce16, const TCfg& aCfg,
                   const std::string& aDisplayName, bool aShowProgress, const TSaveProgressEvent& aOnProgress,
                   TWavSaveOptions* aOptions, const TWavSaveDialogDitherOptions* aDither)
{
    // Used in the caption and the error box; the question about stopping shows aFileName instead.
    const std::string name = aDisplayName.empty() ? aFileName : aDisplayName;
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    std::unique_ptr<TProgressBarForm> window;
    if (aShowProgress) {
        window = std::make_unique<TProgressBarForm>(aOwner);
        window->SetCaption(TxtRscToQString(texts.GetText("saving")) + " " + QString::fromStdString(name) + " ...");
        window->ShowProgress();
    }
    TWindowSink sink(aOwner, window.get(), aOnProgress, texts, aFileName);
    TSaveRequest request{aFileName,   aLoader,  &aWav, aStart,   aStop,  aFileType,
                         aFileFormat, aForce16, &aCfg, aOptions, aDither};
    const TTaskResult result = SaveAudioFileRun(request, sink);
    // The progress window goes before the error box appears, so the two do not stand on the screen
    // together.
    window.reset();
    if (result == TTaskOutcome::Done)
        return true;
    // A cancelled save is a failed one; only an empty range or a missing saver stay silent.
    const std::string& why = result.Reason();
    // A cancel has its box even without a reason; a failure without a reason returns false
    // silently.
    if (result == TTaskOutcome::Cancelled || !why.empty()) {
        QString text = TxtRscToQString(texts.GetText("ErrorWhileSaving")) + " " + QString::fromStdString(name);
        if (!why.empty())
            text += "\n\n" + QString::fromStdString(why);
        QMessageBox::critical(aOwner, "Error", text);
    }
    return false;
}
