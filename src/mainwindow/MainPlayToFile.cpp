// Playing into a file: the save dialog names the file and its format, a file device takes the
// sound card's place, and a progress window shows how much of the range is done.
#include "mainwindow/MainPlayback.h"

#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainWindowLink.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/WavSave.h"
#include "controls/ArvProgressBar.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "devices/WavOutFile.h"
#include "filedialogs/WavSaveDialogPCM.h"
#include "samplestore/WavTmp.h"

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>

#include <cmath>
#include <filesystem>

void TMainPlayback::MnuRunPlayFileClick(bool aChecked)
{
    if (aChecked)
        PostPlay(lastBackward, lastSpeedFactor);
}

bool TMainPlayback::PlayedStoreLost() const
{
    const TDocumentSlots& documentSlots = documents.Slots();
    const TWav& wav = CurrentWav();
    return (documentSlots.EditorMode || !documentSlots.PlayerLoader()) && wav.Store && wav.Store->Aborted();
}

void TMainPlayback::ShowPlayToFileError(const std::string& aFileName, const std::string& aWhy)
{
    QString text = window.Texts().Text("ErrorPlayToFile");
    if (!aFileName.empty())
        text += "\n" + QString::fromStdString(aFileName);
    QMessageBox::critical(&window.Window(), window.Texts().Text("Error"), text + "\n" + QString::fromStdString(aWhy));
}

TWavOutFile* TMainPlayback::PlayToFile(int aRate, int aChannels)
{
    // A store that a storage error closed would play as silence into the file.
    if (PlayedStoreLost()) {
        ShowPlayToFileError({}, WavTmpAbortedReason);
        return nullptr;
    }
    TWavSaveOptions options;
    TWavSaveDialogPCMData pcm;
    pcm.BuildFormat(aRate, cfg.Bits, false, cfg.ExtensibleFormat && cfg.Bits > 16, aChannels > 1);
    options.PCMFormat = pcm.Format;
    options.PCMSet = options.Chosen = true;
    int32_t fileType = FileTypeRiff, fileFormat = 1;
    const std::string fileName = documents.ExecuteSaveDialog({}, fileType, fileFormat, options, aRate, {});
    if (fileName.empty())
        return nullptr;
    const TWav& wav = CurrentWav();
    playFileSaver =
        CreateAudioSaver(fileType, fileFormat, false, cfg, &wav, options.Chosen ? &options : nullptr, nullptr);
    if (!playFileSaver || !playFileSaver->Open(fileName)) {
        const std::string why = playFileSaver ? playFileSaver->ErrorText() : std::string();
        playFileSaver.reset();
        // Nothing has been played yet: the user learns at once why nothing will be.
        ShowPlayToFileError(fileName, why);
        return nullptr;
    }
    playFileName = fileName;
    playFileDevice = std::make_unique<TWavOutFile>();
    playFileDevice->SetWaveFile(playFileSaver.get());
    playFileStartTime = playTime;
    // The window owns it until playback ends.
    playFileProgress = new TProgressBarForm(&window.Window(), &window.Window(), cfg.ProgressBarPosition);
    playFileProgress->SetCaption(window.Texts().Text("DlgTitlePlayToFile") + " > " +
                                 QFileInfo(QString::fromStdString(fileName)).fileName());
    playFileProgress->ShowProgress();
    return playFileDevice.get();
}

void TMainPlayback::ShowPlayToFileProgress()
{
    if (playFileProgress->Canceled()) {
        StopPlayback();
        return;
    }
    // Stopping shows the position once more, on its way to ending the file.
    if (PlayedStoreLost()) {
        if (Playing())
            StopPlayback();
        return;
    }
    const int64_t span = totalTime - playFileStartTime;
    playFileProgress->SetProgress(
        span <= 0 ? 100 : int(std::lround(100.0 * double(playTime - playFileStartTime) / double(span))));
}

void TMainPlayback::EndPlayToFile(std::optional<std::string> aFailedWhy)
{
    if (playFileProgress)
        playFileProgress->deleteLater();
    playFileProgress = nullptr;
    if (playFileSaver) {
        // What the file holds from a storage error on is silence: it is no rendering of the range.
        if (PlayedStoreLost())
            aFailedWhy = WavTmpAbortedReason;
        playFileSaver->Close();
        if (aFailedWhy) {
            std::string why = *aFailedWhy;
            if (std::error_code error; !std::filesystem::remove(playFileName, error) && error)
                why += "\n" + error.message();
            ShowPlayToFileError(playFileName, why);
        } else if (playFileSaver->Failed()) {
            ShowPlayToFileError(playFileName, playFileSaver->ErrorText());
        }
    }
    playFileDevice.reset();
    playFileSaver.reset();
    const bool loopAgain = loopTag > 1;
    loopTag = 0;
    if (loopAgain) {
        btnLoop->SetDown(true);
        BtnLoopClick();
    }
    mnuRunPlayFile->setChecked(false);
}
