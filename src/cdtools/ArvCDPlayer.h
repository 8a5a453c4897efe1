#pragma once
// The CD player's panel, which the main window places in its master panel: the transport
// buttons, the time and track display and the On/Off button that opens the drive chooser.
#include "cdtools/CDPlayer.h"

#include <QWidget>

#include <functional>

class QLabel;
class TTxtRscAdapter;
class TVclxToolBarButton;

class TCDPlayerForm : public QWidget {
    Q_OBJECT
public:
    // Drives and Timers as the player takes them (the CD layer's drives and the window's timers
    // when none are given).
    explicit TCDPlayerForm(QWidget* aOwner, TCDPlayerDrives aDrives = {}, TCDPlayerTimers* aTimers = nullptr);
    ~TCDPlayerForm() override;

    TCDPlayer& Player() { return player; }

    int CDDevNr() const { return player.DevNr(); }
    void SetCDDevNr(int aValue) { player.SetDevNr(aValue); }
    bool CDEnabled() const { return player.Enabled(); }
    // Switches the player, its Eject and On/Off buttons; switched off, Play and Pause are up and
    // the displays show nothing.
    void SetCDEnabled(bool aValue);
    bool CDPlay() const { return player.Play(); }
    // Starts or stops playback; the Play button is down while the player plays.
    void SetCDPlay(bool aValue);
    // The player was switched on (true) or off by the panel.
    std::function<void(bool aEnabled)> OnCDEnabled;

    // The chooser's answer: a drive index switches the player on with it; the system's player
    // instead hands playback to the desktop.
    void SelectDevice(int aIndex);
    // A recording starts: a paused play goes on.
    void ReleasePause();

    QLabel* lblCaption;
    QLabel* CDImage;
    QLabel* lblTime;
    QLabel* lblTrack;
    TVclxToolBarButton* BtnPrev;
    TVclxToolBarButton* BtnBack;
    TVclxToolBarButton* BtnForward;
    TVclxToolBarButton* BtnNext;
    TVclxToolBarButton* BtnEject;
    TVclxToolBarButton* BtnStop;
    TVclxToolBarButton* BtnPlay;
    TVclxToolBarButton* BtnPause;
    TVclxToolBarButton* BtnOnOff;

protected:
    // The picture toggles On/Off; the caption and the displays switch on while it is off.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void BtnOnOffClick();
    void BtnPlayClick();
    void BtnPauseClick();
    void BtnStopClick();
    void BtnEjectClick();
    void PlayerStop();
    void PlayerTrackChange(int aTrack);
    void PlayerTrackPositionChange(int aMinutes, int aSeconds);
    void ShowTrack(int aTrack);
    void ShowTime(int64_t aMs);

    TCDPlayer player;
    TTxtRscAdapter* texts;
    int track = 0;   // the current track as the display shows it
};
