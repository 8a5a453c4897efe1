#pragma once
// The base of every filter window: the caller hands it a sample store, rate, channel choice and
// frame range; Execute processes that range in place while the form shows a progress panel with
// gauge, status, position, time left, a busy animation, Pause and Cancel. Its settings live in
// the settings file under the filter's section and profiles (TFilterCfgManager). It can mirror
// its progress into the separate progress window; TFilterPreview plays a ten-second preview of it.
#include "filterengines/base/ArvFilterFormRun.h"
#include "filterengines/base/FilterEngine.h"
#include "filterengines/base/LiveEngine.h"

#include <QDialog>
#include <QPointer>

class TLiveEditor;

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QEventLoop;
class QLabel;
class QProgressBar;
class TCustomIniFile;
class TCustomIniReader;
class TFilterCfgManager;
class THandleManPanel;
class TProgressBarForm;
class TTxtRscAdapter;
class TVclxButton;
class TWavTmp;

class TFilterForm : public QDialog, public TProgressSink {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TFilterForm& aSender)>;
    using TProgressEvent = std::function<void(TFilterForm& aSender, int aProgress)>;
    using TCancelQueryEvent = std::function<void(TFilterForm& aSender, bool& aCanCancel)>;
    using TClock = std::function<uint32_t()>;   // milliseconds; may wrap

    // What the caller sets before every run.
    struct TJob {
        TWavTmp* Store = nullptr;
        int64_t RangeStart = 0;
        int64_t RangeEnd = -1;
        int64_t DocumentLength = 0;
        bool Unattended = false;           // no user: filters ask no questions
        bool CancelOnClose = true;         // closing the form cancels the run
        TProgressEvent OnProgress;         // the shown percentage changed
        TNotifyEvent OnSelectAll;          // the filter asks for the whole document as its range
        TNotifyEvent OnPause;              // Pause was toggled, or the form was closed while running
        TCancelQueryEvent OnCancelQuery;   // asked before a cancel by button or by closing
    };

    explicit TFilterForm(QWidget* aOwner);
    ~TFilterForm() override;

    // What every filter overrides.
    virtual void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) = 0;
    virtual void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) = 0;
    virtual std::string GetSectionName() const = 0;
    virtual void SetBufferLength(int32_t aFrames) { bufferLength = aFrames; }
    virtual void SetStereo(bool aValue) { stereo = aValue; }
    virtual void SetSampleRate(int32_t aValue) { sampleRate = aValue; }
    virtual int32_t GetSampleDelay() const { return 0; }
    // Shows the settings modally; true when confirmed.
    virtual bool Configure() { return false; }
    virtual std::vector<std::string> GetProfileNames(bool aWithPresets) const;
    // Two headline settings of a filter (0 switches that setting off); nothing in the base.
    virtual void SetQuickSettings(int aA, int aB) {}
    // Processes RangeStart..RangeEnd of the job's Store in place; true when the run completed.
    virtual bool Execute() { return false; }
    // What Execute does unattended, with the settings as they stand now, for a run without this
    // window (see TFilterEngine); none: this filter needs its window.
    virtual TFilterEngine MakeEngine() const { return {}; }
    // The window's live face; none for a filter that does not run live.
    virtual TLiveEditor* LiveEditor() { return nullptr; }
    // From now on the window edits Engine, the live engine of its plug-in running apart from it;
    // false for a window that edits no such engine.
    virtual bool EditRunning(TLiveEngine& aEngine) { return false; }

    TJob Job;
    int32_t SampleRate() const { return sampleRate; }
    bool Stereo() const { return stereo; }
    int32_t BufferLength() const { return bufferLength; }
    void SetClock(TClock aValue) { clock = std::move(aValue); }

    // Channels: only 0 (left) and 1 (right) exist.
    void SetChannelEnabled(int aChannel, bool aOn);
    bool IsChannelEnabled(int aChannel) const;
    TChannelChoice Channels() const { return {stereo, channelEnabled}; }
    int FirstChannel() const { return Channels().FirstChannel(); }
    int LastChannel() const { return Channels().LastChannel(); }
    TFrameRange Range() const { return {Job.RangeStart, Job.RangeEnd}; }
    // Writes one processed frame (see TFilterRun::WriteFrame).
    void WriteFrame(int64_t aIndex, TStereoSample aFrame);

    // The progress routine of every filter loop; false once the run is to stop.
    bool ReportProgress(std::string_view aText, int64_t aPosition);
    bool Report(const TTaskProgress& aProgress) override { return ReportProgress(aProgress.Text, aProgress.Position); }
    void SetProgressRange(int aLow, int aHigh);
    void SetProgress(double aPercent);
    // Stops the run at its next progress call; every cancel (button, Esc, closing, the progress
    // window, a caller's own button) comes here.
    void AbortProcessing();
    // Holds the run in its next progress call until released; OnPause is not fired.
    void SetPaused(bool aValue);
    bool Cancelled() const { return cancelled; }
    bool Paused() const { return paused; }
    int64_t Position() const { return position; }   // last position given to ReportProgress
    // The run changed the store.
    bool Modified() const { return modified; }
    // Of the last run; unattended callers log a failure.
    const TTaskResult& RunResult() const { return runResult; }

    void SetProgressWindowEnabled(bool aValue);
    TProgressBarForm* ProgressWindow() const;
    // The main window over whose progress area the form and the progress window are placed.
    void SetProgressPlacement(QWidget* aMainForm, int aProgressBarPosition);

    // An error box with the general text of Key and, below it, the reason.
    void ShowFailure(const std::string& aKey, const std::string& aReason);
    QString GeneralText(const std::string& aKey) const;

    // Profiles.
    void SetProfileName(const std::string& aName);
    const std::string& GetProfileName() const { return profileName; }
    void LoadProfile();
    void SaveProfile();
    void LoadDefaults();
    int AddPreset(const std::string& aName);
    void SetPresetValue(int aIndex, const std::string& aKey, const std::string& aValue);
    bool IsLoadingSettings() const;
    TFilterCfgManager& CfgManager() const { return *cfgManager; }

    // While a filter runs only the progress panel shows; the guard restores the layout.
    class TProgressOnlyLayout {
    public:
        explicit TProgressOnlyLayout(TFilterForm& aForm);
        ~TProgressOnlyLayout();
        TProgressOnlyLayout(const TProgressOnlyLayout&) = delete;
        TProgressOnlyLayout& operator=(const TProgressOnlyLayout&) = delete;

    private:
        TFilterForm& form;
        bool infoVisible;
        int height;
    };

    // Components, named as in the layout.
    QWidget* InfoPaintBox;
    QWidget* ProgressBarPanel;
    TVclxButton* BtnPause;
    TVclxButton* BtnCancel;
    QLabel* StatusPanel;

protected:
    // The run over Store, RangeStart..RangeEnd and the channel choice, reporting to this form.
    TFilterRun MakeRun() { return TFilterRun(*Job.Store, Range(), Channels(), *this); }
    void CenterOnProgressArea();
    // Where the form places itself when it is shown (live windows set it before showing).
    enum class TFormPosition { Designed, ScreenCenter, MainFormCenter, ProgressArea };
    void SetFormPosition(TFormPosition aValue) { formPosition = aValue; }
    void ShowChannelSelectionError();
    void SettingsChanged();
    // Paints InfoPaintBox; the base leaves it blank, filters with a picture draw it here.
    virtual void InfoPaintBoxPaint() {}
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    // Panels of a filter (its settings panel, by convention CfgPanel) go into InfoPanel, at
    // Index among what it holds (-1: at the end).
    void AddToInfoPanel(QWidget* aPanel, int aIndex = -1);
    // The common shape of Configure: the settings panel (with the picture above it when
    // KeepPicture holds, else alone), shown modally; OK saves the profile, anything else
    // reloads it.
    bool ConfigureWith(QWidget* aCfgPanel, bool aKeepPicture = false);
    // The reset calls around a filter loop.
    void BeginRun() { ReportProgress({}, 0); }
    void EndRun() { ReportProgress({}, -1); }
    // The end of every Execute: keeps Result as RunResult and, with a user, tells of a failure
    // and its reason in a box. True when the run was done.
    bool RunFinished(TTaskResult aResult);
    // A run the filter refused before it began, having told the user why in its own words:
    // keeps Result as RunResult and shows nothing more. False.
    bool RunRefused(TTaskResult aResult);
    // The whole Execute of a filter that runs once over its range: only the progress panel
    // shows while Body runs (with the picture above it when KeepPicture holds); Modified tells
    // whether it wrote. Without a document the run fails. True when the run was done.
    bool ExecuteRun(const TFilterEngine& aBody, bool aKeepPicture = false);
    void SetModified(bool aValue) { modified = aValue; }
    // Lets the user answer in this window during a run: a separate progress window gives way to
    // it, the form shows itself when hidden, and events run until Answered holds or the run is
    // cancelled; then all is as it was. The answer's button handler calls Answered() to end the wait.
    void WaitForAnswer(const std::function<bool()>& aAnswered);
    void Answered();
    uint32_t Now() const;

    void BtnCancelClick();
    void keyPressEvent(QKeyEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;

    QWidget* DesktopPanel;
    QWidget* InfoPanel;

private:
    void BtnPauseClick();
    // Holds the run in an event loop, with the window answering, until Done holds or the run is
    // cancelled; whatever may change Done ends the loop (Answered, SetPaused, AbortProcessing).
    void WaitUntil(const std::function<bool()>& aDone);
    void ResetProgress(int64_t aPosition);
    void StartAnimation(bool aOn);
    void FreeProgressWindow();
    void SetApplicationTitle(int aPercent);

    int32_t sampleRate = 44100;
    bool stereo = true;
    std::array<bool, 2> channelEnabled{true, true};
    int32_t bufferLength = 0;
    bool paused = false;
    bool cancelled = false;
    QEventLoop* runWait = nullptr;   // while the run waits for Pause's release or an answer
    bool modified = false;
    TTaskResult runResult = TTaskResult::Done();
    int64_t position = 0;
    std::string statusText;
    TClock clock;

    QProgressBar* ProgressGauge;
    QLabel* ETAPanel;
    QLabel* PositionPanel;
    THandleManPanel* BusyPanel;
    TTxtRscAdapter* generalTexts;
    QString etaCaption;

    std::string profileName;
    bool loadingSettings = true;
    TFilterCfgManager* cfgManager;
    QPointer<TProgressBarForm> progressWindow;
    bool progressWindowEnabled = false;
    bool animationStarted = false;
    QPointer<QWidget> mainForm;
    int progressBarPosition = 0;
    TFormPosition formPosition = TFormPosition::ProgressArea;
    TFilterProgressMeter meter;
};
