/*
 * Keeps a CD player panel in the main window in step with a Tools submenu that lists the optical
 * drives. BuildPanel and AddToolsItems must come first, as ShowPanel uses both the panel and the
 * entries. ShowPanel creates the player when it is wanted and deletes it when not. Each change of
 * the player or its drive ends in UpdateCDPlayerChecks, which derives ticks and shortcut from the
 * player's state.
 */
#include "mainwindow/MainCDPlayer.h"

#include "cdtools/ArvCDPlayer.h"
#include "cdtools/ArvCDPlayerSelect.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/MenuItems.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The shortcut of the entry of the player's drive.
const QKeySequence DriveShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_D);

}   // namespace

TMainCDPlayer::TMainCDPlayer(QWidget& aWindow, const TCfg& aCfg) : QObject(&aWindow), window(aWindow), cfg(aCfg) {}

TMainCDPlayer::~TMainCDPlayer() = default;

void TMainCDPlayer::BuildPanel(QWidget* aMasterPanel, QBoxLayout* aColumn)
{
    masterCDPlayerPanel = new QWidget(aMasterPanel);
    masterCDPlayerPanel->setObjectName(QStringLiteral("MasterCDPlayerPanel"));
    auto* inPanel = new QVBoxLayout(masterCDPlayerPanel);
    inPanel->setContentsMargins(0, 0, 0, 0);
    // A window too low for the whole column keeps its height: the player gives way first.
    masterCDPlayerPanel->setMinimumHeight(1);
    // Hidden until ShowPanel decides, so an empty panel takes no room in the column.
    masterCDPlayerPanel->hide();
    aColumn->addWidget(masterCDPlayerPanel);
}

void TMainCDPlayer::AddToolsItems(QMenu* aTools)
{
    mnuToolsCDPlayer = AddMenu(aTools, "MnuToolsCDPlayer");
    mnuToolsCDPlayer->menuAction()->setObjectName(QStringLiteral("MnuToolsCDPlayer"));
    // A fixed set of entries is made once and later just shown or hidden. The tag is captured by
    // value and is the drive's index from 0.
    for (int tag = 0; tag < MenuDrives; ++tag) {
        const QByteArray name = "MnuToolsCDPlayer" + QByteArray::number(tag + 1);
        QAction* item = mnuToolsCDPlayer->addAction(QString());
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, tag] { MnuToolsCDPlayer1Click(tag); });
        driveItems[size_t(tag)] = item;
    }
    mnuToolsCDPlayer->addSeparator();
    mnuToolsCDPlayerWindows = AddItem(mnuToolsCDPlayer, "MnuToolsCDPlayerWindows", "MnuToolsCDPlayerWindows");
    connect(mnuToolsCDPlayerWindows, &QAction::triggered, this, &TMainCDPlayer::MnuToolsCDPlayerWindowsClick);
    aTools->addMenu(mnuToolsCDPlayer);
    // Drives come and go with the machine's devices: the entries follow them when they show.
    connect(mnuToolsCDPlayer, &QMenu::aboutToShow, this, [this] {
        // The order matters: the checks read the drive count that this call updates.
        UpdateCDPlayerMenu();
        UpdateCDPlayerChecks();
    });
    UpdateCDPlayerMenu();
    UpdateCDPlayerChecks();
}

void TMainCDPlayer::UpdateCDPlayerMenu()
{
    const std::vector<TOpticalDrive> drives = CDLayerDrives().List();
    // Drives beyond the number of entries are left out. The first drive, say /dev/sr0, gets the
    // number 1 as its access key.
    driveCount = int(std::min<size_t>(drives.size(), MenuDrives));
    for (int tag = 0; tag < MenuDrives; ++tag) {
        QAction* item = driveItems[size_t(tag)];
        const bool present = tag < driveCount;
        item->setVisible(present);
        if (present)
            item->setText(QStringLiteral("Audio CD &%1   %2")
                              .arg(tag + 1)
                              .arg(QString::fromStdString(drives[size_t(tag)].BlockNode)));
    }
}

void TMainCDPlayer::UpdateCDPlayerChecks()
{
    mnuToolsCDPlayer->menuAction()->setVisible(cfg.CDPlayer && driveCount > 0);
    // Ticks and shortcuts are cleared first, because a key sequence held by two entries would be
    // ambiguous and trigger neither.
    for (QAction* item : driveItems) {
        item->setChecked(false);
        item->setShortcut(QKeySequence());
    }
    // Without a player the first entry holds the shortcut and nothing is ticked.
    if (!form) {
        driveItems[0]->setShortcut(DriveShortcut);
        return;
    }
    const int drive = form->CDDevNr();
    if (drive >= 0 && drive < MenuDrives) {
        driveItems[size_t(drive)]->setShortcut(DriveShortcut);
        driveItems[size_t(drive)]->setChecked(form->CDEnabled());
    }
}

void TMainCDPlayer::ShowPanel(bool aMasterShown)
{
    const bool wanted = aMasterShown && cfg.CDPlayer;
    if (wanted && !form) {
        form = new TCDPlayerForm(masterCDPlayerPanel);
        masterCDPlayerPanel->layout()->addWidget(form);
        // The panel switched the player on or off: the ticks follow.
        form->OnCDEnabled = [this](bool) { UpdateCDPlayerChecks(); };
    } else if (!wanted && form) {
        delete form;
    }
    masterCDPlayerPanel->setVisible(wanted);
    UpdateCDPlayerChecks();
}

void TMainCDPlayer::ReleasePause()
{
    if (form)
        form->ReleasePause();
}

void TMainCDPlayer::MnuToolsCDPlayer1Click(int aTag)
{
    if (form) {
        // Read before the player is switched off. Choosing the ticked drive therefore just stops
        // it, while another drive is selected, switched on and played.
        const bool ticked = form->CDEnabled() && form->CDDevNr() == aTag;
        form->SetCDEnabled(false);
        form->SetCDDevNr(aTag);
        if (!ticked) {
            form->SetCDEnabled(true);
            form->SetCDPlay(true);
        }
    }
    // Qt flips a checkable entry on a click, so the ticks are set anew even when there is no
    // player.
    UpdateCDPlayerChecks();
}

void TMainCDPlayer::MnuToolsCDPlayerWindowsClick()
{
    // Without a player the first drive, index 0, is passed.
    StartSystemCDPlayer(&window, CDLayerDrives().List(), form ? form->CDDevNr() : 0);
}
