#pragma once
#include "devices/AudioMixer.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class TAudioMixerDialog;
struct TCfg;
class TMainWindowLink;
class TVclxAudioLevelVolumePanel;
class TVclxHTrackBar;
class TVclxVTrackBar;

// The mixer half of the master panel: the master volume and balance bars and the mute picture
// bound to the sound card's mixer (the playback or the recording side), the three mixer buttons
// with their menus, the warning button when the mixer cannot serve, the mixer dialog, and the
// level meter's range and LED-size menus.
class TMainMixer : public QObject {
public:
    TMainMixer(TMainWindowLink& aWindow, TCfg& aCfg, QWidget* aMasterPanel, QBoxLayout* aMasterColumn,
               TVclxAudioLevelVolumePanel* aMeter);
    ~TMainMixer() override;

    // The View menu's level-meter entries and the Tools menu's mixer entry.
    void AddViewItems(QMenu* aView);
    void AddToolsItems(QMenu* aTools);
    // Start-up: whether playback is available and the mixer allowed for this run.
    void Start(bool aPlaybackAvailable, bool aMixerAllowed);
    // The mixer lives while the master panel shows (when playback is available, the mixer
    // wanted and allowed) and goes when the panel hides.
    void ShowPanel(bool aShown);

    TAudioMixer* Mixer() const { return mixer.get(); }
    std::string BuildMasterVolumePanel();
    void MasterVolumeFromMixer();
    void MasterMuteFromMixer();
    void MasterVolumeTrackBarChange();
    void MixerMuteImageClick();
    void ShowMixerDialog(bool aShow, int aX, TAudioMixerDialogPage aPage, int aY);
    void MnuToolsMixerClick();
    void MixerDialogClosed();
    void MixerDeviceChanged();
    void MixerControlChanged(TAudioMixerControl& aControl);
    void SelectMixerDevice(int& aDevice);
    void SelectMixerDeviceByName(const std::string& aName, bool aRecording);
    void MixerLineItemClick(QAction* aItem);
    // The side the panel serves; the record engine calls these as recording or monitoring
    // starts and stops, and UpdateMuteImage afterwards.
    // Recording or record-level monitoring started (true) or ended (false): the recording side
    // is marked and its mixer device and mute picture shown, then the playback side again.
    void FollowRecording(bool aRecording);
    // The mixer device and mute picture of the side marked now, after the settings changed.
    void FollowMarkedSide();
    // The mixer made again for a changed [Flags] Mixer: shown when wanted, gone when not.
    void Rebuild();
    void MixerUsePlayDevice();
    void MixerUseRecordDevice();
    void UpdateMuteImage();
    bool PlaySide() const { return playSide; }
    void SetMixerDialogPageLater(TAudioMixerDialogPage aPage);
    void MnuVolumeLevelRangeClick(QAction* aItem);
    // The mixer's level wizard measures the input itself: while it runs, the window's controls
    // rest and record-level monitoring pauses (StopMonitoring answers whether it ran).
    void MixerWizardBegin();
    void MixerWizardEnd();
    // A recording holds the input the level wizard would measure: the wizard is offered only
    // while none runs (kept for a mixer made later too).
    void AllowWizard(bool aAllowed);
    std::function<bool()> StopMonitoring;
    std::function<void()> StartMonitoring;
    // The File menu's mixer wizard, which the warning button offers.
    std::function<void()> RunMixerWizard;
    void MnuVolumeLevelLEDSizeClick(QAction* aItem);

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void ApplyTexts();
    // At start-up the mixer opens from the mixer devices the settings were read with (every
    // listing asks the sound system and its server anew); later from a listing of its own, so
    // that a device plugged in meanwhile is found.
    void CreateMixer(bool aStartingUp);
    void FreeMixer();
    void UnbindControls();
    void ShowWarning(const QString& aText);
    void FreeWarning();
    void MixerWarningClick();
    void PopupBelow(QMenu* aMenu, QWidget* aButton);
    void MarkSide(bool aPlay);
    TAudioMixerControl* VolumeControlOf(const TAudioMixerLine& aLine) const;
    QString Text(const char* aKey) const;

    TMainWindowLink& window;
    TCfg& cfg;
    std::unique_ptr<TAudioMixer> mixer;
    // The mixer's dialog while it exists: it opens above a window that stays on top.
    QPointer<TAudioMixerDialog> mixerDialog;
    bool playbackAvailable = false;
    bool mixerAllowed = true;
    bool startingUp = false;   // until the first ShowPanel
    bool panelShown = false;
    bool wizardRunning = false;
    bool wizardAllowed = true;
    bool monitoringBeforeWizard = false;
    bool buildRunning = false;
    bool sliderUpdate = false;
    bool playSide = true;
    TAudioMixerControl* volumeControl = nullptr;
    TAudioMixerControl* muteControl = nullptr;

    TVclxAudioLevelVolumePanel* meter;
    QWidget* mixerPanel;
    QToolButton* btnMixerPlay;
    QToolButton* btnMixerRecord;
    QToolButton* btnMixerSelectChannel;
    TVclxVTrackBar* masterVolumeTrackBar;
    TVclxHTrackBar* masterVolumePanTrackBar;
    QLabel* mixerMuteImage;
    std::array<QPixmap, 4> mixerMuteImageList;
    int muteImageShown = -1;
    int muteTag = 0;
    QPushButton* mixerWarning = nullptr;
    QTimer* mixerWarningBlink;
    QMenu* btnMixerPlayPopupMenu;
    QMenu* btnMixerRecordPopupMenu;
    QMenu* masterVolumeTrackBarPopupMenu;
    QMenu* meterPopupMenu;
    QMenu* mnuViewVolumeLevel = nullptr;
    QAction* mnuToolsMixer = nullptr;
    QTimer* audioMixerSetDialogPageTimer;
    QTimer* mixerRebuildTimer;
};
