/*
 * Runs the track processing on the GUI thread and leads from START to whatever follows the end. A
 * click on START arms a short timer, whose slot asks the questions, builds the runner and blocks
 * in its Run. Meanwhile the runner calls back into the page for log lines, track changes, filters
 * and progress, and each progress report handles waiting events, which is how Pause and cancel
 * clicks get in. The runner pointer doubles as the sign that a run is prepared or going on, so it
 * is reset on refusal and right after the run. The result then reaches the end page, which also
 * offers the burn.
 */
#include "trackprocessor/ArvTrackProcessorRunPage.h"

#include "controls/WindowOnScreen.h"
#include "audiofiles/ArvPluginManager.h"
#include "controls/ArvProgressBar.h"
#include "controls/CheckBoxMessageBox.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "devices/ArvEndSignal.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvShutdownComputer.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorBurn.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/TrackProcessorJob.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The time between the click on START and the run, in which a second click can still take it back.
constexpr int StartDelayMs = 110;
// A filter window is placed once it has settled after showing.
constexpr int FilterPlacementDelayMs = 330;
constexpr int FilterWindowGap = 8;

// The countdown's notice: a click on it keeps the computer on.
class TClickableLabel final : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* aEvent) override
    {
        if (OnClick)
            OnClick();
        QLabel::mousePressEvent(aEvent);
    }
};

// Each button gets a group of its own, so pressing one leaves the others as they are, and with
// all-up allowed a second click releases it.
TVclxButton* ToggleButton(QWidget* aParent, const char* aName, int aGroup)
{
    auto* button = new TVclxButton(aParent);
    button->setObjectName(aName);
    button->SetGroupIndex(aGroup);
    button->SetAllowAllUp(true);
    return button;
}

// The limits here are provisional: ShowSettings narrows them to the numbers of the existing
// tracks.
TVclxSpinEdit* TrackEdit(QWidget* aParent, const char* aName)
{
    auto* edit = new TVclxSpinEdit(aParent);
    edit->setObjectName(aName);
    edit->SetMinValue(0);
    edit->SetMaxValue(9999);
    return edit;
}

}   // namespace

// With START's bottom at 700 and a screen 1080 high, a window of 300 goes to 708, one of 400 is
// moved up to 680, and one of 1200 would get -120 and so stays at 0, its title bar in reach.
int FilterWindowTop(int aStartBottom, int aWindowHeight, int aScreenHeight)
{
    return std::max(0, std::min(aStartBottom + FilterWindowGap, aScreenHeight - aWindowHeight));
}

TTrackProcessorRunPage::TTrackProcessorRunPage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent), chain(&aHost.Window(), aHost.Texts())
{
    setObjectName("TabProcess");
    const TTxtRscAdapter& texts = host.Texts();
    BtnProcess = ToggleButton(this, "BtnProcess", 1);
    BtnProcess->setText("&START");
    BtnPause = ToggleButton(this, "BtnPause", 2);
    BtnPause->setText("&Pause");
    BtnShowFilterWindows = ToggleButton(this, "BtnShowFilterWindows", 3);
    BtnShowFilterWindows->setText(texts.Text("ShowFilter"));
    sedFromTrack = TrackEdit(this, "sedFromTrack");
    sedToTrack = TrackEdit(this, "sedToTrack");
    ProGauge = new QProgressBar(this);
    ProGauge->setObjectName("ProGauge");
    ProGauge->setRange(0, 100);
    ProGauge->setValue(0);
    StatusMemo = new QPlainTextEdit(this);
    StatusMemo->setObjectName("StatusMemo");
    StatusMemo->setReadOnly(true);
    cbLogFile = new QCheckBox(texts.Text("cbLogFile"), this);
    cbLogFile->setObjectName("cbLogFile");
    cbShutDown = new QCheckBox(texts.Text("cbShutdownComputer"), this);
    cbShutDown->setObjectName("cbShutDown");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnProcess);
    buttons->addWidget(BtnPause);
    buttons->addWidget(BtnShowFilterWindows);
    buttons->addStretch();
    auto* fromLabel = new QLabel(texts.Text("lblFromTrack"), this);
    fromLabel->setObjectName("lblFromTrack");
    auto* toLabel = new QLabel(texts.Text("lblToTrack"), this);
    toLabel->setObjectName("lblToTrack");
    buttons->addWidget(fromLabel);
    buttons->addWidget(sedFromTrack);
    buttons->addWidget(toLabel);
    buttons->addWidget(sedToTrack);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cbLogFile);
    boxes->addWidget(cbShutDown);
    boxes->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(ProGauge);
    layout->addWidget(StatusMemo, 1);
    layout->addLayout(boxes);

    StartProcessTimer.setSingleShot(true);
    StartProcessTimer.setInterval(StartDelayMs);
    connect(&StartProcessTimer, &QTimer::timeout, this, &TTrackProcessorRunPage::RunProcessing);
    connect(BtnProcess, &QPushButton::clicked, this, &TTrackProcessorRunPage::BtnProcessClick);
    connect(BtnPause, &QPushButton::clicked, this, &TTrackProcessorRunPage::BtnPauseClick);
    connect(BtnShowFilterWindows, &QPushButton::clicked, this, &TTrackProcessorRunPage::BtnShowFilterWindowsClick);
    connect(sedFromTrack, &TVclxCustomSpinEdit::OnChange, this, &TTrackProcessorRunPage::sedTrackChange);
    connect(sedToTrack, &TVclxCustomSpinEdit::OnChange, this, &TTrackProcessorRunPage::sedTrackChange);
    connect(cbLogFile, &QCheckBox::clicked, this, &TTrackProcessorRunPage::cbLogFileClick);
    // The clicked signal comes from the user only, not from setChecked, so ShowSettings can set
    // the box without writing to the settings.
    connect(cbShutDown, &QCheckBox::clicked, this, [this] { host.Settings().Shutdown = cbShutDown->isChecked(); });
    ProcessFilterPositionTimer.setSingleShot(true);
    ProcessFilterPositionTimer.setInterval(FilterPlacementDelayMs);
    connect(&ProcessFilterPositionTimer, &QTimer::timeout, this,
            &TTrackProcessorRunPage::ProcessFilterPositionTimerTimer);
    // Each further window shown restarts the single-shot timer, so a quick succession of windows
    // leads to one placement, after the last.
    chain.OnShown = [this](TFilterForm&) { ProcessFilterPositionTimer.start(); };
    chain.OnCancelQuery = [this](bool& aCancel) { aCancel = AskCancelProcess(); };
    // A pause that starts in the chain takes the same way as a click: the button is set first,
    // because the handler reads the new state from it.
    chain.OnPauseChanged = [this](bool aPaused) {
        BtnPause->SetDown(aPaused);
        BtnPauseClick();
    };
}

// Defined here because the header only declares the runner's class, and destroying the unique_ptr
// needs the complete type.
TTrackProcessorRunPage::~TTrackProcessorRunPage() = default;

void TTrackProcessorRunPage::PageShown() { ShowSettings(); }

void TTrackProcessorRunPage::ShowSettings()
{
    // The edits write the range back as they change: it is read before they are touched.
    const TTrackProcessorSettings& s = host.Settings();
    const int from = s.FromTrack, to = s.ToTrack;
    const int first = s.TrackStartNr;
    // An empty list counts as one track, so that the upper limit doesn't fall below the lower one.
    // Three tracks starting at number 5 give 5 to 7.
    const int last = first + std::max(host.Tracks().Count(), 1) - 1;
    for (TVclxSpinEdit* edit : {sedFromTrack, sedToTrack}) {
        edit->SetMinValue(first);
        edit->SetMaxValue(last);
    }
    sedFromTrack->SetValue(std::clamp(from, first, last));
    // An end below the first number stands for no limit and becomes the last track. With tracks 5
    // to 7, a stored 0 gives 7, a stored 6 stays and a stored 20 becomes 7.
    sedToTrack->SetValue(to >= first ? std::min(to, last) : last);
    cbLogFile->setChecked(s.LogFile);
    cbShutDown->setChecked(s.Shutdown);
    UpdateStartEnabled();
}

// START is blocked by an empty list, by a reversed range and by a pressed Pause. Whatever changes
// one of these has to call this again, since nothing else watches them.
void TTrackProcessorRunPage::UpdateStartEnabled()
{
    BtnProcess->setEnabled(!BtnPause->Down() && host.Tracks().Count() > 0 &&
                           sedToTrack->Value() >= sedFromTrack->Value());
}

// Once a runner exists the range is settled, and later changes of the edits no longer reach the
// settings.
void TTrackProcessorRunPage::sedTrackChange()
{
    if (!runner) {
        host.Settings().FromTrack = sedFromTrack->Value();
        host.Settings().ToTrack = sedToTrack->Value();
    }
    UpdateStartEnabled();
}

void TTrackProcessorRunPage::cbLogFileClick() { host.Settings().LogFile = cbLogFile->isChecked(); }

void TTrackProcessorRunPage::BtnProcessClick()
{
    // The click has already toggled the button, so Down tells what the user wants now: down arms
    // the start, up withdraws it.
    if (!runner) {
        // A second click before the start takes the start back.
        if (BtnProcess->Down())
            StartProcessTimer.start();
        else
            StartProcessTimer.stop();
        return;
    }
    // Pressed during the run: the button came up and the question decides.
    if (AskCancelProcess()) {
        StopProcessing();
        return;
    }
    // The answer was No, so the button the click released goes down again. It has to stay down
    // during the run, because BtnPauseClick takes a raised START as no run to pause.
    BtnProcess->SetDown(true);
    chain.SetPaused(BtnPause->Down());
}

bool TTrackProcessorRunPage::AskStopRun()
{
    if (!AskCancelProcess()) {
        chain.SetPaused(BtnPause->Down());
        return false;
    }
    StopProcessing();
    return true;
}

// Pause holds only while START is down; otherwise it springs back up. The chain then gets the
// button's final state, not the one that was clicked.
void TTrackProcessorRunPage::BtnPauseClick()
{
    if (!BtnProcess->Down())
        BtnPause->SetDown(false);
    chain.SetPaused(BtnPause->Down());
    UpdateStartEnabled();
}

void TTrackProcessorRunPage::BtnShowFilterWindowsClick()
{
    chain.SetShowWindows(BtnShowFilterWindows->Down());
    // A placement still waiting would otherwise come after the windows were hidden.
    if (!BtnShowFilterWindows->Down())
        ProcessFilterPositionTimer.stop();
}

void TTrackProcessorRunPage::ProcessFilterPositionTimerTimer()
{
    // The window may have closed during the delay, so the chain is asked for the current one
    // instead of keeping a pointer since it was shown.
    TFilterForm* form = chain.ShownFilterWindow();
    if (!form || !form->screen())
        return;
    const int startBottom = BtnProcess->mapToGlobal(QPoint(0, BtnProcess->height())).y();
    // Only the height is worked out from START; the window keeps its horizontal position as far as
    // PlaceWindowOnScreen allows.
    PlaceWindowOnScreen(*form, {form->x(), FilterWindowTop(startBottom, form->frameGeometry().height(),
                                                           form->screen()->geometry().height())});
}

// Yes already marks the runner as cancelled, but the run ends only when control returns to it.
// During the countdown there is no runner left, and the answer alone counts.
bool TTrackProcessorRunPage::AskCancelProcess()
{
    const bool cancel = QMessageBox::question(&host.Window(), host.Caption(), host.Texts().Text("AskCancelProcess"),
                                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (cancel && runner)
        runner->Cancel();
    return cancel;
}

// The checks that need no runner come first. From MakeRunner on, each refusal must reset the
// runner, or the next click on START would be taken for a cancel and the range edits would stop
// writing to the settings.
bool TTrackProcessorRunPage::ReadyToRun()
{
    TTrackProcessorSettings& s = host.Settings();
    const TTxtRscAdapter& texts = host.Texts();
    if (s.KCDBurn && s.KCDAutoStart && !host.CheckBurnDisc())
        return false;
    if (!FolderExists(s.TargetFolder)) {
        QMessageBox::critical(&host.Window(), host.Caption(),
                              QString::fromStdString(s.TargetFolder) + "\n\n" + texts.Text("ErrTargetDirNotExist"));
        return false;
    }
    if (host.Tracks().Count() == 0)
        return false;
    // The range is stored before the runner is made, since from then on sedTrackChange leaves the
    // settings alone.
    s.FromTrack = sedFromTrack->Value();
    s.ToTrack = sedToTrack->Value();
    // Must precede MakeRunner, which hands this member to the runner.
    outputFormat = SelectedOutputFormat(s, CodecPluginManager());
    runner = MakeRunner();
    const TTaskResult targets = runner->CheckTargets();
    if (targets != TTaskOutcome::Done) {
        runner.reset();
        QMessageBox::critical(&host.Window(), host.Caption(), QString::fromStdString(targets.Reason()));
        return false;
    }
    // The session list's check asked before its first session ran.
    if (host.SessionListRunning())
        return true;
    // False only in file mode with UseOutputFormat off and a TrackFileMode other than 0. The
    // output format then doesn't decide about the song titles, and the warning is left out.
    const bool inOutputFormat = !s.FileMode || s.UseOutputFormat || s.TrackFileMode == 0;
    if (inOutputFormat && outputFormat.FileType == 1 && runner->AnyTags()) {
        TCacheIniFile ini(ConfigFileName());
        const bool warn = ini.ReadBool(TrackProcessorWarningSection, "SongInfo", true);
        bool dontAsk = !warn;
        if (warn) {
            const QMessageBox::StandardButton answer =
                CheckBoxMessageBox(&host.Window(),
                                   {texts.Text("AskFormatNotSupportSongTitles"), host.Caption(), QMessageBox::Warning,
                                    QMessageBox::Yes | QMessageBox::No, texts.Text("DontShowThisWarningAgain")},
                                   dontAsk);
            // The tick is stored whatever the answer was: No with the box ticked stops this run,
            // and the next one starts without the question.
            if (dontAsk) {
                ini.WriteBool(TrackProcessorWarningSection, "SongInfo", false);
                if (!ini.UpdateFile())
                    ShowSettingsNotWritten(&host.Window(), host.Caption(), ConfigFileName());
            }
            if (answer != QMessageBox::Yes) {
                runner.reset();
                return false;
            }
        }
    }
    // An empty string means that nothing would be overwritten. Otherwise the returned text takes
    // the place of "xxx" in the question.
    if (const std::string existing = runner->ExistingTargets(); !existing.empty()) {
        QString question = texts.Text("AskOverwriteTrackFiles").replace("xxx", QString::fromStdString(existing));
        if (s.FileMode && (s.TrackFileMode == 1 || s.TrackFileMode == 2))
            question = texts.Text("AskOverwriteFiles") + "\n\n" + question;
        if (QMessageBox::question(&host.Window(), host.Caption(), question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes) {
            runner.reset();
            return false;
        }
    }
    return true;
}

// Ties the runner to this page and the editor through callbacks that capture both by reference, so
// both must outlive it. In file mode it gets no document, and a track change only selects the
// track in the list.
std::unique_ptr<TTrackProcessorRunner> TTrackProcessorRunPage::MakeRunner()
{
    TTrackProcessorEditor& editor = host.Editor();
    const bool fileMode = host.Settings().FileMode;
    TTrackProcessorRunner::TEvents events;
    events.OnLog = [this](const std::string& aLine) {
        StatusMemo->appendPlainText(QString::fromStdString(aLine));
        // The memo takes the focus only while the page can be seen.
        if (isVisible() && !window()->isMinimized())
            StatusMemo->setFocus();
    };
    events.OnStatus = [this](const std::string& aText) { host.SetStatusText(QString::fromStdString(aText)); };
    events.OnTrack = [this, &editor, fileMode](int aNumber) {
        host.SelectTrack(aNumber);
        if (fileMode)
            return;
        int64_t start = 0, stop = 0;
        host.Tracks().GetTrackRange(aNumber, start, stop);
        // The editor follows the run: the track's range is selected and the cursor put at its
        // start.
        editor.SelectRange(start, stop);
        editor.SetCursorPosition(start);
        editor.PositionChanged(start);
    };
    // The page itself is the progress sink, so the runner's progress arrives in Report.
    events.Progress = this;
    events.PreProcess = [this, &editor](TPreProcessStep aStep, TWav& aJob, TProgressSink& aSink) {
        return editor.PreProcess(aStep, host.Settings().PreProcess, aJob, aSink, BtnShowFilterWindows->Down());
    };
    events.Filter = [this](const TTrackProcessorChainEntry& aEntry, TWav& aJob, TProgressSink& aSink,
                           const TTrackProcessorRunner::TTextEvent& aLog) {
        return chain.RunEntry(aEntry, aJob, aSink, aLog);
    };
    return std::make_unique<TTrackProcessorRunner>(host.Settings(), host.Tracks(), outputFormat, editor.Config(),
                                                   host.Texts(), fileMode ? nullptr : &editor.Document(),
                                                   std::move(events));
}

// Locks what must not change under a running job. cbShutDown is left usable, since its tick is
// read after the run and may be changed until then. Releasing also enables Next, which the caller
// has to take back if it isn't wanted.
void TTrackProcessorRunPage::SetControlsForRun(bool aRunning)
{
    for (QWidget* w : std::initializer_list<QWidget*>{sedFromTrack, sedToTrack, cbLogFile})
        w->setEnabled(!aRunning);
    // The target page's format box: the run has read the format already.
    if (auto* format = host.Window().findChild<QWidget*>("cboxFormat"))
        format->setEnabled(!aRunning);
    host.SetPrevEnabled(!aRunning);
    host.SetNextEnabled(!aRunning);
    host.Editor().EnableEditing(!aRunning);
}

void TTrackProcessorRunPage::RunProcessing()
{
    // Covers every way out of this method, so Running stays true through the questions, the run
    // and the countdown.
    const QScopedValueRollback<bool> inThisRun(inRun, true);
    BtnPause->SetDown(false);
    if (!ReadyToRun()) {
        BtnProcess->SetDown(false);
        UpdateStartEnabled();
        return;
    }
    SetControlsForRun(true);
    // Kept before the first progress report, because SetProgress builds each title from it and
    // puts it back at the end.
    savedTitle = ApplicationTitle();
    StatusMemo->clear();
    // Blocks until the end of the run. Clicks are handled inside it, through Report, so other
    // methods of this page run in the meantime and must not reset the runner.
    const TTaskResult result = runner->Run();
    // Has to be read before the runner is gone.
    const bool changed = runner->SamplesChanged();
    runner.reset();

    const TTxtRscAdapter& texts = host.Texts();
    const QString end = texts.Text(result == TTaskOutcome::Done ? "done" : "aborted");
    host.SetStatusText(end);
    if (result != TTaskOutcome::Done)
        QApplication::beep();
    // SetProgress ignores an unchanged value. Going through 100 makes sure that the step to 0 is a
    // change even when the gauge never left 0.
    SetProgress(100);
    SetProgress(0);
    BtnProcess->SetDown(false);
    BtnPause->SetDown(false);
    SetControlsForRun(false);
    // Must follow SetControlsForRun, which has just enabled Next.
    host.SetNextEnabled(false);
    // In file mode the runner had no document, so there is nothing to mark or redraw.
    if (changed && !host.Settings().FileMode) {
        host.Editor().Document().Modified = true;
        host.Editor().RedrawWave();
    }
    host.SelectTrack(1);
    UpdateStartEnabled();
    // Comes before the page change, so the receiver has the result before the end page is shown.
    if (OnRunEnded)
        OnRunEnded(result == TTaskOutcome::Done, end);
    // The session list goes on with its next session: the end, its signal and the shutdown wait.
    if (host.SessionListRunning() && host.StartNextSession())
        return;
    host.GotoPage(TTrackProcessorPageIndex::Done);
    // A burn started here leaves the shut-down to the burner.
    if (result == TTaskOutcome::Done && host.Settings().KCDBurn && host.Settings().KCDAutoStart)
        host.BurnCD(true);
    else if (cbShutDown->isChecked())
        ShutdownCountdown();
    else if (host.Editor().Config().AcousticEndSignal)
        PlayEndSignal();
}

// Waits in an event loop of its own under a notice that covers the whole window. A click on the
// notice, StopProcessing or the elapsed time ends the wait, and only the last leads to PowerOff.
void TTrackProcessorRunPage::ShutdownCountdown()
{
    const std::initializer_list<QWidget*> hidden{BtnProcess, cbLogFile, cbShutDown, StatusMemo};
    for (QWidget* w : hidden)
        w->hide();
    TClickableLabel label(&host.Window());
    label.setObjectName("lblShutdown");
    QFont font = label.font();
    font.setPixelSize(20);
    font.setBold(true);
    label.setFont(font);
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignCenter);
    label.setAutoFillBackground(true);
    label.setStyleSheet("color: white; background-color: red;");
    label.setGeometry(host.Window().rect());
    label.show();
    label.raise();
    countdownCancelled = false;
    // The flag is a member, not a local, so that StopProcessing can end the countdown from
    // outside.
    bool& cancelled = countdownCancelled;
    label.OnClick = [&cancelled] { cancelled = true; };

    const TTxtRscAdapter& texts = host.Texts();
    QElapsedTimer clock;
    clock.start();
    QEventLoop wait;
    QTimer tick;
    tick.setInterval(100);
    const auto update = [&] {
        if (cancelled || clock.elapsed() >= CountdownMs) {
            wait.quit();
            return;
        }
        // Rounds up to whole seconds: with 60000 ms, the notice shows 60 at the start and 2 after
        // 58500 ms, where 1500 + 999 is divided by 1000.
        const qint64 left = (CountdownMs - clock.elapsed() + 999) / 1000;
        label.setText(QString::number(left) + " " + texts.Text("shutdowncomputer") + ". \n\n" +
                      texts.Text("cancelshutdowncomputer") + ".");
    };
    connect(&tick, &QTimer::timeout, &label, update);
    // Fills the notice at once instead of after the first tick. If the time is already up, the
    // quit comes before exec and has no effect, and the first tick ends the loop.
    update();
    tick.start();
    if (!cancelled)
        wait.exec();
    if (!cancelled) {
        // The editor lets go of what it holds before the power goes, as nothing after PowerOff can
        // be relied on to run.
        host.Editor().ReleaseAll();
        PowerOff();
    }
    for (QWidget* w : hidden)
        w->show();
    // The tick is good for one countdown, cancelled or not. setChecked doesn't emit clicked, so
    // the setting has to be cleared separately.
    cbShutDown->setChecked(false);
    host.Settings().Shutdown = false;
}

// Reaches each place where the page may be waiting: the runner, a filter in the chain and the
// countdown. It only sets the stop going; the runner stays until RunProcessing gets control back
// and resets it.
void TTrackProcessorRunPage::StopProcessing()
{
    if (runner)
        runner->Cancel();
    chain.Abort();
    BtnPause->SetDown(false);
    countdownCancelled = true;
}

// The run's only regular chance to handle events, so how soon a click takes effect depends on how
// often this is called. False asks the caller to stop.
bool TTrackProcessorRunPage::Report(const TTaskProgress& aProgress)
{
    SetProgress(aProgress.Percent);
    QCoreApplication::processEvents();
    return !runner || !runner->CancelRequested();
}

// Unchanged values return early, which saves needless redraws of gauge and title. From 1 to 99 the
// title carries the percentage on a second line; 0 and 100 bring back the saved one. With the
// filter windows switched on the title is left alone.
void TTrackProcessorRunPage::SetProgress(int aPercent)
{
    if (ProGauge->value() == aPercent)
        return;
    ProGauge->setValue(aPercent);
    if (BtnShowFilterWindows->Down())
        return;
    SetApplicationTitle(aPercent < 1 || aPercent > 99 ? savedTitle
                                                      : savedTitle + "\n" + QString::number(aPercent) + "%");
}

TTrackProcessorDonePage::TTrackProcessorDonePage(TTrackProcessorHost& aHost, QWidget* aParent)
    : TTrackProcessorPage(aHost, aParent)
{
    setObjectName("TabDone");
    lblDone = new QLabel(this);
    lblDone->setObjectName("lblDone");
    lblDone->setAlignment(Qt::AlignCenter);
    CDPanel = new QWidget(this);
    CDPanel->setObjectName("CDPanel");
    lblDoneCDBurnList = new QLabel(CDPanel);
    lblDoneCDBurnList->setObjectName("lblDoneCDBurnList");
    BtnCDBurn = new QPushButton(host.Texts().Text("BtnCDBurn"), CDPanel);
    BtnCDBurn->setObjectName("BtnCDBurn");
    auto* cd = new QVBoxLayout(CDPanel);
    cd->addWidget(lblDoneCDBurnList);
    cd->addWidget(BtnCDBurn, 0, Qt::AlignHCenter);
    // Hidden until ShowBurnPanel asks for it.
    CDPanel->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDone, 1);
    layout->addWidget(CDPanel);
    // Passes false where the automatic burn after a run passes true.
    connect(BtnCDBurn, &QPushButton::clicked, this, [this] { host.BurnCD(false); });
}

void TTrackProcessorDonePage::ShowResult(const QString& aResult) { lblDone->setText("\n" + aResult); }

void TTrackProcessorDonePage::ShowBurnPanel(bool aOn) { CDPanel->setVisible(aOn); }

void TTrackProcessorDonePage::PageShown()
{
    lblDoneCDBurnList->setText(BurnListLabelText(host.Texts(), host.Settings()));
    // isVisibleTo asks whether the panel would show along with the page, so the test also holds
    // while the page itself isn't on screen yet. Without a burn list file the button doesn't get
    // the focus.
    if (CDPanel->isVisibleTo(this) && !host.Settings().KCDFile.empty())
        BtnCDBurn->setFocus();
}
