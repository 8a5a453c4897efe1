#include "audiofiles/ArvLoadSaveWindow.h"

#include "foundation/ArvCfg.h"
#include "controls/ArvProgressBar.h"
#include "foundation/ArvUtils.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/Txtrsc.h"

#include <QMessageBox>
#include <QPointer>

namespace {

class TWindowSink final : public TProgressSink {
public:
    TWindowSink(QWidget* owner, TProgressBarForm* window, const TSaveProgressEvent& onProgress, const TTxtRsc& texts,
                const std::string& fileName)
        : owner(owner), window(window), onProgress(onProgress), texts(texts), fileName(fileName)
    {
    }

    bool Report(const TTaskProgress& Progress) override
    {
        if (window)
            window->SetProgress(Progress.Percent);
        if (onProgress)
            onProgress(owner, Progress.Percent);
        ProcessMessagesSleep(0);
        return !StopConfirmed();
    }

private:
    // The user asked to stop and confirmed it.
    bool StopConfirmed()
    {
        if (!window || !window->Canceled())
            return false;
        const auto answer =
            QMessageBox::question(owner, TxtRscToQString(texts.GetText("AbortSavingFile")),
                                  QString::fromStdString(fileName) + "\n\n" +
                                      TxtRscToQString(texts.GetText("DoYouWantToAbortSavingFile")) + " ?",
                                  QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return true;
        if (window)
            window->ResetCanceled();
        return false;
    }

    QWidget* owner;
    QPointer<TProgressBarForm> window;
    const TSaveProgressEvent& onProgress;
    const TTxtRsc& texts;
    const std::string& fileName;
};

}   // namespace

bool SaveAudioFile(QWidget* Owner, const std::string& FileName, TWavLoad* Loader, TWav& Wav, int64_t Start,
                   int64_t Stop, int32_t FileType, int32_t FileFormat, bool Force16, const TCfg& Cfg,
                   const std::string& DisplayName, bool ShowProgress, const TSaveProgressEvent& OnProgress,
                   TWavSaveOptions* Options, const TWavSaveDialogDitherOptions* Dither)
{
    const std::string name = DisplayName.empty() ? FileName : DisplayName;
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    std::unique_ptr<TProgressBarForm> window;
    if (ShowProgress) {
        window = std::make_unique<TProgressBarForm>(Owner);
        window->SetCaption(TxtRscToQString(texts.GetText("saving")) + " " + QString::fromStdString(name) + " ...");
        window->ShowProgress();
    }
    TWindowSink sink(Owner, window.get(), OnProgress, texts, FileName);
    TSaveRequest request{FileName, Loader, &Wav, Start, Stop, FileType, FileFormat, Force16, &Cfg, Options, Dither};
    const TTaskResult result = SaveAudioFileRun(request, sink);
    window.reset();
    if (result == TTaskOutcome::Done)
        return true;
    // A cancelled save is a failed one; only an empty range or a missing saver stay silent.
    const std::string& why = result.Reason();
    if (result == TTaskOutcome::Cancelled || !why.empty()) {
        QString text = TxtRscToQString(texts.GetText("ErrorWhileSaving")) + " " + QString::fromStdString(name);
        if (!why.empty())
            text += "\n\n" + QString::fromStdString(why);
        QMessageBox::critical(Owner, "Error", text);
    }
    return false;
}
