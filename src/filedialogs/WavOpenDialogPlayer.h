#pragma once
// The preview area of the open dialog: the selected file's description and a small player with
// stop, play, go-to-start, rewind, fast-forward and go-to-end. Each selected file gets a worker
// of its own; the frame steers it from the window thread and never touches its loader or device.
#include "filedialogs/WavOpenDialogWorker.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QToolButton;

class TWavOpenDialogPlayerFrame : public QWidget {
    Q_OBJECT
public:
    explicit TWavOpenDialogPlayerFrame(QWidget* aParent);
    // Stops playback and waits for the worker.
    ~TWavOpenDialogPlayerFrame() override;

    // Handed to each new worker.
    TWavOpenDialogLoadEvent OnLoad;
    TWavOpenDialogLoadEvent OnLoadFromThread;
    TWavIOFactoryType AudioDriverMode = TWavIOFactoryType::Pcm;
    int DevNr = -1;
    bool AutoPlay = false;

    // Captions and hints in Language (0 German, else English), kept for the workers.
    void SetLanguage(int aLanguage);
    // Ends the current worker and starts one for FileName; it plays at once with AutoPlay or
    // while the play button is down.
    void LoadFile(const QString& aFileName);
    // Stops playback and ends the worker; the file is free on return.
    void StopAndEnd();
    // Plays the loaded file, as the play button does.
    void StartIfLoaded();
    // Puts the description between Top and Bottom, in the frame's coordinates.
    void LayoutDetails(int aTop, int aBottom);

    QWidget* TopPanel;
    QLabel* AudioDetailsLabel;
    QPlainTextEdit* Memo;
    QLabel* PlayPosLabel;
    QLabel* PlayLengthLabel;
    std::array<QLabel*, 4> imgtape;
    QWidget* ButtonPanel;
    QToolButton* BtnStop;
    QToolButton* BtnPlay;
    QToolButton* BtnPrev;
    QToolButton* BtnBackward;
    QToolButton* BtnForward;
    QToolButton* BtnNext;
    QTimer PlayPosTimer;

private:
    void BtnPlayClick(bool aDown);
    void BtnStopClick();
    void PlayPosTimerTimer();
    void ShowTape(int aIndex);
    void ShowDescription(int aSerial, const TPreviewDescription& aDescription);
    void ShowDeviceFailure(int aSerial, const QString& aWhy);
    void Ask(TMyWavLoadThread::TRequest aRequest);

    int language = 0;
    std::unique_ptr<TMyWavLoadThread> thread;
    int serial = 0;   // counts the workers, so a late message of an ended one is dropped
    int tapeIndex = 0;
    int playRunMs = 0;   // how long PlayPosTimer has run
};
