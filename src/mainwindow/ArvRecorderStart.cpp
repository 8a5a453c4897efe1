/*
 * Lets the user settle format, target and file name before a recording, working on cfg, the
 * dialog's own copy of the settings. SetConfig takes a configuration in and LoadControls spreads
 * it over the controls; choices by hand travel back through the change handlers. The flags loading
 * and shown tell the two directions apart, and Handled turns an accepted change into cfgChanged.
 * CheckFileName decides whether Start is enabled. A playback loop may run while the dialog is
 * open; it takes its format when it starts, so a new frequency, bit depth or channel count
 * replaces it.
 */
#include "mainwindow/ArvRecorderStart.h"

#include "audiofiles/ArvPluginManager.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "devices/ArvPlayBackLoop.h"
#include "foundation/ArvCfgKeys.h"
#include "mainwindow/RecorderStartRules.h"
#include "mainwindow/TransportGlyphs.h"
#include "setup/ArvPlayBackLoopSelect.h"
#include "setup/DlgSetup.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <filesystem>

namespace {

// Index of "#File" in coboxTarget, so the order of that list's two items must not change.
constexpr int TargetFile = 1;
// The driver mode value that LoopAllowed looks for on both the recording and the loop side.
constexpr int AsioKind = 2;
// Plugin extensions are cut to this many characters before they go into cfg.
constexpr int MaxPluginExtension = 7;

QString Trimmed(const QLineEdit* aEdit)
{
    return aEdit->text().trimmed();
}

}   // namespace

// Builds the controls, then the texts and plugin formats, and connects the signals last, so that
// filling the controls here runs no handler.
TArvRecorderStartForm::TArvRecorderStartForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvRecorderStartForm"));
    setWindowTitle(QStringLiteral("#StartAudioRecorder"));
    Label1 = NamedComponent(new QLabel(QStringLiteral("#AudioFormat"), this), "Label1");
    lblFileName = NamedComponent(new QLabel(QStringLiteral("#FileName"), this), "lblFileName");
    lblFullFileName = NamedComponent(new QLabel(this), "lblFullFileName");
    RecorderImage = NamedComponent(new QLabel(this), "RecorderImage");
    RecorderImage->setPixmap(QPixmap::fromImage(TransportGlyph(TTransportGlyph::Record, 32)));
    // A label has no click signal; eventFilter turns a mouse release on the picture into a click
    // on Start.
    RecorderImage->installEventFilter(this);
    coboxFrequency = NamedComponent(new QComboBox(this), "coboxFrequency");
    // The item text is also the value: SelectNumberItem finds 44100 as "44100 Hz", and
    // NumberChosen reads the number back out of it. Keep the blank and the unit as they are.
    coboxFrequency->addItems({"8000 Hz", "11025 Hz", "16000 Hz", "22050 Hz", "24000 Hz", "32000 Hz", "44100 Hz",
                              "48000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz"});
    coboxStereo = NamedComponent(new QComboBox(this), "coboxStereo");
    coboxStereo->addItems({"#Mono", "#Stereo"});
    coboxBits = NamedComponent(new QComboBox(this), "coboxBits");
    coboxBits->addItems({"8 Bit", "16 Bit", "24 Bit", "32 Bit"});
    coboxTarget = NamedComponent(new QComboBox(this), "coboxTarget");
    coboxTarget->addItems({"#Buffer", "#File"});
    coboxFileFormat = NamedComponent(new QComboBox(this), "coboxFileFormat");
    // The fixed formats come first, and FormatSelected passes their index to RecorderFixedFormat,
    // so order and number must agree with RecorderFixedFormatCount. Plugin formats follow behind
    // them.
    coboxFileFormat->addItems({"WAV RIFF PCM", "MP3", "ARV Audio Compressor", "ARV ADPCM", "ARV PCM"});
    edFileName = NamedComponent(new QLineEdit(this), "edFileName");
    edFileName->setMinimumWidth(200);
    cbLiveWaveFormDisplay = NamedComponent(new QCheckBox(QStringLiteral("#LiveWaveFormDisplay"), this),
                                           "cbLiveWaveFormDisplay");
    cbShowDialog = NamedComponent(new QCheckBox(QStringLiteral("#ShowDialog"), this), "cbShowDialog");
    cbLoop = NamedComponent(new QCheckBox(QStringLiteral("#LoopRecordingSignal"), this), "cbLoop");
    BtnStart = NamedComponent(new QPushButton(QStringLiteral("#BtnStart"), this), "BtnStart");
    BtnStart->setDefault(true);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnCDROM = NamedComponent(new QPushButton(QStringLiteral("CD"), this), "BtnCDROM");
    BtnCDROM->setToolTip(QStringLiteral("#HintBtnCDROM"));
    BtnSelectFileName = NamedComponent(new QPushButton(QStringLiteral("..."), this), "BtnSelectFileName");
    BtnSelectFileName->setToolTip(QStringLiteral("#HintBtnSelectFileName"));
    BtnExtendedSettings = NamedComponent(new QPushButton(QStringLiteral("..."), this), "BtnExtendedSettings");
    BtnExtendedSettings->setToolTip(QStringLiteral("#HintBtnExtendedSettings"));
    EnumFileWarningTimer = new QTimer(this);
    EnumFileWarningTimer->setObjectName(QStringLiteral("EnumFileWarningTimer"));
    EnumFileWarningTimer->setSingleShot(true);
    // Starting a running timer begins the second anew, so the question waits until a second has
    // passed since the last edit that left a digit at the end.
    EnumFileWarningTimer->setInterval(1000);

    auto* grid = new QGridLayout(this);
    grid->addWidget(RecorderImage, 0, 0, 2, 1);
    grid->addWidget(Label1, 0, 1, 1, 3);
    auto* format = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(coboxFrequency), static_cast<QWidget*>(coboxStereo),
                       static_cast<QWidget*>(coboxBits), static_cast<QWidget*>(BtnCDROM)})
        format->addWidget(w);
    grid->addLayout(format, 1, 1, 1, 3);
    grid->addWidget(coboxTarget, 2, 1);
    grid->addWidget(coboxFileFormat, 2, 2, 1, 2);
    grid->addWidget(lblFileName, 3, 1);
    grid->addWidget(edFileName, 3, 2);
    grid->addWidget(BtnSelectFileName, 3, 3);
    grid->addWidget(lblFullFileName, 4, 1, 1, 3);
    grid->addWidget(cbLiveWaveFormDisplay, 5, 1, 1, 3);
    grid->addWidget(cbShowDialog, 6, 1, 1, 3);
    grid->addWidget(cbLoop, 7, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnExtendedSettings);
    buttons->addStretch();
    buttons->addWidget(BtnStart);
    buttons->addWidget(BtnCancel);
    grid->addLayout(buttons, 8, 0, 1, 4);

    texts = new TTxtRscAdapter(this, "arvrecorderstart.txr");
    capSelectFileName = texts->Text("CapSelectFileName");
    errorEmptyFileName = texts->Text("ErrorEmptyFileName");
    errorInvalidFileName = texts->Text("ErrorInvalidFileName");
    errorWrongFileExt = texts->Text("ErrorWrongFileExt");
    errorFileEnum = texts->Text("ErrorFileEnum");
    AddPluginFormats();
    // Set after the plugins are added, so the opened list has room for their items too.
    coboxFileFormat->setMaxVisibleItems(coboxFileFormat->count());
    // The name field is not connected yet; the name is first checked when LoadControls runs.
    edFileName->setText(QString::fromStdString(ReadRecorderFileName()));

    // activated comes only from a choice by the user, not from setCurrentIndex, so loading the
    // lists does not call these handlers. textChanged and toggled do fire on changes made by the
    // program, which is why Handled and shown are needed.
    connect(coboxFrequency, &QComboBox::activated, this, [this] { NumberChosen(coboxFrequency, "hz", cfg.Frequency); });
    connect(coboxBits, &QComboBox::activated, this, [this] { NumberChosen(coboxBits, "bit", cfg.Bits); });
    connect(coboxStereo, &QComboBox::activated, this, &TArvRecorderStartForm::coboxStereoChange);
    connect(coboxFileFormat, &QComboBox::activated, this, &TArvRecorderStartForm::coboxFileFormatChange);
    connect(coboxTarget, &QComboBox::activated, this, &TArvRecorderStartForm::coboxTargetChange);
    connect(edFileName, &QLineEdit::textChanged, this, &TArvRecorderStartForm::edFileNameChange);
    connect(cbShowDialog, &QCheckBox::toggled, this, [this](bool aOn) {
        // While LoadControls sets the box this writes back the value just read from cfg, and
        // Handled refuses to count it as a change.
        cfg.EnterFileName = aOn;
        Handled();
    });
    connect(cbLiveWaveFormDisplay, &QCheckBox::toggled, this, [this](bool aOn) {
        cfg.WaveFormDisplay = aOn;
        Handled();
    });
    // clicked rather than toggled: unticking the box with setChecked in cbLoopClick or
    // LoadControls must not run the handler again.
    connect(cbLoop, &QCheckBox::clicked, this, &TArvRecorderStartForm::cbLoopClick);
    connect(BtnCDROM, &QPushButton::clicked, this, &TArvRecorderStartForm::BtnCDROMClick);
    connect(BtnSelectFileName, &QPushButton::clicked, this, &TArvRecorderStartForm::BtnSelectFileNameClick);
    connect(BtnExtendedSettings, &QPushButton::clicked, this, &TArvRecorderStartForm::BtnExtendedSettingsClick);
    connect(EnumFileWarningTimer, &QTimer::timeout, this, &TArvRecorderStartForm::EnumFileWarningTimerTimer);
    connect(BtnStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined where TArvPlayBackLoop is a complete type, which deleting the loop requires.
TArvRecorderStartForm::~TArvRecorderStartForm() = default;

// Appends the plugins that can encode. Each item carries its plugin number as data, because
// skipped plugins make positions and numbers drift apart: if plugin 0 has no encoder and plugin 1
// has one, item 5, the first after the five fixed formats, carries 1.
void TArvRecorderStartForm::AddPluginFormats()
{
    const TArvPluginManager& plugins = CodecPluginManager();
    for (int i = 0; i < plugins.GetCount(); ++i) {
        const TArvPluginManagerInfo& info = plugins.GetInfo(i);
        if (info.Encoder.empty())
            continue;
        coboxFileFormat->addItem(QString::fromStdString(info.FileDescription), i);
        pluginOfItem.push_back(i);
    }
}

// The bare name without blanks at its ends; folder and extension are added by MakeRecordFileName.
std::string TArvRecorderStartForm::GetFileName() const
{
    return Trimmed(edFileName).toStdString();
}

// Replaces the dialog's settings. loading stays set throughout, so signals from the controls do
// not count as edits, and cfgChanged starts again from false. A caller that wants the new settings
// to count as changed must set the flag afterwards.
void TArvRecorderStartForm::SetConfig(const TCfg& aCfg)
{
    loading = true;
    cfg = aCfg;
    LoadControls();
    cfgChanged = false;
    loading = false;
}

// Brings the controls in line with cfg. Callers set loading first. It can also write to cfg, where
// a plugin's file type differs from the stored one or a loop is not allowed.
void TArvRecorderStartForm::LoadControls()
{
    SelectNumberItem(coboxFrequency, cfg.Frequency, " Hz");
    SelectNumberItem(coboxBits, cfg.Bits, " Bit");
    coboxStereo->setCurrentIndex(cfg.Stereo ? 1 : 0);
    // File type 0 means recording into the buffer; every other value selects the file target.
    coboxTarget->setCurrentIndex(cfg.FileType == 0 ? 0 : TargetFile);
    if (const std::optional<int> item = RecorderFixedFormatItem(cfg.FileType, cfg.FileFormat)) {
        coboxFileFormat->setCurrentIndex(*item);
        // Loading keeps the bits list as it is; only a choice by hand disables it.
        if (*item == 1)
            FormatSelected(*item);
    } else if (cfg.FileType != 0) {
        // Not a fixed format, so the plugin is looked up by its stored extension. If no plugin has
        // that extension, or it offers no encoder and so has no item, the format list keeps its
        // selection.
        const TArvPluginManager& plugins = CodecPluginManager();
        const int plugin = plugins.IndexOfExtension(cfg.AudioPluginExtension);
        const int item = plugin < 0 ? -1 : coboxFileFormat->findData(plugin);
        if (item >= 0) {
            coboxFileFormat->setCurrentIndex(item);
            if (cfg.FileType != plugins.GetInfo(plugin).FileType || cfg.FileFormat != 1) {
                cfg.FileType = plugins.GetInfo(plugin).FileType;
                cfg.FileFormat = 1;
                cfgChanged = true;
            }
        }
    }
    // Reads the target list, so it has to come after the target was selected above.
    ShowNameControls();
    cbLoop->setChecked(cfg.RecorderPlaybackLoop);
    cbLiveWaveFormDisplay->setChecked(cfg.WaveFormDisplay);
    cbShowDialog->setChecked(cfg.EnterFileName);
    // A stored loop that would use one ASIO device twice is switched off without a message; only a
    // click on the box brings up the error.
    if (cbLoop->isChecked() && !LoopAllowed(cfg)) {
        cbLoop->setChecked(false);
        cfg.RecorderPlaybackLoop = false;
    }
    CheckFileName();
    if (cbLoop->isChecked()) {
        // Device or format may differ from those of a running loop, and StartLoop does nothing
        // while one exists.
        StopLoop();
        StartLoop();
    }
}

// A number missing from the list gives index -1: the box shows nothing selected, while cfg keeps
// its value.
void TArvRecorderStartForm::SelectNumberItem(QComboBox* aBox, int aNumber, const char* aUnit)
{
    aBox->setCurrentIndex(aBox->findText(QString::number(aNumber) + aUnit));
}

void TArvRecorderStartForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    BtnStart->setFocus();
    // From here on changes count as the user's; until then Handled refuses them and fileNameEdited
    // stays untouched.
    shown = true;
}

// Lets the picture act as a second Start button, under the same condition: while Start is
// disabled, the event takes its normal way.
bool TArvRecorderStartForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == RecorderImage && aEvent->type() == QEvent::MouseButtonRelease && BtnStart->isEnabled()) {
        BtnStart->click();
        return true;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

// Tells a handler whether a change came from the user. False while loading or before the first
// show, and most handlers then leave cfg alone; otherwise the settings are marked as changed.
bool TArvRecorderStartForm::Handled()
{
    if (loading || !shown)
        return false;
    cfgChanged = true;
    return true;
}

bool TArvRecorderStartForm::FileTarget() const
{
    return coboxTarget->currentIndex() == TargetFile;
}

// The format list shows for any file recording, the name controls only if cfg.EnterFileName is set
// as well. With the buffer as target all of them are hidden.
void TArvRecorderStartForm::ShowNameControls()
{
    const bool file = FileTarget();
    coboxFileFormat->setVisible(file);
    const bool name = file && cfg.EnterFileName;
    for (QWidget* w : {static_cast<QWidget*>(edFileName), static_cast<QWidget*>(BtnSelectFileName),
                       static_cast<QWidget*>(lblFileName), static_cast<QWidget*>(lblFullFileName)})
        w->setVisible(name);
}

// Writes the format behind a list item into cfg; -1, no selection, changes nothing. Fixed formats
// also decide whether a bit depth can be chosen.
void TArvRecorderStartForm::FormatSelected(int aItem)
{
    if (aItem < 0)
        return;
    if (aItem < RecorderFixedFormatCount) {
        const TRecorderFormat format = RecorderFixedFormat(aItem);
        cfg.FileType = format.FileType;
        cfg.FileFormat = format.FileFormat;
        coboxBits->setEnabled(format.BitsEnabled);
        // A format without a choice of bits empties the box, but cfg.Bits keeps its number. With
        // 16 stored, going to such a format and back to one with a choice shows "16 Bit" again.
        if (!format.BitsEnabled)
            coboxBits->setCurrentIndex(-1);
        else if (coboxBits->currentIndex() < 0)
            SelectNumberItem(coboxBits, cfg.Bits, " Bit");
        return;
    }
    // The item data, not the item index, is the plugin's number; see AddPluginFormats.
    const TArvPluginManagerInfo& info = CodecPluginManager().GetInfo(coboxFileFormat->itemData(aItem).toInt());
    cfg.FileType = info.FileType;
    cfg.FileFormat = 1;
    cfg.AudioPluginExtension = info.FileExtension.substr(0, MaxPluginExtension);
}

// Shared by the frequency and bits lists; aSetting refers to the field of cfg to change. A text
// without a readable number leaves the field as it was.
void TArvRecorderStartForm::NumberChosen(const QComboBox* aBox, const char* aUnit, int& aSetting)
{
    if (!Handled())
        return;
    if (const auto number = RecorderItemNumber(aBox->currentText().toStdString(), aUnit))
        aSetting = *number;
    RestartLoopIfChecked();
}

void TArvRecorderStartForm::coboxStereoChange()
{
    if (!Handled())
        return;
    cfg.Stereo = coboxStereo->currentIndex() > 0;
    RestartLoopIfChecked();
}

void TArvRecorderStartForm::coboxFileFormatChange()
{
    if (!Handled())
        return;
    FormatSelected(coboxFileFormat->currentIndex());
    const bool edited = fileNameEdited;
    // The extension belongs to the format, so the full name shown under the field has to be made
    // again.
    CheckFileName();
    fileNameEdited = edited;
}

// Switches between buffer and file. For a file the selected format goes into cfg, or the first one
// if none is selected. For the buffer the bits list is enabled and refilled, since a file format
// may have emptied it.
void TArvRecorderStartForm::coboxTargetChange()
{
    if (!Handled())
        return;
    if (FileTarget()) {
        FormatSelected(coboxFileFormat->currentIndex() < 0 ? 0 : coboxFileFormat->currentIndex());
    } else {
        cfg.FileType = 0;
        cfg.FileFormat = 1;
        coboxBits->setEnabled(true);
        SelectNumberItem(coboxBits, cfg.Bits, " Bit");
    }
    ShowNameControls();
    // The target decides whether Start needs a valid name, so the button must be judged again.
    CheckFileName();
}

// Runs on typed and on program-made changes. If files are numbered, a name ending in a digit
// starts the timer for the warning, unless the question was already put.
void TArvRecorderStartForm::edFileNameChange()
{
    if (cfg.EnumFiles && !enumWarned && !edFileName->text().isEmpty() && edFileName->text().back().isDigit())
        EnumFileWarningTimer->start();
    CheckFileName();
    if (shown)
        fileNameEdited = true;
}

void TArvRecorderStartForm::EnumFileWarningTimerTimer()
{
    // Set before the message box opens: its event loop and the setText below can both lead back to
    // edFileNameChange, which would start the timer again.
    enumWarned = true;
    if (QMessageBox::warning(this, capSelectFileName, errorFileEnum, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    QString name = edFileName->text();
    // Removes the digits at the end only: "Take12" becomes "Take", "3Take" stays. A name made of
    // digits alone ends up empty and is then marked as missing by CheckFileName.
    while (!name.isEmpty() && name.back().isDigit())
        name.chop(1);
    edFileName->setText(name);
}

// Judges the name and shows the result: red field and error text, or the full path it leads to. It
// must run after each change to name, folder, format or target, because both the path and the
// state of Start depend on them.
void TArvRecorderStartForm::CheckFileName()
{
    const std::string name = GetFileName();
    // The name as typed: blanks at its ends are refused, not dropped without a word.
    const bool valid = !name.empty() && IsValidRecordFileName(edFileName->text().toStdString());
    QPalette palette = edFileName->palette();
    palette.setColor(QPalette::Base, valid ? QApplication::palette().color(QPalette::Base) : QColor(Qt::red));
    edFileName->setPalette(palette);
    edFileName->setProperty("Tag", valid ? 0 : 1);
    if (valid) {
        const QString full = QString::fromStdString(MakeRecordFileName(name, cfg));
        edFileName->setToolTip(full);
        lblFullFileName->setText(full);
    } else {
        edFileName->setToolTip(name.empty() ? errorEmptyFileName : errorInvalidFileName);
        lblFullFileName->setText(edFileName->toolTip());
    }
    // A file recording needs a name it can make.
    BtnStart->setEnabled(valid || !FileTarget());
}

// Sets CD quality, 44100 Hz, 16 bit, stereo, and makes the recording a file recording. With
// loading set the controls do not report the change, so cfgChanged is set by hand at the end.
void TArvRecorderStartForm::BtnCDROMClick()
{
    cfg.Frequency = 44100;
    cfg.Bits = 16;
    cfg.Stereo = true;
    cfg.FileType = 1;
    cfg.FileFormat = 1;
    const bool wasShown = shown;
    loading = true;
    LoadControls();
    loading = false;
    shown = wasShown;
    cfgChanged = true;
}

// Takes only folder and base name from the file dialog; the extension stays that of the chosen
// format. If the format's extension is .wav and the user picks "Take.mp3", a warning appears and
// "Take" is still taken over.
void TArvRecorderStartForm::BtnSelectFileNameClick()
{
    const QString full = QString::fromStdString(MakeRecordFileName(GetFileName(), cfg));
    const QString extension = QStringLiteral(".") + QFileInfo(full).suffix();
    QFileDialog dialog(this, capSelectFileName, QFileInfo(full).absolutePath(), extension + "|*" + extension);
    dialog.setObjectName(QStringLiteral("RecorderFileNameDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter("*" + extension);
    dialog.setDefaultSuffix(extension.mid(1));
    dialog.selectFile(Trimmed(edFileName) + extension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QFileInfo chosen(dialog.selectedFiles().first());
    if (!chosen.suffix().isEmpty() && chosen.suffix().compare(extension.mid(1), Qt::CaseInsensitive) != 0)
        QMessageBox::warning(this, capSelectFileName, "." + chosen.suffix() + "\n\n" + errorWrongFileExt);
    const QString folder = chosen.absolutePath() + "/";
    // Upper and lower case do not make a different folder, so such a difference does not mark the
    // settings as changed.
    if (folder.compare(QString::fromStdString(cfg.PathRecorder), Qt::CaseInsensitive) != 0) {
        cfg.PathRecorder = folder.toStdString();
        cfgChanged = true;
    }
    if (!chosen.completeBaseName().isEmpty()) {
        // A newly picked name may end in a digit again, so the question is allowed once more; this
        // has to precede setText, which triggers the check.
        enumWarned = false;
        edFileName->setText(chosen.completeBaseName());
    }
    // setText sends no signal when the name is the same, yet the folder may be new and the full
    // path must follow it.
    CheckFileName();
}

// The setup dialog edits a copy, so cancelling it leaves cfg as it was.
void TArvRecorderStartForm::BtnExtendedSettingsClick()
{
    TDlgSetup dialog(this);
    dialog.OpenMode = 2;   // the recorder page alone
    dialog.AllMainPages = false;
    dialog.AllAudioPages = false;
    dialog.Cfg = cfg;
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TCfg result = dialog.Cfg;
    SetConfig(result);
    // SetConfig has just cleared the flag, so this must come after it.
    cfgChanged = true;
}

// Refuses one case only: recording and loop both through ASIO on the same device. With both modes
// 2 and both devices 0 it returns false; with loop device 1 it returns true.
bool TArvRecorderStartForm::LoopAllowed(const TCfg& aCfg) const
{
    return !(aCfg.DriverMode == AsioKind && aCfg.PlaybackLoopDriverMode == AsioKind &&
             aCfg.PlaybackLoopDevice == aCfg.RecorderDevice);
}

// Ticking the box asks for the loop's output device before anything starts. If the choice is
// cancelled or not allowed, box and setting are taken back together, so they do not disagree.
void TArvRecorderStartForm::cbLoopClick()
{
    cfg.RecorderPlaybackLoop = cbLoop->isChecked();
    Handled();
    if (!cbLoop->isChecked()) {
        StopLoop();
        return;
    }
    TSelectPlaybackLoopDeviceForm choice(this, &cfg);
    choice.PlaceBelow(cbLoop);
    choice.LoadSelection();
    if (choice.exec() != QDialog::Accepted) {
        cbLoop->setChecked(false);
        cfg.RecorderPlaybackLoop = false;
        return;
    }
    if (!LoopAllowed(cfg)) {
        TTxtRscAdapter mainTexts(nullptr, "arvmain.txr");
        QMessageBox::critical(this, mainTexts.Text("Error"), mainTexts.Text("ErrAsioPlaybackLoopSameDevice"));
        cbLoop->setChecked(false);
        cfg.RecorderPlaybackLoop = false;
        return;
    }
    StartLoop();
}

// Starts a loop with the current devices and format unless one exists. The new object moves into
// loop only after Start succeeded, so a failed start leaves loop empty and a later call can try
// again.
void TArvRecorderStartForm::StartLoop()
{
    if (loop)
        return;
    auto started = std::make_unique<TArvPlayBackLoop>();
    started->Window = this;
    started->TypOut = TWavIOFactoryType(cfg.PlaybackLoopDriverMode);
    started->DevNrOut = cfg.PlaybackLoopDevice;
    started->TypInp = TWavIOFactoryType(cfg.DriverMode);
    started->DevNrInp = cfg.RecorderDevice;
    started->Frequency = cfg.Frequency;
    started->BitsPerSample = cfg.Bits;
    started->Channels = cfg.Stereo ? 2 : 1;
    // A loop whose devices do not start stays silent; the recording does not depend on it.
    if (started->Start())
        loop = std::move(started);
}

// Destroys the loop; without one nothing happens.
void TArvRecorderStartForm::StopLoop()
{
    loop.reset();
}

// Frequency, bits and channels are handed over only in StartLoop, so a change needs a new loop.
// The old one must go first, or StartLoop would return at once.
void TArvRecorderStartForm::RestartLoopIfChecked()
{
    if (!cbLoop->isChecked())
        return;
    StopLoop();
    StartLoop();
}
