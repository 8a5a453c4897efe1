/*
 * Shows the settings of a recording about to start and keeps them in cfg, the form's own copy.
 * SetConfig fills the controls through LoadControls; afterwards each handler writes its setting to
 * cfg, and Handled decides whether the event counts as a user's change. Two flags steer that:
 * loading is true while the code sets controls itself, and shown stays false until the form first
 * appears. Format changes also restart the playback loop while its box is checked, and changes of
 * name, target or file format go through CheckFileName, which enables or disables Start. Widgets
 * and rules shared with TRecorderFormControls are reached through controls.
 */
#include "recorder/ArvRecorderStart.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "devices/ArvPlayBackLoop.h"
#include "controls/TransportGlyphs.h"
#include "setup/DlgSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

TArvRecorderStartForm::TArvRecorderStartForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvRecorderStartForm"));
    setWindowTitle(QStringLiteral("#StartAudioRecorder"));
    controls = std::make_unique<TRecorderFormControls>(this);
    // These pointers are shortcuts to widgets that controls created with this form as their owner,
    // so controls has to exist before the layout and the connections below use them.
    coboxFrequency = controls->coboxFrequency;
    coboxStereo = controls->coboxStereo;
    coboxBits = controls->coboxBits;
    coboxTarget = controls->coboxTarget;
    coboxFileFormat = controls->coboxFileFormat;
    edFileName = controls->edFileName;
    BtnSelectFileName = controls->BtnSelectFileName;
    Label1 = NamedComponent(new QLabel(QStringLiteral("#AudioFormat"), this), "Label1");
    lblFileName = NamedComponent(new QLabel(QStringLiteral("#FileName"), this), "lblFileName");
    lblFullFileName = NamedComponent(new QLabel(this), "lblFullFileName");
    RecorderImage = NamedComponent(new QLabel(this), "RecorderImage");
    RecorderImage->setPixmap(QPixmap::fromImage(TransportGlyph(TTransportGlyph::Record, 32)));
    // A QLabel has no clicked signal, so eventFilter watches the picture for mouse releases.
    RecorderImage->installEventFilter(this);
    cbLiveWaveFormDisplay =
        NamedComponent(new QCheckBox(QStringLiteral("#LiveWaveFormDisplay"), this), "cbLiveWaveFormDisplay");
    cbShowDialog = NamedComponent(new QCheckBox(QStringLiteral("#ShowDialog"), this), "cbShowDialog");
    cbLoop = NamedComponent(new QCheckBox(QStringLiteral("#LoopRecordingSignal"), this), "cbLoop");
    BtnStart = NamedComponent(new QPushButton(QStringLiteral("#BtnStart"), this), "BtnStart");
    BtnStart->setDefault(true);
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnCDROM = NamedComponent(new QPushButton(QStringLiteral("CD"), this), "BtnCDROM");
    BtnCDROM->setToolTip(QStringLiteral("#HintBtnCDROM"));
    BtnExtendedSettings = NamedComponent(new QPushButton(QStringLiteral("..."), this), "BtnExtendedSettings");
    BtnExtendedSettings->setToolTip(QStringLiteral("#HintBtnExtendedSettings"));
    EnumFileWarningTimer = new QTimer(this);
    EnumFileWarningTimer->setObjectName(QStringLiteral("EnumFileWarningTimer"));
    // Single shot, and start() begins the second anew, so the warning comes one second after the
    // last edit that started it.
    EnumFileWarningTimer->setSingleShot(true);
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
    controls->TakeTexts(*texts);
    // activated is emitted only for a user's choice, so filling the boxes in code does not reach
    // these handlers. textChanged and toggled below also fire on changes made in code, which is
    // why the loading and shown flags are needed. The setting is passed by reference, so
    // NumberChosen can write straight into cfg.
    connect(coboxFrequency, &QComboBox::activated, this, [this] { NumberChosen(coboxFrequency, "hz", cfg.Frequency); });
    connect(coboxBits, &QComboBox::activated, this, [this] { NumberChosen(coboxBits, "bit", cfg.Bits); });
    connect(coboxStereo, &QComboBox::activated, this, &TArvRecorderStartForm::coboxStereoChange);
    connect(coboxFileFormat, &QComboBox::activated, this, &TArvRecorderStartForm::coboxFileFormatChange);
    connect(coboxTarget, &QComboBox::activated, this, &TArvRecorderStartForm::coboxTargetChange);
    connect(edFileName, &QLineEdit::textChanged, this, &TArvRecorderStartForm::edFileNameChange);
    connect(cbShowDialog, &QCheckBox::toggled, this, [this](bool aOn) {
        cfg.EnterFileName = aOn;
        Handled();
    });
    connect(cbLiveWaveFormDisplay, &QCheckBox::toggled, this, [this](bool aOn) {
        cfg.WaveFormDisplay = aOn;
        Handled();
    });
    // clicked rather than toggled: LoadControls and cbLoopClick set this box in code, and that
    // must not ask for a device again.
    connect(cbLoop, &QCheckBox::clicked, this, &TArvRecorderStartForm::cbLoopClick);
    connect(BtnCDROM, &QPushButton::clicked, this, &TArvRecorderStartForm::BtnCDROMClick);
    connect(BtnSelectFileName, &QPushButton::clicked, this, &TArvRecorderStartForm::BtnSelectFileNameClick);
    connect(BtnExtendedSettings, &QPushButton::clicked, this, &TArvRecorderStartForm::BtnExtendedSettingsClick);
    connect(EnumFileWarningTimer, &QTimer::timeout, this, &TArvRecorderStartForm::EnumFileWarningTimerTimer);
    connect(BtnStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TArvRecorderStartForm::~TArvRecorderStartForm() = default;

std::string TArvRecorderStartForm::GetFileName() const { return controls->FileName(); }

void TArvRecorderStartForm::SetConfig(const TCfg& aCfg)
{
    loading = true;
    cfg = aCfg;
    LoadControls();
    // Cleared only after LoadControls, which may set it. A caller that wants the new settings to
    // count as a change sets the flag again afterwards, as BtnExtendedSettingsClick does.
    cfgChanged = false;
    loading = false;
}

void TArvRecorderStartForm::LoadControls()
{
    if (controls->Load(cfg))
        cfgChanged = true;
    ShowNameControls();
    cbLoop->setChecked(cfg.RecorderPlaybackLoop);
    cbLiveWaveFormDisplay->setChecked(cfg.WaveFormDisplay);
    cbShowDialog->setChecked(cfg.EnterFileName);
    // A loop the settings do not allow is switched off in the box and in cfg alike, so the two
    // agree and no loop is started below.
    if (cbLoop->isChecked() && !TRecorderFormControls::LoopAllowed(cfg)) {
        cbLoop->setChecked(false);
        cfg.RecorderPlaybackLoop = false;
    }
    CheckFileName();
    if (cbLoop->isChecked()) {
        // StartLoop does nothing while a loop exists, so the old one must go first for the new
        // settings to take effect.
        StopLoop();
        StartLoop();
    }
}

void TArvRecorderStartForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    BtnStart->setFocus();
    // From here on edits count as the user's; Handled ignores everything before the first show.
    shown = true;
}

bool TArvRecorderStartForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // A click on the record picture acts as the Start button, but only while Start is enabled.
    // Returning true keeps the event from the label itself.
    if (aWatched == RecorderImage && aEvent->type() == QEvent::MouseButtonRelease && BtnStart->isEnabled()) {
        BtnStart->click();
        return true;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

// Marks the settings as changed and returns true for a user's action. While loading or before the
// first show it returns false, and handlers that test the result then leave cfg alone.
bool TArvRecorderStartForm::Handled()
{
    if (loading || !shown)
        return false;
    cfgChanged = true;
    return true;
}

void TArvRecorderStartForm::ShowNameControls()
{
    const bool file = controls->FileTarget();
    coboxFileFormat->setVisible(file);
    // The name controls need both a file as the target and the setting to enter a name; the format
    // box needs only the file target.
    const bool name = file && cfg.EnterFileName;
    for (QWidget* w : {static_cast<QWidget*>(edFileName), static_cast<QWidget*>(BtnSelectFileName),
                       static_cast<QWidget*>(lblFileName), static_cast<QWidget*>(lblFullFileName)})
        w->setVisible(name);
}

void TArvRecorderStartForm::NumberChosen(const QComboBox* aBox, const char* aUnit, int& aSetting)
{
    if (!Handled())
        return;
    controls->NumberChosen(aBox, aUnit, aSetting);
    // The loop was opened with the old number, so it has to be opened anew.
    RestartLoopIfChecked();
}

void TArvRecorderStartForm::coboxStereoChange()
{
    if (!Handled())
        return;
    // Item 0, or no item at all (-1), means mono; item 1 means stereo.
    cfg.Stereo = coboxStereo->currentIndex() > 0;
    RestartLoopIfChecked();
}

void TArvRecorderStartForm::coboxFileFormatChange()
{
    if (!Handled())
        return;
    controls->FormatChosen(cfg);
    // Should the check rewrite the name field, edFileNameChange would mark the name as edited by
    // the user. Putting the flag back leaves it as it was just before the check.
    const bool edited = fileNameEdited;
    CheckFileName();
    fileNameEdited = edited;
}

void TArvRecorderStartForm::coboxTargetChange()
{
    if (!Handled())
        return;
    controls->TargetChosen(cfg);
    ShowNameControls();
    CheckFileName();
}

void TArvRecorderStartForm::edFileNameChange()
{
    // Only a name ending in a digit, such as "take1", starts the warning timer, and only until the
    // warning has been given once. The test for empty text must come before back(), which needs at
    // least one character.
    if (cfg.EnumFiles && !enumWarned && !edFileName->text().isEmpty() && edFileName->text().back().isDigit())
        EnumFileWarningTimer->start();
    CheckFileName();
    if (shown)
        fileNameEdited = true;
}

void TArvRecorderStartForm::EnumFileWarningTimerTimer()
{
    // Set before asking, so edits handled while the question is still open do not start the timer
    // again.
    enumWarned = true;
    controls->AskEnumWarning();
}

void TArvRecorderStartForm::CheckFileName()
{
    const bool valid = controls->CheckFileName(cfg, lblFullFileName);
    // A file recording needs a name it can make.
    BtnStart->setEnabled(valid || !controls->FileTarget());
}

void TArvRecorderStartForm::BtnCDROMClick()
{
    TRecorderFormControls::SetCDFormat(cfg);
    const bool wasShown = shown;
    // Keeps the handlers that fire during the reload from counting as user input. Handled
    // therefore reports nothing, and cfgChanged is set by hand at the end.
    loading = true;
    LoadControls();
    loading = false;
    shown = wasShown;
    cfgChanged = true;
}

void TArvRecorderStartForm::BtnSelectFileNameClick()
{
    // A newly selected name may be warned about again.
    enumWarned = false;
    if (controls->SelectFileName(cfg))
        cfgChanged = true;
    CheckFileName();
}

void TArvRecorderStartForm::BtnExtendedSettingsClick()
{
    TDlgSetup dialog(this);
    dialog.OpenMode = 2;   // the recorder page alone
    dialog.AllMainPages = false;
    dialog.AllAudioPages = false;
    // The dialog edits its own copy, so leaving it without accepting changes nothing here.
    dialog.Cfg = cfg;
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TCfg result = dialog.Cfg;
    SetConfig(result);
    cfgChanged = true;
}

void TArvRecorderStartForm::cbLoopClick()
{
    cfg.RecorderPlaybackLoop = cbLoop->isChecked();
    Handled();
    // Switching off ends the loop at once. Switching on first needs a device: if ChooseLoopDevice
    // returns false, the box and cfg both go back to off and nothing is started.
    if (!cbLoop->isChecked()) {
        StopLoop();
        return;
    }
    if (!TRecorderFormControls::ChooseLoopDevice(this, cbLoop, cfg)) {
        cbLoop->setChecked(false);
        cfg.RecorderPlaybackLoop = false;
        return;
    }
    StartLoop();
}

void TArvRecorderStartForm::StartLoop()
{
    // Keeps a running loop as it is. If the call yields no loop, the pointer stays empty and a
    // later call tries again.
    if (!loop)
        loop = TRecorderFormControls::StartLoop(this, cfg);
}

void TArvRecorderStartForm::StopLoop() { loop.reset(); }

void TArvRecorderStartForm::RestartLoopIfChecked()
{
    if (!cbLoop->isChecked())
        return;
    // Stopping first destroys the old loop before another is opened; without it StartLoop would
    // keep the one with the old format.
    StopLoop();
    StartLoop();
}
