#pragma once
// The CD player's drive chooser: the CD drives as large icons with their node and their maker's
// name, OK once one is chosen, and a button that hands audio-CD playback to the system's own
// player instead.
#include "platform/OpticalDrives.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QLabel;
class QPushButton;
class TTxtRscAdapter;

class TCDPlayerSelectForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int SystemPlayer = 100;

    TCDPlayerSelectForm(QWidget* aOwner, const std::vector<TOpticalDrive>& aDrives);

    // The chosen drive's index in the list, or SystemPlayer; -1 before a choice.
    int Result() const { return result; }

    QLabel* lblAvailableCDROMDrives;
    QListWidget* lvDrives;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QPushButton* BtnWindowsMediaPlayer;

private:
    void BtnOkClick();

    TTxtRscAdapter* texts;
    int result = -1;
};

// The entry of a drive in the chooser: its node, a line break, its maker and model.
QString CdDriveDisplayName(const TOpticalDrive& aDrive);
// Hands audio-CD playback to the desktop's own player, on the drive with that index of Drives
// when there is one (a "cdda:" address); a desktop that takes no such address is told in a box
// on Owner. False when it was not handed over.
bool StartSystemCDPlayer(QWidget* aOwner, const std::vector<TOpticalDrive>& aDrives, int aDevNr);
