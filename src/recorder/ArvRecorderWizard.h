#pragma once
// The recorder wizard: a small window on top of the main window with the whole recording
// workflow in one place (format, target, name and options, level, start, pause, stop, the mixer
// and the extended settings). It edits the main window's settings record itself and records
// nothing: each button sends a command through OnCommand, and the main window shows the
// recording's state back through the display calls. While nothing records or monitors it runs
// its own record-playback loop.
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class TArvPlayBackLoop;
class TRecorderFormControls;
class TTxtRscAdapter;
struct TCfg;

enum class TArvRecorderWizardCommand {
    rwzNone = 0,
    rwzExtended = 1,   // open the extended settings
    rwzMixer = 2,
    rwzLevel = 3,   // start level monitoring
    rwzStart = 4,   // start or resume recording
    rwzStop = 5,    // stop recording or monitoring
    rwzPause = 6,
};

class TArvRecorderWizardForm : public QWidget {
    Q_OBJECT
public:
    explicit TArvRecorderWizardForm(QWidget* aOwner);
    ~TArvRecorderWizardForm() override;   // stops the loop with commands

    // Binds the wizard to the main window's record (not copied) and shows it.
    void SetConfig(TCfg& aCfg);
    void SetRecordTime(int64_t aMs);
    void ShowRecording();
    void ShowPaused();
    void ShowStopped();
    void SetMonitoring(bool aValue);
    // Stops the loop without commands: the main window opens its own input next.
    void StopPlaybackLoop();
    // The wizard changed the settings record: the main window saves it when the wizard closes.
    bool CfgChanged() const { return cfgChanged; }
    bool Busy() const { return busy; }
    bool LoopRunning() const { return loop != nullptr; }

    std::function<void(TArvRecorderWizardCommand)> OnCommand;
    std::function<void(TArvRecorderWizardForm&)> OnCloseNotify;
    // Whether the main window's record-level button is down: its monitoring plays the loop then.
    std::function<bool()> MainWindowMonitoring;

    QLabel* Image1;
    QLabel* Label4;
    QLabel* Label1;
    QLabel* RecorderImage;
    QLabel* TimeLabel;
    QPushButton* BtnLevel;
    QPushButton* BtnStart;
    QPushButton* BtnStop;
    QPushButton* BtnPause;
    QPushButton* BtnMixer;
    QPushButton* BtnExtendedSettings;
    QPushButton* BtnCDROM;
    QLabel* lblFileName;
    QLabel* lblTargetFileName;
    QCheckBox* cbLiveWaveDisplay;
    QCheckBox* cbQueryOverwrite;
    QCheckBox* cbLoop;
    QTimer* FileNameChangedTimer;
    QTimer* EnumFileWarningTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void Send(TArvRecorderWizardCommand aCommand);
    void LoadControls();
    void EnableSettings(bool aEnable);
    // Recording or paused: the settings rest, and the start button resumes or stops.
    void ShowRunning(bool aPaused);
    void BtnStartClick();
    void BtnStopClick();
    void BtnPauseClick();
    void BtnLevelClick();
    void BtnCDROMClick();
    void cbLoopClick();
    void ShowStartText(const QString& aText);
    // Checks the name; a good one becomes the recorder's name at once.
    void FileNameChangedTimerTimer();
    void edFileNameChange();
    void FormatChanged(bool aRestartLoop);
    bool Handled();
    void StartLoop(bool aCommands);
    void StopLoop(bool aCommands);
    void RestartLoop(bool aCommands);
    bool Monitoring() const;

    TTxtRscAdapter* texts;
    std::unique_ptr<TRecorderFormControls> controls;
    TCfg* cfg = nullptr;
    std::unique_ptr<TArvPlayBackLoop> loop;
    QString textStop, textStart, textResume;
    int64_t lastSecond = -1;
    bool loading = false;
    bool shown = false;
    bool busy = false;
    bool cfgChanged = false;
    bool enumWarned = false;
};
