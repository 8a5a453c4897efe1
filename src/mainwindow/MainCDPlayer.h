#pragma once
// The CD player as the main window holds it: its panel in the master panel (while the master
// panel shows and the settings want it), the Tools menu's drive entries with the drive the
// player uses ticked, and the system's own CD player.
#include <QObject>
#include <QPointer>

#include <array>

class QAction;
class QBoxLayout;
class QKeySequence;
class QMenu;
class QWidget;
class TCDPlayerForm;
struct TCfg;

class TMainCDPlayer : public QObject {
public:
    static constexpr int MenuDrives = 4;

    TMainCDPlayer(QWidget& aWindow, const TCfg& aCfg);
    ~TMainCDPlayer() override;

    // MasterCDPlayerPanel at the top of the master panel's column.
    void BuildPanel(QWidget* aMasterPanel, QBoxLayout* aColumn);
    // Tools > CD player with the drive entries and the system's player.
    void AddToolsItems(QMenu* aTools);
    // The panel with its player while the master panel shows and the settings want it; freed
    // otherwise. A player that exists stays as it is.
    void ShowPanel(bool aMasterShown);

    // The first four drives name the entries; entries without a drive are hidden.
    void UpdateCDPlayerMenu();
    // The entry of the player's drive is ticked while the player is on, and holds the shortcut.
    void UpdateCDPlayerChecks();
    // A recording starts: a paused CD plays on.
    void ReleasePause();

    void MnuToolsCDPlayer1Click(int aTag);
    void MnuToolsCDPlayerWindowsClick();

private:
    QWidget& window;
    const TCfg& cfg;
    QWidget* masterCDPlayerPanel = nullptr;
    QMenu* mnuToolsCDPlayer = nullptr;
    std::array<QAction*, MenuDrives> driveItems{};
    QAction* mnuToolsCDPlayerWindows = nullptr;
    int driveCount = 0;
    QPointer<TCDPlayerForm> form;
};
