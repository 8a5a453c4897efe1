#include "filedialogs/ArvLoadSaveWindow.h"

#include "audiofiles/ArvLoadSaveExtern.h"
#include "audiofiles/ArvLoadSaveTags.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "controls/ArvProgressBar.h"
#include "foundation/ArvUtils.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/Txtrsc.h"

#include <QMessageBox>
#include <QWidget>

namespace {

// The progress window of a save ("saving" and the name), when one is wanted, as the sink of
// the work: Cancel asks whether to abort before the work stops.
class TSavingProgress final : public TProgressSink {
public:
    // The window sits where ProgressBarPosition puts it over the owner's main window.
    TSavingProgress(QWidget* aOwner, bool aShowProgress, const std::string& aDisplayName,
                    const TSaveProgressEvent& aOnProgress, const std::string& aAskName, int aProgressBarPosition)
        : owner(aOwner), onProgress(aOnProgress), askName(aAskName),
          texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr")
    {
        if (aShowProgress) {
            window =
                std::make_unique<TProgressBarForm>(aOwner, aOwner ? aOwner->window() : nullptr, aProgressBarPosition);
            window->SetCaption(Text("saving") + " " + QString::fromStdString(aDisplayName) + " ...");
            window->ShowProgress();
        }
    }

    bool Report(const TTaskProgress& aProgress) override
    {
        if (window)
            window->SetProgress(aProgress.Percent);
        if (onProgress)
            onProgress(owner, aProgress.Percent);
        ProcessMessagesSleep(0);
        return !StopConfirmed();
    }

    void CloseWindow() { window.reset(); }
    QString Text(const std::string& aKey) const { return TxtRscToQString(texts.GetText(aKey)); }

private:
    // The user asked to stop and confirmed it.
    bool StopConfirmed()
    {
        if (!window || !window->Canceled())
            return false;
        const auto answer =
            QMessageBox::question(owner, Text("AbortSavingFile"),
                                  QString::fromStdString(askName) + "\n\n" + Text("DoYouWantToAbortSavingFile") + " ?",
                                  QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return true;
        window->ResetCanceled();
        return false;
    }

    QWidget* owner;
    // Copies: a caller may pass a temporary that is gone once the window is made.
    const TSaveProgressEvent onProgress;
    const std::string askName;
    const TTxtRsc texts;
    std::unique_ptr<TProgressBarForm> window;
};

// The box of a failed or cancelled save: the encoder's command line when the encoder could not
// be started, otherwise "ErrorWhileSaving" with the name, each with the reason.
void ShowSaveFailure(QWidget* aOwner, const TSavingProgress& aTexts, const std::string& aName,
                     const std::string& aNotStarted, const TTaskResult& aResult)
{
    QString text = aNotStarted.empty()
                       ? aTexts.Text("ErrorWhileSaving") + " " + QString::fromStdString(aName)
                       : aTexts.Text("ErrorExecuteExternMP3") + "\n\n" + QString::fromStdString(aNotStarted);
    if (!aResult.Reason().empty())
        text += "\n\n" + QString::fromStdString(aResult.Reason());
    QMessageBox::critical(aOwner, "Error", text);
}

}   // namespace

bool SaveAudioFile(QWidget* aOwner, const std::string& aFileName, TWavLoad* aLoader, TWav& aWav, int64_t aStart,
                   int64_t aStop, int32_t aFileType, int32_t aFileFormat, bool aForce16, const TCfg& aCfg,
                   const std::string& aDisplayName, bool aShowProgress, const TSaveProgressEvent& aOnProgress,
                   TWavSaveOptions* aOptions, const TWavSaveDialogDitherOptions* aDither, std::string* aWhy)
{
    const std::string name = aDisplayName.empty() ? aFileName : aDisplayName;
    TSavingProgress progress(aOwner, aShowProgress, name, aOnProgress, aFileName, aCfg.ProgressBarPosition);
    std::string notStarted;
    TSaveRequest request{aFileName,   aLoader,  &aWav, aStart,   aStop,   aFileType,
                         aFileFormat, aForce16, &aCfg, aOptions, aDither, &notStarted};
    const TTaskResult result = SaveAudioFileRun(request, progress);
    progress.CloseWindow();
    if (result == TTaskOutcome::Done)
        return true;
    if (aWhy)
        *aWhy = notStarted.empty() ? result.Reason() : notStarted;
    // A cancelled save is a failed one; only an empty range or a missing saver stay silent.
    else if (result == TTaskOutcome::Cancelled || !result.Reason().empty())
        ShowSaveFailure(aOwner, progress, name, notStarted, result);
    return false;
}

bool RunExternMP3Encoder(QWidget* aOwner, const std::string& aInputFile, const std::string& aOutputFile,
                         const TWav& aWav, const TCfg& aCfg, bool aShowProgress, const std::string& aDisplayName)
{
    const std::string name = aDisplayName.empty() ? aOutputFile : aDisplayName;
    TSavingProgress progress(aOwner, aShowProgress, name, {}, name, aCfg.ProgressBarPosition);
    std::string notStarted;
    const TTaskResult result =
        RunExternMP3EncoderRun(aInputFile, aOutputFile, aWav, aCfg.MP3Extern, progress, &notStarted);
    progress.CloseWindow();
    if (result == TTaskOutcome::Failed)
        ShowSaveFailure(aOwner, progress, name, notStarted, result);
    return result == TTaskOutcome::Done;
}

bool CopyMP3WithNewTags(QWidget* aOwner, const std::string& aSourceFile, const std::string& aTargetFile,
                        const TMP3ID3v1& aID3v1, const TMP3ID3v2& aID3v2, const std::string& aDisplayName,
                        bool aShowProgress, const TSaveProgressEvent& aOnProgress, std::string* aWhy)
{
    const std::string name = aDisplayName.empty() ? aTargetFile : aDisplayName;
    TSavingProgress progress(aOwner, aShowProgress, name, aOnProgress, name,
                             ReadIntFromFile(ConfigFileName(), "Flags", "ProgressBarPosition", 0));
    const TTaskResult result = CopyMP3WithNewTagsRun(aSourceFile, aTargetFile, aID3v1, aID3v2, progress);
    if (aWhy)
        *aWhy = result.Reason();
    return result == TTaskOutcome::Done;
}
