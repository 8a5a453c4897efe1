// The main window's start: three stages posted one after the other, the welcome with its splash
// and sound, and the step after it that places and shows the window.
#include "mainwindow/MainForm.h"

#include "controls/VclxAudioLevelVolumePanel.h"
#include "controls/WindowOnScreen.h"
#include "mainwindow/MainMixer.h"
#include "mainwindow/MainTimer.h"
#include "mainwindow/SessionTimePanel.h"

#include "audiofiles/ArvPluginManager.h"
#include "help/ArvWebBrowser.h"
#include "help/HtmlHelp.h"
#include "help/HtmlHelpHandler.h"
#include "mainwindow/MainDevices.h"
#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainWizards.h"
#include "mainwindow/MainEffectsPanel.h"
#include "mainwindow/MainSongList.h"
#include "controls/MenuStylerXP.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxAudioLevelVolumePanel.h"
#include "controls/WindowOnScreen.h"
#include "controls/VclxToolBarButton.h"
#include "devices/AsioChannelMapper.h"
#include "devices/WavIOFactory.h"
#include "devices/WavInp.h"
#include "devices/WavOut.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCmdLine.h"
#include "filedialogs/FileFilters.h"
#include "mainwindow/MainMessages.h"
#include "mainwindow/ShowAllWindows.h"
#include "mainwindow/StartupWarningForm.h"
#include "mainwindow/TempFileAdvice.h"
#include "mainwindow/WelcomeSound.h"
#include "platform/SaveBeside.h"
#include "mainwindow/WindowRoutines.h"
#include "platform/MP3Encoder.h"
#include "samplestore/WavTmpPeakFile.h"
#include "setup/DlgSetup.h"
#include "waveview/WavViewPeakFiles.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace {

constexpr int WelcomeTickMs = 100;
constexpr int WelcomeMaxMs = 8000;

}   // namespace

void TMainForm::WmStartupInit()
{
    hide();
    auto* column = static_cast<QVBoxLayout*>(centralWidget()->layout());
    column->insertWidget(cfg.MainControlPanelAlignTop ? 0 : -1, toolBarPanel);

    // The window's texts stay in the language they were loaded in for this run, even when the
    // command line switches the language for the next.
    texts = new TTxtRscAdapter(this, "arvmain.txr");
    FitMasterPanelToCaptions();
    LoadMP3EncoderDll(0);
    if (switches.Language && !SetAppLanguage(*switches.Language))
        ShowSettingsNotWritten(this, QString::fromStdString(ProductName()), ConfigFileName());
    SetupHelp();
    KeepMainTitle();

    documents.Slots().InitAll(cfg);
    audioLevelVolumePanel->SetDBRange(cfg.VolumeLevelRange);
    audioLevelVolumePanel->SetLEDSize(cfg.VolumeLevelLEDSize);
    // The low-latency devices keep their channel mapping beside the settings file.
    AsioChannelMapper().SetPath((std::filesystem::path(GetConfigFolder()) / TAsioChannelMapper::FileName).string());
    CreateDevices();
    PostMainMessage(this, MainMessage::StartupConfig);
}

void TMainForm::CreateDevices()
{
    const auto kind = TWavIOFactoryType(cfg.DriverMode);
    playback.SetOutput(TWavIOFactory::CreateOutput(kind));
    recorder.SetInput(TWavIOFactory::CreateInput(kind));
    if (TWavIO* device = playback.Output())
        device->SetWindow(this);
}

void TMainForm::SetupHelp()
{
    THtmlHelpHandler& handler = help->Handler();
    const int language = GetAppLanguage();
    handler.Language = language;
    handler.SetPath(QString::fromStdString(GetProgramFolder()) + QString("Help%1").arg(language, 2, 10, QChar('0')));
    handler.SetCaption(QString::fromStdString(ProductName()) + " - " + texts->Text("Help"));
    handler.FormStyleOnTop = cfg.HelpOnTop;
    // -HELPDEBUG: help requests go to the authors' kit first.
    handler.DevelopmentKit = HelpDebugMode();
}

void TMainForm::WmStartupConfig()
{
    UpdateControlStates(false);
    documents.CreateClipBoard();
    menuStyler->StyleMainMenu(menuBar());
    CleanPeakFiles(cfg.PathPeak, TWavViewPeakFiles::Magic);
    // A save that was killed left its unfinished file beside its target: the program's own
    // files and the save folder are where they are found without a save of that file.
    for (const std::string& folder : {GetConfigFolder(), cfg.PathSave})
        if (!folder.empty())
            RemoveKilledSaves(folder);

    // The system's default device counts: it is where sound goes when no device is named.
    std::vector<std::string> playbackDevices;
    ListAudioDevices(cfg.DriverMode, nullptr, &playbackDevices, nullptr, nullptr);
    playbackAvailable = !playbackDevices.empty() && switches.PlaybackAllowed;
    mixerAllowed = switches.MixerAllowed;
    devices->UpdateButtons();
    mainMixer->Start(playbackAvailable, mixerAllowed);
    btnMaster->SetDown(cfg.MasterPanel);
    BtnMasterClick(false);
    if (!switches.WebBrowserAllowed) {
        help->Handler().CanActiveX = false;
        SetWebBrowserAllowed(false);
    }

    openFilters = OpenDialogFilters(texts->Text("SupportedWaveFormats"), CodecPluginManager());
    saveFilters = SaveDialogFilters(CodecPluginManager());
    mainTimer->Start();
    UpdateControlStates(true);
    UpdateInfoTexts();
    settingsLoaded = true;
    UpdateFileHistory("");
    sessionTimePanel->ShowClocks(cfg.SessionTime);

    if (!ReadOnlyConfig() && !DebugMode() && cfg.StartupWarning && !ShowStartupWarning(this) &&
        !SetStartupWarning(cfg, false))
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    PostMainMessage(this, MainMessage::StartupFiles);
}

void TMainForm::WmStartupFiles()
{
    tmrCheck->start();
    UpdateInfoTexts();
    const std::vector<std::string> files = CmdLineFiles();
    if (switches.SongList) {
        // -L plays a song list: the first name of the command line is the list's.
        if (!CheckConfiguredFolders()) {
            close();
            return;
        }
        CmdLineFiles().clear();
        mainSongList->StartFromCommandLine(files.empty() ? std::string() : files.front());
    } else if (!files.empty() && !DebugMode()) {
        if (!CheckConfiguredFolders()) {
            close();
            return;
        }
        if (switches.EditFiles) {
            for (const std::string& file : files)
                if (documents.LoadDocument(file, false) && !documents.Slots().EditorMode)
                    documents.SetEditorMode(true);
        } else if (!switches.NoFirstFile && documents.LoadDocument(files.front(), false)) {
            playback.SetAutoClose(cfg.AutoCloseCommandLine || switches.AutoClose);
            playback.PostPlay(false, 1);
        } else if (cfg.Wizard) {
            wizards->MnuFileWizardClick();
        }
    }
    if (!CheckConfiguredFolders()) {
        close();
        return;
    }
    welcomeTag = 0;
    welcomeTimer->start();
}

bool TMainForm::CheckConfiguredFolders()
{
    // Until every folder exists; a language change answered No takes nothing over.
    while (!IsExistingFolder(cfg.PathLoad) || !IsExistingFolder(cfg.PathSave) || !IsExistingFolder(cfg.PathRecorder) ||
           !IsExistingFolder(cfg.PathTemp) || !IsExistingFolder(cfg.PathPeak))
        if (!ShowSetupDialog(TDlgSetup::omPathPage, true, true) || RestartPending)
            return false;
    return true;
}

void TMainForm::WelcomeTimerTimer()
{
    welcomeTag += WelcomeTickMs;
    if (welcomeTag > WelcomeMaxMs) {
        welcomeTimer->stop();
        if (splash)
            splash->close();
    }
    if (welcomeTag <= WelcomeTickMs) {
        const bool welcome = CmdLineFiles().empty() && !DebugMode();
        if (welcome && !switches.NoLogo && cfg.WelcomeScreen)
            ShowSplash();
        const std::string sound = GetProgramFolder() + "welcome.mp3";
        if (welcome && cfg.WelcomeSound && playbackAvailable && QFileInfo::exists(QString::fromStdString(sound)))
            welcomeSound = std::make_unique<TWelcomeSound>(sound, cfg.PlaybackDevice);
    }
    if (!splash) {
        welcomeTimer->stop();
        AfterWelcomeScreen();
    }
}

void TMainForm::AfterWelcomeScreen()
{
    if (!CheckTempFileAdvice(this, cfg, *texts)) {
        close();
        return;
    }
    if (!cfg.DeviceWizardOk && !RunAudioConfigWizard() &&
        QMessageBox::warning(this, texts->Text("Warning"), texts->Text("ErrAudioConfigNotOk"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        close();
        return;
    }
    if (const QRect stored = ToRect(cfg.Position); IsUsableRect(stored)) {
        ApplyRect(*this, stored.translated(-9999, -9999), true);
    } else {
        MnuViewDefaultPosClick();
        cfg.Position = ToCfgRect(geometry());
    }
    // Shown off screen first, so the frame is built before the user sees it; a quiet start
    // stays in the tray until the tray icon is clicked.
    move(-9999, -9999);
    if (AllWindowsShown())
        show();
    effectsPanel->Restore();
    if (cfg.SaveMDIPositions)
        ReadMDIPlacements(documents.EditorPlacements);
    mdiClient->update();
    // A task chosen in the start wizard takes the place of what was open at the last close.
    // The song list started from the command line holds the player: nothing of the last run
    // replaces its song.
    if ((CmdLineFiles().empty() || DebugMode()) && !switches.SongList &&
        !(cfg.Wizard && wizards->ShowStartWizard(false))) {
        if (cfg.ReloadLastFile)
            documents.ReopenLastFile();
        if (cfg.ReloadLastEditors)
            documents.RestoreEditorHistory();
    }
    QTimer::singleShot(50, this, &TMainForm::AfterWelcomeScreenTimer);
}

void TMainForm::AfterWelcomeScreenTimer()
{
    ApplyRect(*this, ToRect(cfg.Position), false);
    KeepOnScreen();
    if (cfg.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (switches.Quiet && !QSystemTrayIcon::isSystemTrayAvailable())
        showMinimized();
    windowPlaced = true;
    startupComplete = true;
    // The display windows open at the last close come back.
    displays->PostOpenExtraDisplays();
    emit StartupCompleted();
}

void TMainForm::KeepOnScreen()
{
    // A place stored on a larger screen: the window's frame is made to fit this one.
    KeepWindowOnScreen(*this);
}

void TMainForm::MnuViewDefaultPosClick()
{
    const QRect rect = DefaultWindowRect(screen()->availableGeometry());
    cfg.Position = ToCfgRect(rect);
    setWindowState(Qt::WindowNoState);
    ApplyRect(*this, rect, true);
}
