/*
 * Builds the quick device buttons and the process priority menu and carries out what they choose.
 * UpdateButtons fills the buttons from the device lists of cfg.DriverMode, and a click turns the
 * button's index back into a device number, stops what runs, stores the number in cfg and hands
 * the button's hint to the mixer as the device's name. The hints therefore have to be filled by
 * UpdateButtons before a click can name a device. The priority ticks are read back from the
 * process and not remembered.
 */
#include "mainwindow/MainDevices.h"

#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgKeys.h"
#include "mainwindow/MainMixer.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainRecorder.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"
#include "platform/ProcessPriority.h"
#include "platform/WavIOFactoryType.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QMenu>

#include <utility>

namespace {

constexpr int PlayDeviceGroup = 101;
constexpr int RecordDeviceGroup = 102;
constexpr int MapperDevice = -1;
// The index in this list is the priority number given to SetProcessPriority and
// NicenessOfPriority, so the order must not change.
constexpr std::array<const char*, 4> PriorityItems = {"MnuFilePriorityIdle", "MnuFilePriorityNormal",
                                                      "MnuFilePriorityHigh", "MnuFilePriorityRealtime"};

// Button n stands for device n - 1: the first is the system's own choice (the mapper).
int DeviceOfButton(size_t aButton) { return int(aButton) + MapperDevice; }

// The mixer follows a device button by the device's name, which the button's hint carries.
std::string DeviceNameOf(const QWidget* aButton) { return aButton->toolTip().toStdString(); }

}   // namespace

TMainDevices::TMainDevices(TMainWindowLink& aWindow, TCfg& aCfg, TMainPlayback& aPlayback, TMainRecorder& aRecorder,
                           TMainMixer& aMixer, std::function<bool()> aSettingsLoaded)
    : QObject(&aWindow.Window()), window(aWindow), cfg(aCfg), playback(aPlayback), recorder(aRecorder), mixer(aMixer),
      settingsLoaded(std::move(aSettingsLoaded))
{
}

void TMainDevices::BuildButtons(QWidget* aMasterPanel, QBoxLayout* aColumn)
{
    panel = new QWidget(aMasterPanel);
    panel->setObjectName("MasterAudioDevicePanel");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Each row has its own group and the button's index is its column, which puts playback device
    // n right above recording device n.
    const auto make = [this, grid](const char* aPrefix, int aGroup, int aRow, size_t aButton) {
        auto* button = new TVclxToolBarButton(panel);
        button->setObjectName(QString("%1%2").arg(aPrefix).arg(aButton));
        button->setText(aButton == 0 ? QStringLiteral("M") : QString::number(aButton));
        button->SetGroupIndex(aGroup);
        button->setFixedSize(12, 16);
        grid->addWidget(button, aRow, int(aButton));
        return button;
    };
    // One loop fills both rows, which holds as long as both arrays have the same length.
    for (size_t n = 0; n < btnPlayDev.size(); ++n) {
        btnPlayDev[n] = make("BtnPlayDev", PlayDeviceGroup, 0, n);
        connect(btnPlayDev[n], &QAbstractButton::clicked, this, [this, n] { BtnPlayDevClick(DeviceOfButton(n)); });
        btnRecDev[n] = make("BtnRecDev", RecordDeviceGroup, 1, n);
        connect(btnRecDev[n], &QAbstractButton::clicked, this, [this, n] { BtnRecDevClick(DeviceOfButton(n)); });
    }
    aColumn->insertWidget(0, panel);
}

void TMainDevices::AddFileItems(QMenu* aFile)
{
    QMenu* menu = AddMenu(aFile, "MnuFilePriority");
    auto* group = new QActionGroup(menu);
    for (size_t n = 0; n < PriorityItems.size(); ++n) {
        QAction* item = AddItem(menu, PriorityItems[n], PriorityItems[n]);
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, n] { MnuFilePriorityClick(int(n)); });
        mnuFilePriority[n] = item;
    }
    aFile->addMenu(menu);
    // The ticks are refreshed at each opening, so a priority changed from outside the program
    // shows too.
    connect(menu, &QMenu::aboutToShow, this, &TMainDevices::UpdatePriorityChecks);
}

// With the PCM kind, device -1 is entry 0 and device 2 is entry 3; with the other kinds device 2
// is entry 2 and -1 names nothing. A number past the end of the list also gives the empty name.
std::string TMainDevices::ChosenDeviceName(bool aRecording) const
{
    const int device = aRecording ? cfg.RecorderDevice : cfg.PlaybackDevice;
    std::vector<std::string> recording, playback;
    ListAudioDevices(cfg.DriverMode, &recording, &playback, nullptr, nullptr);
    const std::vector<std::string>& names = aRecording ? recording : playback;
    // The system's PCM devices list the mapper (device -1) first.
    const int entry = cfg.DriverMode == PcmKind ? device - MapperDevice : device;
    return entry >= 0 && entry < int(names.size()) ? names[size_t(entry)] : std::string();
}

void TMainDevices::UpdateButtons()
{
    std::vector<std::string> recording, playback;
    ListAudioDevices(cfg.DriverMode, &recording, &playback, nullptr, nullptr);
    // The system's PCM devices have the mapper first; the servers have no mapper, so their
    // first device goes on button 1.
    const bool mapper = cfg.DriverMode == PcmKind;
    for (auto [buttons, names, device] : {std::tuple{&btnPlayDev, &playback, cfg.PlaybackDevice},
                                          std::tuple{&btnRecDev, &recording, cfg.RecorderDevice}}) {
        for (size_t n = 0; n < buttons->size(); ++n) {
            TVclxToolBarButton* button = (*buttons)[n];
            // With three names, the PCM kind fills buttons 0 to 2 and the other kinds fill buttons
            // 1 to 3. For button 0 without a mapper n - 1 wraps around, so the test below must
            // look at n before it uses the entry.
            const size_t entry = mapper ? n : n - 1;
            const bool exists = (mapper || n > 0) && entry < names->size();
            button->setToolTip(exists ? QString::fromStdString((*names)[entry]) : QString());
            button->setEnabled(exists);
            if (n == 0)
                button->setVisible(mapper);
        }
        // Devices 0 to 3 press buttons 1 to 4. Device -1, and a device too high for the row such
        // as 7, press button 0.
        const size_t pressed = device >= 0 && device < int(buttons->size()) - 1 ? size_t(device) + 1 : 0;
        (*buttons)[pressed]->SetDown(true);
    }
}

void TMainDevices::Enable(bool aEnable) { panel->setEnabled(aEnable); }

void TMainDevices::BtnPlayDevClick(int aDevice)
{
    // Asked before the stop, since afterwards the answer would be lost. Playback stops while the
    // settings still name the old device, and starts again only when the new one is in place.
    const bool wasPlaying = playback.Playing();
    playback.StopPlayback();
    cfg.PlaybackDevice = aDevice;
    if (settingsLoaded())
        SetPlaybackDevice(cfg, aDevice);
    // Subtracting the mapper's number undoes DeviceOfButton: device -1 gives index 0, device 3
    // gives index 4.
    mixer.SelectMixerDeviceByName(DeviceNameOf(btnPlayDev[size_t(aDevice - MapperDevice)]), false);
    if (wasPlaying)
        playback.PostPlayAgain();
}

// Unlike playback, a stopped recording is not started again on the new device.
void TMainDevices::BtnRecDevClick(int aDevice)
{
    recorder.StopAll();
    cfg.RecorderDevice = aDevice;
    if (settingsLoaded())
        SetRecorderDevice(cfg, aDevice);
    mixer.SelectMixerDeviceByName(DeviceNameOf(btnRecDev[size_t(aDevice - MapperDevice)]), true);
}

void TMainDevices::MnuFilePriorityClick(int aPriority)
{
    std::string why;
    if (!SetProcessPriority(aPriority, why))
        window.SetStatusText(5, window.Texts().Text("PriorityStays") + " " + QString::fromStdString(why));
    // The click has already moved the tick to the chosen item, so it is set anew from the real
    // priority whether the change went through or not.
    UpdatePriorityChecks();
}

void TMainDevices::UpdatePriorityChecks()
{
    // What the process really runs at, whatever was asked for last.
    const int niceness = CurrentNiceness();
    // A niceness that belongs to none of the four priorities leaves every item unticked.
    for (size_t n = 0; n < mnuFilePriority.size(); ++n)
        mnuFilePriority[n]->setChecked(NicenessOfPriority(int(n)) == niceness);
}
