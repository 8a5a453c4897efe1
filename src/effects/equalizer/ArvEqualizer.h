#pragma once
// The graphic equalizer's window: the curve editor with its zoom, range and point count, the
// overall volume, the presets (built in and the user's own), the size and the mode (convolution
// or transform) and a level alarm that blinks while the output goes above full scale. It edits
// the equalizer that runs live in the effects rack and the recorder's slots
// (TEqualizerFormRealTime), and the offline filter opens it modally to choose the preset it runs.
// The window's own engine only holds the curve it draws.
#include "effects/equalizer/EqualizerEngine.h"
#include "effects/equalizer/EqualizerLiveEngine.h"
#include "effects/equalizer/EqualizerPresetCommands.h"
#include "effects/equalizer/EqualizerPresets.h"
#include "filterengines/base/SettingsLiveEngine.h"
#include "filters/base/LiveEffect.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class QTimer;
class TEqualizerMixer;
class TTxtRscAdapter;
class TVclxButton;

class TEqualizerForm : public QDialog,
                       public TLiveSettingsEditor<TEqualizerLiveSettings>,
                       public TEqualizerPresetCommands {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;

    explicit TEqualizerForm(QWidget* aOwner = nullptr);
    ~TEqualizerForm() override;

    void SetSampleRate(int aRate);
    void SetStereo(bool aStereo);
    int Mode() const { return cfg.Mode; }
    int Size() const { return 1 << cfg.Bits; }
    const TEqualizerCfg& Cfg() const { return cfg; }
    const TEqualizerEngine& Engine() const { return engine; }

    void LoadPreset(const std::string& aName, bool aDefaults) override;
    // Only while the window is in use; false (and nothing written) when the file cannot be written.
    bool SavePreset(const std::string& aName) override;
    // The preset the window loads when it starts.
    void SetPresetName(const std::string& aName) { presetToLoad = aName; }
    std::string GetPresetName() const override;
    // The built-in names in the current language, in index order.
    const std::vector<std::string>& BuiltInPresetNames() const { return presets.BuiltInNames(); }
    bool PresetExists(const std::string& aName) const { return presets.Exists(aName); }
    bool IsBuiltInPreset(const std::string& aName) const { return presets.IsBuiltIn(aName); }
    // From now on the window follows the rate Report holds and blinks its alarm when the output
    // went above full scale while it shows; the live engine writes the report.
    void ShowReportOf(std::shared_ptr<TEqualizerLiveReport> aReport);
    // Takes what the engine reported since the last look; a timer calls it every 200 ms.
    void FollowReport();

    TNotifyEvent OnCloseNotify;
    TNotifyEvent OnMinimizeNotify;
    TNotifyEvent OnModeChangeNotify;

    // Components, named as in the layout.
    QWidget* SliderPanel;
    TEqualizerMixer* Mixer;
    QSlider* VolumeTrackBar;
    QLabel* VolumeTrackBarLabel;
    QWidget* LevelAlarmPanel;
    QLabel* LevelAlarmImage;
    TVclxButton* BtnZoomIn;
    TVclxButton* BtnZoomOut;
    TVclxButton* BtnMinimize;
    QSpinBox* RangeUpDown;
    QSpinBox* NumSliderUpDown;
    QComboBox* cboxPreset;
    TVclxButton* BtnSave;
    TVclxButton* BtnDelete;
    TVclxButton* BtnDefault;
    QComboBox* coboxFFTSize;
    TVclxButton* BtnReset;
    TVclxButton* BtnMin;
    TVclxButton* BtnMax;
    TVclxButton* BtnModeFaltung;
    TVclxButton* BtnModeFFT;
    TVclxButton* BtnOk;
    TVclxButton* BtnCancel;
    QTimer* VolumeTrackBarChangeTimer;
    QTimer* LevelAlarmTimer;
    QTimer* ReportTimer;

protected:
    virtual bool MinimizeAssigned() const { return bool(OnMinimizeNotify); }
    virtual void MinimizeNotify();
    virtual void CloseNotify();
    virtual void ModeChangeNotify();
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void ShowLiveSettings(const TEqualizerLiveSettings& aSettings) override;

private:
    void FollowReportedRate();
    // The curve drawn and the live engine follow the settings; Restart: they start afresh.
    void Apply(bool aRestart);
    void Start(int aShowEditor);
    void SelectStartPreset();
    void FillPresetList();
    void ShowSettings(int aZoom, int aScroll);
    void Deselect() override;
    void Changed();
    void PointsChanged();
    void cboxPresetChange();
    void RangeUpDownClick();
    void NumSliderUpDownClick();
    void coboxFFTSizeChange();
    void ModeClick(int aMode);
    void SetAllGains(int aGain);
    void BtnResetClick();
    void VolumeTrackBarChange();
    void VolumeTrackBarChangeTimerTimer();
    void LevelAlarmTimerTimer();
    void ShowSavedPreset(const std::string& aName, bool aAdded) override;
    void ShowListAfterDelete() override;
    void EndAfterAccept() override;
    const TEqualizerPresetBase& PresetList() const override { return presets; }
    const TTxtRscAdapter& PresetTexts() const override { return *texts; }
    QString Text(const char* aKey) const;
    QString NotWritten(const std::string& aName) const override;

    TTxtRscAdapter* texts;
    TEqualizerCfg cfg;
    TEqualizerEngine engine;
    TEqualizerPresetBase presets;
    std::shared_ptr<TEqualizerLiveReport> report;
    unsigned restarts = 0;   // posted with the settings
    std::string presetToLoad;
    int sampleRate = 44100;
    bool ready = false;   // the settings are complete: edits reach the engine
    bool initialised = false;
    bool quiet = false;   // controls set by the program: their handlers do nothing
    int alarmTicks = 0;
};

// The live window: the rack's row and the recorder's slot. It loads the current settings as it is
// made, as the live engine does.
class TEqualizerFormRealTime final : public TEqualizerForm, public TLiveEditor {
    Q_OBJECT
public:
    explicit TEqualizerFormRealTime(QWidget* aOwner = nullptr);

    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override;
    void LoadProfile(const std::string& aName) override { LoadPreset(aName, false); }

protected:
    bool MinimizeAssigned() const override { return bool(OnLiveHide); }
    void MinimizeNotify() override;
    void CloseNotify() override;
    void ModeChangeNotify() override;
};

// Whether playback may start with the rack's live equalizer in the settings it runs with (any
// other engine, or none, may): a convolution above 1024 taps or a transform above 16,384 points
// asks first when the warning is on. True also on Yes.
bool EqualizerLoadAccepted(QWidget* aParent, const TLiveEngine* aEqualizer, bool aWarn);
