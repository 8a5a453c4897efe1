#pragma once
// The program's main window: the frame around the document windows with its menus, control bar,
// status line and tool dock. What plays is TMainPlayback's and what is loaded, edited and saved is
// TMainDocuments'; the window keeps its own concerns in files of their own: building the window
// (MainLayout), the start-up stages and the welcome (MainStartup), the close (MainShutdown), the
// state of the controls and menus (MainState), the status line (MainStatus), the keys (MainKeys)
// and the about box (MainAbout); its panels and commands are owned by classes of their own.

#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/FatalErrorBoxes.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainRecorder.h"
#include "mainwindow/MainTray.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/StartupSwitches.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QSplitter;
class QTimer;
class QWheelEvent;
class TArvMainToolDockPanel;
class TMainAudioCD;
class TWavLoadAspiCD;
class TEffectsForm;
class TPluginListForm;
class TVclxToolBarButton;
class THtmlHelp;
class TMainCDPlayer;
class TMainClientArea;
class TMainDevices;
class TMainDisplays;
class TMainEffectsPanel;
class TMainFocusHold;
class TMainGenerator;
class TMainWindowMenu;
class TMainMixer;
class TMainSpeed;
class TMainStream;
class TMainTimer;
class TMainTrackProcessor;
class TMainWizards;
class TMainRemote;
class TMainSongInfo;
class TMainSongList;
class TSessionTimePanel;
class TMenuStylerXP;
class TTxtRscAdapter;
class TVclxAudioLevelVolumePanel;
class TWavEditor;
class TWelcomeSound;
struct TSetupChanges;

class TMainForm : public QMainWindow, private TMainWindowLink {
    Q_OBJECT

public:
    static constexpr int StatusPanelCount = 6;   // document, type, format, size, free space, mode

    // Builds the window hidden and off screen and posts the first start-up stage.
    explicit TMainForm(QWidget* aParent = nullptr);
    // Frees the documents and devices; starts the program again when a restart is pending.
    ~TMainForm() override;

    TCfg& Cfg() { return cfg; }
    TMainPlayback& Playback() { return playback; }
    TMainDocuments& Documents() { return documents; }
    TMainRecorder& Recorder() { return recorder; }
    TMainTray& Tray() { return tray; }
    TTxtRscAdapter& Texts() override { return *texts; }
    QMdiArea* MDIClient() const override { return mdiClient; }
    THtmlHelp* Help() const { return help; }
    QLabel* StatusPanel(int aIndex) const { return statusPanels.at(size_t(aIndex)); }
    // The file-type lists of the open and save dialogs, made at start-up.
    const QStringList& OpenFilters() const override { return openFilters; }
    const QStringList& SaveFilters() const override { return saveFilters; }

    bool SettingsLoaded() const { return settingsLoaded; }
    bool WindowPlaced() const { return windowPlaced; }
    bool StartupComplete() const { return startupComplete; }
    bool PlaybackAvailable() const { return playbackAvailable; }
    bool MixerAllowed() const { return mixerAllowed; }
    bool Closing() const override { return closing; }
    // A long operation lets events through while it works on a store: the peaks and the
    // remote commands wait for it.
    bool PeaksWait() const;
    // Set when a changed setting needs a restart: the close is not questioned and the program
    // starts again once this window is gone.
    bool RestartPending = false;

    // Enables the controls for what runs now (a long operation disables them all); the answer:
    // the controls are enabled and no seek button is held.
    bool UpdateControlStates(bool aEnable) override;
    void MnuHelpAboutClick();
    // MainSetup: the settings dialog on a copy of the settings, opened on a page (0 the pages of
    // last time, 1 folders, 2 recorder, 3 editor), with the other main or audio pages free to
    // visit; true when it ended with OK.
    bool ShowSetupDialog(int aInitialPage, bool aMainPagesFree, bool aAudioPagesFree) override;
    // The plug-in list and the effects rack in the effects panel, while they are open.
    TPluginListForm* PluginList() const override;
    TEffectsForm* EffectsRack() const override;
    // The audio-CD commands (MainAudioCD).
    TMainAudioCD& AudioCD() const { return *audioCD; }
    // The player's loader while it reads an audio CD's tracks out of editor mode; null otherwise.
    TWavLoadAspiCD* CurrentCDLoader();
    // The title of the CD track under the play position and the disc's track count.
    std::string CDTrackText();

signals:
    // After each start-up stage, with its message number.
    void StageReached(int aMessage);
    // The window is placed and the start is complete.
    void StartupCompleted();

protected:
    bool event(QEvent* aEvent) override;
    // The window's keys (MainKeys).
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    // MainLayout
    void BuildWindow();
    void BuildMenus();
    // Once the captions are in this run's language: the master panel grows past its usual width
    // as far as its buttons need to show them whole.
    void FitMasterPanelToCaptions();
    void ApplyBackgroundColor();
    // MainStartup
    void WmStartupInit();
    void WmStartupConfig();
    void WmStartupFiles();
    void SetupHelp();
    void WelcomeTimerTimer();
    void ShowSplash();
    void AboutClosed();
    void AfterWelcomeScreen();
    void AfterWelcomeScreenTimer();
    // The working folders exist, or the user chose them on the settings dialog's folders page;
    // false when the user cancelled it: the program ends.
    bool CheckConfiguredFolders();
    // The output and input devices of the settings' kind, in place of any there were.
    void CreateDevices();
    // The window in the middle of the screen's work area, at most about 1000 x 750.
    // The window's frame inside the screen's work area, shrunk where it is larger.
    void KeepOnScreen();
    void MnuViewDefaultPosClick();
    // MainSetup: the audio configuration wizard on the settings; true when the user finished it.
    bool RunAudioConfigWizard();
    void MnuFileMixerWizardClick();
    // MainKeys: the editor the keys and the wheel act on (editor mode only).
    TWavEditor* ActiveEditor();
    void FunctionKeyUp(int aKey, bool aCtrl);
    // True when the wheel went to the editor under it.
    bool WheelToEditor(QWidget* aTarget, const QWheelEvent& aWheel);
    // MainShutdown
    bool FormCloseQuery();
    void FormClose();
    // A recording that ended with the automatic stop switches the computer off from here.
    void PowerOffAfterRecording();
    void TmrCloseTimer();
    // MainState
    // The check marks of the menus follow once the current event is done.
    void PostUpdateMenuChecks() override;
    void WmUpdateMenuChecks();
    // Housekeeping twice a second for what has no event of its own.
    void TmrCheckTimer();
    // The peaks of the editors' views are built between events while some are missing.
    void PeakTimerTimer();
    // While playing, the play position's pace asks for the peaks of a page that playback scrolled
    // to (and the views' time bars follow it) at most every 50 ms.
    void FollowPlaybackPeaks();
    // Puts a file first in the history (once the start is complete) and shows the history.
    void UpdateFileHistory(const std::string& aFileName) override;
    // MainStatus: the status line and the time panels for the current document.
    void UpdateInfoTexts(bool aWithMs = false) override;
    void UpdateTotalAndDiskInfo(bool aWithMs);
    void SetStatusText(int aPanel, const QString& aText) override;
    // TMainWindowLink
    QWidget& Window() override { return *this; }
    bool ControlsEnabled() const override { return controlsEnabled; }
    TMenuStylerXP* MenuStyler() const override { return menuStyler; }
    void CloseAfterPlayList() override;
    const QWidget* KeptAboveWindow() const override;
    // MainSetup: takes the dialog's settings over, writes them and lets the program follow them.
    void ApplySettings(const TCfg& aNew, const TSetupChanges& aChanges);
    // MainLayout: the master button shows and hides the master panel; the user's choice is kept
    // for the next start.
    void BtnMasterClick(bool aUserClick);
    // MainEditMenu: the Edit menu's commands go to the current slot's editor while it is the
    // active document window (MenuEditor; null otherwise), enabled as its buttons are.
    void BuildEditMenu(QMenu* aEdit);
    TWavEditor* MenuEditor();
    void UpdateEditMenu();
    // MainControlBar: the bar's context menu puts it at the top or the bottom; File > Close
    // closes the active editor (enabled only while an editor is the active document window).
    void BuildControlBarMenu();
    void PlaceControlBar(bool aTop);
    void SetControlBarTop();
    void SetControlBarBottom();
    void MnuFileCloseClick();
    void UpdateFileCloseItem();
    // The title names the program and, while it is maximised, the current document window, as
    // the document area's own bookkeeping would leave names of closed or renamed documents.
    void KeepMainTitle();
    // MainDrops: the document area takes dropped files and shows the background picture.
    void SetupClientArea();
    void ClientDropFiles(const std::vector<std::string>& aFiles);

    TCfg cfg;
    TStartupSwitches switches;
    TFatalErrorBoxes fatalErrorBoxes;
    TInstanceAnswer instanceAnswer;
    TMainTray tray;
    std::unique_ptr<TMainRemote> remote;
    std::unique_ptr<TWelcomeSound> welcomeSound;
    std::unique_ptr<TMainTimer> mainTimer;           // scheduled recordings (MainTimer)
    std::unique_ptr<TMainGenerator> mainGenerator;   // the specials window (MainGenerator)

    QMdiArea* mdiClient = nullptr;
    TMainClientArea* clientArea = nullptr;   // drops and the background picture
    QSplitter* toolDockSplitter = nullptr;
    TArvMainToolDockPanel* toolDock = nullptr;
    QWidget* toolBarPanel = nullptr;
    TSessionTimePanel* sessionTimePanel = nullptr;   // the clocks at the end of the menu bar
    TMainFocusHold* focusHold = nullptr;             // the time track bar's hold on the keys
    std::array<QLabel*, StatusPanelCount> statusPanels{};
    std::array<QAction*, 9> historyItems{};
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileOpenHttp = nullptr;
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileSetup = nullptr;
    QAction* mnuEditOpen = nullptr;
    QAction* mnuEditClose = nullptr;
    TVclxToolBarButton* btnEdit = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* mnuFileClose = nullptr;
    QAction* historySeparator = nullptr;
    TMenuStylerXP* menuStyler = nullptr;
    TTxtRscAdapter* texts = nullptr;
    THtmlHelp* help = nullptr;
    QWidget* masterPanel = nullptr;
    TVclxAudioLevelVolumePanel* audioLevelVolumePanel = nullptr;
    TMainMixer* mainMixer = nullptr;         // the mixer half of the master panel (MainMixer)
    TMainSpeed* mainSpeed = nullptr;         // the master speed and pitch (MainSpeed)
    TMainCDPlayer* mainCDPlayer = nullptr;   // the CD player's panel and menu (MainCDPlayer)
    TMainStream* stream = nullptr;           // opening HTTP streams and their panel
    TMainAudioCD* audioCD = nullptr;         // the audio-CD import and the CD burner
    TMainDisplays* displays = nullptr;       // the display windows and the mini spectrum
    TMainWindowMenu* windowMenu = nullptr;   // the Window menu and the view requests
    TMainSongList* mainSongList = nullptr;   // the song list and its button (MainSongList)
    TMainDevices* devices = nullptr;         // the device buttons and the priority (MainDevices)
    // The effects rack and the plug-in list beside the master panel (MainEffectsPanel).
    TMainEffectsPanel* effectsPanel = nullptr;
    TVclxToolBarButton* btnMaster = nullptr;
    QAction* mnuViewMaster = nullptr;
    TMainTrackProcessor* trackProcessor = nullptr;   // its commands (MainTrackProcessor)
    TMainWizards* wizards = nullptr;                 // the start and guided wizards (MainWizards)
    QPointer<QWidget> splash;                        // the about box while it is the splash
    std::array<QAction*, 7> editForwardItems{};      // MainEditMenu
    TMainSongInfo* songInfo = nullptr;               // the tag lines and their dialog (MainSongInfo)

    QTimer* welcomeTimer = nullptr;
    int welcomeTag = 0;
    QTimer* closeStartupInfoBoxTimer = nullptr;
    QTimer* tmrClose = nullptr;
    QTimer* tmrCheck = nullptr;
    QTimer* peakTimer = nullptr;
    QElapsedTimer sincePeakCheck;
    bool menuChecksPending = false;
    int tmrCloseTag = 0;

    QStringList openFilters, saveFilters;
    // The settings dialog's last main, audio and codec page, for its next opening.
    std::array<int, 3> setupPageIndices{-1, -1, -1};
    bool settingsLoaded = false;
    bool windowPlaced = false;
    bool startupComplete = false;
    bool playbackAvailable = false;
    bool mixerAllowed = true;
    bool controlsEnabled = false;
    bool closing = false;
    bool closed = false;
    // Each holds a reference to the other. Last, so that they go first, the documents before
    // playback: an editor going still finds the window and playback whole.
    TMainPlayback playback;
    TMainDocuments documents;
    // Before both: a recording still running ends into them.
    TMainRecorder recorder;
};
