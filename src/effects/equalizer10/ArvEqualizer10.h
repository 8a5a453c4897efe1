#pragma once
// The ten-band equalizer's window: ten band sliders of +/-12 dB in tenths and a volume slider,
// the smooth curve through them drawn above, and presets. It edits the equalizer that runs live
// (TEqualizer10FormRealTime) in the effects rack and the recorder's live slots, and is the
// settings dialog of the offline filter. The window's own engine only holds the curve it draws;
// the settings file work is TEqualizer10Presets'.
#include "effects/equalizer/EqualizerPresetCommands.h"
#include "effects/equalizer10/Equalizer10Engine.h"
#include "effects/equalizer10/Equalizer10LiveEngine.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "filterengines/base/SettingsLiveEngine.h"
#include "filters/base/LiveEffect.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QTimer;
class TTxtRscAdapter;
class TVclxButton;
class TVclxVTrackBar;

class TEqualizer10Form : public QDialog,
                         public TLiveSettingsEditor<TEqualizer10LiveSettings>,
                         public TEqualizerPresetCommands {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;
    static constexpr int LevelAlarmInterval = 200;   // ms
    static constexpr int LevelAlarmTicks = 15;       // three seconds of blinking

    explicit TEqualizer10Form(QWidget* aOwner = nullptr);
    ~TEqualizer10Form() override;

    void SetSampleRate(int32_t aRate);
    void SetStereo(bool aStereo);
    // From now on an output above full scale that the live engine reports in Report starts the
    // level alarm while the window shows.
    void ShowReportOf(std::shared_ptr<TEqualizerLiveReport> aReport);
    // Takes what the engine reported since the last look; a timer calls it every 200 ms.
    void FollowReport();

    // Defaults: every slider 0.
    void LoadPreset(const std::string& aName, bool aDefaults) override;
    // Without a name the current settings follow the preset the combo box shows.
    bool SavePreset(const std::string& aName) override;
    // The preset the deferred start-up loads.
    void SetPresetName(const std::string& aName) { presetToLoad = aName; }
    std::string GetPresetName() const override;
    bool PresetExists(const std::string& aName) const;
    bool IsBuiltInPreset(const std::string& aName) const { return presets.IsBuiltIn(aName); }
    // The start-up that follows the first showing: lists the presets, loads the preset to load
    // and, with Activate, lets edits count as the user's.
    void Initialise(bool aActivate);

    const TEqualizer10Engine& Engine() const { return engine; }
    const TEqualizer10Presets& Presets() const { return presets; }
    // The preset the settings follow; empty for the user's own.
    const std::string& Preset() const { return preset; }
    bool Active() const { return active; }
    bool Initialised() const { return initialised; }
    TEqualizer10Settings SettingsFromSliders() const;
    bool LevelAlarmRunning() const;

    TNotifyEvent OnCloseNotify;
    TNotifyEvent OnMinimizeNotify;

    // Components, named as in the layout.
    QWidget* SliderPanel;
    QWidget* SliderPaintBox;
    std::array<QLabel*, TEqualizer10Engine::BandCount> L{};
    std::array<TVclxVTrackBar*, TEqualizer10Engine::BandCount> s{};
    TVclxVTrackBar* volume;
    QWidget* TopPanel;
    QWidget* TopPaintBox;
    QWidget* GraphPaintBox;
    TVclxButton* BtnMinimize;
    QWidget* LevelAlarmPanel;
    QLabel* LevelAlarmImage;
    QWidget* BottomPanel;
    QWidget* BottomPaintBox;
    TVclxButton* BtnReset;
    QComboBox* cbxPreset;
    TVclxButton* BtnSave;
    TVclxButton* BtnDelete;
    TVclxButton* BtnOk;
    TVclxButton* BtnCancel;
    TVclxButton* BtnDefault;
    TVclxButton* BtnMin;
    TVclxButton* BtnMax;
    QTimer* LevelAlarmTimer;
    QTimer* ReportTimer;

    // Closing (OK, Cancel, Esc or the frame) ends the window's use and tells OnCloseNotify.
    void done(int aResult) override;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void ShowLiveSettings(const TEqualizer10LiveSettings& aSettings) override;

private:
    void BuildSliderPanel();
    void BuildTopPanel();
    void BuildBottomPanel();
    void s0Change();
    // The curve from the sliders, for the window and the live engine; Deselect: the settings no
    // longer follow a preset.
    void ComputeCurve(bool aDeselect);
    void SetSliders(const TEqualizer10Settings& aSettings);
    void Deselect() override;
    void FillPresetList();
    void SelectPreset(const std::string& aName);
    void cbxPresetChange();
    void BtnResetClick();
    void SetBandSliders(int aPosition);
    const TEqualizerPresetBase& PresetList() const override { return presets; }
    const TTxtRscAdapter& PresetTexts() const override { return *texts; }
    QString NotWritten(const std::string& aName) const override;
    void ShowSavedPreset(const std::string& aName, bool aAdded) override;
    void ShowListAfterDelete() override;
    void EndAfterAccept() override;
    void StartLevelAlarm();
    void LevelAlarmTimerTimer();
    void PaintTop(QPainter& aCanvas) const;
    void PaintSliders(QPainter& aCanvas) const;
    void PaintGraph(QPainter& aCanvas) const;

    TTxtRscAdapter* texts;
    TEqualizer10Engine engine;
    TEqualizer10Presets presets;
    std::shared_ptr<TEqualizerLiveReport> report;
    unsigned restarts = 0;   // posted with the settings
    std::string preset;
    std::string presetToLoad;
    bool initialised = false;
    bool batch = false;
    int levelAlarmTag = 0;
};

// The live variant: it reads the current settings as it is made, as the live engine does; OK and
// the minimise button ask its owner to put it aside, and closing tells the owner.
class TEqualizer10FormRealTime final : public TEqualizer10Form, public TLiveEditor {
    Q_OBJECT
public:
    explicit TEqualizer10FormRealTime(QWidget* aOwner = nullptr);

    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override;
    void LoadProfile(const std::string& aName) override;
};
