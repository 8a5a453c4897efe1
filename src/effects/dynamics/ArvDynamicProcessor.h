#pragma once
// The dynamics window: the compressor and expander's transfer curve with its ten handles, the
// built-in curves, the attack, hold and decay times and a level meter under the curve. It runs
// live in the effects rack and the recorder's slots, and the dynamics filter shows it as its
// settings dialog. TDynamicCompressor does the work; this window only edits and shows it.
#include "effects/dynamics/DynamicCompressor.h"
#include "filters/base/LiveEffect.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;
class TFilterCfgManager;
class TTxtRscAdapter;
class TVclxButton;
class TVclxSpinEdit;

class TDynamicProcessorForm final : public QDialog, public TLiveEffect {
    Q_OBJECT
public:
    using TClock = std::function<uint32_t()>;   // milliseconds

    explicit TDynamicProcessorForm(QWidget* aOwner);
    ~TDynamicProcessorForm() override;

    void SetSampleRate(int32_t aValue) override { engine.SetSampleRate(aValue); }
    void SetStereo(bool aValue) override { engine.Stereo = aValue; }
    void ResetRealTime() override { engine.ResetRealTime(); }
    int32_t GetSampleDelay() const override { return engine.GetSampleDelay(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;
    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override;
    void LoadProfile(const std::string& aName) override;

    // The channels whose gain is applied (0 left, 1 right).
    void SetChannels(int aFirst, int aLast) noexcept { engine.SetChannels(aFirst, aLast); }
    const TDynamicCompressor& Engine() const noexcept { return engine; }
    TDynamicSettings SettingsFromControls() const;
    // The level the meter bar shows, in dB below full scale.
    int MeterLevel() const noexcept { return meterLevel; }
    void SetClock(TClock aValue) { clock = std::move(aValue); }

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

private:
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection);
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const;
    void coBoxModeChange();
    void TimeChange();
    void BtnResetClick();
    void BtnCfgOkClick();
    void BtnCfgCancelClick();
    void ApplySettings();
    void UpdateMeter();
    void PaintBoxPaint();
    void PaintBoxMouseDown(QPoint aAt);
    void PaintBoxMouseMove(QPoint aAt);

    TDynamicCompressor engine;
    TDynamicCurve points = DynamicBuiltInCurve(0);
    int dragPoint = -1;   // the point being dragged, 0 .. 9
    int meterLevel = 90;
    uint32_t meterTime = 0;
    TClock clock;
    QString outCaption, inpCaption;
    TTxtRscAdapter* texts;
    TFilterCfgManager* cfgManager;
};
