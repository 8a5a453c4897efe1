/*
 * Lets the user choose a CD drive or the system's player, and hands playback to the desktop when
 * asked. The dialog lists the drives in the order given and closes with either the chosen row or
 * SystemPlayer as its result, which the caller reads after an accepted exec. StartSystemCDPlayer
 * stands apart from the dialog and is called by the panel once that choice has come back.
 */
#include "cdtools/ArvCDPlayerSelect.h"

#include "controls/TxtRscAdapter.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int IconPixels = 32;

}   // namespace

QString CdDriveDisplayName(const TOpticalDrive& aDrive)
{
    // Only the second line is trimmed, so a missing vendor or model leaves no stray blank there.
    return QString::fromStdString(aDrive.BlockNode) + "\n" +
           QString::fromStdString(aDrive.Vendor + " " + aDrive.Model).trimmed();
}

TCDPlayerSelectForm::TCDPlayerSelectForm(QWidget* aOwner, const std::vector<TOpticalDrive>& aDrives) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("CDPlayerSelectForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    auto* layout = new QVBoxLayout(this);
    lblAvailableCDROMDrives = new QLabel(QStringLiteral("#AvailableCDROMDrives"), this);
    lblAvailableCDROMDrives->setObjectName(QStringLiteral("lblAvailableCDROMDrives"));
    layout->addWidget(lblAvailableCDROMDrives);
    lvDrives = new QListWidget(this);
    lvDrives->setObjectName(QStringLiteral("lvDrives"));
    lvDrives->setViewMode(QListView::IconMode);
    lvDrives->setIconSize(QSize(IconPixels, IconPixels));
    // The items cannot be dragged about, so a row keeps matching the drive's index in the list
    // given.
    lvDrives->setMovement(QListView::Static);
    lvDrives->setWordWrap(true);
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveCDIcon);
    // Each item adds itself to the list widget passed as its parent, which then owns it.
    for (const TOpticalDrive& drive : aDrives)
        new QListWidgetItem(icon, CdDriveDisplayName(drive), lvDrives);
    layout->addWidget(lvDrives, 1);
    auto* buttons = new QHBoxLayout;
    BtnWindowsMediaPlayer = new QPushButton(QStringLiteral("#WindowsMediaPlayer"), this);
    BtnWindowsMediaPlayer->setObjectName(QStringLiteral("BtnWindowsMediaPlayer"));
    buttons->addWidget(BtnWindowsMediaPlayer);
    buttons->addStretch();
    BtnOk = new QPushButton(QStringLiteral("#Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    // Stays disabled until the selection handler below finds a selected drive.
    BtnOk->setEnabled(false);
    BtnOk->setDefault(true);
    buttons->addWidget(BtnOk);
    BtnCancel = new QPushButton(QStringLiteral("#Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);

    texts = new TTxtRscAdapter(this, "arvcdplayerselect.txr");
    texts->Load();
    resize(420, 260);

    // A row the list makes current by itself is no choice: only a selected one is.
    connect(lvDrives, &QListWidget::itemSelectionChanged, this,
            [this] { BtnOk->setEnabled(!lvDrives->selectedItems().isEmpty()); });
    connect(lvDrives, &QListWidget::itemDoubleClicked, this, &TCDPlayerSelectForm::BtnOkClick);
    connect(BtnOk, &QPushButton::clicked, this, &TCDPlayerSelectForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnWindowsMediaPlayer, &QPushButton::clicked, this, [this] {
        result = SystemPlayer;
        accept();
    });
}

void TCDPlayerSelectForm::BtnOkClick()
{
    // A call without a selection leaves the dialog open and the result unchanged.
    const QList<QListWidgetItem*> chosen = lvDrives->selectedItems();
    if (chosen.isEmpty())
        return;
    // The row is the index into the drives passed to the constructor, as SelectDevice expects it.
    result = lvDrives->row(chosen.front());
    accept();
}

bool StartSystemCDPlayer(QWidget* aOwner, const std::vector<TOpticalDrive>& aDrives, int aDevNr)
{
    // The desktop's audio-CD address names the drive's block device without its folder.
    const size_t drive = aDevNr >= 0 && size_t(aDevNr) < aDrives.size() ? size_t(aDevNr) : 0;
    const QString node =
        aDrives.empty() ? QString() : QFileInfo(QString::fromStdString(aDrives[drive].BlockNode)).fileName();
    if (QDesktopServices::openUrl(QUrl(QStringLiteral("cdda://") + node)))
        return true;
    // The chooser's text file is loaded again here, as no dialog need exist when the desktop
    // refuses the address.
    TTxtRscAdapter texts(nullptr, "arvcdplayerselect.txr");
    texts.Load();
    QMessageBox::warning(aOwner, texts.Text("Caption"), texts.Text("SystemPlayerRefused"));
    return false;
}
