#pragma once
// The quick device buttons of the master panel, one row for playback and one for recording, and
// the File menu's process priority. A device button stops what uses the device, takes the device
// into the settings and lets the mixer follow it by its name.
#include <QObject>

#include <array>
#include <functional>
#include <string>

class QBoxLayout;
class QAction;
class QMenu;
class QWidget;
struct TCfg;
class TMainMixer;
class TMainPlayback;
class TMainRecorder;
class TMainWindowLink;
class TVclxToolBarButton;

class TMainDevices : public QObject {
public:
    // SettingsLoaded: a chosen device is written to the settings file only once it was read.
    TMainDevices(TMainWindowLink& aWindow, TCfg& aCfg, TMainPlayback& aPlayback, TMainRecorder& aRecorder,
                 TMainMixer& aMixer, std::function<bool()> aSettingsLoaded);

    // The buttons at the top of the master panel's column.
    void BuildButtons(QWidget* aMasterPanel, QBoxLayout* aColumn);
    void AddFileItems(QMenu* aFile);
    // Hints, enabled state and the pressed button from the device lists of the settings' kind.
    void UpdateButtons();
    // The buttons as a whole; each keeps whether its device exists.
    void Enable(bool aEnable);
    // The name of the chosen playback or recording device of the settings' kind; empty when
    // there is none.
    std::string ChosenDeviceName(bool aRecording) const;

private:
    void BtnPlayDevClick(int aDevice);
    void BtnRecDevClick(int aDevice);
    // A refused change keeps the real priority checked and says why in the status line.
    void MnuFilePriorityClick(int aPriority);
    void UpdatePriorityChecks();

    TMainWindowLink& window;
    TCfg& cfg;
    TMainPlayback& playback;
    TMainRecorder& recorder;
    TMainMixer& mixer;
    std::function<bool()> settingsLoaded;
    QWidget* panel = nullptr;
    std::array<TVclxToolBarButton*, 5> btnPlayDev{};
    std::array<TVclxToolBarButton*, 5> btnRecDev{};
    std::array<QAction*, 4> mnuFilePriority{};
};
