/*
 * Edits the bound settings record directly and turns the transport buttons into commands for the
 * main window. A user's change passes Handled, is written to the record, and then FormatChanged
 * either restarts the playback loop or checks the file name again. Commands go out through Send,
 * which raises a busy flag so that ShowRunning and SetMonitoring ignore calls coming back
 * meanwhile, while ShowStopped still gets through. The wizard's own loop and the main window's
 * monitoring take turns: StartLoop makes no loop while Monitoring is true. SetConfig must come
 * first, since most handlers use the record without testing for it.
 */
#include "recorder/ArvRecorderWizard.h"

#include "controls/DrawingRoutines.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "devices/ArvPlayBackLoop.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvUtils.h"
#include "recorder/RecorderFormControls.h"
#include "controls/TransportGlyphs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

// Both timers are single shot and start again at each keystroke, so this is the quiet time after
// the last one, not a period.
constexpr int NameCheckDelayMs = 1000;
constexpr int WizardGrey = 221;

// The object name doubles as the text key: "BtnStop" gives a button named BtnStop with the caption
// "#BtnStop", which the text adapter later replaces.
QPushButton* WizardButton(QWidget* aOwner, const char* aName, bool aToggle)
{
    auto* button = NamedComponent(new QPushButton(QString("#") + aName, aOwner), aName);
    button->setCheckable(aToggle);
    return button;
}

}   // namespace

TArvRecorderWizardForm::TArvRecorderWizardForm(QWidget* aOwner)
    : QWidget(aOwner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ArvRecorderWizardForm"));
    setWindowTitle(QStringLiteral("#caption"));
    // Closing destroys the window, so a pointer held elsewhere must be dropped by the time
    // OnCloseNotify returns.
    setAttribute(Qt::WA_DeleteOnClose);
    // Made first, because the layout below places the combo boxes, name field and select button
    // that this object creates.
    controls = std::make_unique<TRecorderFormControls>(this);
    Image1 = NamedComponent(new QLabel(this), "Image1");
    ShowProgramPicture(Image1, "wizardsmall2.jpg");
    Label4 = NamedComponent(new QLabel(QStringLiteral("#RecorderWizardCaption"), this), "Label4");
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label1 = NamedComponent(new QLabel(QStringLiteral("#AudioFormat"), this), "Label1");
    RecorderImage = NamedComponent(new QLabel(this), "RecorderImage");
    RecorderImage->setPixmap(QPixmap::fromImage(TransportGlyph(TTransportGlyph::Record, 32)));
    RecorderImage->setToolTip(QStringLiteral("#BtnStart"));
    // A label has no clicked signal; eventFilter turns a mouse release on the picture into a click
    // on BtnStart.
    RecorderImage->installEventFilter(this);
    // Escape anywhere in the wizard closes it, also from a field that keeps its other keys.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close, Qt::WidgetWithChildrenShortcut);
    TimeLabel = NamedComponent(new QLabel(QStringLiteral("00:00"), this), "TimeLabel");
    QFont large = TimeLabel->font();
    large.setPointSize(large.pointSize() * 2);
    TimeLabel->setFont(large);
    BtnLevel = WizardButton(this, "BtnLevel", true);
    BtnStart = WizardButton(this, "BtnStart", true);
    BtnStop = WizardButton(this, "BtnStop", false);
    BtnPause = WizardButton(this, "BtnPause", true);
    BtnPause->setEnabled(false);
    BtnMixer = WizardButton(this, "BtnMixer", false);
    BtnExtendedSettings = WizardButton(this, "BtnExtendedSettings", false);
    BtnCDROM = NamedComponent(new QPushButton(QStringLiteral("CD"), this), "BtnCDROM");
    BtnCDROM->setToolTip(QStringLiteral("#HintBtnCDROM"));
    lblFileName = NamedComponent(new QLabel(QStringLiteral("#FileName"), this), "lblFileName");
    lblTargetFileName = NamedComponent(new QLabel(this), "lblTargetFileName");
    lblTargetFileName->setWordWrap(true);
    cbLiveWaveDisplay =
        NamedComponent(new QCheckBox(QStringLiteral("#LiveWaveFormDisplay"), this), "cbLiveWaveDisplay");
    cbQueryOverwrite = NamedComponent(new QCheckBox(QStringLiteral("#QueryOverwrite"), this), "cbQueryOverwrite");
    cbLoop = NamedComponent(new QCheckBox(QStringLiteral("#LoopRecordingSignal"), this), "cbLoop");
    FileNameChangedTimer = new QTimer(this);
    FileNameChangedTimer->setObjectName(QStringLiteral("FileNameChangedTimer"));
    FileNameChangedTimer->setSingleShot(true);
    FileNameChangedTimer->setInterval(NameCheckDelayMs);
    EnumFileWarningTimer = new QTimer(this);
    EnumFileWarningTimer->setObjectName(QStringLiteral("EnumFileWarningTimer"));
    EnumFileWarningTimer->setSingleShot(true);
    EnumFileWarningTimer->setInterval(NameCheckDelayMs);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 1, 4);
    grid->addWidget(Label4, 1, 0, 1, 4);
    grid->addWidget(RecorderImage, 2, 0, 2, 1);
    grid->addWidget(TimeLabel, 2, 1, 2, 1);
    auto* transport = new QHBoxLayout;
    for (QPushButton* b : {BtnLevel, BtnStart, BtnPause, BtnStop})
        transport->addWidget(b);
    grid->addLayout(transport, 2, 2, 1, 2);
    auto* tools = new QHBoxLayout;
    tools->addStretch();
    tools->addWidget(BtnMixer);
    tools->addWidget(BtnExtendedSettings);
    grid->addLayout(tools, 3, 2, 1, 2);
    grid->addWidget(Label1, 4, 0, 1, 4);
    auto* format = new QHBoxLayout;
    // The casts give the list one element type, without which the loop over different widget
    // classes would not compile.
    for (QWidget* w : {static_cast<QWidget*>(controls->coboxFrequency), static_cast<QWidget*>(controls->coboxStereo),
                       static_cast<QWidget*>(controls->coboxBits), static_cast<QWidget*>(BtnCDROM)})
        format->addWidget(w);
    grid->addLayout(format, 5, 0, 1, 4);
    grid->addWidget(controls->coboxTarget, 6, 0, 1, 2);
    grid->addWidget(controls->coboxFileFormat, 6, 2, 1, 2);
    grid->addWidget(lblFileName, 7, 0);
    grid->addWidget(controls->edFileName, 7, 1, 1, 2);
    grid->addWidget(controls->BtnSelectFileName, 7, 3);
    grid->addWidget(lblTargetFileName, 8, 0, 1, 4);
    grid->addWidget(cbLiveWaveDisplay, 9, 0, 1, 4);
    grid->addWidget(cbQueryOverwrite, 10, 0, 1, 4);
    grid->addWidget(cbLoop, 11, 0, 1, 4);

    // The adapter comes after all captions are set, and TakeTexts after the adapter it reads from.
    texts = new TTxtRscAdapter(this, "arvrecorderwizard.txr");
    controls->TakeTexts(*texts);
    // These three are kept because the caption of BtnStart changes with the state: start when
    // idle, stop while recording, resume while paused.
    textStop = texts->Text("BtnStop");
    textStart = texts->Text("BtnStart");
    textResume = texts->Text("BtnResume");

    connect(BtnStart, &QPushButton::clicked, this, &TArvRecorderWizardForm::BtnStartClick);
    connect(BtnStop, &QPushButton::clicked, this, &TArvRecorderWizardForm::BtnStopClick);
    connect(BtnPause, &QPushButton::clicked, this, &TArvRecorderWizardForm::BtnPauseClick);
    connect(BtnLevel, &QPushButton::clicked, this, &TArvRecorderWizardForm::BtnLevelClick);
    connect(BtnMixer, &QPushButton::clicked, this, [this] { Send(TArvRecorderWizardCommand::rwzMixer); });
    connect(BtnExtendedSettings, &QPushButton::clicked, this, [this] { Send(TArvRecorderWizardCommand::rwzExtended); });
    connect(BtnCDROM, &QPushButton::clicked, this, &TArvRecorderWizardForm::BtnCDROMClick);
    // QComboBox::activated comes only from the user's choice, not from a selection set in code.
    // Rate, bits and channels shape the sound itself, so these three boxes ask FormatChanged to
    // restart the loop.
    connect(controls->coboxFrequency, &QComboBox::activated, this, [this] {
        if (Handled())
            controls->NumberChosen(controls->coboxFrequency, "hz", cfg->Frequency);
        FormatChanged(true);
    });
    connect(controls->coboxBits, &QComboBox::activated, this, [this] {
        if (Handled())
            controls->NumberChosen(controls->coboxBits, "bit", cfg->Bits);
        FormatChanged(true);
    });
    connect(controls->coboxStereo, &QComboBox::activated, this, [this] {
        // The first item, index 0, is stored as false; a higher index as true.
        if (Handled())
            cfg->Stereo = controls->coboxStereo->currentIndex() > 0;
        FormatChanged(true);
    });
    // File format and target leave the sound alone but affect the file name, so these two pass
    // false and get a name check instead of a loop restart.
    connect(controls->coboxFileFormat, &QComboBox::activated, this, [this] {
        if (Handled())
            controls->FormatChosen(*cfg);
        FormatChanged(false);
    });
    connect(controls->coboxTarget, &QComboBox::activated, this, [this] {
        if (Handled())
            controls->TargetChosen(*cfg);
        FormatChanged(false);
    });
    connect(controls->edFileName, &QLineEdit::textChanged, this, &TArvRecorderWizardForm::edFileNameChange);
    connect(controls->BtnSelectFileName, &QPushButton::clicked, this, [this] {
        // A name picked through the button may bring up the warning about a closing digit again.
        enumWarned = false;
        if (controls->SelectFileName(*cfg))
            cfgChanged = true;
        // Checks at once and stops the timer that a changed text has just started, so the same
        // name is not checked again a second later.
        FileNameChangedTimerTimer();
    });
    // Unlike clicked, toggled also comes from setChecked, so filling the boxes in LoadControls
    // ends up here; Handled sorts those calls out.
    connect(cbLiveWaveDisplay, &QCheckBox::toggled, this, [this](bool aOn) {
        if (Handled())
            cfg->WaveFormDisplay = aOn;
    });
    connect(cbQueryOverwrite, &QCheckBox::toggled, this, [this](bool aOn) {
        if (!loading && shown)
            cfg->QueryOverwrite = aOn;
    });
    // Uses clicked, so the setChecked(false) after a refused loop does not call cbLoopClick again.
    connect(cbLoop, &QCheckBox::clicked, this, &TArvRecorderWizardForm::cbLoopClick);
    connect(FileNameChangedTimer, &QTimer::timeout, this, &TArvRecorderWizardForm::FileNameChangedTimerTimer);
    connect(EnumFileWarningTimer, &QTimer::timeout, this, [this] {
        // Raised before the question, so that edFileNameChange does not start this timer again
        // until a name is picked through the select button.
        enumWarned = true;
        controls->AskEnumWarning();
    });
}

// Defined here, where the loop and control classes are complete types; the header only declares
// them, and unique_ptr needs the full class to delete it.
TArvRecorderWizardForm::~TArvRecorderWizardForm() = default;

// Keeps the earlier busy value instead of simply clearing it, so nested sends work: an inner call
// finds true and puts true back, and only the outermost one returns the flag to false.
void TArvRecorderWizardForm::Send(TArvRecorderWizardCommand aCommand)
{
    // The main window's display calls made while it answers are its own echo: they are ignored.
    const bool wasBusy = std::exchange(busy, true);
    if (OnCommand)
        OnCommand(aCommand);
    busy = wasBusy;
}

// Without a callback the answer is false, and the wizard then runs its own loop.
bool TArvRecorderWizardForm::Monitoring() const { return MainWindowMonitoring && MainWindowMonitoring(); }

// Only the address of the record is kept, so the record must outlive the wizard's use of it. The
// loading flag stops the check boxes from writing back while they are filled, and the window is
// shown last, since edits count only after showEvent has set shown.
void TArvRecorderWizardForm::SetConfig(TCfg& aCfg)
{
    cfg = &aCfg;
    loading = true;
    LoadControls();
    loading = false;
    show();
}

// Callers raise the loading flag around this call. It may change the record as well as read it: a
// true result from Load counts as a change, and a loop that is not allowed is switched off in the
// record too.
void TArvRecorderWizardForm::LoadControls()
{
    if (controls->Load(*cfg))
        cfgChanged = true;
    const bool file = controls->FileTarget();
    controls->coboxFileFormat->setVisible(file);
    controls->CheckFileName(*cfg, lblTargetFileName);
    cbLiveWaveDisplay->setChecked(cfg->WaveFormDisplay);
    cbQueryOverwrite->setChecked(cfg->QueryOverwrite);
    cbLoop->setChecked(cfg->RecorderPlaybackLoop);
    // The loop cannot share the recording's low-latency device: refused without a word here.
    if (cbLoop->isChecked() && !TRecorderFormControls::LoopAllowed(*cfg)) {
        cbLoop->setChecked(false);
        cfg->RecorderPlaybackLoop = false;
    }
    // A restart and not a plain start, because BtnCDROMClick also comes through here with a loop
    // that may still run on the old format.
    if (cbLoop->isChecked())
        RestartLoop(true);
}

// Not a pure test: a true result also marks the record as changed. Handlers call it once, just
// before they write a setting, and skip the write on false.
bool TArvRecorderWizardForm::Handled()
{
    if (loading || !shown)
        return false;
    cfgChanged = true;
    return true;
}

// Repeats the test of Handled without marking a change, because the handlers call it whether or
// not they wrote something.
void TArvRecorderWizardForm::FormatChanged(bool aRestartLoop)
{
    if (loading || !shown)
        return;
    controls->coboxFileFormat->setVisible(controls->FileTarget());
    if (aRestartLoop) {
        if (cbLoop->isChecked())
            RestartLoop(true);
    } else {
        FileNameChangedTimerTimer();
    }
}

void TArvRecorderWizardForm::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    BtnStart->setFocus();
    // Set last, so nothing that happens while the window first appears is taken for a user's edit.
    shown = true;
}

void TArvRecorderWizardForm::paintEvent(QPaintEvent* aEvent)
{
    QPainter canvas(this);
    PaintGreyGradient(canvas, width(), height(), WizardGrey, 255);
    QWidget::paintEvent(aEvent);
}

void TArvRecorderWizardForm::closeEvent(QCloseEvent* aEvent)
{
    // The notice goes out first, while CfgChanged and the controls can still be read. StopLoop
    // comes before OnCommand is cleared, because it may still have to send stop and level to a
    // main window that is monitoring.
    if (OnCloseNotify)
        OnCloseNotify(*this);
    StopLoop(true);
    // Nothing reaches the main window once it has forgotten the wizard.
    OnCommand = nullptr;
    aEvent->accept();
}

bool TArvRecorderWizardForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == RecorderImage && aEvent->type() == QEvent::MouseButtonRelease && BtnStart->isEnabled()) {
        // click() toggles the checkable button and emits clicked, so the picture takes exactly the
        // path of BtnStart. A disabled BtnStart disables the picture too.
        BtnStart->click();
        return true;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

// Start, pause, stop and the mixer are left out, as they stay of use during a recording. BtnLevel
// is in the list, so monitoring cannot be switched on from here while the settings are locked.
void TArvRecorderWizardForm::EnableSettings(bool aEnable)
{
    for (QWidget* w :
         {static_cast<QWidget*>(controls->coboxFrequency), static_cast<QWidget*>(controls->coboxBits),
          static_cast<QWidget*>(controls->coboxStereo), static_cast<QWidget*>(controls->coboxTarget),
          static_cast<QWidget*>(controls->coboxFileFormat), static_cast<QWidget*>(BtnExtendedSettings),
          static_cast<QWidget*>(BtnLevel), static_cast<QWidget*>(BtnCDROM), static_cast<QWidget*>(cbLiveWaveDisplay),
          static_cast<QWidget*>(cbQueryOverwrite), static_cast<QWidget*>(cbLoop),
          static_cast<QWidget*>(controls->edFileName), static_cast<QWidget*>(controls->BtnSelectFileName)})
        w->setEnabled(aEnable);
}

void TArvRecorderWizardForm::ShowStartText(const QString& aText)
{
    BtnStart->setText(aText);
    RecorderImage->setToolTip(aText);
}

void TArvRecorderWizardForm::SetRecordTime(int64_t aMs)
{
    // Redraws only when the whole second changes: 1500 ms and 1999 ms both give 1, so the second
    // call returns here. The starting value of -1 lets a first time of 0 ms through.
    if (aMs / 1000 == lastSecond)
        return;
    lastSecond = aMs / 1000;
    TimeLabel->setText(QString::fromStdString(FormatMinSec(aMs)));
}

void TArvRecorderWizardForm::ShowRecording() { ShowRunning(false); }

void TArvRecorderWizardForm::ShowPaused() { ShowRunning(true); }

// Ignored while a command of the wizard is under way, since the click handler sets the buttons
// itself. BtnStart stays down even when paused; BtnStartClick tells the two states apart by
// BtnPause. The focus goes to the likely next step: resume when paused, stop when recording.
void TArvRecorderWizardForm::ShowRunning(bool aPaused)
{
    if (busy)
        return;
    EnableSettings(false);
    BtnLevel->setChecked(false);
    BtnStart->setEnabled(true);
    BtnStart->setChecked(true);
    BtnPause->setEnabled(true);
    BtnPause->setChecked(aPaused);
    ShowStartText(aPaused ? textResume : textStop);
    (aPaused ? BtnStart : BtnStop)->setFocus();
}

// Has no busy test on purpose: a start refused during Send must reach this method, because
// BtnStartClick afterwards reads from BtnStart whether the recording runs. Setting the buttons
// here emits no clicked, so no command goes out.
void TArvRecorderWizardForm::ShowStopped()
{
    EnableSettings(true);
    for (QPushButton* b : {BtnLevel, BtnStart, BtnPause})
        b->setChecked(false);
    BtnPause->setEnabled(false);
    BtnLevel->setEnabled(true);
    ShowStartText(textStart);
    BtnStart->setFocus();
    if (cbLoop->isChecked())
        RestartLoop(true);
}

// Monitoring takes over from the wizard's loop, which must end first, and the loop returns when
// monitoring ends. Both calls pass false, since commands sent from here would restart the very
// monitoring being reported.
void TArvRecorderWizardForm::SetMonitoring(bool aValue)
{
    if (busy)
        return;
    if (aValue)
        StopLoop(false);
    BtnLevel->setChecked(aValue);
    if (!aValue && cbLoop->isChecked())
        RestartLoop(false);
}

void TArvRecorderWizardForm::StopPlaybackLoop() { StopLoop(false); }

// A checkable button has already toggled when clicked arrives, so isChecked gives the new state:
// down from idle means start, up from recording means stop. From pause the click has also raised
// the button, so the resume branch comes first and presses it down again.
void TArvRecorderWizardForm::BtnStartClick()
{
    if (BtnPause->isChecked()) {   // resume
        BtnStart->setChecked(true);
        ShowStartText(textStop);
        BtnPause->setChecked(false);
        Send(TArvRecorderWizardCommand::rwzStart);
        return;
    }
    if (!BtnStart->isChecked()) {   // stop
        Send(TArvRecorderWizardCommand::rwzStop);
        ShowStopped();
        return;
    }
    BtnLevel->setEnabled(false);
    BtnPause->setEnabled(true);
    // A name typed within the last second has not been checked yet. Checking it now makes the Tag
    // and hint read below belong to the present text.
    if (FileNameChangedTimer->isActive())
        FileNameChangedTimerTimer();
    // A file recording needs a name it can make; a refused start leaves the buttons idle.
    if (controls->FileTarget() && controls->edFileName->property("Tag").toInt() == 1) {
        QMessageBox::critical(this, windowTitle(), controls->edFileName->toolTip());
        BtnStart->setChecked(false);
        BtnPause->setEnabled(false);
        BtnLevel->setEnabled(true);
        return;
    }
    // The wizard's own loop has to be gone before the main window is told to record.
    StopLoop(true);
    Send(TArvRecorderWizardCommand::rwzStart);
    // The main window's own display calls came while the command ran and were passed over; a
    // start it refused has shown the stopped state already.
    if (BtnStart->isChecked()) {
        EnableSettings(false);
        ShowStartText(textStop);
    }
}

void TArvRecorderWizardForm::BtnStopClick()
{
    // One stop command ends recording and monitoring alike. BtnStart and the locked settings are
    // not reset here; that is left to ShowStopped, which works even while the command is running.
    BtnLevel->setChecked(false);
    RecorderImage->setToolTip(BtnStart->text());
    BtnPause->setEnabled(false);
    BtnLevel->setEnabled(true);
    Send(TArvRecorderWizardCommand::rwzStop);
    (BtnStart->isEnabled() ? BtnStart : BtnStop)->setFocus();
    if (cbLoop->isChecked())
        RestartLoop(true);
}

void TArvRecorderWizardForm::BtnPauseClick()
{
    // Pause has toggled before the click arrives: down asks for a pause, up sends the start
    // command, which also resumes.
    Send(BtnPause->isChecked() ? TArvRecorderWizardCommand::rwzPause : TArvRecorderWizardCommand::rwzStart);
}

// Going down, the loop ends before the level command, so that the two do not run together. Going
// up, monitoring is stopped first and then the loop may return.
void TArvRecorderWizardForm::BtnLevelClick()
{
    if (BtnLevel->isChecked()) {
        StopLoop(true);
        BtnPause->setEnabled(false);
        Send(TArvRecorderWizardCommand::rwzLevel);
        return;
    }
    Send(TArvRecorderWizardCommand::rwzStop);
    if (cbLoop->isChecked())
        RestartLoop(true);
}

// The new format goes into the record first and the controls are filled again from there. The
// loading flag keeps the boxes from writing back, and LoadControls restarts a checked loop on the
// new format.
void TArvRecorderWizardForm::BtnCDROMClick()
{
    TRecorderFormControls::SetCDFormat(*cfg);
    cfgChanged = true;
    loading = true;
    LoadControls();
    loading = false;
}

// The setting is written before the device choice, which receives the record. If the choice fails,
// both the box and the setting are taken back, and the last branch then stops a loop instead of
// starting one.
void TArvRecorderWizardForm::cbLoopClick()
{
    cfgChanged = true;
    cfg->RecorderPlaybackLoop = cbLoop->isChecked();
    if (cbLoop->isChecked() && !TRecorderFormControls::ChooseLoopDevice(this, cbLoop, *cfg)) {
        cbLoop->setChecked(false);
        cfg->RecorderPlaybackLoop = false;
    }
    if (cbLoop->isChecked())
        StartLoop(true);
    else
        StopLoop(true);
}

void TArvRecorderWizardForm::edFileNameChange()
{
    // The warning is for names that end in a digit while files are numbered: "Take1" starts the
    // timer, "Take" does not. The test for an empty text must come before back(), which needs at
    // least one character.
    if (cfg && cfg->EnumFiles && !enumWarned && !controls->edFileName->text().isEmpty() &&
        controls->edFileName->text().back().isDigit())
        EnumFileWarningTimer->start();
    FileNameChangedTimer->start();
}

// Runs from the timer and also directly, before a start or after a choice, so it first stops a
// pending run. Only a name that passes the check is written as the recorder's name; a refused one
// leaves the stored name as it was.
void TArvRecorderWizardForm::FileNameChangedTimerTimer()
{
    FileNameChangedTimer->stop();
    if (!cfg)
        return;
    if (controls->CheckFileName(*cfg, lblTargetFileName))
        WriteRecorderFileName(controls->FileName());
    controls->edFileName->update();
}

// An existing loop is left as it is, so changed settings take effect only through RestartLoop.
// With monitoring on and aCommands false nothing happens at all.
void TArvRecorderWizardForm::StartLoop(bool aCommands)
{
    // The main window's monitoring plays the loop itself: it starts again on the new settings.
    if (Monitoring()) {
        if (aCommands) {
            Send(TArvRecorderWizardCommand::rwzStop);
            Send(TArvRecorderWizardCommand::rwzLevel);
        }
        return;
    }
    if (!loop)
        loop = TRecorderFormControls::StartLoop(this, *cfg);
}

// Resetting an empty pointer does nothing, so this may be called with no loop running. If the main
// window is monitoring, the pair of commands does not end the monitoring but makes it start
// afresh.
void TArvRecorderWizardForm::StopLoop(bool aCommands)
{
    loop.reset();
    if (aCommands && Monitoring()) {
        Send(TArvRecorderWizardCommand::rwzStop);
        Send(TArvRecorderWizardCommand::rwzLevel);
    }
}

void TArvRecorderWizardForm::RestartLoop(bool aCommands)
{
    // One stop and one new start of the main window's monitoring are enough.
    StopLoop(false);
    StartLoop(aCommands);
}
