#pragma once
// Scheduled recordings in the main window: the scheduler with "timer.lst", its answers that start
// and stop the recording nobody watches, the audio-timer button and Tools entry that open the
// list editor, and the status panel that names the next recording.

#include "devices/ArvTimerTypes.h"

#include <QObject>

#include <memory>
#include <string>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QStatusBar;
class QWidget;
class TArvTimer;
class TMainPlayback;
class TMainRecorder;
class TMainWindowLink;
class TVclxToolBarButton;
struct TCfg;

class TMainTimer : public QObject {
public:
    TMainTimer(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TMainRecorder& aRecorder, TCfg& aCfg);
    ~TMainTimer() override;

    // The button goes into Bar at Index, the panel at the end of the status line, the entry into Tools.
    void BuildButton(QBoxLayout* aBar, int aIndex, QWidget* aParent);
    void BuildStatusPanel(QStatusBar* aStatus);
    void AddToolsItem(QMenu* aTools);
    // Start-up: the scheduler on the recording folder, with "timer.lst" of the configuration
    // folder (its problems told in boxes).
    void Start();
    // The recording folder of the settings changed.
    void SetWorkDir(const std::string& aFolder);
    void Enable(bool aEnable);
    // Housekeeping: the button and the panel follow the scheduler.
    void TmrCheckTimer();

    void BtnAudioTimerClick();
    void TimerStartRecording(const TArvTimerNotifyInfo& aInfo);
    void TimerStopRecording(const TArvTimerNotifyInfo& aInfo);

    TArvTimer* Scheduler() const { return scheduler.get(); }

private:
    void UpdateAudioTimerText();

    TMainWindowLink& window;
    TMainPlayback& playback;
    TMainRecorder& recorder;
    TCfg& cfg;
    std::unique_ptr<TArvTimer> scheduler;
    TVclxToolBarButton* btnAudioTimer = nullptr;
    QLabel* audioTimerStatusPanel = nullptr;
    QAction* mnuToolsAudioTimer = nullptr;
    int animationTag = 0;
};
