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

#include <QAction>
#include <QFileInfo>
#include <QMessageBox>

#include <cmath>

void TMainPlayback::MnuRunPlayFileClick(bool aChecked)
{
    if (aChecked)
        PostPlay(lastBackward, lastSpeedFactor);
}

TWavOutFile* TMainPlayback::PlayToFile(int aRate, int aChannels)
{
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
        const QString why = playFileSaver ? QString::fromStdString(playFileSaver->ErrorText()) : QString();
        playFileSaver.reset();
        // Nothing has been played yet: the user learns at once why nothing will be.
        QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                              window.Texts().Text("ErrorPlayToFile") + "\n" + QString::fromStdString(fileName) + "\n" +
                                  why);
        return nullptr;
    }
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
    const int64_t span = totalTime - playFileStartTime;
    playFileProgress->SetProgress(
        span <= 0 ? 100 : int(std::lround(100.0 * double(playTime - playFileStartTime) / double(span))));
}

void TMainPlayback::EndPlayToFile()
{
    if (playFileProgress)
        playFileProgress->deleteLater();
    playFileProgress = nullptr;
    if (playFileSaver) {
        playFileSaver->Close();
        if (playFileSaver->Failed())
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                                  window.Texts().Text("ErrorPlayToFile") + "\n" +
                                      QString::fromStdString(playFileSaver->ErrorText()));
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
