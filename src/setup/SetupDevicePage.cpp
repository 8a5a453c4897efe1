/*
 * Builds the sound device page in the constructor and binds it to the settings copy it was given.
 * Fill refreshes the device lists and shows the stored values while loaded is false, so the change
 * handlers keep their hands off the copy; afterwards each user action stores its value at once. A
 * click on a device kind runs through KindUsable, ShowKind and, when the kind really changes,
 * SwitchDriverKind, which lists the other kind's devices and carries the selection over by name.
 * The two controls for the highest playback rate share frequencyMaxItem, which outlives an
 * unticked box.
 */
#include "setup/SetupDevicePage.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/SoundServerDevices.h"
#include "platform/WavIOFactoryType.h"
#include "setup/AsioConfigChannelsForm.h"
#include "setup/LowLatencyServerPanel.h"
#include "setup/SetupValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

QPushButton* AddButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    return NamedComponent(new QPushButton(QString::fromLatin1(aCaption), aParent), aName);
}

// The range set here is also what ShowBuffer tests stored values against, so a change of the
// limits changes which stored lengths survive Fill.
TVclxSpinEdit* AddBufferEdit(QWidget* aParent, const char* aName)
{
    auto* edit = NamedComponent(new TVclxSpinEdit(aParent), aName);
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    return edit;
}

// Shows a buffer length; a value the edit cannot take becomes 3 seconds, in the copy as well.
void ShowBuffer(TVclxSpinEdit* aEdit, int& aSetting)
{
    // With the limits 1 to 10 from AddBufferEdit, a stored 0 or 12 turns into 3, while 10 stays as
    // it is.
    if (aSetting < aEdit->MinValue() || aSetting > aEdit->MaxValue())
        aSetting = 3;
    aEdit->SetValue(aSetting);
}

// Clearing and refilling moves the current index, which emits change signals; the caller has to
// block them when the handlers must not store these passing selections.
void FillList(QComboBox* aList, const std::vector<std::string>& aNames)
{
    aList->clear();
    for (const std::string& name : aNames)
        aList->addItem(QString::fromStdString(name));
}

}   // namespace

// Creates the controls and their connections but shows no settings yet; until Fill has run, loaded
// stays false and the guarded handlers store nothing.
TSetupDevicePage::TSetupDevicePage(TCfg& aCopy, QWidget* aParent) : QWidget(aParent), cfg(aCopy)
{
    setObjectName(QStringLiteral("TabAudioDevices"));
    auto* grid = new QGridLayout(this);

    grpAudioInterface = NamedComponent(new QGroupBox(QStringLiteral("#AudioInterface"), this), "grpAudioInterface");
    auto* kinds = new QVBoxLayout(grpAudioInterface);
    rbMMSystem = NamedComponent(new QRadioButton(QStringLiteral("ALSA"), grpAudioInterface), "rbMMSystem");
    rbDirectX = NamedComponent(new QRadioButton(QStringLiteral("PulseAudio"), grpAudioInterface), "rbDirectX");
    rbASIO = NamedComponent(new QRadioButton(QStringLiteral("JACK"), grpAudioInterface), "rbASIO");
    // The loop runs over the kind numbers, so these have to be consecutive from PcmKind to
    // LowLatencyKind, and the three buttons must exist before KindButton is asked for them. The
    // clicked signal comes from the user only; ticking a button in code does not run KindClick.
    for (int kind = PcmKind; kind <= LowLatencyKind; ++kind) {
        kinds->addWidget(KindButton(kind));
        connect(KindButton(kind), &QRadioButton::clicked, this, [this, kind] { KindClick(kind); });
    }
    grid->addWidget(grpAudioInterface, 0, 0);

    grpAudioDevice = NamedComponent(new QGroupBox(this), "grpAudioDevice");
    auto* devices = new QGridLayout(grpAudioDevice);
    coBoxPlayDevice = NamedComponent(new QComboBox(grpAudioDevice), "coBoxPlayDevice");
    coBoxRecordDevice = NamedComponent(new QComboBox(grpAudioDevice), "coBoxRecordDevice");
    BtnAsioConfigPlayDevice = AddButton(grpAudioDevice, "BtnAsioConfigPlayDevice", "#ConfigAsioDevice");
    BtnAsioConfigRecordDevice = AddButton(grpAudioDevice, "BtnAsioConfigRecordDevice", "#ConfigAsioDevice");
    BtnAsioConfigPlayChannels = AddButton(grpAudioDevice, "BtnAsioConfigPlayChannels", "#ConfigAsioPlayChannels");
    BtnAsioConfigRecordChannels = AddButton(grpAudioDevice, "BtnAsioConfigRecordChannels", "#ConfigAsioRecordChannels");
    devices->addWidget(new QLabel(QStringLiteral("#PlayDevice"), grpAudioDevice), 0, 0);
    devices->addWidget(coBoxPlayDevice, 0, 1);
    devices->addWidget(BtnAsioConfigPlayDevice, 0, 2);
    devices->addWidget(BtnAsioConfigPlayChannels, 0, 3);
    devices->addWidget(new QLabel(QStringLiteral("#RecordDevice"), grpAudioDevice), 1, 0);
    devices->addWidget(coBoxRecordDevice, 1, 1);
    devices->addWidget(BtnAsioConfigRecordDevice, 1, 2);
    devices->addWidget(BtnAsioConfigRecordChannels, 1, 3);
    devices->setColumnStretch(1, 1);
    grid->addWidget(grpAudioDevice, 0, 1, 1, 2);
    // An index of -1 means that the list has no current entry; it is ignored so that the stored
    // device stays. The item is translated with the copy's DriverMode, which therefore must
    // already name the kind whose devices are listed.
    connect(coBoxPlayDevice, &QComboBox::currentIndexChanged, this, [this](int aItem) {
        if (loaded && aItem >= 0)
            cfg.PlaybackDevice = DeviceOfListItem(aItem, cfg.DriverMode);
    });
    connect(coBoxRecordDevice, &QComboBox::currentIndexChanged, this, [this](int aItem) {
        if (loaded && aItem >= 0)
            cfg.RecorderDevice = DeviceOfListItem(aItem, cfg.DriverMode);
    });
    // The panel gets the position in the list, not the device number that the copy stores.
    connect(BtnAsioConfigPlayDevice, &QPushButton::clicked, this,
            [this] { BtnAsioConfigDeviceClick(coBoxPlayDevice->currentIndex()); });
    connect(BtnAsioConfigRecordDevice, &QPushButton::clicked, this,
            [this] { BtnAsioConfigDeviceClick(coBoxRecordDevice->currentIndex()); });
    connect(BtnAsioConfigPlayChannels, &QPushButton::clicked, this,
            [this] { BtnAsioConfigChannelsClick(BtnAsioConfigPlayChannels, false); });
    connect(BtnAsioConfigRecordChannels, &QPushButton::clicked, this,
            [this] { BtnAsioConfigChannelsClick(BtnAsioConfigRecordChannels, true); });

    auto* buffers = NamedComponent(new QGroupBox(QStringLiteral("#AudioBuffer"), this), "grpAudioBuffer");
    auto* bufferGrid = new QGridLayout(buffers);
    sedPlayBuffer = AddBufferEdit(buffers, "sedPlayBuffer");
    sedRecorderBuffer = AddBufferEdit(buffers, "sedRecorderBuffer");
    bufferGrid->addWidget(new QLabel(QStringLiteral("#PlayDevice"), buffers), 0, 0);
    bufferGrid->addWidget(sedPlayBuffer, 0, 1);
    bufferGrid->addWidget(new QLabel(QStringLiteral("#Seconds"), buffers), 0, 2);
    bufferGrid->addWidget(new QLabel(QStringLiteral("#RecordDevice"), buffers), 1, 0);
    bufferGrid->addWidget(sedRecorderBuffer, 1, 1);
    bufferGrid->addWidget(new QLabel(QStringLiteral("#Seconds"), buffers), 1, 2);
    grid->addWidget(buffers, 1, 0);
    // While the user is typing, the text can be incomplete or out of range; such a state is not
    // stored and the copy keeps the last valid length.
    connect(sedPlayBuffer, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && sedPlayBuffer->IsValueValid())
            cfg.PlaybackBuffer = sedPlayBuffer->Value();
    });
    connect(sedRecorderBuffer, &TVclxCustomSpinEdit::OnChange, this, [this] {
        if (loaded && sedRecorderBuffer->IsValueValid())
            cfg.RecorderBuffer = sedRecorderBuffer->Value();
    });

    auto* play = NamedComponent(new QGroupBox(QStringLiteral("#AudioPlay"), this), "grpAudioPlay");
    auto* playGrid = new QGridLayout(play);
    cbxGrpPlayFrequency = NamedComponent(new QComboBox(play), "cbxGrpPlayFrequency");
    // "Auto" must stay item 0: ShowFrequencyMax takes index 0 as automatic and shows the limit
    // controls only then. The fixed rates follow from item 1.
    cbxGrpPlayFrequency->addItem(QStringLiteral("Auto"));
    for (int rate : PlaybackFrequencies)
        cbxGrpPlayFrequency->addItem(QStringLiteral("%1 Hz").arg(rate));
    cbxGrpPlayResolution = NamedComponent(new QComboBox(play), "cbxGrpPlayResolution");
    // Gives four entries, 8, 16, 24 and 32 Bit, as items 0 to 3.
    for (int bits = 8; bits <= 32; bits += 8)
        cbxGrpPlayResolution->addItem(QStringLiteral("%1 Bit").arg(bits));
    cbGrpPlayStereo = NamedComponent(new QCheckBox(QStringLiteral("#Stereo"), play), "cbGrpPlayStereo");
    cbPlaybackFrequencyNotHigherThan = NamedComponent(new QCheckBox(QStringLiteral("#FrequencyNotHigherThan"), play),
                                                      "cbPlaybackFrequencyNotHigherThan");
    cbxGrpPlayFrequencyMax = NamedComponent(new QComboBox(play), "cbxGrpPlayFrequencyMax");
    for (int rate : PlaybackFrequencyMaxima)
        cbxGrpPlayFrequencyMax->addItem(QStringLiteral("%1 Hz").arg(rate));
    playGrid->addWidget(new QLabel(QStringLiteral("#Frequency"), play), 0, 0);
    playGrid->addWidget(cbxGrpPlayFrequency, 0, 1);
    playGrid->addWidget(cbPlaybackFrequencyNotHigherThan, 1, 0);
    playGrid->addWidget(cbxGrpPlayFrequencyMax, 1, 1);
    playGrid->addWidget(new QLabel(QStringLiteral("#Resolution"), play), 2, 0);
    playGrid->addWidget(cbxGrpPlayResolution, 2, 1);
    playGrid->addWidget(cbGrpPlayStereo, 3, 0);
    grid->addWidget(play, 1, 1);
    // The limit controls are updated even while Fill runs; only the storing waits for loaded.
    connect(cbxGrpPlayFrequency, &QComboBox::currentIndexChanged, this, [this](int aItem) {
        if (loaded)
            cfg.PlaybackFrequency = PlayFrequencyOfItem(aItem);
        ShowFrequencyMax();
    });
    // The order matters: ShowFrequencyMax first puts the remembered item back into the list, with
    // signals blocked, and only then is the list read and stored. The other way round, a fresh
    // tick would read -1 and reset the remembered item to 0.
    connect(cbPlaybackFrequencyNotHigherThan, &QCheckBox::clicked, this, [this] {
        ShowFrequencyMax();
        cbxGrpPlayFrequencyMaxChange();
    });
    connect(cbxGrpPlayFrequencyMax, &QComboBox::currentIndexChanged, this,
            &TSetupDevicePage::cbxGrpPlayFrequencyMaxChange);
    connect(cbxGrpPlayResolution, &QComboBox::currentIndexChanged, this, [this](int aItem) {
        if (loaded)
            cfg.PlayBits = PlayBitsOfItem(aItem);
    });
    connect(cbGrpPlayStereo, &QCheckBox::clicked, this, [this](bool aTicked) { cfg.PlayStereo = aTicked; });

    grpAudioCDBurner = NamedComponent(new QGroupBox(QStringLiteral("#AudioCDBurner"), this), "grpAudioCDBurner");
    auto* burner = new QVBoxLayout(grpAudioCDBurner);
    rbCDBurnIntern =
        NamedComponent(new QRadioButton(QStringLiteral("#rbCDBurnIntern"), grpAudioCDBurner), "rbCDBurnIntern");
    rbCDBurnNero = NamedComponent(new QRadioButton(QStringLiteral("#rbCDBurnNero"), grpAudioCDBurner), "rbCDBurnNero");
    burner->addWidget(rbCDBurnIntern);
    burner->addWidget(rbCDBurnNero);
    grid->addWidget(grpAudioCDBurner, 1, 2);
    // The copy holds 0 or 1 here; Fill shows any value other than 0 as rbCDBurnNero.
    connect(rbCDBurnIntern, &QRadioButton::clicked, this, [this] { cfg.Typ = 0; });
    connect(rbCDBurnNero, &QRadioButton::clicked, this, [this] { cfg.Typ = 1; });

    // The dialog runs the device test and the configuration wizard behind these.
    auto* tools = new QHBoxLayout;
    BtnDevWizard = AddButton(this, "BtnDevWizard", "#DevWizard");
    BtnPlaybackTest = AddButton(this, "BtnPlaybackTest", "#AudioPlaybackTest");
    BtnPlaybackTest->setToolTip(QStringLiteral("#AudioPlaybackTest"));
    for (QPushButton* button : {BtnDevWizard, BtnPlaybackTest})
        tools->addWidget(button);
    tools->addStretch();
    grid->addLayout(tools, 2, 0, 1, 3);
    grid->setRowStretch(3, 1);

    // Assigned at the very end, so nothing earlier in the constructor may call KindUsable or
    // ShowKind, which both read texts.
    texts = new TTxtRscAdapter(this, "arvsetup.txr");
}

// Any number other than the two named kinds yields rbMMSystem, so the result is never null once
// the constructor has made the buttons.
QRadioButton* TSetupDevicePage::KindButton(int aKind) const
{
    return aKind == SoundServerKind ? rbDirectX : aKind == LowLatencyKind ? rbASIO : rbMMSystem;
}

// May be called again at any time to show the copy anew. It can open a message box, because
// KindUsable reports a stored kind that does not work here.
void TSetupDevicePage::Fill()
{
    loaded = false;
    // A device plugged in since the last listing is listed.
    RefreshAudioDevices();
    // A stored number that is no known kind counts as PCM, without a message.
    int kind = int(WavIOFactoryTypeFromInt(cfg.DriverMode).value_or(TWavIOFactoryType::Pcm));
    if (!KindUsable(kind))
        kind = PcmKind;
    // The copy holds what is shown.
    cfg.DriverMode = uint8_t(kind);
    KindButton(kind)->setChecked(true);
    ShowKind(kind);
    ListDevices(kind);

    cbxGrpPlayFrequency->setCurrentIndex(PlayFrequencyItem(cfg.PlaybackFrequency));
    // Both the remembered item and the tick have to be set before ShowFrequencyMax, which derives
    // the list's selection from them. A maximum of 0 means no limit, so the box is unticked and
    // the list shows nothing.
    frequencyMaxItem = FrequencyMaxItem(cfg.PlaybackFrequencyMax);
    cbPlaybackFrequencyNotHigherThan->setChecked(cfg.PlaybackFrequencyMax > 0);
    ShowFrequencyMax();
    cbxGrpPlayResolution->setCurrentIndex(PlayBitsItem(cfg.PlayBits));
    cbGrpPlayStereo->setChecked(cfg.PlayStereo);
    ShowBuffer(sedPlayBuffer, cfg.PlaybackBuffer);
    ShowBuffer(sedRecorderBuffer, cfg.RecorderBuffer);
    (cfg.Typ != 0 ? rbCDBurnNero : rbCDBurnIntern)->setChecked(true);
    loaded = true;
}

// Tests the sound server by binding it, so a successful test leaves it bound for use; the
// low-latency kind needs at least one listed server. PCM is not tested and cannot be refused.
bool TSetupDevicePage::KindUsable(int aKind)
{
    const char* refusal = nullptr;
    if (aKind == SoundServerKind && !BindSoundServer())
        refusal = "ErrDirectX";
    else if (aKind == LowLatencyKind && LowLatencyServerList().empty())
        refusal = "ErrNoAsioDrivers";
    // Leaves the sound server bound only when it is the kind asked for and binding it worked.
    if (aKind != SoundServerKind || refusal)
        UnbindSoundServer();
    if (!refusal)
        return true;
    QMessageBox::critical(this, window()->windowTitle(), texts->Text(refusal));
    rbMMSystem->setChecked(true);
    return false;
}

// A refused kind ends at PCM, not at the kind used before: with JACK active and PulseAudio
// refused, the page switches to ALSA. Clicking the kind already in use repeats the test but leaves
// the lists and the chosen devices alone.
void TSetupDevicePage::KindClick(int aKind)
{
    if (!KindUsable(aKind))
        aKind = PcmKind;
    ShowKind(aKind);
    if (loaded && aKind != cfg.DriverMode)
        SwitchDriverKind(aKind);
}

// Changes only the look: the four configuration buttons belong to the low-latency kind, and the
// group title carries the caption of the kind's button. Nothing is stored here.
void TSetupDevicePage::ShowKind(int aKind)
{
    for (QPushButton* button :
         {BtnAsioConfigPlayDevice, BtnAsioConfigRecordDevice, BtnAsioConfigPlayChannels, BtnAsioConfigRecordChannels})
        button->setVisible(aKind == LowLatencyKind);
    grpAudioDevice->setTitle(texts->Text("AudioDevices") + "  ( " + KindButton(aKind)->text() + " )");
}

void TSetupDevicePage::ListDevices(int aKind)
{
    std::vector<std::string> recording, playback;
    // The recording list comes first in this call, the playback list second.
    ListAudioDevices(aKind, &recording, &playback, nullptr, nullptr);
    // Without the blockers, the first entry added to an emptied list would become current and,
    // once loaded, its handler would store that device over the setting which the lines below
    // still have to read.
    const QSignalBlocker blockPlay(coBoxPlayDevice), blockRecord(coBoxRecordDevice);
    FillList(coBoxPlayDevice, playback);
    FillList(coBoxRecordDevice, recording);
    coBoxPlayDevice->setCurrentIndex(DeviceListItem(cfg.PlaybackDevice, aKind, coBoxPlayDevice->count()));
    coBoxRecordDevice->setCurrentIndex(DeviceListItem(cfg.RecorderDevice, aKind, coBoxRecordDevice->count()));
}

void TSetupDevicePage::SwitchDriverKind(int aKind)
{
    // The names must be taken before ListDevices empties the lists, since they are the link
    // between the devices of the old and the new kind; device numbers of one kind are not carried
    // over.
    const QString playName = coBoxPlayDevice->currentText(), recordName = coBoxRecordDevice->currentText();
    cfg.DriverMode = uint8_t(aKind);
    RefreshAudioDevices();
    ListDevices(aKind);
    // The device of the same name, else the first entry.
    for (auto [list, name, setting] : {std::tuple{coBoxPlayDevice, playName, &cfg.PlaybackDevice},
                                       std::tuple{coBoxRecordDevice, recordName, &cfg.RecorderDevice}}) {
        // The signals are blocked, so the new device is written through the pointer below instead
        // of by the handler. The comparison of names ignores case. A name that is not found gives
        // -1, which becomes item 0; an empty list keeps -1 as its index and is stored as item 0
        // too.
        const QSignalBlocker block(list);
        list->setCurrentIndex(std::max(0, list->findText(name, Qt::MatchFixedString)));
        *setting = DeviceOfListItem(std::max(0, list->currentIndex()), aKind);
    }
}

void TSetupDevicePage::BtnAsioConfigDeviceClick(int aServer)
{
    TLowLatencyServerPanel panel(this);
    panel.Setup(aServer);
    panel.exec();
}

void TSetupDevicePage::BtnAsioConfigChannelsClick(QPushButton* aButton, bool aInputs)
{
    TAsioConfigChannelsForm form(this);
    form.Setup((aInputs ? coBoxRecordDevice : coBoxPlayDevice)->currentIndex(), aInputs);
    // Below the button, or above it where the screen ends.
    QPoint at = aButton->mapToGlobal(QPoint(0, aButton->height()));
    // Example: a button from 975 to 1000 and a form 200 high would end at 1200; on a screen that
    // ends at 1079 the form's top goes to 975 - 200 = 775 instead.
    if (const QScreen* screen = aButton->screen(); at.y() + form.height() > screen->availableGeometry().bottom())
        at.setY(aButton->mapToGlobal(QPoint(0, 0)).y() - form.height());
    PlaceWindowOnScreen(form, at);
    form.exec();
}

// Hides the limit controls for a fixed rate without touching the tick or the stored maximum, so
// both are back when "Auto" is chosen again.
void TSetupDevicePage::ShowFrequencyMax()
{
    const bool automatic = cbxGrpPlayFrequency->currentIndex() == 0;
    cbPlaybackFrequencyNotHigherThan->setVisible(automatic);
    cbxGrpPlayFrequencyMax->setVisible(automatic);
    const bool ticked = cbPlaybackFrequencyNotHigherThan->isChecked();
    // Showing -1 for an unticked box is no choice of the user; without the blocker it would reach
    // cbxGrpPlayFrequencyMaxChange.
    const QSignalBlocker block(cbxGrpPlayFrequencyMax);
    cbxGrpPlayFrequencyMax->setCurrentIndex(ticked ? frequencyMaxItem : -1);
    cbxGrpPlayFrequencyMax->setEnabled(ticked);
}

// Stores the limit from the tick and the list together. It runs for a new list entry and, called
// directly, for a click on the box, because ShowFrequencyMax changes the list silently.
void TSetupDevicePage::cbxGrpPlayFrequencyMaxChange()
{
    if (!loaded)
        return;
    const bool ticked = cbPlaybackFrequencyNotHigherThan->isChecked();
    const int item = cbxGrpPlayFrequencyMax->currentIndex();
    cfg.PlaybackFrequencyMax = FrequencyMaxOfItem(item, ticked);
    // Remembered only while ticked: when unticked the list stands at -1, and taking that over
    // would lose the rate to return to.
    if (ticked)
        frequencyMaxItem = std::max(0, item);
}
