/*
 * Builds the mixer strip of the master panel (side buttons, volume and balance sliders, mute
 * picture) and keeps it in step with the sound device's mixer. Start() only stores what is
 * allowed; the first ShowPanel() after it creates the mixer, and BuildMasterVolumePanel() then
 * binds one volume and one mute control to the widgets. Mixer changes reach the sliders through
 * those controls' callbacks, and slider moves are written back, with sliderUpdate stopping the two
 * from chasing each other. playSide decides whether the playback or the recording settings in cfg
 * apply. The bound controls are borrowed from the mixer, so they are unbound before it is closed
 * or freed.
 */
#include "mainwindow/MainMixer.h"

#include "controls/KeptAbove.h"
#include "controls/MenuStylerXP.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxVTrackBar.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/MainWindowLink.h"
#include "mixer/AudioMixerDialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int VolumeMax = 100, PanMax = 100;
// Keep these at two digits: the click handler reads the range back from the first two characters
// of the caption.
constexpr std::array<int, 7> LevelRanges = {30, 40, 50, 60, 70, 80, 90};
// The position in this array is the LED size. The click handler takes the size from the caption's
// leading digit, and a caption without one counts as 0, so digits and positions have to agree.
constexpr std::array<const char*, 4> LedSizeCaptions = {"#Bar", "1 Pixel", "2 Pixel", "3 Pixel"};

// The four mute pictures: playback or recording, sounding or muted.
QPixmap MutePicture(bool aRecord, bool aMuted)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(QColor(90, 90, 90));
    if (aRecord) {
        p.drawRoundedRect(5, 1, 6, 9, 3, 3);
        p.drawLine(8, 10, 8, 14);
        p.drawLine(5, 14, 11, 14);
    } else {
        p.drawPolygon(
            QPolygon({QPoint(2, 6), QPoint(5, 6), QPoint(9, 2), QPoint(9, 14), QPoint(5, 10), QPoint(2, 10)}));
        // Qt counts arc angles in sixteenths of a degree, hence the factor 16: the sound wave
        // starts at -60 degrees and spans 120.
        p.drawArc(9, 4, 5, 8, -60 * 16, 120 * 16);
    }
    if (aMuted) {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(2, 2, 14, 14);
        p.drawLine(14, 2, 2, 14);
    }
    return picture;
}

QToolButton* MixerButton(QWidget* aParent, const char* aName, const QString& aGlyph)
{
    auto* button = new QToolButton(aParent);
    button->setObjectName(aName);
    button->setText(aGlyph);
    button->setFixedSize(19, 17);
    return button;
}

// Gives a channel's value as a fraction of the control's range, from 0 to 1; with a range of 0 to
// 1000, a value of 250 gives 0.25. Maximum has to be above Minimum, otherwise this divides by
// zero, so MasterVolumeFromMixer checks that first.
double Share(const TAudioMixerControl& aControl, int aIndex)
{
    const double span = double(aControl.Maximum) - aControl.Minimum;
    return std::clamp((aControl.GetValue(aIndex) - double(aControl.Minimum)) / span, 0.0, 1.0);
}

}   // namespace

// Builds the widgets, menus and timers once; the mixer itself comes later. Widgets and menus are
// children of the master panel or of mixerPanel, so Qt deletes them with their parents.
TMainMixer::TMainMixer(TMainWindowLink& aWindow, TCfg& aCfg, QWidget* aMasterPanel, QBoxLayout* aMasterColumn,
                       TVclxAudioLevelVolumePanel* aMeter)
    : QObject(aMasterPanel), window(aWindow), cfg(aCfg), meter(aMeter), mixerPanel(new QWidget(aMasterPanel)),
      mixerWarningBlink(new QTimer(this)), btnMixerPlayPopupMenu(new QMenu(aMasterPanel)),
      btnMixerRecordPopupMenu(new QMenu(aMasterPanel)), masterVolumeTrackBarPopupMenu(new QMenu(aMasterPanel)),
      meterPopupMenu(new QMenu(aMasterPanel)), audioMixerSetDialogPageTimer(new QTimer(this)),
      mixerRebuildTimer(new QTimer(this))
{
    mixerPanel->setObjectName("MasterSpacePanel");
    auto* column = new QVBoxLayout(mixerPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(1);
    btnMixerPlay = MixerButton(mixerPanel, "BtnMixerPlay", "P");
    btnMixerRecord = MixerButton(mixerPanel, "BtnMixerRecord", "R");
    btnMixerSelectChannel = MixerButton(mixerPanel, "BtnMixerSelectChannel", "...");
    for (QToolButton* b : {btnMixerPlay, btnMixerRecord, btnMixerSelectChannel})
        buttons->addWidget(b);
    btnMixerPlay->setCheckable(true);
    btnMixerRecord->setCheckable(true);
    column->addLayout(buttons);
    auto* levels = new QHBoxLayout;
    levels->setSpacing(1);
    mixerMuteImage = new QLabel(mixerPanel);
    mixerMuteImage->setObjectName("MixerMuteImage");
    mixerMuteImage->setFixedSize(16, 16);
    mixerMuteImage->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter() catches the mouse press.
    mixerMuteImage->installEventFilter(this);
    masterVolumeTrackBar = new TVclxVTrackBar(mixerPanel);
    masterVolumeTrackBar->setObjectName("MasterVolumeTrackBar");
    masterVolumeTrackBar->SetMin(0);
    masterVolumeTrackBar->SetMax(VolumeMax);
    masterVolumeTrackBar->setFixedSize(22, 90);
    levels->addWidget(mixerMuteImage, 0, Qt::AlignBottom);
    levels->addWidget(masterVolumeTrackBar);
    column->addLayout(levels);
    masterVolumePanTrackBar = new TVclxHTrackBar(mixerPanel);
    masterVolumePanTrackBar->setObjectName("MasterVolumePanTrackBar");
    masterVolumePanTrackBar->SetMin(-PanMax);
    masterVolumePanTrackBar->SetMax(PanMax);
    masterVolumePanTrackBar->setFixedHeight(15);
    column->addWidget(masterVolumePanTrackBar);
    aMasterColumn->insertWidget(1, mixerPanel);
    // Stays hidden until CreateMixer() has a mixer to show.
    mixerPanel->hide();

    // The picture's index is 1 for recording plus 2 for muted, so recording and muted is 3.
    // UpdateMuteImage() computes the same index, and the two must change together.
    for (bool record : {false, true})
        for (bool muted : {false, true})
            mixerMuteImageList[std::size_t((record ? 1 : 0) + (muted ? 2 : 0))] = MutePicture(record, muted);
    // Both sliders share one handler because the left and right values depend on volume and
    // balance together.
    connect(masterVolumeTrackBar, &TVclxHTrackBar::OnChange, this, [this] { MasterVolumeTrackBarChange(); });
    connect(masterVolumePanTrackBar, &TVclxHTrackBar::OnChange, this, [this] { MasterVolumeTrackBarChange(); });

    btnMixerPlayPopupMenu->setObjectName("BtnMixerPlayPopupMenu");
    btnMixerRecordPopupMenu->setObjectName("BtnMixerRecordPopupMenu");
    masterVolumeTrackBarPopupMenu->setObjectName("MasterVolumeTrackBarPopupMenu");
    // Derives caption and object name from one key: PrepareVolumeForPlay becomes the caption
    // "#PrepareVolumeForPlay" and the name "MnuPrepareVolumeForPlay".
    auto add = [this](QMenu* aMenu, const char* aName, auto aAction) {
        QAction* item = aMenu->addAction(QString("#") + aName);
        item->setObjectName(QString("Mnu") + aName);
        connect(item, &QAction::triggered, this, aAction);
    };
    // Changes side and device without opening the dialog; the entry after it does the same and
    // then shows the dialog on its playback page.
    add(btnMixerPlayPopupMenu, "PrepareVolumeForPlay", [this] {
        MarkSide(true);
        MixerUsePlayDevice();
        UpdateMuteImage();
    });
    add(btnMixerPlayPopupMenu, "OpenAudioMixerPlay", [this] {
        MarkSide(true);
        MixerUsePlayDevice();
        ShowMixerDialog(true, -1, mdpPlay, -1);
    });
    add(btnMixerPlayPopupMenu, "CloseAudioMixer", [this] { ShowMixerDialog(false, -1, mdpDevice, -1); });
    add(btnMixerRecordPopupMenu, "PrepareVolumeForRecord", [this] {
        MarkSide(false);
        MixerUseRecordDevice();
        UpdateMuteImage();
    });
    add(btnMixerRecordPopupMenu, "OpenAudioMixerRecord", [this] {
        MarkSide(false);
        MixerUseRecordDevice();
        ShowMixerDialog(true, -1, mdpRecord, -1);
    });
    add(btnMixerRecordPopupMenu, "OpenAudioMixerRecordWizard", [this] {
        MarkSide(false);
        MixerUseRecordDevice();
        ShowMixerDialog(true, -1, mdpWizard, -1);
    });
    add(btnMixerRecordPopupMenu, "CloseAudioMixer", [this] { ShowMixerDialog(false, -1, mdpDevice, -1); });
    // The helper gave this entry the same object name as the one in the playback menu; renaming it
    // keeps the two apart.
    btnMixerRecordPopupMenu->actions().back()->setObjectName("MnuCloseAudioMixerRecord");
    masterVolumeTrackBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(masterVolumeTrackBar, &QWidget::customContextMenuRequested, this,
            [this] { PopupBelow(masterVolumeTrackBarPopupMenu, masterVolumeTrackBar); });
    // The button is checkable, so the click has already toggled it. Marking the current side again
    // undoes that, because opening the menu does not choose a side yet.
    connect(btnMixerPlay, &QToolButton::clicked, this, [this] {
        MarkSide(playSide);
        PopupBelow(btnMixerPlayPopupMenu, btnMixerPlay);
    });
    connect(btnMixerRecord, &QToolButton::clicked, this, [this] {
        MarkSide(playSide);
        PopupBelow(btnMixerRecordPopupMenu, btnMixerRecord);
    });
    connect(btnMixerSelectChannel, &QToolButton::clicked, this,
            [this] { PopupBelow(masterVolumeTrackBarPopupMenu, btnMixerSelectChannel); });
    MarkSide(true);

    mixerWarningBlink->setInterval(500);
    connect(mixerWarningBlink, &QTimer::timeout, this, [this] {
        // The blink swaps the text between "!" and nothing; the button itself stays visible, so it
        // can be clicked in either phase.
        if (mixerWarning && mixerWarning->isVisible())
            mixerWarning->setText(mixerWarning->text().isEmpty() ? "!" : QString());
    });
    audioMixerSetDialogPageTimer->setObjectName("AudioMixerSetDialogPageTimer");
    audioMixerSetDialogPageTimer->setSingleShot(true);
    audioMixerSetDialogPageTimer->setInterval(100);
    // Runs 100 ms after a device switch and puts the dialog on the page kept in the timer's "page"
    // property. The mixer may have been freed in the meantime, hence the first check.
    connect(audioMixerSetDialogPageTimer, &QTimer::timeout, this, [this] {
        if (!mixer)
            return;
        // The value -2 makes ShowMixerDialog() leave the page alone, so the page is set once, by
        // the line that follows.
        if (!mixer->DialogVisible())
            ShowMixerDialog(true, -2, mdpDevice, -2);
        mixer->SetDialogPage(TAudioMixerDialogPage(audioMixerSetDialogPageTimer->property("page").toInt()));
    });
    // Each start() restarts the wait, so a burst of control changes leads to one rebuild, 100 ms
    // after the last of them.
    mixerRebuildTimer->setSingleShot(true);
    mixerRebuildTimer->setInterval(100);
    connect(mixerRebuildTimer, &QTimer::timeout, this, [this] { BuildMasterVolumePanel(); });

    // The level meter's own pop-up holds the same range and LED-size entries as the View menu.
    meterPopupMenu->setObjectName("AudioLevelPopupMenu");
    meter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(meter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& aAt) { meterPopupMenu->popup(meter->mapToGlobal(aAt)); });
}

// Frees the mixer while the members its callbacks use still exist.
TMainMixer::~TMainMixer() { FreeMixer(); }

bool TMainMixer::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // A press on the enabled picture is used up here. A disabled picture, which means there is no
    // mute control or no open mixer, leaves the press to the default handling.
    if (aWatched == mixerMuteImage && aEvent->type() == QEvent::MouseButtonPress && mixerMuteImage->isEnabled()) {
        MixerMuteImageClick();
        return true;
    }
    return QObject::eventFilter(aWatched, aEvent);
}

QString TMainMixer::Text(const char* aKey) const { return window.Texts().Text(aKey); }

// Fills the View submenu and the meter's own pop-up with the same entries. Call it once, since a
// second call would add every entry to the pop-up again.
void TMainMixer::AddViewItems(QMenu* aView)
{
    mnuViewVolumeLevel = aView->addMenu("#MnuViewVolumeLevel");
    mnuViewVolumeLevel->setObjectName("MnuViewVolumeLevel");
    for (QMenu* menu : {mnuViewVolumeLevel, meterPopupMenu}) {
        // The prefix keeps object names distinct between the two menus. The click handlers look
        // only for "dB" or "LEDSize" inside the name and for the digit at its end, so they work
        // with both forms.
        const QString prefix = menu == meterPopupMenu ? "Pop" : "";
        for (const int range : LevelRanges) {
            QAction* item = menu->addAction(QString("%1 dB").arg(range));
            item->setObjectName(prefix + QString("MnuVolumeLevel%1dB").arg(range));
            item->setCheckable(true);
            item->setChecked(range == cfg.VolumeLevelRange);
            connect(item, &QAction::triggered, this, [this, item] { MnuVolumeLevelRangeClick(item); });
        }
        menu->addSeparator();
        for (std::size_t size = 0; size < LedSizeCaptions.size(); ++size) {
            QAction* item = menu->addAction(LedSizeCaptions[size]);
            item->setObjectName(prefix + QString("MnuVolumeLevelLEDSize%1").arg(size));
            item->setCheckable(true);
            item->setChecked(int(size) == cfg.VolumeLevelLEDSize);
            connect(item, &QAction::triggered, this, [this, item] { MnuVolumeLevelLEDSizeClick(item); });
        }
    }
}

void TMainMixer::AddToolsItems(QMenu* aTools)
{
    mnuToolsMixer = aTools->addAction("#MnuToolsMixer");
    mnuToolsMixer->setObjectName("MnuToolsMixer");
    mnuToolsMixer->setCheckable(true);
    // Stays hidden until CreateMixer() finds an enabled mixer.
    mnuToolsMixer->setVisible(false);
    connect(mnuToolsMixer, &QAction::triggered, this, &TMainMixer::MnuToolsMixerClick);
}

// Both menus tick the entries that match what was chosen; the first two characters of the
// caption are the range.
void TMainMixer::MnuVolumeLevelRangeClick(QAction* aItem)
{
    bool ok = false;
    // A caption may carry an & that marks its shortcut key, which would shift the characters; "6&0
    // dB" still reads as 60.
    const int range = aItem->text().remove('&').left(2).toInt(&ok);
    if (!ok)
        return;
    cfg.VolumeLevelRange = range;
    meter->SetDBRange(range);
    // Qt has already toggled the clicked entry, so choosing the current range again would untick
    // it; this loop ticks it once more. The name check leaves out the separator and the LED sizes.
    for (QMenu* menu : {mnuViewVolumeLevel, meterPopupMenu})
        for (QAction* item : menu->actions())
            if (item->objectName().contains("dB"))
                item->setChecked(item->text().remove('&').left(2).toInt() == range);
}

void TMainMixer::MnuVolumeLevelLEDSizeClick(QAction* aItem)
{
    const QString caption = aItem->text().remove('&');
    // "2 Pixel" gives 2, while an empty caption or one that starts with no digit gives 0, the bar.
    const int size = caption.isEmpty() || !caption[0].isDigit() ? 0 : caption[0].digitValue();
    cfg.VolumeLevelLEDSize = size;
    meter->SetLEDSize(size);
    // Comparing only the end of the name works because the sizes are single digits: size 2 matches
    // both MnuVolumeLevelLEDSize2 and its twin with the Pop prefix.
    for (QMenu* menu : {mnuViewVolumeLevel, meterPopupMenu})
        for (QAction* item : menu->actions())
            if (item->objectName().contains("LEDSize"))
                item->setChecked(item->objectName().endsWith(QString::number(size)));
}

// Call this before the first ShowPanel(), which reads both flags when it creates the mixer.
void TMainMixer::Start(bool aPlaybackAvailable, bool aMixerAllowed)
{
    playbackAvailable = aPlaybackAvailable;
    mixerAllowed = aMixerAllowed;
    startingUp = true;
    ApplyTexts();
}

void TMainMixer::ShowPanel(bool aShown)
{
    panelShown = aShown;
    // Clears the flag whether the panel is shown or not, so only the first call after Start()
    // counts as start-up; CreateMixer() picks its device list by it.
    const bool firstShow = std::exchange(startingUp, false);
    if (aShown) {
        CreateMixer(firstShow);
    } else {
        FreeMixer();
        if (mnuToolsMixer)
            mnuToolsMixer->setVisible(false);
    }
}

// Can run before AddViewItems(), when the View submenu is still null. The volume slider's pop-up
// is not handled here because BuildMasterVolumePanel() fills it with fresh texts each time.
void TMainMixer::ApplyTexts()
{
    for (QMenu* menu : {btnMixerPlayPopupMenu, btnMixerRecordPopupMenu})
        TranslateComponent(window.Texts(), menu, true);
    btnMixerPlay->setToolTip(Text("BtnMixerPlay"));
    btnMixerRecord->setToolTip(Text("BtnMixerRecord"));
    btnMixerSelectChannel->setToolTip(Text("BtnMixerSelectChannel"));
    for (QMenu* menu : {mnuViewVolumeLevel, meterPopupMenu})
        if (menu)
            TranslateComponent(window.Texts(), menu, true);
}

// Opens the stored playback device, falling back to device 0, and then builds the panel. It does
// nothing when a mixer exists already, so new settings take effect only after FreeMixer().
void TMainMixer::CreateMixer(bool aStartingUp)
{
    if (mixer)
        return;
    if (playbackAvailable && cfg.Mixer) {
        // Without the mixer allowed, every build forgets the mixer choices for this run.
        if (!mixerAllowed)
            cfg.MixerDevice = cfg.MixerRecorderDevice = cfg.MixerLine = cfg.MixerRecorderLine = -1;
        // A negative device number means no mixer at all: none is created and the panel stays
        // hidden.
        if (cfg.MixerDevice >= 0) {
            mixer = std::make_unique<TAudioMixer>();
            mixer->SetConfigFile(ConfigFileName());
            mixer->SetAllowWizard(wizardAllowed);
            // The dialog is remembered here so that ShowMixerDialog() can place it above the kept
            // window.
            mixer->SetDialogFactory([this](TAudioMixer& aMixer) -> TAudioMixerDialogLink* {
                mixerDialog = new TAudioMixerDialog(aMixer);
                return mixerDialog;
            });
            mixer->OnDialogClose = [this] { MixerDialogClosed(); };
            mixer->OnChangeDevice = [this] { MixerDeviceChanged(); };
            mixer->OnControlChanged = [this](TAudioMixerControl& aControl) { MixerControlChanged(aControl); };
            mixer->SetDevNr(cfg.MixerDevice);
            const std::vector<TSoundDevice> mixers = aStartingUp ? ListedMixerDevices() : ListMixerDevices();
            if (!mixer->OpenMixer(mixers)) {
                // The stored device is replaced only when device 0 does open. If that fails too,
                // cfg keeps the old number and the mixer object stays, so the panel is still built
                // and can show its warning.
                mixer->SetDevNr(0);
                if (mixer->OpenMixer(mixers))
                    cfg.MixerDevice = 0;
            }
        }
    }
    mixerPanel->setVisible(mixer != nullptr);
    // A mixer that opened no device shows no dialog: its menu item would do nothing.
    if (mnuToolsMixer)
        mnuToolsMixer->setVisible(mixer && mixer->Enabled());
    if (mixer)
        BuildMasterVolumePanel();
    UpdateMuteImage();
}

void TMainMixer::FreeMixer()
{
    // Has to come first: the bound controls belong to the mixer, and their pointers would dangle
    // once it is gone.
    UnbindControls();
    if (!mixer)
        return;
    // The mixer's last events come while it goes: nobody listens to them any more.
    mixer->OnDialogClose = nullptr;
    mixer->OnChangeDevice = nullptr;
    mixer->OnControlChanged = nullptr;
    mixer.reset();
}

// Takes the callbacks off the old controls and forgets them, so a line that is no longer shown
// cannot move the slider. Run it before the mixer is closed, while the pointers are still valid.
void TMainMixer::UnbindControls()
{
    if (volumeControl)
        volumeControl->OnChange = nullptr;
    if (muteControl)
        muteControl->OnChange = nullptr;
    volumeControl = muteControl = nullptr;
}

// Looks for a volume control first, then a fader, then a slider; null means the line has no level
// to set.
TAudioMixerControl* TMainMixer::VolumeControlOf(const TAudioMixerLine& aLine) const
{
    for (const TAudioMixerControlType type : {mctVolume, mctFader, mctSlider})
        if (TAudioMixerControl* control = aLine.FindControl(type, -1, -1))
            return control;
    return nullptr;
}

// Binds the panel to the marked side's line, refills the slider's pop-up and shows or removes the
// warning. Returns the error text, which is empty on success and also when nothing was done
// because a build is running or there is no mixer.
std::string TMainMixer::BuildMasterVolumePanel()
{
    if (buildRunning || !mixer)
        return {};
    // Keeps a device change reported during the build from starting another one. It is reset only
    // at the end, so a return added in between would block every later build.
    buildRunning = true;
    UnbindControls();
    mixerMuteImage->setToolTip(QString());
    // Deletes the menu's entries, which is why a handler started by one of them must put off the
    // rebuild until it has finished.
    masterVolumeTrackBarPopupMenu->clear();
    QString error;
    const QString title = QString::fromStdString(mixer->GetDialogTitle());
    TAudioMixerDestination* destination = nullptr;
    int lineIndex = -1;
    if (mixer->Count() == 0) {
        error = Text(playSide ? "ErrAudioMixerHasNoWaveOut" : "ErrAudioMixerHasNoWaveIn");
    } else {
        destination = mixer->GetDestination(playSide ? mixer->DestinationPlayIndex() : mixer->DestinationRecordIndex());
        if (!destination)
            error = Text(playSide ? "ErrAudioMixerHasNoWaveOut" : "ErrAudioMixerHasNoWaveIn");
    }
    if (destination) {
        if (!playSide)
            if (const TAudioMixerControl* mux = mixer->FindControl(mctMux, -1, -1)) {
                int selected = -1;
                for (int i = 0; i < mux->GetValueCount(); ++i)
                    if (mux->GetValue(i) > 0)
                        selected = i;
                const QString item = QString::fromStdString(mux->GetListText(selected)).toLower();
                // Finds the line whose short or long name starts with the selected item's text,
                // ignoring case: "mic" picks "Microphone". The first match becomes the stored
                // recording line. An empty text is kept out because every name starts with it.
                for (int l = 0; !item.isEmpty() && l < destination->GetLineCount(); ++l) {
                    const TAudioMixerLine* line = destination->GetLine(l);
                    if (QString::fromStdString(line->ShortName).toLower().startsWith(item) ||
                        QString::fromStdString(line->LongName).toLower().startsWith(item)) {
                        cfg.MixerRecorderLine = l;
                        break;
                    }
                }
            }
        // A stored line the destination does not have (none chosen yet, or a destination number
        // stored by the device wizard) means its first line, so the slider still works.
        lineIndex = playSide ? cfg.MixerLine : cfg.MixerRecorderLine;
        if (lineIndex < 0 || lineIndex >= destination->GetLineCount())
            lineIndex = 0;
        TAudioMixerLine* line = destination->GetLine(lineIndex);
        QString lineText;
        if (line) {
            volumeControl = VolumeControlOf(*line);
            if (!volumeControl && destination->GetLine(0))
                volumeControl = VolumeControlOf(*destination->GetLine(0));
            if (volumeControl) {
                volumeControl->OnChange = [this](TAudioMixerControl&) { MasterVolumeFromMixer(); };
                lineText = "\n" + QString::fromStdString(line->LongName) + " ";
            } else {
                error = Text("ErrAudioMixerChannelHasNoSlider");
            }
            muteControl = line->FindControl(mctMute, -1, -1);
            if (muteControl) {
                muteControl->OnChange = [this](TAudioMixerControl&) { MasterMuteFromMixer(); };
                mixerMuteImage->setToolTip(title + "\n" + QString::fromStdString(line->LongName) + "\n" +
                                           Text("VolumeOnOff"));
            }
        }
        QAction* head =
            masterVolumeTrackBarPopupMenu->addAction(title + " - " + QString::fromStdString(destination->LongName));
        head->setEnabled(false);
        masterVolumeTrackBarPopupMenu->addSeparator();
        for (int l = 0; l < destination->GetLineCount(); ++l) {
            const TAudioMixerLine* candidate = destination->GetLine(l);
            if (!VolumeControlOf(*candidate))
                continue;
            QAction* item = masterVolumeTrackBarPopupMenu->addAction(QString::fromStdString(candidate->LongName));
            item->setObjectName(QString("MixerLineItem%1").arg(l));
            item->setData(l);
            item->setCheckable(true);
            item->setChecked(l == lineIndex);
            connect(item, &QAction::triggered, this, [this, item] { MixerLineItemClick(item); });
        }
        const QString control = volumeControl ? QString::fromStdString(volumeControl->LongName) : QString();
        masterVolumeTrackBar->setToolTip(volumeControl ? title + "\n" + Text("MasterVolume") + "\n" +
                                                             QString::fromStdString(destination->LongName) + lineText +
                                                             control + "\n\n" + Text("MasterVolumeExtraText")
                                                       : QString());
        masterVolumePanTrackBar->setToolTip(volumeControl
                                                ? title + "\n" + Text("MasterVolumePan") + "\n" +
                                                      QString::fromStdString(destination->LongName) + lineText + control
                                                : QString());
    }
    masterVolumeTrackBarPopupMenu->addSeparator();
    QAction* open = masterVolumeTrackBarPopupMenu->addAction(Text("OpenAudioMixer"));
    open->setObjectName("MnuOpenAudioMixer");
    connect(open, &QAction::triggered, this, [this] { ShowMixerDialog(true, -2, mdpDevice, -2); });
    QAction* close = masterVolumeTrackBarPopupMenu->addAction(Text("CloseAudioMixer"));
    close->setObjectName("MnuCloseAudioMixer");
    connect(close, &QAction::triggered, this, [this] { ShowMixerDialog(false, -1, mdpDevice, -1); });
    // The entries are new after each build, so they need styling again.
    if (window.MenuStyler())
        window.MenuStyler()->StyleMenu(masterVolumeTrackBarPopupMenu);

    // An empty range counts as unusable because positions are worked out by dividing by it.
    const bool usable = volumeControl && volumeControl->Maximum > volumeControl->Minimum && playbackAvailable &&
                        mixerAllowed && mixer->Enabled();
    masterVolumeTrackBar->setEnabled(usable);
    masterVolumePanTrackBar->setEnabled(usable);
    mixerMuteImage->setEnabled(muteControl && mixer->Enabled());
    if (!usable) {
        // Without the flag, moving the slider to 0 would count as the user's move and could be
        // written to the device.
        sliderUpdate = true;
        masterVolumeTrackBar->SetPos(0);
        sliderUpdate = false;
    }
    // The new controls report only later changes, so their present values are fetched once here.
    MasterVolumeFromMixer();
    MasterMuteFromMixer();
    if (!error.isEmpty())
        ShowWarning(title + "\r\n" + error);
    else
        FreeWarning();
    buildRunning = false;
    return error.toStdString();
}

// Lays a blinking button over the middle of the volume slider, creating it on first use. The text
// goes into the tooltip, from which MixerWarningClick() takes its question.
void TMainMixer::ShowWarning(const QString& aText)
{
    if (!mixerWarning) {
        mixerWarning = new QPushButton(mixerPanel);
        mixerWarning->setObjectName("MixerWarning");
        mixerWarning->setCursor(Qt::PointingHandCursor);
        const int side = masterVolumeTrackBar->width() + 1;
        // The button is outside the layout and placed by hand: with the slider 22 wide and 90
        // high, its side is 23 and it starts (90 - 23) / 2 = 33 below the slider's top.
        mixerWarning->setGeometry(masterVolumeTrackBar->x() - 1,
                                  masterVolumeTrackBar->y() + (masterVolumeTrackBar->height() - side) / 2, side, side);
        connect(mixerWarning, &QPushButton::clicked, this, &TMainMixer::MixerWarningClick);
        mixerWarning->setText("!");
    }
    mixerWarning->setToolTip(aText);
    mixerWarning->show();
    mixerWarning->raise();
    mixerWarningBlink->start();
}

// Also runs when there is no warning, since deleting null does nothing. The pointer must be
// cleared because ShowWarning() and the blink timer test it.
void TMainMixer::FreeWarning()
{
    mixerWarningBlink->stop();
    delete mixerWarning;
    mixerWarning = nullptr;
}

void TMainMixer::MixerWarningClick()
{
    const QString question = mixerWarning->toolTip() + "\r\n\r\n" + Text("ErrAudioMixerQueryOpenMixer");
    // The wizard starts only after a Yes and only if RunMixerWizard has been set.
    if (QMessageBox::warning(&window.Window(), Text("Warning"), question, QMessageBox::Yes | QMessageBox::No) ==
            QMessageBox::Yes &&
        RunMixerWizard)
        RunMixerWizard();
}

// Moves both sliders to the mixer's values. The louder channel gives the volume, and the ratio of
// the quieter to the louder gives the balance, negative towards the left.
// MasterVolumeTrackBarChange() does the reverse, so the two formulas must stay matched.
void TMainMixer::MasterVolumeFromMixer()
{
    if (sliderUpdate || !volumeControl || volumeControl->Maximum <= volumeControl->Minimum)
        return;
    sliderUpdate = true;
    double volume = Share(*volumeControl, 0), balance = 0;
    if (volumeControl->Stereo && volumeControl->GetValueCount() >= 2) {
        const double left = Share(*volumeControl, 0), right = Share(*volumeControl, 1);
        volume = std::max(left, right);
        // With left 0.8 and right 0.4 the volume is 0.8 and the balance 0.4 / 0.8 - 1 = -0.5,
        // which puts the sliders at 80 and -50. Silence on both channels would divide zero by
        // zero, so it counts as centred.
        balance = volume == 0 ? 0 : right <= left ? right / left - 1 : 1 - left / right;
    }
    masterVolumeTrackBar->SetPos(int(std::lround(masterVolumeTrackBar->Max() * volume)));
    masterVolumePanTrackBar->SetPos(int(std::lround(masterVolumePanTrackBar->Max() * balance)));
    sliderUpdate = false;
}

void TMainMixer::MasterMuteFromMixer()
{
    // Reduces any non-zero value to 1, because the click handler flips the tag with 1 - muteTag.
    muteTag = muteControl ? (muteControl->GetValue(0) != 0 ? 1 : 0) : 0;
    UpdateMuteImage();
}

// Writes the sliders to the mixer. It returns at once while sliderUpdate is set, since the program
// is then moving the sliders itself.
void TMainMixer::MasterVolumeTrackBarChange()
{
    if (sliderUpdate || !volumeControl || volumeControl->Maximum <= volumeControl->Minimum)
        return;
    // Moving either slider while muted switches the sound back on first.
    if (muteControl && muteTag == 1)
        MixerMuteImageClick();
    const double vol = double(masterVolumeTrackBar->Pos()) / masterVolumeTrackBar->Max();
    const double span = double(volumeControl->Maximum) - volumeControl->Minimum;
    auto device = [&](double aShare) {
        return int(std::nearbyint(volumeControl->Minimum + span * std::clamp(aShare, 0.0, 1.0)));
    };
    if (volumeControl->Stereo) {
        const double p = double(masterVolumePanTrackBar->Pos()) / masterVolumePanTrackBar->Max();
        // The balance only lowers the channel on the far side. With volume 50, balance 50 and a
        // device range of 0 to 1000, left becomes 0.5 * (1 - 0.5) = 0.25, or 250, and right stays
        // at 500.
        volumeControl->SetStereoValue(device(p >= 0 ? vol * (1 - p) : vol), device(p >= 0 ? vol : vol * (1 + p)));
    } else {
        volumeControl->SetStereoValue(device(vol), device(vol));
    }
}

void TMainMixer::MixerMuteImageClick()
{
    if (!muteControl)
        return;
    muteTag = 1 - muteTag;
    muteControl->SetValue(0, muteTag);
    UpdateMuteImage();
}

void TMainMixer::UpdateMuteImage()
{
    // Asks the control itself instead of muteTag, so the picture follows what the mixer reports;
    // without a mute control it shows the sounding one.
    const int index = (playSide ? 0 : 1) + (muteControl && muteControl->GetValue(0) != 0 ? 2 : 0);
    if (index == muteImageShown)
        return;
    muteImageShown = index;
    mixerMuteImage->setPixmap(mixerMuteImageList[std::size_t(index)]);
}

// Shows or closes the dialog. Negative coordinates also steer the page: -1 means the default place
// with aPage, -2 the default place with the page left as it is. When cfg.Mixer is off, even a
// request to show closes the dialog.
void TMainMixer::ShowMixerDialog(bool aShow, int aX, TAudioMixerDialogPage aPage, int aY)
{
    if (!mixer)
        return;
    if (!cfg.Mixer || !aShow) {
        mixer->CloseDialog();
    } else {
        QPoint at(aX, aY);
        if (aX < 0 || aY < 0) {
            const QWidget* panel = mixerPanel->parentWidget();
            // The default place is 5 pixels right of the master panel and 5 below its top.
            at = panel->mapToGlobal(QPoint(panel->width() + 5, 5));
        }
        mixer->SetDialogLeft(at.x());
        mixer->SetDialogTop(at.y());
        mixer->SetDialogLanguage(GetAppLanguage());
        mixer->AudioDriverMode = TWavIOFactoryType(cfg.DriverMode);
        mixer->OnBeginWizard = [this] { MixerWizardBegin(); };
        mixer->OnEndWizard = [this] { MixerWizardEnd(); };
        if (mixer->Enabled()) {
            mixer->CreateDialog();
            if (mixerDialog)
                OpenAboveKept(*mixerDialog, window.KeptAboveWindow());
        }
        mixer->ShowDialog();
        if (aX >= -1 && aY >= -1) {
            // A page still waiting in the timer would otherwise replace the one asked for here.
            audioMixerSetDialogPageTimer->stop();
            mixer->SetDialogPage(aPage);
        }
    }
    // The tick follows the dialog's real state, since the click has already toggled the item
    // whether or not a dialog appeared.
    if (mnuToolsMixer)
        mnuToolsMixer->setChecked(mixer->DialogVisible());
    window.PostUpdateMenuChecks();
}

void TMainMixer::MnuToolsMixerClick() { ShowMixerDialog(!(mixer && mixer->DialogVisible()), -2, mdpDevice, -2); }

void TMainMixer::MixerDialogClosed()
{
    if (mnuToolsMixer)
        mnuToolsMixer->setChecked(false);
    window.PostUpdateMenuChecks();
    // The dialog may be going while its own handler runs: the panel is rebuilt afterwards.
    QTimer::singleShot(0, this, [this] { BuildMasterVolumePanel(); });
}

// Stores the mixer's new device for the marked side and rebuilds the panel. If that brings an
// error, Abort returns to the previous device, while Ignore keeps the new one with the warning on
// the panel.
void TMainMixer::MixerDeviceChanged()
{
    if (buildRunning || !mixer)
        return;
    int& stored = playSide ? cfg.MixerDevice : cfg.MixerRecorderDevice;
    // The device is the stored one and open, so there is no choice to save and only the controls
    // need binding again.
    if (mixer->DevNr() == stored && mixer->Enabled()) {
        BuildMasterVolumePanel();
        return;
    }
    const int old = stored;
    stored = mixer->DevNr();
    UnbindControls();
    const std::string error = BuildMasterVolumePanel();
    if (error.empty())
        return;
    for (;;) {
        const auto answer = QMessageBox::critical(&window.Window(), Text("Error"), QString::fromStdString(error),
                                                  QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        if (answer == QMessageBox::Retry)
            continue;
        if (answer == QMessageBox::Abort) {
            stored = old;
            // SelectMixerDevice() writes the device it settled on back into its argument. The copy
            // keeps that out of cfg, so an old value of -1 stays -1 although device 0 is opened.
            int device = old;
            SelectMixerDevice(device);
        }
        return;
    }
}

void TMainMixer::MixerControlChanged(TAudioMixerControl& aControl)
{
    // These two types can change which line is selected, so the panel is built anew; the timer
    // gathers several changes into one build.
    if (aControl.TypeCode == mctMixer || aControl.TypeCode == mctMux)
        mixerRebuildTimer->start();
}

// Opens the given device, or device 0 if that fails, and writes the number used back into aDevice.
// Callers that pass a field of cfg therefore store the result: -1 becomes 0 there.
void TMainMixer::SelectMixerDevice(int& aDevice)
{
    if (!mixer)
        return;
    aDevice = std::max(aDevice, 0);
    if (aDevice != mixer->DevNr() || !mixer->Enabled()) {
        UnbindControls();
        // Closing the mixer here must not count as the user closing the dialog, which would untick
        // the menu item and queue another rebuild. The handler is put back once the new device has
        // been tried.
        auto onClose = std::exchange(mixer->OnDialogClose, nullptr);
        mixer->CloseMixer();
        mixer->SetDevNr(aDevice);
        if (!mixer->OpenMixer()) {
            aDevice = 0;
            mixer->SetDevNr(0);
            mixer->OpenMixer();
        }
        mixer->OnDialogClose = std::move(onClose);
    }
    // Runs even when the device stays the same, because the side may have changed and with it the
    // destination and line.
    BuildMasterVolumePanel();
}

// Stores the named device for one side. An unknown name changes nothing, and without a mixer
// nothing is stored either.
void TMainMixer::SelectMixerDeviceByName(const std::string& aName, bool aRecording)
{
    if (!mixer)
        return;
    const int number = FindMixerDeviceByName(aName);
    if (number < 0)
        return;
    int& device = aRecording ? cfg.MixerRecorderDevice : cfg.MixerDevice;
    int& line = aRecording ? cfg.MixerRecorderLine : cfg.MixerLine;
    device = number;
    if (const int destination = GetMixerDestinationIndex(number, aRecording); destination >= 0)
        line = destination;
    // True when the device belongs to the marked side: playback marked and not recording, or
    // recording marked and recording. For the other side the choice is only stored and waits until
    // that side is used.
    if (playSide != aRecording)
        SelectMixerDevice(device);
}

// Makes the clicked line the one the slider controls. On the recording side it also switches the
// device's input selector to that line, because the next build reads the line back from the
// selector.
void TMainMixer::MixerLineItemClick(QAction* aItem)
{
    for (QAction* item : masterVolumeTrackBarPopupMenu->actions())
        item->setChecked(item == aItem);
    if (!mixer)
        return;
    const int line = aItem->data().toInt();
    if (playSide) {
        cfg.MixerLine = line;
    } else {
        cfg.MixerRecorderLine = line;
        const TAudioMixerDestination* destination = mixer->GetDestination(mixer->DestinationRecordIndex());
        const TAudioMixerLine* chosen = destination ? destination->GetLine(line) : nullptr;
        TAudioMixerControl* mux = nullptr;
        for (int l = 0; destination && !mux && l < destination->GetLineCount(); ++l)
            mux = destination->GetLine(l)->FindControl(mctMux, -1, -1);
        if (chosen && mux)
            for (int i = 0; i < mux->GetValueCount(); ++i) {
                // The reverse of the search in BuildMasterVolumePanel(): here the line is known,
                // and the first selector item whose text begins one of its names is switched on.
                const QString item = QString::fromStdString(mux->GetListText(i)).toLower();
                if (!item.isEmpty() && (QString::fromStdString(chosen->ShortName).toLower().startsWith(item) ||
                                        QString::fromStdString(chosen->LongName).toLower().startsWith(item))) {
                    mux->SetValue(i, 1);
                    break;
                }
            }
    }
    // The rebuild replaces the menu's entries, this one among them: it runs once its click is over.
    QTimer::singleShot(0, this, [this] { BuildMasterVolumePanel(); });
}

// Only records the side and sets the buttons; FollowMarkedSide() or one of the MixerUse methods
// has to follow for the device to change.
void TMainMixer::MarkSide(bool aPlay)
{
    playSide = aPlay;
    btnMixerPlay->setChecked(aPlay);
    btnMixerRecord->setChecked(!aPlay);
}

void TMainMixer::FollowRecording(bool aRecording)
{
    MarkSide(!aRecording);
    FollowMarkedSide();
}

void TMainMixer::FollowMarkedSide()
{
    if (playSide)
        MixerUsePlayDevice();
    else
        MixerUseRecordDevice();
    UpdateMuteImage();
}

// The mixer must go first because CreateMixer() leaves an existing one alone; ShowPanel() then
// applies the current settings if the panel is meant to be shown.
void TMainMixer::Rebuild()
{
    FreeMixer();
    ShowPanel(panelShown);
}

void TMainMixer::MixerUsePlayDevice()
{
    // Read before the switch, which may close the mixer and its dialog; afterwards it would no
    // longer tell whether the page is to be restored.
    const bool showing = mixer && mixer->DialogVisible();
    SelectMixerDevice(cfg.MixerDevice);
    if (showing)
        SetMixerDialogPageLater(mdpPlay);
}

void TMainMixer::MixerUseRecordDevice()
{
    const bool showing = mixer && mixer->DialogVisible();
    SelectMixerDevice(cfg.MixerRecorderDevice);
    if (showing)
        SetMixerDialogPageLater(mdpRecord);
}

void TMainMixer::SetMixerDialogPageLater(TAudioMixerDialogPage aPage)
{
    audioMixerSetDialogPageTimer->setProperty("page", int(aPage) & 0x7F);
    // Restarts the wait, so with several switches in a row only the last page is shown.
    audioMixerSetDialogPageTimer->start();
}

void TMainMixer::PopupBelow(QMenu* aMenu, QWidget* aButton)
{
    aMenu->popup(aButton->mapToGlobal(QPoint(0, aButton->height())));
}

// The flag is kept as well as passed on, so a mixer created later gets it too.
void TMainMixer::AllowWizard(bool aAllowed)
{
    wizardAllowed = aAllowed;
    if (mixer)
        mixer->SetAllowWizard(aAllowed);
}

void TMainMixer::MixerWizardBegin()
{
    wizardRunning = true;
    window.UpdateControlStates(false);
    // Remembers what StopMonitoring reported so that MixerWizardEnd() knows whether to start
    // monitoring again; an unset callback counts as false.
    monitoringBeforeWizard = StopMonitoring && StopMonitoring();
}

void TMainMixer::MixerWizardEnd()
{
    // An end without a matching begin, or a second end, must not enable the controls or restart
    // monitoring.
    if (!wizardRunning)
        return;
    wizardRunning = false;
    window.UpdateControlStates(true);
    if (monitoringBeforeWizard && StartMonitoring)
        StartMonitoring();
    monitoringBeforeWizard = false;
}
