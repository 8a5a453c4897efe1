// The settings dialog's device test and audio configuration wizard.
#include "setup/DlgSetup.h"

#include "controls/TxtRscAdapter.h"
#include "devices/AudioTestWavIO.h"
#include "setup/ArvAudioConfigWizard.h"
#include "setup/SetupDevicePage.h"
#include "setup/SetupRecorderPages.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <array>

namespace {

constexpr int DefaultTestRate = 44100;

}   // namespace

void TDlgSetup::ConnectDeviceTools()
{
    for (QPushButton* button : {DevicePage->BtnDevWizard, RecorderPages->BtnDevWizard2})
        connect(button, &QPushButton::clicked, this, &TDlgSetup::BtnDevWizardClick);
    connect(DevicePage->BtnPlaybackTest, &QPushButton::clicked, this,
            [this] { DeviceTestClick(DevicePage->BtnPlaybackTest, false); });
    connect(RecorderPages->BtnRecorderTest, &QPushButton::clicked, this,
            [this] { DeviceTestClick(RecorderPages->BtnRecorderTest, true); });
}

// The wizard receives Cfg itself, and the pages are filled again afterwards so that they show what
// it now holds. When it returns false, nothing is refilled. FormShow also repeats the choice of
// the opening page.
void TDlgSetup::BtnDevWizardClick()
{
    if (!ExecuteAudioConfigWizard(this, Cfg))
        return;
    Cfg.DeviceWizardOk = true;
    FormShow();
}

void TDlgSetup::DeviceTestClick(QPushButton* aButton, bool aRecorder)
{
    // Disabling OKBtn does more than block the click: PageChangeAllowed and FormCloseQuery read
    // it, so the dialog cannot be closed by Escape either until DeviceTestFinished enables it
    // again.
    for (QWidget* control : {static_cast<QWidget*>(pgcMain), static_cast<QWidget*>(OKBtn),
                             static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(aButton)})
        control->setEnabled(false);
    testButton = aButton;
    auto* test = new TAudioTestWavIO(this);
    connect(test, &TAudioTestWavIO::OnResult, this, &TDlgSetup::DeviceTestFinished);
    // A driver mode that does not map to a known type is tested as Pcm.
    test->AudioDriverMode = WavIOFactoryTypeFromInt(Cfg.DriverMode).value_or(TWavIOFactoryType::Pcm);
    test->Window = this;
    test->AudioRecorder = aRecorder;
    test->DevNr = aRecorder ? Cfg.RecorderDevice : Cfg.PlaybackDevice;
    test->Channels = (aRecorder ? Cfg.Stereo : Cfg.PlayStereo) ? 2 : 1;
    // A recording test takes its rate from Cfg.Frequency as it is. A playback rate of 0 or less is
    // replaced by 44100, while 48000 is used unchanged.
    test->Frequency = aRecorder ? Cfg.Frequency : Cfg.PlaybackFrequency > 0 ? Cfg.PlaybackFrequency : DefaultTestRate;
    test->BitsPerSample = aRecorder ? Cfg.Bits : Cfg.PlayBits;
    const std::array<QRadioButton*, 3> kinds = {DevicePage->rbMMSystem, DevicePage->rbDirectX, DevicePage->rbASIO};
    // The index is capped at the last button: a DriverMode of 7 gives 2 and so the rbASIO text,
    // where at would otherwise throw.
    testDescription = kinds.at(std::min<size_t>(Cfg.DriverMode, kinds.size() - 1))->text() + "\n" +
                      texts->Text(aRecorder ? "RecordDevice" : "PlayDevice") + "\n" +
                      (aRecorder ? DevicePage->coBoxRecordDevice : DevicePage->coBoxPlayDevice)->currentText() + "\n" +
                      QString("%1 Hz\n%2 Bit ").arg(test->Frequency).arg(test->BitsPerSample) +
                      texts->Text(test->Channels < 2 ? "Mono" : "Stereo");
    // Started last, when the signal is connected and both testButton and testDescription are set,
    // since DeviceTestFinished relies on them.
    test->Start();
}

void TDlgSetup::DeviceTestFinished(TAudioTestWavIO* aTest)
{
    // The result is read before Release, and the test object is not used after that.
    const bool passed = aTest->Result();
    aTest->Release();
    for (QWidget* control : {static_cast<QWidget*>(pgcMain), static_cast<QWidget*>(OKBtn),
                             static_cast<QWidget*>(CancelBtn), static_cast<QWidget*>(testButton)})
        control->setEnabled(true);
    // A disabled widget cannot take the focus, so this has to follow the loop.
    testButton->setFocus();
    QMessageBox box(passed ? QMessageBox::Information : QMessageBox::Critical, testButton->toolTip(),
                    testDescription + "\n\n\n" + texts->Text(passed ? "AudioTestSuccess" : "AudioTestFail"),
                    QMessageBox::Ok, this);
    box.exec();
}
