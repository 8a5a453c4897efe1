#pragma once
// The multiband compressor's dialog: band count, master level, filter order, linked or
// individual band editing, profiles and built-in presets above one band form per band, side by
// side. It edits the settings of the compressor running live in the effects rack's multiband
// row and the recorder's slots and hands it every change; the multiband filter shows it modally
// as its settings dialog. Its own compressor only holds the settings it shows.
#include "effects/multiband/MultiBandDynamicCompressor.h"
#include "filterengines/base/SettingsLiveEngine.h"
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

class TMultiBandDynamicCompressorForm final : public QDialog,
                                              public TLiveEditor,
                                              public TLiveSettingsEditor<TMultiBandSettings> {
    Q_OBJECT
public:
    explicit TMultiBandDynamicCompressorForm(QWidget* aOwner);
    ~TMultiBandDynamicCompressorForm() override;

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
    void ShowLiveSettings(const TMultiBandSettings& aSettings) override;

private:
    void ReadProfile(const TCustomIniReader& aIni, const std::string& aSection);
    void RebuildBands();
    void Changed();   // a user's change: the profile is forgotten
    void BandEventDone();
    // The settings shown go to the compressor running live.
    void PostSettings();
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
