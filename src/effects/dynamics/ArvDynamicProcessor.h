#pragma once
// The dynamics window: the compressor and expander's transfer curve with its ten handles, the
// built-in curves, the attack, hold and decay times and a level meter under the curve. It edits
// the dynamics processor that runs live in the effects rack and the recorder's slots, and the
// dynamics filter shows it as its settings dialog. TDynamicCompressor does the work; the window's
// own one only holds the curve it shows.
#include "effects/dynamics/DynamicCompressor.h"
#include "effects/dynamics/DynamicLiveEngine.h"
#include "filterengines/base/SettingsLiveEngine.h"
#include "filters/base/LiveEffect.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QTimer;
class TFilterCfgManager;
class TTxtRscAdapter;
class TVclxButton;
class TVclxSpinEdit;

class TDynamicProcessorForm final : public QDialog, public TLiveEditor, public TLiveSettingsEditor<TDynamicSettings> {
    Q_OBJECT
public:
    using TClock = std::function<uint32_t()>;   // milliseconds

    explicit TDynamicProcessorForm(QWidget* aOwner);
    ~TDynamicProcessorForm() override;

    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override;
    void LoadProfile(const std::string& aName) override;

    const TDynamicCompressor& Engine() const noexcept { return engine; }
    TDynamicSettings SettingsFromControls() const;
    // The level the meter bar shows, in dB below full scale.
    int MeterLevel() const noexcept { return meterLevel; }
    void SetClock(TClock aValue) { clock = std::move(aValue); }
    // From now on the meter shows the level Meter holds, which the live engine writes.
    void ShowMeterOf(std::shared_ptr<const TDynamicMeter> aMeter);
    // The meter takes the level last measured, at most every 20 ms; a timer calls it while the
    // window shows a meter.
    void UpdateMeter();

    // Components, named as in the layout.
    QWidget* PaintBox;
    QComboBox* coBoxMode;
    TVclxSpinEdit* sedAttackTime;
    TVclxSpinEdit* sedHoldTime;
    TVclxSpinEdit* sedDecayTime;
    TVclxButton* BtnReset;
    TVclxButton* BtnCfgOk;
    TVclxButton* BtnCfgCancel;
    TVclxButton* BtnMinimize;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void ShowLiveSettings(const TDynamicSettings& aSettings) override;

private:
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection);
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const;
    void coBoxModeChange();
    void TimeChange();
    void BtnResetClick();
    void BtnCfgOkClick();
    void BtnCfgCancelClick();
    void ApplySettings();
    void PaintBoxPaint();
    void PaintBoxMouseDown(QPoint aAt);
    void PaintBoxMouseMove(QPoint aAt);

    TDynamicCompressor engine;
    TDynamicCurve points = DynamicBuiltInCurve(0);
    int dragPoint = -1;   // the point being dragged, 0 .. 9
    int meterLevel = 90;
    uint32_t meterTime = 0;
    TClock clock;
    std::shared_ptr<const TDynamicMeter> meter;
    QTimer* meterTimer = nullptr;
    QString outCaption, inpCaption;
    TTxtRscAdapter* texts;
    TFilterCfgManager* cfgManager;
};
