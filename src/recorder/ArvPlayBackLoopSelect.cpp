/*
 * Lets the user pick a driver kind and one of its devices, and returns the pair through the
 * caller's settings record. The selection is prepared in two steps: LoadSelection reads the
 * record, fills the list and notes an item in remembered, and showEvent later selects that item.
 * In between, loading stays true, so changes the code makes to the list are not taken for the
 * user's choices. After that, KindClick and cbxDeviceChange keep chosenKind and chosenDevice
 * current until BtnOkClick stores them.
 */
#include "recorder/ArvPlayBackLoopSelect.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/SoundServerDevices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

TSelectPlaybackLoopDeviceForm::TSelectPlaybackLoopDeviceForm(QWidget* aOwner, TCfg* aCfg)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), cfg(aCfg)
{
    setObjectName(QStringLiteral("SelectPlaybackLoopDeviceForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    auto* grid = new QGridLayout(this);
    LabelDriver = NamedComponent(new QLabel(QStringLiteral("#AudioDriver"), this), "LabelDriver");
    rbMMSystem = NamedComponent(new QRadioButton(QStringLiteral("#MMSystem"), this), "rbMMSystem");
    rbDirectX = NamedComponent(new QRadioButton(QStringLiteral("#DirectX"), this), "rbDirectX");
    rbAsio = NamedComponent(new QRadioButton(QStringLiteral("#ASIO"), this), "rbAsio");
    LabelDevice = NamedComponent(new QLabel(QStringLiteral("#AudioDevice"), this), "LabelDevice");
    cbxDevice = NamedComponent(new QComboBox(this), "cbxDevice");
    cbxDevice->setMinimumWidth(240);
    BtnOk = NamedComponent(new QPushButton(QStringLiteral("#Ok"), this), "BtnOk");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnOk->setDefault(true);
    grid->addWidget(LabelDriver, 0, 0, 1, 3);
    grid->addWidget(rbMMSystem, 1, 0);
    grid->addWidget(rbDirectX, 1, 1);
    grid->addWidget(rbAsio, 1, 2);
    grid->addWidget(LabelDevice, 2, 0, 1, 3);
    grid->addWidget(cbxDevice, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // The position in this array is the kind number that KindClick receives and BtnOkClick stores,
    // so the order must not change.
    const QRadioButton* kinds[] = {rbMMSystem, rbDirectX, rbAsio};
    for (int kind = 0; kind < 3; ++kind)
        connect(kinds[kind], &QRadioButton::clicked, this, [this, kind] { KindClick(kind); });
    connect(cbxDevice, &QComboBox::currentIndexChanged, this, &TSelectPlaybackLoopDeviceForm::cbxDeviceChange);
    connect(BtnOk, &QPushButton::clicked, this, &TSelectPlaybackLoopDeviceForm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Texts = new TTxtRscAdapter(this, "arvplaybackloopselect.txr");
}

void TSelectPlaybackLoopDeviceForm::PlaceBelow(const QCheckBox* aCheckBox)
{
    QPoint at = aCheckBox->mapToGlobal(QPoint(0, aCheckBox->height()));
    adjustSize();
    const QScreen* screen = aCheckBox->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(at, size());
    const QSize frame = frameGeometry().size();
    // Too low for the screen: with its bottom at 1079, a form 200 high and a check box 20 high,
    // the top moves to 859.
    if (at.y() + frame.height() > area.bottom())
        at.setY(area.bottom() - frame.height() - aCheckBox->height());
    if (at.x() + frame.width() > area.right())
        at.setX(area.right() - frame.width());
    PlaceWindowOnScreen(*this, at);
}

// setChecked emits no clicked signal, so the list is filled by calling KindClick directly. A
// stored kind other than 1 or 2 counts as 0.
void TSelectPlaybackLoopDeviceForm::LoadSelection()
{
    loading = true;
    const int kind = cfg ? cfg->PlaybackLoopDriverMode : 0;
    QRadioButton* button = kind == 1 ? rbDirectX : kind == 2 ? rbAsio : rbMMSystem;
    button->setChecked(true);
    KindClick(kind == 1 || kind == 2 ? kind : 0);
    // Must follow KindClick, which sets the chosenKind that FirstDeviceIndex reads and overwrites
    // remembered. Kind 0 with device -1 gives item 0; kind 2 with device 3 gives item 3.
    remembered = (cfg ? cfg->PlaybackLoopDevice : 0) + FirstDeviceIndex();
}

void TSelectPlaybackLoopDeviceForm::showEvent(QShowEvent* aEvent)
{
    // A stored device beyond the end of the list selects nothing, which leaves OK disabled.
    if (remembered >= cbxDevice->count())
        remembered = -1;
    cbxDevice->setCurrentIndex(remembered);
    BtnOk->setEnabled(cbxDevice->currentIndex() >= 0);
    chosenDevice = cbxDevice->currentIndex() - FirstDeviceIndex();
    loading = false;
    QDialog::showEvent(aEvent);
}

// Refills the device list with the playback devices of the kind and keeps the device of the
// same name when the new kind has one.
void TSelectPlaybackLoopDeviceForm::KindClick(int aKind)
{
    if (aKind == 1 && !BindSoundServer()) {
        rbMMSystem->setChecked(true);
        aKind = 0;
    }
    chosenKind = aKind;
    // Read before clear() empties the box, since the name is what carries the choice over to the
    // new kind.
    const QString name = cbxDevice->currentText();
    std::vector<std::string> names;
    ListAudioDevices(aKind, nullptr, &names, nullptr, nullptr);
    // LoadSelection calls this with loading already true and needs it to stay so until the form
    // shows, hence the old value is put back rather than false.
    const bool wasLoading = loading;
    loading = true;   // refilling is no choice of the user's
    cbxDevice->clear();
    for (const std::string& n : names)
        cbxDevice->addItem(QString::fromStdString(n));
    const int found = cbxDevice->findText(name);
    // Not found: the default device of kind 0, else the first device.
    chosenDevice = aKind == 0 ? std::max(found, 0) - 1 : std::max(found, 0);
    // For kind 0, a name found at item 3 gives device 2 and item 3 again; a name not found gives
    // device -1 and item 0.
    remembered = chosenDevice + FirstDeviceIndex();
    // An empty list has no item 0, so the index becomes -1 and OK is disabled.
    cbxDevice->setCurrentIndex(remembered < cbxDevice->count() ? remembered : -1);
    loading = wasLoading;
    BtnOk->setEnabled(cbxDevice->currentIndex() >= 0);
}

void TSelectPlaybackLoopDeviceForm::cbxDeviceChange(int aIndex)
{
    if (loading)
        return;
    // Turns a list position into a device number: item 0 is device -1 for kind 0, but device 0 for
    // the other kinds.
    chosenDevice = aIndex - FirstDeviceIndex();
    BtnOk->setEnabled(aIndex >= 0);
}

void TSelectPlaybackLoopDeviceForm::BtnOkClick()
{
    // Kind and device are stored together because the device number has meaning only within its
    // kind.
    if (cfg) {
        cfg->PlaybackLoopDriverMode = uint8_t(chosenKind);
        cfg->PlaybackLoopDevice = chosenDevice;
    }
    accept();
}
