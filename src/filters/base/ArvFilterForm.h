#pragma once
// The base of every filter window: the caller hands it a sample store, rate, channel choice and
// frame range; Execute processes that range in place while the form shows a progress panel with
// gauge, status, position, time left, a busy animation, Pause and Cancel. Its settings live in
// the settings file under the filter's section and profiles (TFilterCfgManager). It can mirror
// its progress into the separate progress window and play a ten-second preview of its effect.
#include "filters/base/ArvFilterFormRun.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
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

// Small builders the filter windows share: a component named after its layout name, and a
// push button of the program's family with a caption (a "#Key" until translated).
template <typename T>
T* NamedComponent(T* Widget, const char* Name)
{
    Widget->setObjectName(QString::fromLatin1(Name));
    return Widget;
}
TVclxButton* MakeFilterButton(QWidget* Parent, const char* Name, const char* Caption);

// The profile box of a settings panel: an editable list of profiles with Save and Delete.
struct TUserProfileControls {
    QGroupBox* Panel;
    QComboBox* Combo;       // coBoxUserCfg
    TVclxButton* Save;      // BtnUserCfgSave
    TVclxButton* Delete;    // BtnUserCfgDelete
};
TUserProfileControls MakeUserProfilePanel(QWidget* Parent, const char* PanelName);

// The closing row of a settings panel: Default on the left, OK (the default button) and
// Cancel on the right, closing the dialog with their results.
struct TCfgButtonRow {
    QHBoxLayout* Row;
    TVclxButton* Default;
    TVclxButton* Ok;        // CfgBtnOk
    TVclxButton* Cancel;    // CfgBtnCancel
};
TCfgButtonRow MakeCfgButtonRow(QWidget* Parent, const char* DefaultName);

class TFilterForm : public QDialog, public TProgressSink {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(TFilterForm& Sender)>;
    using TProgressEvent = std::function<void(TFilterForm& Sender, int Progress)>;
    using TCancelQueryEvent = std::function<void(TFilterForm& Sender, bool& CanCancel)>;
    using TClock = std::function<uint32_t()>;   // milliseconds; may wrap

    explicit TFilterForm(QWidget* Owner);
    ~TFilterForm() override;

    // What every filter overrides.
    virtual void LoadSettings(const TCustomIniReader& Ini, const std::string& Section) = 0;
    virtual void SaveSettings(TCustomIniFile& Ini, const std::string& Section) = 0;
    virtual std::string GetSectionName() const = 0;
    virtual void SetBufferLength(int32_t Frames) { BufferLength = Frames; }
    virtual void SetStereo(bool Value);
    virtual void SetSampleRate(int32_t Value) { SampleRate = Value; }
    virtual int32_t GetSampleDelay() const { return 0; }
    // Shows the settings modally; true when confirmed.
    virtual bool Configure() { return false; }
    virtual std::vector<std::string> GetProfileNames(bool WithPresets) const;
    // Two headline settings of a filter (0 switches that setting off); nothing in the base.
    virtual void SetQuickSettings(int A, int B) {}
    // Processes RangeStart..RangeEnd of Store in place; true when the run completed.
    virtual bool Execute() { return false; }

    // Channels: only 0 (left) and 1 (right) exist.
    void SetChannelEnabled(int Channel, bool On);
    bool IsChannelEnabled(int Channel) const;
    void UpdateChannelRange();
    TChannelChoice Channels() const { return {Stereo, ChannelEnabled}; }
    TFrameRange Range() const { return {RangeStart, RangeEnd}; }
    // The run over Store, RangeStart..RangeEnd and the channel choice, reporting to this form.
    TFilterRun MakeRun() { return TFilterRun(*Store, Range(), Channels(), *this); }
    // Writes one processed frame (see TFilterRun::WriteFrame).
    void WriteFrame(int64_t Index, TStereoSample Frame);

    // The progress routine of every filter loop; false once the run is to stop.
    bool ReportProgress(std::string_view Text, int64_t Position);
    bool Report(const TTaskProgress& Progress) override { return ReportProgress(Progress.Text, Progress.Position); }
    void SetProgressRange(int Low, int High);
    void SetProgress(double Percent);
    void AbortProcessing();
    void SetPaused(bool Value);
    void SetProgressWindowEnabled(bool Value);
    // The main window over whose progress area the form and the progress window are placed.
    void SetProgressPlacement(QWidget* MainForm, int ProgressBarPosition);
    void CenterOnProgressArea();
    // Where the form places itself when it is shown (live windows set it before showing).
    enum class TFormPosition { Designed, ScreenCenter, MainFormCenter, ProgressArea };
    void SetFormPosition(TFormPosition Value) { formPosition = Value; }
    void ShowChannelSelectionError();
    // The end of every Execute: keeps Result in RunResult and, with a user, tells of a failure
    // and its reason in a box. True when the run was done.
    bool RunFinished(TTaskResult Result);

    // Profiles.
    void SetProfileName(const std::string& Name);
    const std::string& GetProfileName() const { return ProfileName; }
    void LoadProfile();
    void SaveProfile();
    void SettingsChanged();
    void LoadDefaults();
    int AddPreset(const std::string& Name);
    void SetPresetValue(int Index, const std::string& Key, const std::string& Value);
    bool IsLoadingSettings() const;
    TFilterCfgManager& CfgManager() const { return *cfgManager; }

    // Preview: filters ten seconds from Start and plays them in a loop on output device Device
    // while the form is shown modally, until StopPreview, Cancel or closing the form.
    void StartPreview(int64_t Start, int Device);
    void StopPreview() { PreviewPlaying = false; }

    // Fields the caller sets before every run.
    TWavTmp* Store = nullptr;
    int64_t RangeStart = 0;
    int64_t RangeEnd = -1;
    int64_t DocumentLength = 0;
    bool Unattended = false;        // no user: filters ask no questions
    bool CancelOnClose = true;      // closing the form cancels the run
    bool Modified = false;          // the run changed the store
    TTaskResult RunResult = TTaskResult::Done();   // of the last run; unattended callers log a failure
    TProgressEvent OnProgress;      // the shown percentage changed
    TNotifyEvent OnSelectAll;       // the filter asks for the whole document as its range
    TNotifyEvent OnPause;           // Pause was toggled, or the form was closed while running
    TCancelQueryEvent OnCancelQuery;   // asked before a cancel by button or by closing
    TClock Clock;

    // State readable by callers and filters.
    int32_t SampleRate = 44100;
    bool Stereo = true;
    std::array<bool, 2> ChannelEnabled{true, true};
    int FirstChannel = 0, LastChannel = 1;
    bool Paused = false;
    bool Cancelled = false;
    bool PreviewPlaying = false;
    bool PreviewRunning = false;
    int64_t Position = 0;           // last position given to ReportProgress
    std::string StatusText;
    int32_t BufferLength = 0;

    // Components, named as in the layout.
    QWidget* DesktopPanel;
    QWidget* InfoPanel;
    QWidget* InfoPaintBox;
    QWidget* ProgressBarPanel;
    QProgressBar* ProgressGauge;
    TVclxButton* BtnPause;
    TVclxButton* BtnCancel;
    QLabel* StatusPanel;
    QLabel* ETAPanel;
    QLabel* PositionPanel;
    THandleManPanel* BusyPanel;
    TProgressBarForm* ProgressWindow() const;

protected:
    // Paints InfoPaintBox; the base leaves it blank, filters with a picture draw it here.
    virtual void InfoPaintBoxPaint() {}
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Panels of a filter (its settings panel, by convention CfgPanel) go into InfoPanel, at
    // Index among what it holds (-1: at the end).
    void AddToInfoPanel(QWidget* Panel, int Index = -1);
    bool ProgressWindowEnabled() const { return progressWindowEnabled; }
    // While a filter runs only the progress panel shows; the guard restores the layout.
    class TProgressOnlyLayout {
    public:
        explicit TProgressOnlyLayout(TFilterForm& Form);
        ~TProgressOnlyLayout();
        TProgressOnlyLayout(const TProgressOnlyLayout&) = delete;
        TProgressOnlyLayout& operator=(const TProgressOnlyLayout&) = delete;

    private:
        TFilterForm& form;
        bool infoVisible;
        int height;
    };
    // The common shape of Configure: the settings panel alone, shown modally; OK saves the
    // profile, anything else reloads it.
    bool ConfigureWith(QWidget* CfgPanel);
    // The reset calls around a filter loop.
    void BeginRun() { ReportProgress({}, 0); }
    void EndRun() { ReportProgress({}, -1); }

    virtual void BtnCancelClick();
    void BtnPauseClick();
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

    uint32_t Now() const;

    std::string ProfileName;
    bool LoadingSettings = true;
    QString EtaCaption;
    QString PreviewText;
    TTxtRscAdapter* GeneralTexts;

private:
    void ResetProgress(int64_t Position);
    void ShowFailure(const QString& Text, const std::string& Reason);
    void StartAnimation(bool On);
    void FreeProgressWindow();
    void SetApplicationTitle(int Percent);
    void PreviewRun(int64_t Start, int Device);
    bool PreviewCopy(TWavTmp& Source, TWavTmp& Excerpt, int64_t Start);
    void PreviewPlay(int Device);

    TFilterCfgManager* cfgManager;
    QPointer<TProgressBarForm> progressWindow;
    bool progressWindowEnabled = false;
    bool animationStarted = false;
    QPointer<QWidget> mainForm;
    int progressBarPosition = 0;
    TFormPosition formPosition = TFormPosition::ProgressArea;
    TFilterProgressMeter meter;
};
