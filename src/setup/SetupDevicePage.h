#pragma once
// The settings dialog's sound device page: the device kind (the system's PCM devices, the desktop
// sound server or a low-latency server), the playback and recording device, the buffers, the
// playback format and the CD burner. Every control writes its setting into the dialog's settings
// copy at once.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TTxtRscAdapter;
class TVclxSpinEdit;
struct TCfg;

class TSetupDevicePage : public QWidget {
    Q_OBJECT
public:
    // Copy: the dialog's settings copy, alive as long as the page.
    TSetupDevicePage(TCfg& aCopy, QWidget* aParent);

    // Lists the devices anew and fills every control from the copy. A stored kind that cannot be
    // used here is said, and the page falls back to the system's PCM devices.
    void Fill();

    QGroupBox* grpAudioInterface;
    QRadioButton* rbMMSystem;
    QRadioButton* rbDirectX;
    QRadioButton* rbASIO;
    QGroupBox* grpAudioDevice;
    QComboBox* coBoxPlayDevice;
    QComboBox* coBoxRecordDevice;
    QPushButton* BtnAsioConfigPlayDevice;
    QPushButton* BtnAsioConfigRecordDevice;
    QPushButton* BtnAsioConfigPlayChannels;
    QPushButton* BtnAsioConfigRecordChannels;
    TVclxSpinEdit* sedPlayBuffer;
    TVclxSpinEdit* sedRecorderBuffer;
    QComboBox* cbxGrpPlayFrequency;
    QComboBox* cbxGrpPlayResolution;
    QCheckBox* cbGrpPlayStereo;
    QCheckBox* cbPlaybackFrequencyNotHigherThan;
    QComboBox* cbxGrpPlayFrequencyMax;
    QGroupBox* grpAudioCDBurner;
    QRadioButton* rbCDBurnIntern;
    QRadioButton* rbCDBurnNero;
    QPushButton* BtnDevWizard;
    QPushButton* BtnPlaybackTest;

private:
    QRadioButton* KindButton(int aKind) const;
    // Whether the kind can be used now; when not, says why and ticks the PCM devices.
    bool KindUsable(int aKind);
    void KindClick(int aKind);
    // The kind's lists, each selecting the entry of its setting.
    void ListDevices(int aKind);
    void SwitchDriverKind(int aKind);
    void ShowKind(int aKind);
    // The control panel of the low-latency server Server of the list.
    void BtnAsioConfigDeviceClick(int aServer);
    void BtnAsioConfigChannelsClick(QPushButton* aButton, bool aInputs);
    void ShowFrequencyMax();
    void cbxGrpPlayFrequencyMaxChange();

    TCfg& cfg;
    TTxtRscAdapter* texts;
    int frequencyMaxItem = 0;   // the item of the highest rate chosen last
    bool loaded = false;
};
