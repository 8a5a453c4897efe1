#pragma once
// The recording-level wizard in the mixer dialog: with an outside player running into the sound
// card's input, it finds the line that carries the signal, selects it as the recording source and
// turns its level until the held peaks reach a target a few dB below full scale. Three pages:
// welcome (driver and recording device), line scan, level adjustment. Its texts come from its own
// table in German and English.
#include "devices/AudioMixer.h"
#include "mixer/AudioMixerWizardEngine.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class TAudioMixerElement;
class TVclxAudioLevelVolumePanel;

// The wizard's measuring input: device Device of the driver kind, 22050 Hz, 16 bits, stereo,
// heard through the record engine's monitoring.
std::unique_ptr<TMixerWizardInput> OpenMixerWizardInput(TWavIOFactoryType aKind, int aDevice);

class TAudioMixerWizardForm : public QWidget {
public:
    enum class TCloseAction { Hide, Free };

    TAudioMixerWizardForm();
    ~TAudioMixerWizardForm() override;

    void SetMixer(TAudioMixer* aMixer);
    // Ends the wizard: it closes and frees itself.
    void CloseWizard();
    // Raised from every close, and by Cancel.
    std::function<void(TCloseAction)> OnClosed;
    std::function<void()> OnCancelled;
    // Where the measuring input comes from; tests put their own in.
    std::function<std::unique_ptr<TMixerWizardInput>(TWavIOFactoryType, int)> InputFactory = OpenMixerWizardInput;
    // The clock of both timers (milliseconds).
    std::function<int64_t()> Clock;

    TAudioMixerWizardEngine* Engine() const { return engine.get(); }

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BuildWelcomePage();
    void BuildSelectChannelPage();
    void BuildAdjustVolumePage();
    QString Text(const char* aKey) const;
    void ApplyTexts();
    TWavIOFactoryType Driver() const;
    void FillDevices();
    void ReadSettings();
    bool SettingsWritable() const;
    void WriteInt(const char* aKey, int aValue) const;
    void WriteBool(const char* aKey, bool aValue) const;
    void BtnNext1Click();
    void DestinationChange();
    void MixerDestinationTimerTimer();
    void BtnBackClick();
    void BtnNext2Click();
    void BtnNext3Click();
    void BtnCancelClick();
    void CbManualSelectClick();
    void ScanTimerTimer();
    void AdjustTimerTimer();
    void AdjustPageShown();
    void ShowAdjustLabels();
    void TargetChange();
    void ShowError(const char* aKey);
    TAudioMixerWizardEngine::TAdjustSettings AdjustSettings() const;

    QPointer<TAudioMixer> mixer;
    std::unique_ptr<TAudioMixerWizardEngine> engine;
    int language = 1;
    TCloseAction closeAction = TCloseAction::Hide;
    bool abort = false;
    bool applied = false;
    bool shown = false;
    bool firstList = true;
    bool scanRequested = false;
    bool loading = false;
    int startL = -1, startR = -1;
    std::string adjustSelect;
    QString valueText;

    QStackedWidget* pages;
    QWidget* tsWelcome;
    QWidget* tsSelectChannel;
    QWidget* tsAdjustVolume;
    QLabel* welcomeLabel;
    QRadioButton* rbMMSystem;
    QRadioButton* rbDirectX;
    QRadioButton* rbAsio;
    QComboBox* coboxAudioDevice;
    QPushButton* btnNext1;
    QComboBox* coboxMixDestination;
    QListWidget* lbxMixerLines;
    QListWidget* lbxMixerLinesActive;
    QLabel* audioMixerLinesActiveLabel;
    QSpinBox* sedDetectionLevel;
    QCheckBox* cbManualSelect;
    QPushButton* btnScanDestination;
    QLabel* scanPleaseWaitLabel;
    QLabel* errorActiveLinesImage;
    QPushButton* btnBack2;
    QPushButton* btnNext2;
    QLabel* volumeLevelLabel;
    TVclxAudioLevelVolumePanel* audioLevelVolumePanel;
    QLabel* dBLLabel;
    QLabel* dBRLabel;
    QLabel* sliderValueLLabel;
    QLabel* sliderValueRLabel;
    QRadioButton* rbAdjustVolumeAuto;
    QRadioButton* rbAdjustVolumeManu;
    QCheckBox* cbAdjustVolumeLR;
    QPushButton* btnAdjustVolumeReset;
    QSpinBox* sedDBSetValue;
    QLabel* percentLabel;
    QPushButton* btnBack3;
    QPushButton* btnNext3;
    TAudioMixerElement* strip = nullptr;
    QTimer* mixerDestinationTimer;
    QTimer* cancelTimer;
    QTimer* scanTimer;
    QTimer* adjustTimer;
    // What each text-bearing part shows, by key, so that the language can be applied at show.
    std::vector<std::function<void()>> texts;
};
