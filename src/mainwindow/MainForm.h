#pragma once
// The program's main window: the frame around the document windows with its menus, control bar,
// status line and tool dock. What plays is TMainPlayback's. The concerns live in files of their
// own: building the window (MainLayout), the start-up stages and the welcome (MainStartup), the
// close (MainShutdown), the state of the controls (MainState), the status line (MainStatus),
// loading documents (MainDocuments), the about box (MainAbout) and the tray icon (MainTray).

#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "mainwindow/DocumentSlots.h"
#include "mainwindow/FatalErrorBoxes.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/StartupSwitches.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTimer;
class TArvClipBoard;
class TArvMainToolDockPanel;
class TPluginListForm;
class TVclxToolBarButton;
class THtmlHelp;
class TMenuStylerXP;
class TTxtRscAdapter;
class TVclxAudioLevelVolumePanel;
class TWavInp;
class TTrackSplit;
class TWavEditor;
class TWavLoad;
class TWelcomeSound;
struct TSaveChoice;
struct TWavSaveOptions;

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
    TDocumentSlots& Slots() { return documentSlots; }
    QMdiArea* MDIClient() const { return mdiClient; }
    THtmlHelp* Help() const { return help; }
    QLabel* StatusPanel(int aIndex) const { return statusPanels.at(size_t(aIndex)); }
    // The file-type lists of the open and save dialogs, made at start-up.
    const QStringList& OpenFilters() const { return openFilters; }
    const QStringList& SaveFilters() const { return saveFilters; }

    bool SettingsLoaded() const { return settingsLoaded; }
    bool WindowPlaced() const { return windowPlaced; }
    bool StartupComplete() const { return startupComplete; }
    bool PlaybackAvailable() const { return playbackAvailable; }
    bool MixerAllowed() const { return mixerAllowed; }
    bool Closing() const override { return closing; }
    // Set when a changed setting needs a restart: the close is not questioned and the program
    // starts again once this window is gone.
    bool RestartPending = false;
    // New editors open maximised (Qt::WindowMaximized) or normal.
    Qt::WindowStates EditorWindowState;
    std::array<TMDIPlacement, TDocumentSlots::Count> EditorPlacements{};

    // Enables the controls for what runs now (a long operation disables them all); the answer:
    // the controls are enabled and no seek button is held.
    bool UpdateControlStates(bool aEnable) override;
    // The check marks of the menus follow once the current event is done.
    void PostUpdateMenuChecks() override;
    // Opens a file into the current slot for playing; failures are shown when asked.
    // AskClipboard: from player mode, offer to empty the program clipboard first.
    bool LoadDocument(const std::string& aFileName, bool aReportErrors, bool aAskClipboard = false);
    // The slot a document loads into.
    int FindFreeSlot() const;
    // The status line and the time panels for the current document.
    void UpdateInfoTexts(bool aWithMs = false) override;
    void UpdateTotalAndDiskInfo(bool aWithMs);
    void SetStatusText(int aPanel, const QString& aText) override;
    // Puts a file first in the history (once the start is complete) and shows the history.
    void UpdateFileHistory(const std::string& aFileName);
    // The save dialog for a new file: its name (empty when nothing was chosen), with the type,
    // format and options chosen. SourceRate 0 means the current document's rate.
    std::string ExecuteSaveDialog(const std::string& aProposedName, int32_t& aFileType, int32_t& aFileFormat,
                                  TWavSaveOptions& aOptions, int aSourceRate, const QString& aCaptionSuffix);
    // An empty document in the current slot.
    void BtnNewClick();
    // Saves the current document, asking what must be asked first; true when a file was written.
    bool SaveDocument(bool aSaveAs, bool aNoRegionQuestion);
    // Shortens a range whose length is not on the time grid, asking first when Ask says so; false
    // when the user cancels or nothing would be left.
    bool CorrectRangeToTimeGrid(int64_t& aStart, int64_t& aStop, bool aAsk);
    // Editor mode (MainEditors): each slot being edited has an editor window in the document area.
    TWavEditor* SlotEditor(int aSlot) const;
    TArvClipBoard* ClipBoard() const { return clipBoard.get(); }
    // Shows the current slot's editor, creating it when there is none.
    void ShowEditor();
    // Switches editor mode to the state of the editor button.
    void BtnEditClick();
    void SetEditorMode(bool aOn);
    void SelectSlot(int aSlot);
    // The current slot's editor takes over the document played so far.
    bool AttachDocumentToEditor();
    // Reopens the current slot's store on Loader (none: an empty store).
    bool OpenSlotStore(std::unique_ptr<TWavLoad> aLoader);
    // Empties the current slot; AskClipboard offers to empty the program clipboard as well.
    void CloseSlotDocument(bool aAskClipboard, bool aAsk);
    // Offers to empty the program clipboard, unless the user asked not to be asked again.
    void AskClearClipboard();
    // Yes, No or Cancel to saving the current slot's changes.
    int AskSaveChanges();
    void HideToTray();
    // The window in the middle of the screen's work area, at most about 1000 x 750.
    void MnuViewDefaultPosClick();
    void MnuHelpAboutClick();
    // The plug-in list in the effects panel (MainPlugins): the Plug-ins button opens and closes it.
    void BtnPluginsClick();
    TPluginListForm* PluginList() const override;
    // A long operation of an editor holds the window.
    bool LongOperationRunning() const { return longOperationRunning; }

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
    bool CheckConfiguredFolders();
    // MainShutdown
    bool FormCloseQuery();
    void FormClose();
    void TmrCloseTimer();
    // MainState
    void WmUpdateMenuChecks();
    // Housekeeping twice a second for what has no event of its own.
    void TmrCheckTimer();
    // MainDocuments
    void MnuFileHistoryClick(const QAction* aItem);
    // MainFileCommands
    void BtnLoadClick();
    // The settings dialog.
    void BtnSetupClick();
    // MainSave
    void BtnSaveClick();
    void MnuFileSaveAsClick();
    bool SaveTagsOnly(const std::string& aTarget);
    // The current slot's store reads from FileName from now on (a file the document was just saved
    // to); false, with a message, when the file cannot be read back.
    bool RebaseStore(const std::string& aFileName);
    // Writes the chosen range of the current document to Target, or copies its unchanged file with
    // the new tags, and makes the document follow the file when all of it went there.
    bool WritePlannedSave(const std::string& aTarget, const TSaveChoice& aChoice, bool aCopy, bool aWhole);
    bool SaveDocumentToFile(const std::string& aTarget, const TSaveChoice& aChoice, bool aCopy);
    // TMainWindowLink
    QWidget& Window() override { return *this; }
    TTxtRscAdapter& Texts() override { return *texts; }
    bool ControlsEnabled() const override { return controlsEnabled; }
    void CloseAfterPlayList() override;
    // MainEditors: the answers to the editors' callbacks.
    void AssignEditorCallbacks(TWavEditor& aEditor);
    int EditorSlot(const TWavEditor& aEditor) const;
    bool AnyEditor() const;
    QString ClearClipboardQuestion() const;
    void EditorClose(TWavEditor& aSender);
    void EditorChannelSelectChanged(int aChannel, bool aSelected);
    void EditorPositionChanged(int64_t aPosition);
    void EditorLengthChanged();
    void EditorBusyChanged(bool aEnabled);
    void EditorBeginLongOperation();
    void EditorEndLongOperation();
    void EditorActivated(TWavEditor& aSender);
    void EditorQuerySave(TWavEditor& aSender, bool& aCancel, bool& aKeepChanges);
    void EditorSave(TWavEditor& aSender, bool& aSuccess);
    void EditorOthers(const TWavEditor& aSender, void (TWavEditor::*aCall)());
    void EnableEditors(bool aEnable, const TWavEditor* aExcept = nullptr);
    // Closes every editor in slot order, stopping at the first that stays open.
    void CloseAllEditors();
    void WmAskClearClipboard(bool aWithoutAsking);
    void WmReloadClosedDocument(bool aSilent, int64_t aPosition);
    // MainEditorSplit
    void EditorSplitChannels(TWavEditor& aSender, bool aStereoDocuments, bool aMonoDiff);
    // One new document per track ("_track_NN_"), until a slot runs out or the user cancels.
    void EditorSplitTracks(TWavEditor& aSender, const TTrackSplit& aTracks);
    // Prepares a new editor's document from another editor's: format, tags and a suffixed name.
    void CopyDocumentFormat(const TWavEditor& aSource, TWavEditor& aTarget, int64_t aLength, bool aStereo,
                            const std::string& aSuffix);
    // MainEditorHistory
    void SaveEditorHistory();
    void RestoreEditorHistory();
    void ReopenLastFile();
    // MainPlugins
    void MnuToolsPluginsClick();
    void PluginListClosed();
    void ClosePluginList();
    void PluginFailed(const std::string& aWhy);
    bool HasEffectsForms() const;
    void ShowEffectsPanel(bool aShow);
    void LayoutEffectsPanel();
    void MasterEffectsPanelResize();
    // MainTray
    void AddTrayIcon();
    void RemoveTrayIcon();

    TCfg cfg;
    TStartupSwitches switches;
    TFatalErrorBoxes fatalErrorBoxes;
    TInstanceAnswer instanceAnswer;
    TDocumentSlots documentSlots;
    TMainPlayback playback;
    std::unique_ptr<TWavInp> input;
    std::unique_ptr<TWelcomeSound> welcomeSound;

    QMdiArea* mdiClient = nullptr;
    QSplitter* toolDockSplitter = nullptr;
    TArvMainToolDockPanel* toolDock = nullptr;
    QWidget* toolBarPanel = nullptr;
    QWidget* focusDummy = nullptr;
    std::array<QLabel*, StatusPanelCount> statusPanels{};
    std::array<QAction*, 9> historyItems{};
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileSetup = nullptr;
    QAction* mnuEditOpen = nullptr;
    QAction* mnuEditClose = nullptr;
    TVclxToolBarButton* btnEdit = nullptr;
    QAction* mnuFileSave = nullptr;
    QAction* mnuFileSaveAs = nullptr;
    QAction* historySeparator = nullptr;
    QMenu* helpPopupMenu = nullptr;
    TMenuStylerXP* menuStyler = nullptr;
    TTxtRscAdapter* texts = nullptr;
    THtmlHelp* help = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    QWidget* masterPanel = nullptr;
    TVclxAudioLevelVolumePanel* audioLevelVolumePanel = nullptr;
    // The effects panel beside the master panel, holding the plug-in list under its title.
    QSplitter* masterEffectsHSplitPanel = nullptr;
    QWidget* masterEffectsPanel = nullptr;
    QLabel* masterEffectsVSplitPanel2 = nullptr;
    TVclxToolBarButton* btnPlugins = nullptr;
    QMenu* mnuToolsPlugins = nullptr;
    QPointer<TPluginListForm> pluginList;
    int pluginListHeight = 0;   // its height when made: the most it gets
    // Added to the Tools menu's plug-in entry with the list, removed with it.
    std::vector<QAction*> pluginListItems;
    QPointer<QWidget> splash;   // the about box while it is the splash

    QTimer* welcomeTimer = nullptr;
    int welcomeTag = 0;
    QTimer* closeStartupInfoBoxTimer = nullptr;
    QTimer* tmrClose = nullptr;
    QTimer* tmrCheck = nullptr;
    bool menuChecksPending = false;
    int tmrCloseTag = 0;

    std::array<QPointer<TWavEditor>, TDocumentSlots::Count> editors;
    std::unique_ptr<TArvClipBoard> clipBoard;
    // The rectangle the next editor takes while the editors of the last run come back.
    TMDIPlacement pendingPlacement;
    bool restoringEditorHistory = false;
    bool longOperationRunning = false;
    bool trackProcessorOpen = false;
    // UpdateControlStates passes its state on to the current editor, except while answering it.
    bool passEnableToEditor = true;
    bool editClickRunning = false;
    std::string reloadFileName;   // the file of the last editor closed

    QStringList openFilters, saveFilters;
    bool settingsLoaded = false;
    bool windowPlaced = false;
    bool startupComplete = false;
    bool playbackAvailable = false;
    bool mixerAllowed = true;
    bool controlsEnabled = false;
    bool closing = false;
    bool closed = false;
};
