#pragma once
// The main window's documents: the slots and the editors that hold them, the program clipboard,
// the file commands and saving. Its concerns live in files of their own: loading into the slots
// (MainDocuments), editor mode (MainEditors), the answers to the editors (MainEditorCallbacks),
// new documents made from an editor's (MainEditorSplit), the editors and the file that come back
// at the next start (MainEditorHistory), new, open and the settings (MainFileCommands), saving
// (MainSave) and the save dialog (MainSaveDialog).

#include "foundation/ArvCfgKeys.h"
#include "mainwindow/DocumentSlots.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QString;
class QWidget;
class TArvClipBoard;
struct TCfg;
class TMainPlayback;
class TMainWindowLink;
class TTrackSplit;
class TVclxToolBarButton;
class TWavEditor;
class TWavLoad;
struct TSaveChoice;
struct TWavSaveOptions;

class TMainDocuments : public QObject {
    Q_OBJECT
    // The generator window holds the controls while it generates, as an editor does.
    friend class TMainGenerator;

public:
    // Playback: what plays the current slot's document.
    TMainDocuments(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TCfg& aCfg);
    // The editors work on the slots' records: they go first.
    ~TMainDocuments() override;

    TDocumentSlots& Slots() { return documentSlots; }
    // The editor-mode button of the control bar.
    void SetEditButton(TVclxToolBarButton* aButton) { btnEdit = aButton; }
    // A loaded document closes the generator window.
    std::function<void()> CloseGenerator;
    // The program clipboard, made at the second start-up stage.
    void CreateClipBoard();
    TArvClipBoard* ClipBoard() const { return clipBoard.get(); }
    // New editors open maximised (Qt::WindowMaximized) or normal.
    Qt::WindowStates EditorWindowState;
    std::array<TMDIPlacement, TDocumentSlots::Count> EditorPlacements{};
    // A long operation of an editor holds the window.
    bool LongOperationRunning() const { return longOperationRunning; }
    // Some editor shows the track processor.
    bool TrackProcessorOpen() const { return trackProcessorOpen; }
    // The current editor follows the state of the controls, except while it is answered.
    void EnableCurrentEditor(bool aEnable);

    // Opens a file into the current slot for playing; failures are shown when asked.
    // AskClipboard: from player mode, offer to empty the program clipboard first. CDVolume scales
    // an audio CD's tracks.
    bool LoadDocument(const std::string& aFileName, bool aReportErrors, bool aAskClipboard = false,
                      float aCDVolume = 1.0f);
    // The save dialog for a new file: its name (empty when nothing was chosen), with the type,
    // format and options chosen. SourceRate 0 means the current document's rate. The dialog
    // opens over Parent, the main window when none is given.
    std::string ExecuteSaveDialog(const std::string& aProposedName, int32_t& aFileType, int32_t& aFileFormat,
                                  TWavSaveOptions& aOptions, int aSourceRate, const QString& aCaptionSuffix,
                                  QWidget* aParent = nullptr);
    // MainFileCommands: an empty document in the current slot; the open dialog (true when a file
    // was loaded); the settings.
    void BtnNewClick();
    bool BtnLoadClick();
    void BtnSetupClick();
    void MnuFileHistoryClick(const QAction* aItem);
    // MainSave: saves the current document, asking what must be asked first; true when a file was
    // written.
    bool SaveDocument(bool aSaveAs, bool aNoRegionQuestion);
    void BtnSaveClick();
    void MnuFileSaveAsClick();
    // Editor mode (MainEditors): each slot being edited has an editor window in the document area.
    TWavEditor* SlotEditor(int aSlot) const;
    bool AnyEditor() const;
    // Switches editor mode to the state of the editor button.
    void BtnEditClick();
    void SetEditorMode(bool aOn);
    // Yes, No or Cancel to saving the current slot's changes; No without a box while a remote
    // command runs.
    int AskSaveChanges();
    // Before New, Open or a history entry replaces a changed player document: false when the user
    // cancelled, or chose to save and the save did not happen.
    bool MayReplacePlayerDocument();
    // Set while a remote command runs: the questions it would raise are answered without a box,
    // and a load or save that fails says so by its result alone, so that no box holds the script.
    bool RemoteCommandRunning = false;
    // MainSave: the current document (the editor's selection, else all of it) into File in that
    // type and format, without questions; an empty File is the document's own file, type and
    // format. True when the file was written.
    bool SaveForRemote(const std::string& aFile, int32_t aFileType, int32_t aFileFormat);
    // An empty store for the current slot's document: a recording goes into it.
    bool OpenEmptySlotStore() { return OpenSlotStore(nullptr); }
    // Reopens the current slot's store on Loader (none: an empty store).
    bool OpenSlotStore(std::unique_ptr<TWavLoad> aLoader);
    // An editor's document has a new length: the play time and the displays follow.
    void EditorLengthChanged();
    // Every editor takes edits again, or none does (while a recording runs).
    void EnableEditorsForRecording(bool aEnable);
    // Closes every editor in slot order, stopping at the first that stays open.
    void CloseAllEditors();
    void WmAskClearClipboard(bool aWithoutAsking);
    void WmReloadClosedDocument(bool aSilent, int64_t aPosition);
    // MainEditorHistory
    void SaveEditorHistory();
    void RestoreEditorHistory();
    void ReopenLastFile();
    // Builds the missing peaks of the editors' views, one editor at a time, taking turns: with no
    // budget one step, with a budget steps for up to that many milliseconds, but only when the
    // budget-less steps have not come for half a second. True when no editor has peak work left.
    bool CompletePeaks(int aBudgetMs);

    // The editors in a cascade, each large enough to work in.
    void CascadeEditors();
    // The slot a document loads into: the current one in player mode, else one without an
    // editor; -1 when every slot has one.
    int FindFreeSlot() const;

private:
    // MainDocuments
    // The current slot's editor takes over the document played so far.
    bool AttachDocumentToEditor();
    // Empties the current slot; AskClipboard offers to empty the program clipboard as well.
    void CloseSlotDocument(bool aAskClipboard, bool aAsk);
    // Offers to empty the program clipboard, unless the user asked not to be asked again.
    void AskClearClipboard();
    // MainSave
    // Shortens a range whose length is not on the time grid, asking first when Ask says so; false
    // when the user cancels or nothing would be left.
    bool CorrectRangeToTimeGrid(int64_t& aStart, int64_t& aStop, bool aAsk);
    bool SaveTagsOnly(const std::string& aTarget);
    // The current slot's store reads from FileName from now on (a file the document was just saved
    // to); false, with a message, when the file cannot be read back.
    bool RebaseStore(const std::string& aFileName);
    // Writes the chosen range of the current document to Target, or copies its unchanged file with
    // the new tags, and makes the document follow the file when all of it went there.
    bool WritePlannedSave(const std::string& aTarget, const TSaveChoice& aChoice, bool aCopy, bool aWhole);
    bool SaveDocumentToFile(const std::string& aTarget, const TSaveChoice& aChoice, bool aCopy);
    // MainEditors: shows the current slot's editor, creating it when there is none.
    void ShowEditor();
    void SelectSlot(int aSlot);
    // Editor's window in front in the main window, and its slot the current one.
    void MakeEditorCurrent(TWavEditor& aEditor);
    // The answers to the editors' callbacks.
    void AssignEditorCallbacks(TWavEditor& aEditor);
    int EditorSlot(const TWavEditor& aEditor) const;
    QString ClearClipboardQuestion() const;
    void EditorClose(TWavEditor& aSender);
    void EditorChannelSelectChanged(int aChannel, bool aSelected);
    void EditorPositionChanged(int64_t aPosition);
    void EditorBusyChanged(bool aEnabled);
    void EditorBeginLongOperation();
    void EditorEndLongOperation();
    void EditorActivated(TWavEditor& aSender);
    void EditorQuerySave(TWavEditor& aSender, bool& aCancel, bool& aKeepChanges);
    void EditorSave(TWavEditor& aSender, bool& aSuccess);
    void EditorOthers(const TWavEditor& aSender, void (TWavEditor::*aCall)());
    void EnableEditors(bool aEnable, const TWavEditor* aExcept = nullptr);
    // MainEditorSplit
    void EditorSplitChannels(TWavEditor& aSender, bool aStereoDocuments, bool aMonoDiff);
    // One new document per track ("_track_NN_"), until a slot runs out, the user cancels or a
    // copy fails.
    void EditorSplitTracks(TWavEditor& aSender, const TTrackSplit& aTracks);
    // The error box of a split whose copy failed; Caption names the split.
    void ReportSplitFailure(const QString& aCaption, const std::string& aReason);
    // Prepares a new editor's document from another editor's: format, tags and a suffixed name.
    void CopyDocumentFormat(const TWavEditor& aSource, TWavEditor& aTarget, int64_t aLength, bool aStereo,
                            const std::string& aSuffix);

    TMainWindowLink& window;
    TMainPlayback& playback;
    TCfg& cfg;
    TDocumentSlots documentSlots;
    std::array<QPointer<TWavEditor>, TDocumentSlots::Count> editors;
    std::unique_ptr<TArvClipBoard> clipBoard;
    TVclxToolBarButton* btnEdit = nullptr;
    // The rectangle the next editor takes while the editors of the last run come back.
    TMDIPlacement pendingPlacement;
    bool restoringEditorHistory = false;
    bool longOperationRunning = false;
    bool trackProcessorOpen = false;
    // UpdateControlStates passes its state on to the current editor, except while answering it.
    bool passEnableToEditor = true;
    bool editClickRunning = false;
    std::string reloadFileName;   // the file of the last editor closed
    int peakCursor = 0;           // the slot whose editor was last given peak work
    QElapsedTimer lastPeakStep;   // since the last step without a budget
};
