/*
 * Builds the common window of the filters and carries a run through it. ExecuteRun arranges the
 * window, hands the filter's body a TFilterRun and keeps the result. ReportProgress is where a run
 * meets the user: it handles waiting messages, holds while paused, updates the displays and
 * returns false once the run is cancelled. Pausing and waiting for an answer both sit in a nested
 * event loop, reached through runWait, which cancelling, resuming or answering must quit. Settings
 * pass through the profile manager, whose callbacks lead back to LoadSettings and SaveSettings.
 */
#include "filters/base/ArvFilterForm.h"

#include "filters/base/ArvFilterCfgManager.h"
#include "foundation/ArvCfg.h"
#include "controls/ArvProgressBar.h"
#include "foundation/ArvUtils.h"
#include "controls/Handman.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/WindowOnScreen.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace {

constexpr int FormWidth = 420;
constexpr int ProgressPanelHeight = 76;

QLabel* MakeLabel(QWidget* aParent, const char* aName, const QString& aText = {})
{
    auto* label = new QLabel(aText, aParent);
    label->setObjectName(QString::fromLatin1(aName));
    return label;
}

QLabel* MakePicture(QWidget* aParent, const char* aName, const QImage& aImage)
{
    QLabel* label = MakeLabel(aParent, aName);
    label->setPixmap(QPixmap::fromImage(aImage));
    label->hide();
    return label;
}

// The steady clock is not moved by changes of the system time. 32 bits of milliseconds wrap after
// about 49.7 days; a difference taken in uint32_t stays right across one wrap.
uint32_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Without any screen a plain 1024 by 768 area stands in, so that callers always get a rectangle to
// place the window in.
QRect ScreenWorkArea(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}   // namespace

bool TFilterForm::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // The form paints the box itself; returning true keeps the event from the box's own paint
    // handling.
    if (aWatched == InfoPaintBox && aEvent->type() == QEvent::Paint) {
        InfoPaintBoxPaint();
        return true;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

TFilterForm::TFilterForm(QWidget* aOwner)
    : QDialog(aOwner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(QStringLiteral("Aurivestra - Filter Form"));

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    DesktopPanel = new QWidget(this);
    DesktopPanel->setObjectName(QStringLiteral("DesktopPanel"));
    formLayout->addWidget(DesktopPanel);
    auto* desktopLayout = new QVBoxLayout(DesktopPanel);
    desktopLayout->setContentsMargins(0, 0, 0, 0);
    desktopLayout->setSpacing(0);

    InfoPanel = new QWidget(DesktopPanel);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    auto* infoLayout = new QVBoxLayout(InfoPanel);
    infoLayout->setContentsMargins(2, 2, 2, 2);
    InfoPaintBox = new QWidget(InfoPanel);
    InfoPaintBox->setObjectName(QStringLiteral("InfoPaintBox"));
    InfoPaintBox->setMinimumHeight(24);
    InfoPaintBox->installEventFilter(this);
    infoLayout->addWidget(InfoPaintBox);
    const QImage man = MakeHandManPicture();
    std::array<QImage, 4> tape;
    for (int i = 0; i < 4; ++i)
        tape[size_t(i)] = MakeTapePicture(i);
    MakePicture(InfoPanel, "imgtape0", tape[0]);
    MakePicture(InfoPanel, "imgtape1", tape[1]);
    MakePicture(InfoPanel, "imgtape2", tape[2]);
    MakePicture(InfoPanel, "imgtape3", tape[3]);
    MakePicture(InfoPanel, "imgMan", man);
    desktopLayout->addWidget(InfoPanel, 1);

    ProgressBarPanel = new QWidget(DesktopPanel);
    ProgressBarPanel->setObjectName(QStringLiteral("ProgressBarPanel"));
    ProgressBarPanel->setFixedHeight(ProgressPanelHeight);
    ProgressBarPanel->setMinimumWidth(FormWidth);
    desktopLayout->addWidget(ProgressBarPanel);
    ProgressGauge = new QProgressBar(ProgressBarPanel);
    ProgressGauge->setObjectName(QStringLiteral("ProgressGauge"));
    ProgressGauge->setRange(0, 100);
    ProgressGauge->setValue(0);
    ProgressGauge->setTextVisible(false);
    ProgressGauge->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    ProgressGauge->setGeometry(8, 6, FormWidth - 16, 14);
    StatusPanel = MakeLabel(ProgressBarPanel, "StatusPanel");
    StatusPanel->setGeometry(8, 26, 190, 17);
    PositionPanel = MakeLabel(ProgressBarPanel, "PositionPanel");
    PositionPanel->setGeometry(8, 50, 80, 17);
    ETAPanel = MakeLabel(ProgressBarPanel, "ETAPanel", QStringLiteral("#ETA"));
    ETAPanel->setGeometry(92, 50, 106, 17);
    BusyPanel = new THandleManPanel(ProgressBarPanel);
    BusyPanel->setObjectName(QStringLiteral("BusyPanel"));
    BusyPanel->SetPictures(man, tape);
    // QRect::right() is one less than left plus width, hence the + 1: 197 + 1 + 8 puts the panel
    // at x = 206. Its top is 26 + 13 = 39, which leaves 37 of the 76 pixels for its height.
    const int busyTop = StatusPanel->geometry().top() + 13;
    BusyPanel->setGeometry(StatusPanel->geometry().right() + 1 + 8, busyTop, 73, ProgressPanelHeight - busyTop);
    BtnPause = new TVclxButton(ProgressBarPanel);
    BtnPause->setObjectName(QStringLiteral("BtnPause"));
    BtnPause->setText(QStringLiteral("Pause"));
    BtnPause->SetGroupIndex(1);   // latches down and can be released again
    BtnPause->SetAllowAllUp(true);
    BtnPause->setGeometry(FormWidth - 184, 34, 84, 30);
    BtnCancel = new TVclxButton(ProgressBarPanel);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setText(QStringLiteral("#Cancel"));
    BtnCancel->setGeometry(FormWidth - 92, 34, 84, 30);
    connect(BtnPause, &QPushButton::clicked, this, &TFilterForm::BtnPauseClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });

    generalTexts = new TTxtRscAdapter(this, "arvgeneral.txr");
    // Has to be taken before ResetProgress first clears the label; ReportProgress puts it in front
    // of the time left.
    etaCaption = ETAPanel->text().left(31);

    // The manager is a child of the form and is deleted with it, so the callbacks may hold this.
    // Section stays unset here; each method that loads or saves fills it in first.
    cfgManager = new TFilterCfgManager(this);
    TFilterCfgProfiles& profiles = cfgManager->Profiles();
    profiles.FileName = ConfigFileName();
    profiles.OnLoad = [this](const TCustomIniReader& aIni, const std::string& aSection) {
        LoadSettings(aIni, aSection);
    };
    profiles.OnSave = [this](TCustomIniFile& aIni, const std::string& aSection) { SaveSettings(aIni, aSection); };
}

TFilterForm::~TFilterForm() = default;

TProgressBarForm* TFilterForm::ProgressWindow() const { return progressWindow; }

// The index counts within the panel's layout, where the paint box starts out alone: 0 places the
// new panel above it, 1 below it.
void TFilterForm::AddToInfoPanel(QWidget* aPanel, int aIndex)
{
    aPanel->setParent(InfoPanel);
    static_cast<QVBoxLayout*>(InfoPanel->layout())->insertWidget(aIndex, aPanel);
}

// The old state is read before the panel is hidden. isHidden() is asked because isVisible() is
// also false for a panel whose window is not shown yet, and the destructor would then hide it for
// good.
TFilterForm::TProgressOnlyLayout::TProgressOnlyLayout(TFilterForm& aForm)
    : form(aForm), infoVisible(!aForm.InfoPanel->isHidden()), height(aForm.height())
{
    form.InfoPanel->hide();
    form.adjustSize();
    form.CenterOnProgressArea();
}

TFilterForm::TProgressOnlyLayout::~TProgressOnlyLayout()
{
    form.InfoPanel->setVisible(infoVisible);
    // Restores the height alone; a width changed in the meantime is kept.
    form.resize(form.width(), height);
}

std::vector<std::string> TFilterForm::GetProfileNames(bool aWithPresets) const
{
    return cfgManager->GetProfileNames(aWithPresets);
}

void TFilterForm::SetChannelEnabled(int aChannel, bool aOn)
{
    // Other channel numbers are ignored here and read as disabled in IsChannelEnabled, so the
    // two-element array is not overrun.
    if (aChannel == 0 || aChannel == 1)
        channelEnabled[size_t(aChannel)] = aOn;
}

bool TFilterForm::IsChannelEnabled(int aChannel) const
{
    return (aChannel == 0 || aChannel == 1) && channelEnabled[size_t(aChannel)];
}

void TFilterForm::WriteFrame(int64_t aIndex, TStereoSample aFrame)
{
    if (Job.Store)
        MakeRun().WriteFrame(aIndex, aFrame);
}

uint32_t TFilterForm::Now() const { return clock ? clock() : SteadyMilliseconds(); }

void TFilterForm::SetProgressRange(int aLow, int aHigh) { meter.SetProgressRange(aLow, aHigh); }

void TFilterForm::SetProgressPlacement(QWidget* aMainForm, int aProgressBarPosition)
{
    mainForm = aMainForm;
    progressBarPosition = aProgressBarPosition;
}

void TFilterForm::StartAnimation(bool aOn) { BusyPanel->SetActive(aOn); }

void TFilterForm::FreeProgressWindow()
{
    // Deleted later: the window may be the sender of the event being handled.
    if (TProgressBarForm* w = progressWindow) {
        // The pointer is cleared before hide(), so anything that looks at it while the window is
        // being hidden finds none.
        progressWindow = nullptr;
        w->hide();
        w->deleteLater();
    }
}

void TFilterForm::ResetProgress(int64_t aPosition)
{
    const int low = meter.ProgressLow();
    // This can open the progress window, which is freed again at the end; the next change of the
    // percentage makes a new one.
    SetProgress(low);
    if (Job.OnProgress)
        Job.OnProgress(*this, low);
    StatusPanel->clear();
    PositionPanel->clear();
    ETAPanel->clear();
    meter.Restart(Now(), aPosition);
    // Makes the next ReportProgress that handles messages decide anew whether the animation runs.
    animationStarted = false;
    // Only the opening call forgets a cancel: after the closing call a caller can still tell
    // that the run it just made was cancelled.
    if (aPosition >= 0)
        cancelled = false;
    StartAnimation(false);
    FreeProgressWindow();
}

// Called by a run as it goes along, and a false result asks it to stop. It touches widgets, so it
// has to be called on the GUI thread.
bool TFilterForm::ReportProgress(std::string_view aText, int64_t aPosition)
{
    meter.SetRange(Range());
    if (paused) {
        StatusPanel->setText(QStringLiteral("PAUSE"));
        // The run stands still here while the nested loop keeps the buttons working. Cancelling
        // ends the wait as well, hence the check after it.
        WaitUntil([this] { return !paused; });
        if (cancelled)
            return false;
    }
    // An empty text marks the opening and closing calls. With RangeStart 1000, an empty text at
    // 1000 opens a run and one at -1 closes it, while "Filtering" at 1000 is ordinary progress.
    if (aPosition <= Job.RangeStart && aText.empty()) {
        ResetProgress(aPosition);
        return !cancelled;
    }
    statusText = std::string(aText);
    position = aPosition;
    const TFilterProgressMeter::TStep step = meter.Step(Now(), aPosition);
    // The meter limits how often messages are handled and the displays redrawn; calls in between
    // return at once and cost the run little.
    if (!step.Pump)
        return !cancelled;

    // Clicks and keys are handled inside this call, so cancelled can change here. That is why the
    // returns below read it again.
    ProcessMessagesSleep(0);
    // SetPaused stops the animation but does not start it again; after a pause it resumes here.
    if (!animationStarted || !BusyPanel->Active()) {
        StartAnimation(!paused && isVisible());
        animationStarted = true;
    }
    if (progressWindow && progressWindow->Canceled())
        AbortProcessing();
    if (!step.Display)
        return !cancelled;

    // A short pause keeps the rest of the desktop responsive during long runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The gauge holds the last whole percent shown, so smaller steps reach neither it nor
    // OnProgress.
    const int percent = int(std::lrint(step.Percent));
    if (percent != ProgressGauge->value()) {
        SetProgress(step.Percent);
        if (Job.OnProgress)
            Job.OnProgress(*this, percent);
    }
    // The position in frames becomes milliseconds: 66150 at a rate of 44100 is 1.5 s, or 1500. The
    // test of the rate also guards the division.
    if (aPosition >= 0 && sampleRate > 0)
        PositionPanel->setText(
            QString::fromStdString(FormatMinSecMs(std::llrint(double(aPosition) / sampleRate * 1000.0))));
    StatusPanel->setText(QString::fromStdString(statusText));
    // When the meter has no estimate the label keeps its former text.
    if (step.TimeLeftMs)
        ETAPanel->setText(etaCaption + u' ' + QString::fromStdString(FormatMinSec(*step.TimeLeftMs)));
    return !cancelled;
}

// The percentage appears from 1 to 99 only; 0 and 100 put the plain product name back.
void TFilterForm::SetApplicationTitle(int aPercent)
{
    QString title = QString::fromStdString(ProductName());
    // The task bar shows one line: the parts follow each other with blanks.
    if (aPercent > 0 && aPercent < 100)
        title += u' ' + windowTitle() + u' ' + QString::number(aPercent) + u'%';
    ::SetApplicationTitle(title);
}

void TFilterForm::SetProgress(double aPercent)
{
    const int p = int(std::lrint(aPercent));
    // The window is made at the first progress after it was enabled or freed, so callers need not
    // open it themselves. Caption and value are set only when they differ.
    if (progressWindowEnabled) {
        if (!progressWindow) {
            progressWindow = new TProgressBarForm(this, mainForm, progressBarPosition);
            progressWindow->SetCaption(windowTitle());
            progressWindow->ShowProgress();
        }
        if (progressWindow->Caption() != windowTitle())
            progressWindow->SetCaption(windowTitle());
        if (progressWindow->Progress() != p)
            progressWindow->SetProgress(p);
    }
    if (ProgressGauge->value() != p) {
        ProgressGauge->setValue(p);
        SetApplicationTitle(p);
    }
}

void TFilterForm::AbortProcessing()
{
    StartAnimation(false);
    FreeProgressWindow();
    cancelled = true;
    // A waiting run sits in exec() and looks at cancelled only after that returns, so setting the
    // flag alone would not wake it.
    if (runWait)
        runWait->quit();
}

void TFilterForm::SetPaused(bool aValue)
{
    // Keeps the button in step when the pause is changed from code, as closeEvent does.
    BtnPause->SetDown(aValue);
    paused = aValue;
    if (aValue)
        StartAnimation(false);
    else if (runWait)
        runWait->quit();
}

// exec() returns when something quits the loop, so whatever makes aDone true must also quit
// runWait, as SetPaused(false) and Answered do. The condition is tested again after each wake-up,
// since a quit can have another cause. runWait is reset before the local loop it points to is
// gone.
void TFilterForm::WaitUntil(const std::function<bool()>& aDone)
{
    while (!aDone() && !cancelled) {
        QEventLoop wait;
        runWait = &wait;
        wait.exec();
        runWait = nullptr;
    }
}

// The condition given to WaitForAnswer must already be true when this is called; otherwise
// WaitUntil starts another round and goes on waiting.
void TFilterForm::Answered()
{
    if (runWait)
        runWait->quit();
}

void TFilterForm::SetProgressWindowEnabled(bool aValue)
{
    // Only disabling acts at once; after enabling, the window appears with the next SetProgress.
    if (!aValue)
        FreeProgressWindow();
    progressWindowEnabled = aValue;
}

void TFilterForm::CenterOnProgressArea()
{
    // Without a main form there is no progress area to ask for, and the screen's work area takes
    // its place.
    const QRect area = mainForm ? GetProgressArea(mainForm, progressBarPosition) : ScreenWorkArea(this);
    const QSize size = frameGeometry().size();
    PlaceWindowOnScreen(
        *this, {area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2});
}

void TFilterForm::showEvent(QShowEvent* aEvent)
{
    QDialog::showEvent(aEvent);
    const QRect work = ScreenWorkArea(this);
    // Runs at every show, so a window the user has moved returns to its place unless the position
    // is Designed.
    switch (formPosition) {
    case TFormPosition::Designed:
        break;
    case TFormPosition::ScreenCenter:
        move(work.center() - rect().center());
        break;
    case TFormPosition::MainFormCenter:
        if (mainForm)
            move(mainForm->frameGeometry().center() - rect().center());
        break;
    case TFormPosition::ProgressArea:
        CenterOnProgressArea();
        break;
    }
    // Comes last because centring on a main form near the screen's edge can push the window partly
    // outside.
    KeepWindowOnScreen(*this);
}

void TFilterForm::ShowChannelSelectionError()
{
    QMessageBox::critical(this, windowTitle(), GeneralText("ErrMsgChannelSelection"));
}

// The result is kept in runResult for later queries. Only a failure brings up a message, and not
// in an unattended job; a cancelled run just gives false.
bool TFilterForm::RunFinished(TTaskResult aResult)
{
    runResult = std::move(aResult);
    if (runResult == TTaskOutcome::Failed && !Job.Unattended)
        ShowFailure("ErrMsgFilterFailed", runResult.Reason());
    return runResult == TTaskOutcome::Done;
}

bool TFilterForm::ExecuteRun(const TFilterEngine& aBody, bool aKeepPicture)
{
    // Cleared before the store is checked, so a call that fails for want of a document does not
    // keep the flag of an earlier run.
    SetModified(false);
    if (!Job.Store)
        return RunFinished(TTaskResult::Failed("no document to filter"));
    std::optional<TProgressOnlyLayout> layout;
    if (aKeepPicture)
        CenterOnProgressArea();
    else
        layout.emplace(*this);
    BeginRun();
    TFilterRun run = MakeRun();
    TTaskResult result = aBody(run);
    // Depends on what was written and not on the result: a run cancelled halfway has still changed
    // the document.
    SetModified(run.Wrote());
    EndRun();
    return RunFinished(std::move(result));
}

// For a run that never starts: the reason is kept in runResult, but no message is shown.
bool TFilterForm::RunRefused(TTaskResult aResult)
{
    runResult = std::move(aResult);
    return false;
}

void TFilterForm::ShowFailure(const std::string& aKey, const std::string& aReason)
{
    QMessageBox::critical(this, windowTitle(),
                          GeneralText(aKey) + QStringLiteral("\n\n") + QString::fromStdString(aReason));
}

QString TFilterForm::GeneralText(const std::string& aKey) const { return generalTexts->Text(aKey); }

void TFilterForm::WaitForAnswer(const std::function<bool()>& aAnswered)
{
    const bool mirrored = progressWindowEnabled;
    const bool shownHere = !isVisible();
    // The progress window is turned off while the form itself is on screen for the answer, and the
    // former setting is restored afterwards. The wait also ends on a cancel, so a return does not
    // prove that there was an answer.
    SetProgressWindowEnabled(false);
    if (shownHere)
        show();
    WaitUntil(aAnswered);
    if (shownHere)
        hide();
    SetProgressWindowEnabled(mirrored);
}

void TFilterForm::SetProfileName(const std::string& aName)
{
    const size_t first = aName.find_first_not_of(" \t");
    const size_t last = aName.find_last_not_of(" \t");
    // Text made of blanks alone gives an empty name, which LoadProfile takes as the profile the
    // section says is in use.
    profileName = first == std::string::npos ? std::string() : aName.substr(first, last - first + 1);
}

void TFilterForm::LoadProfile()
{
    TFilterCfgProfiles& profiles = cfgManager->Profiles();
    // Must come before the load, because the manager ignores Load while the section is empty.
    profiles.Section = GetSectionName();
    // The controls exist once a filter loads its profile at the end of its construction.
    if (!cfgManager->Combo())
        cfgManager->FindControls();
    cfgManager->Load(profileName);
    // From here on a change of a control counts as the user's own, and SettingsChanged drops the
    // profile name.
    loadingSettings = false;
}

void TFilterForm::SaveProfile()
{
    cfgManager->Profiles().Section = GetSectionName();
    cfgManager->Save("");
    // The manager may have saved under the name typed in the combo box; taking that name over
    // makes the next LoadProfile load the same profile.
    profileName = cfgManager->UserProfile();
}

void TFilterForm::SettingsChanged()
{
    // Controls set by loading are no user's change: the profile being loaded stays in use.
    if (IsLoadingSettings())
        return;
    // Edited settings no longer match the profile, so its name goes from the combo box too, and a
    // later save writes to the section instead of changing the profile.
    cfgManager->ClearUserProfile();
    profileName.clear();
}

void TFilterForm::LoadDefaults()
{
    cfgManager->Profiles().Section = GetSectionName();
    cfgManager->LoadDefaults();
}

int TFilterForm::AddPreset(const std::string& aName)
{
    // Preset values are filed under the section's name, and presets can be added before the first
    // LoadProfile, so the section is filled in here if need be.
    if (cfgManager->Profiles().Section.empty())
        cfgManager->Profiles().Section = GetSectionName();
    return cfgManager->AddPreset(aName);
}

void TFilterForm::SetPresetValue(int aIndex, const std::string& aKey, const std::string& aValue)
{
    if (cfgManager->Profiles().Section.empty())
        cfgManager->Profiles().Section = GetSectionName();
    cfgManager->SetPresetValue(aIndex, aKey, aValue);
}

bool TFilterForm::IsLoadingSettings() const { return loadingSettings || cfgManager->Loading(); }

// Shows the window as a settings dialog: the progress part gives way to aCfgPanel until the dialog
// ends, then the former arrangement and size return. The stored settings are loaded before it
// opens. OK saves them, and anything else loads them again, so the controls do not keep values
// that were never saved.
bool TFilterForm::ConfigureWith(QWidget* aCfgPanel, bool aKeepPicture)
{
    const QSize size = this->size();
    ProgressBarPanel->hide();
    ProgressBarPanel->setEnabled(false);
    InfoPaintBox->setVisible(aKeepPicture);
    aCfgPanel->show();
    LoadProfile();
    adjustSize();
    const bool ok = exec() == mrOk;
    if (ok)
        SaveProfile();
    else
        LoadProfile();   // drops the edits
    aCfgPanel->hide();
    InfoPaintBox->show();
    ProgressBarPanel->setEnabled(true);
    ProgressBarPanel->show();
    resize(size);
    return ok;
}

void TFilterForm::BtnCancelClick()
{
    bool canCancel = true;
    // The callback can refuse by setting canCancel to false, and the run then goes on untouched.
    if (Job.OnCancelQuery)
        Job.OnCancelQuery(*this, canCancel);
    if (canCancel)
        AbortProcessing();
}

void TFilterForm::BtnPauseClick()
{
    // The button has already latched or released by the time of the click signal, so Down() is the
    // new state.
    SetPaused(BtnPause->Down());
    if (Job.OnPause)
        Job.OnPause(*this);
}

void TFilterForm::keyPressEvent(QKeyEvent* aEvent)
{
    // QDialog would close the window on Escape. Here the run is cancelled instead, without asking
    // OnCancelQuery, and the window stays.
    if (aEvent->key() == Qt::Key_Escape) {
        AbortProcessing();
        aEvent->accept();
        return;
    }
    QDialog::keyPressEvent(aEvent);
}

void TFilterForm::closeEvent(QCloseEvent* aEvent)
{
    StartAnimation(false);
    FreeProgressWindow();
    bool canClose = true;
    if (Job.OnCancelQuery)
        Job.OnCancelQuery(*this, canClose);
    if (!canClose) {
        aEvent->ignore();
        return;
    }
    if (Job.CancelOnClose) {
        // The cancel comes before the pause is lifted, so a paused run wakes up already cancelled
        // and ReportProgress returns false instead of carrying on.
        AbortProcessing();
        SetPaused(false);
        if (Job.OnPause)
            Job.OnPause(*this);
    }
    ::SetApplicationTitle(QString::fromStdString(ProductName()));
    QDialog::closeEvent(aEvent);
}
