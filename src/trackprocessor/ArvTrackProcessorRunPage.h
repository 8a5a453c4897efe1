#pragma once
// The wizard's run page and its end page: START (held down while the run goes on), Pause, the
// range of tracks, the filter windows shown or hidden, the gauge, the status memo and the log
// file box, the questions before a run, the run itself and what its end shows.
#include "foundation/ArvShutdownComputer.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/TrackProcessorFilterChain.h"
#include "trackprocessor/TrackProcessorPage.h"

#include <QTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TTrackProcessorRunner;
class TVclxButton;
class TVclxSpinEdit;

// The top of a shown filter window: 8 pixels below START's bottom edge, moved up until its bottom
// lies within the screen or its top reaches 0.
int FilterWindowTop(int aStartBottom, int aWindowHeight, int aScreenHeight);

class TTrackProcessorRunPage final : public TTrackProcessorPage, private TProgressSink {
public:
    TTrackProcessorRunPage(TTrackProcessorHost& aHost, QWidget* aParent);
    ~TTrackProcessorRunPage() override;

    void PageShown() override;
    void ShowSettings() override;

    // The run goes on, from its first question to the end of what follows it (end signal, countdown).
    bool Running() const { return inRun; }
    // The wizard's close or Cancel during the run: the cancel question; Yes stops the run (and a
    // running countdown), No brings the running filter's window to the front. True when stopped.
    bool AskStopRun();
    // The run ended, finished or stopped, with the text for the end page ("done" or "aborted").
    std::function<void(bool aDone, const QString& aResult)> OnRunEnded;
    // After a run with cbShutDown ticked: how long the notice waits for a click before the
    // computer is switched off, and how it is switched off.
    int CountdownMs = 60000;
    std::function<void()> PowerOff = [] {
        ComputerShuttingDown = true;
        PowerOffComputer();
    };

    // Components, named as in the layout.
    TVclxButton* BtnProcess;
    TVclxButton* BtnPause;
    TVclxSpinEdit* sedFromTrack;
    TVclxSpinEdit* sedToTrack;
    TVclxButton* BtnShowFilterWindows;
    QProgressBar* ProGauge;
    QCheckBox* cbShutDown;
    QCheckBox* cbLogFile;
    QPlainTextEdit* StatusMemo;

private:
    void BtnProcessClick();
    void BtnPauseClick();
    void BtnShowFilterWindowsClick();
    void sedTrackChange();
    void cbLogFileClick();
    void UpdateStartEnabled();
    // The questions before a run; false leaves everything as it was.
    bool ReadyToRun();
    void RunProcessing();
    void StopProcessing();
    void SetControlsForRun(bool aRunning);
    bool AskCancelProcess();
    bool Report(const TTaskProgress& aProgress) override;
    void SetProgress(int aPercent);
    void ShutdownCountdown();
    std::unique_ptr<TTrackProcessorRunner> MakeRunner();

    TTrackProcessorFilterChain chain;
    TTrackOutputFormat outputFormat;
    QString savedTitle;
    void ProcessFilterPositionTimerTimer();

    QTimer StartProcessTimer;
    QTimer ProcessFilterPositionTimer;
    std::unique_ptr<TTrackProcessorRunner> runner;
    bool inRun = false;
    bool countdownCancelled = false;
};

class TTrackProcessorDonePage final : public TTrackProcessorPage {
public:
    TTrackProcessorDonePage(TTrackProcessorHost& aHost, QWidget* aParent);
    // A line break and the run's result.
    void ShowResult(const QString& aResult);
    // The CD panel shows after a finished run that burns.
    void ShowBurnPanel(bool aOn);
    void PageShown() override;

    QLabel* lblDone;
    QWidget* CDPanel;
    QLabel* lblDoneCDBurnList;
    QPushButton* BtnCDBurn;
};
