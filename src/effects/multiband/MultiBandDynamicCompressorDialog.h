#pragma once
// The multiband compressor's dialog: band count, master level, filter order, linked or
// individual band editing, profiles and built-in presets above one band form per band, side by
// side. It owns the engine it edits and offers the live face, so the effects rack runs it as
// its multiband row; the multiband filter shows it modally as its settings dialog.
#include "effects/multiband/MultiBandDynamicCompressor.h"
#include "filters/base/LiveEffect.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QTimer;
class TCustomIniFile;
class TCustomIniReader;
class TFilterCfgManager;
class TMultiBandDynamicCompressorBandForm;
class TVclxButton;
class TVclxHTrackBar;
class TVclxSpinEdit;

class TMultiBandDynamicCompressorForm final : public QDialog, public TLiveEffect {
    Q_OBJECT
public:
    explicit TMultiBandDynamicCompressorForm(QWidget* aOwner);
    ~TMultiBandDynamicCompressorForm() override;

    // Live face.
    void SetSampleRate(int32_t aValue) override { engine->SetSampleRate(aValue); }
    void SetStereo(bool aValue) override { engine->SetStereo(aValue); }
    void ResetRealTime() override { engine->ResetRealTime(); }
    int32_t GetSampleDelay() const override { return engine->GetSampleDelay(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override { engine->ProcessBlock(aFrames); }
    void ProcessMonoBlock(std::span<float> aSamples) override { engine->ProcessMonoBlock(aSamples); }
    QWidget& Window() override { return *this; }
    void ShowRealTimeAt(int aLeft, int aTop) override;
    // Loads profile or preset Name; empty loads the current settings.
    void LoadProfile(const std::string& aName) override;

    // Shows the dialog modally, loading ProfileName once it shows; true when closed with OK.
    bool Execute(const std::string& aProfileName);
    // Registers every built-in preset in Manager.
    static void RegisterPresets(TFilterCfgManager& aManager);
    // The profile in use; empty for the section's own settings.
    std::string GetProfileName() const;
    TMultiBandDynamicCompressor& Compressor() { return *engine; }
    const std::vector<TMultiBandDynamicCompressorBandForm*>& BandForms() const { return bandForms; }

    // Components, named as in the layout.
    QWidget* BandPanel;
    TVclxSpinEdit* sedBands;
    TVclxHTrackBar* MasterVolumeTrackBar;
    TVclxSpinEdit* sedFilterOrder;
    QCheckBox* cbIndividual;
    QComboBox* coBoxUserCfg;
    TVclxButton* BtnCfgOk;
    TVclxButton* BtnCfgCancel;
    TVclxButton* BtnCfgDefault;
    TVclxButton* BtnMinimize;
    QTimer* PostShowTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void ReadProfile(const TCustomIniReader& aIni, const std::string& aSection);
    void RebuildBands();
    void Changed();   // a user's change: the profile is forgotten
    void BandEventDone();
    // Tells the owner when the engine's latency is no longer the one it was told.
    void TellNewDelay();
    void sedBandsChange();
    void MasterVolumeTrackBarChange();
    void cbIndividualClick();
    void PinsChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void PresetChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void ParamsChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void PostShowTimerTimer();
    void BtnCfgCancelClick();

    std::unique_ptr<TMultiBandDynamicCompressor> engine;
    TMultiBandPresetNames presets;
    TFilterCfgManager* cfgManager;
    QHBoxLayout* bandLayout;
    std::vector<TMultiBandDynamicCompressorBandForm*> bandForms;
    std::vector<QFrame*> separators;
    std::string loadingName;
    std::string profileToLoad;
    bool loaded = false;
    int toldDelay = 0;
};
