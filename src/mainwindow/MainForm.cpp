/*
 * Sets up the main window without showing it, ties the recorder to the mixer and the displays
 * through callbacks, and handles the messages the program posts to the window. The constructor
 * ends by posting StartupInit, so the first start-up stage runs from the event loop and not inside
 * the constructor. event() hands each message to the part it concerns, and after a start-up stage
 * it also emits StageReached.
 */
#include "mainwindow/MainForm.h"

#include "controls/ArvCfgQtWindows.h"
#include "controls/SettingsNotWritten.h"
#include "help/HtmlHelp.h"
#include "displays/ArvFFTdisplay.h"
#include "devices/WavInp.h"
#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainEffectsPanel.h"
#include "mainwindow/MainMessages.h"
#include "mainwindow/MainMixer.h"
#include "mainwindow/MainRemote.h"
#include "mainwindow/MainGenerator.h"
#include "mainwindow/MainTimer.h"
#include "mainwindow/WelcomeSound.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>

// Members are built in the order the header declares them, not the order written here. Playback
// comes before documents and the recorder, so its constructor gets a reference to documents that
// do not exist yet and may only keep it; the recorder follows through SetRecorder.
TMainForm::TMainForm(QWidget* aParent)
    : QMainWindow(aParent), tray(*this, [this] { return startupComplete; }), playback(*this, documents, cfg),
      documents(*this, playback, cfg), recorder(*this, documents, playback, cfg)
{
    playback.SetRecorder(&recorder);
    // The callbacks look up mainMixer and displays when they are called, as both pointers are
    // still null here. None of those that use them may run before the window's parts are made.
    recorder.PowerOffComputer = [this] { PowerOffAfterRecording(); };
    recorder.FollowInput = [this](bool aRecording) {
        mainMixer->FollowRecording(aRecording);
        displays->FollowInput(aRecording);
    };
    recorder.DisplayFeedFrames = [this] { return displays->InputFeedFrames(); };
    recorder.FeedDisplays = [this](std::span<const TStereoSample> aFrames, int aRate, bool aStereo, bool aStreamer) {
        displays->FeedFromInput(aFrames, aRate, aStereo, aStreamer);
    };
    // Without a point both coordinates are passed as -1.
    recorder.ShowMixerDialog = [this](const QPoint* aAt, bool aRecordingPage) {
        mainMixer->ShowMixerDialog(true, aAt ? aAt->x() : -1, aRecordingPage ? mdpRecord : mdpWizard,
                                   aAt ? aAt->y() : -1);
    };
    // Moves the subwindow around the spectrum, not the form inside it, and does nothing while the
    // spectrum is closed or has no such frame.
    recorder.PlaceSpectrum = [this](const QRect& aPlace) {
        if (TFFTDisplayForm* spectrum = displays->Spectrum())
            if (auto* child = qobject_cast<QMdiSubWindow*>(spectrum->parentWidget()))
                child->setGeometry(aPlace);
    };
    // The settings ask their questions in boxes and keep stored windows on this screen.
    InstallQtCfgWindowSystem();
    // Queued, so the caller does not wait, and the window is raised from the event loop of the
    // tray's own thread.
    const auto toFront = [this] { QMetaObject::invokeMethod(&tray, &TMainTray::BringToFront, Qt::QueuedConnection); };
    // A failure here, or in the remote control below, is only reported on stderr; the start goes
    // on.
    if (std::string why; !instanceAnswer.Start(toFront, why))
        std::fprintf(stderr, "aurivestra: other copies cannot see this one: %s\n", why.c_str());
    remote = std::make_unique<TMainRemote>(*this);
    if (std::string why; !remote->Start(why))
        std::fprintf(stderr, "aurivestra: remote control is not available: %s\n", why.c_str());
    switches = ReadStartupSwitches();
    // The help's keys come first: the filter installed last runs first.
    qApp->installEventFilter(this);
    help = new THtmlHelp(this);
    help->MainWindow = this;
    qApp->installEventFilter(help);
    // TMainWindowLink is a private base, so the conversion has to be made here, inside the class;
    // make_unique could not do it.
    mainTimer = std::make_unique<TMainTimer>(static_cast<TMainWindowLink&>(*this), playback, recorder, cfg);
    BuildWindow();

    if (!CheckVersionUpdate().Written)
        ShowSettingsNotWritten(this, QString::fromStdString(ProductName()), ConfigFileName());
    // Comes after the version update, so it reads the settings as that left them. Until here cfg
    // holds its defaults, which is what BuildWindow saw; the recorder settings, the priority and
    // the editors' window state need the loaded values.
    LoadConfig(cfg);
    recorder.ResetRecorderSettings();
    playback.ApplyPriority(cfg.Priority);
    documents.EditorWindowState = ReadMDIChildMaximized() ? Qt::WindowMaximized : Qt::WindowNoState;
    // Keeps the window out of sight until a later start-up stage places it.
    move(-9999, -9999);
    ApplyBackgroundColor();

    // The timers are only prepared here; none is started in this constructor.
    welcomeTimer = new QTimer(this);
    welcomeTimer->setInterval(100);
    connect(welcomeTimer, &QTimer::timeout, this, &TMainForm::WelcomeTimerTimer);
    closeStartupInfoBoxTimer = new QTimer(this);
    closeStartupInfoBoxTimer->setInterval(8000);
    // Stops itself, so it fires once per start. The splash may be gone by then, in which case its
    // QPointer is null.
    connect(closeStartupInfoBoxTimer, &QTimer::timeout, this, [this] {
        closeStartupInfoBoxTimer->stop();
        if (splash)
            splash->close();
    });
    tmrCheck = new QTimer(this);
    tmrCheck->setInterval(500);
    connect(tmrCheck, &QTimer::timeout, this, &TMainForm::TmrCheckTimer);
    // No interval is set, and Qt's default of 0 fires whenever the event loop has nothing else to
    // do.
    peakTimer = new QTimer(this);
    connect(peakTimer, &QTimer::timeout, this, &TMainForm::PeakTimerTimer);
    tmrClose = new QTimer(this);
    tmrClose->setInterval(220);
    connect(tmrClose, &QTimer::timeout, this, &TMainForm::TmrCloseTimer);

    if (switches.Quiet)
        PostMainMessage(this, MainMessage::HideToTray);
    UpdateControlStates(false);
    PostMainMessage(this, MainMessage::StartupInit);
}

// Before the effects panel is made the answer is null, the same as for a closed list.
TPluginListForm* TMainForm::PluginList() const { return effectsPanel ? effectsPanel->PluginList() : nullptr; }

TEffectsForm* TMainForm::EffectsRack() const { return effectsPanel ? effectsPanel->EffectsRack() : nullptr; }

bool TMainForm::event(QEvent* aEvent)
{
    // Queued, so KeepMainTitle runs after this change has been dealt with and not in the middle of
    // it. The event itself still goes on to QMainWindow.
    if (aEvent->type() == QEvent::WindowTitleChange)
        QMetaObject::invokeMethod(this, &TMainForm::KeepMainTitle, Qt::QueuedConnection);
    // Only the program's own event type gets past this line, which is what makes the static_cast
    // below valid.
    if (aEvent->type() != TMainMessageEvent::EventType())
        return QMainWindow::event(aEvent);
    const auto* posted = static_cast<TMainMessageEvent*>(aEvent);
    const int message = posted->Message;
    // The three start-up stages break out of the switch to reach StageReached; the other messages
    // return directly. An unknown number returns false, so the event counts as not handled.
    switch (message) {
    case MainMessage::StartupInit:
        WmStartupInit();
        break;
    case MainMessage::StartupConfig:
        WmStartupConfig();
        break;
    case MainMessage::StartupFiles:
        WmStartupFiles();
        break;
    case MainMessage::HideToTray:
        tray.HideToTray();
        return true;
    case MainMessage::StartPlayback:
        playback.WmStartPlayback(posted->WParam != 0, int(posted->LParam));
        return true;
    case MainMessage::PlaybackEnd:
        playback.WmPlaybackEnd(posted->WParam != 0);
        return true;
    case MainMessage::AskClearClipboard:
        documents.WmAskClearClipboard(posted->WParam >= 1);
        return true;
    case MainMessage::ReloadClosedDocument:
        documents.WmReloadClosedDocument(posted->WParam != 0, posted->LParam);
        return true;
    case MainMessage::StopRecording:
        recorder.WmStopRecording(posted->LParam == MainMessage::ShutDownAfterStop);
        return true;
    case MainMessage::UpdateMenuChecks:
        WmUpdateMenuChecks();
        return true;
    default:
        return false;
    }
    // Emitted once the stage's work is done, so listeners find its results in place.
    emit StageReached(message);
    return true;
}
