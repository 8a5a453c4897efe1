#pragma once
// The window in which one document of the main window is edited: an MDI child holding the wave
// view of the slot's document, its tool bar, its pages and its own undo store. It never owns the
// document; it reaches playback, saving and the other slots only through its callbacks.
#include "editor/EditorCallbacks.h"
#include "editor/EditorFrame.h"
#include "editor/RangeRoutines.h"
#include "editor/WavEditorComponents.h"
#include "editor/WavEditorControls.h"
#include "editor/WavEditorEdits.h"
#include "filterengines/base/ArvFilterFormRun.h"

#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QShortcut;
class QTabWidget;
class TArvClipBoard;
class TArvUndo;
class TDlgFilter;
class TFilterForm;
class TMenuStyler;
class TProgressBarForm;
class TTxtRscAdapter;
class TVclxButton;
class TWavEditorDlgInsOvl;
class TWavEditorFormatPages;
class TWavEditorManualClick;
class TWavEditorTrackMode;
class TWavEditorTrackProcessor;
class TWavEditorVolumePage;
class TWavEditorWizardPage;
class TWavSubEditor;
class TWavViewZoom;
struct TInsOvlSettings;
struct TInsOvlSource;
struct TCfg;
struct TWav;

class TWavEditor : public QMdiSubWindow {
    Q_OBJECT
public:
    // A Rect with a width and height above 0 places the window; otherwise it opens where the MDI
    // area puts new windows.
    TWavEditor(QWidget* aOwner, const QRect& aRect);
    ~TWavEditor() override;

    // Set by the main window before the document is bound.
    int Tag = -1;   // the slot number
    TCfg* Cfg = nullptr;
    TWav* Wav = nullptr;
    TMenuStyler* MenuStyler = nullptr;
    TArvClipBoard* ClipBoard = nullptr;   // the program's one clipboard
    TEditorCallbacks Callbacks;

    void BindDocument(bool aLoadPeaks);
    void ReloadDocument();
    void UpdateCaption();
    void SetPlaying(bool aPlaying);
    void ClearUndo();
    // Without Text the default line; with Text and 0 < Percent < 100 also the progress window.
    void ShowStatus(const std::string& aText, int aPercent);
    void RefreshView();
    // Repaints the wave view (a recording adds to it while it runs).
    void RedrawWave();
    void SetCursorPosition(int64_t aFrame);
    void SetCursorPositionMs(int64_t aMs);
    int64_t GetCursorPositionMs() const;
    // The whole document when nothing is selected.
    void GetSelection(int64_t& aStart, int64_t& aStop) const;
    bool HasSelection() const;
    void SetSelection(int64_t aStart, int64_t aStop, bool aZoomOut);
    void SelectRange(int64_t aStart, int64_t aStop);
    bool IsChannelSelected(int aChannel) const;
    void EnableEditing(bool aEnable);
    void UpdateControls(bool aEnable);
    void ApplyConfigAgain();
    void ReloadColors();
    TWavSubEditor& WaveView() const { return *waveView; }
    TArvUndo& Undo() const { return *undo; }

    // The progress window of the running operation exists and was cancelled.
    bool IsCancelled() const;
    // Shows Page when the page rules allow leaving the current one.
    bool GoToPage(TEditorPage aPage);
    TDlgFilter* FilterDialog() const { return filterDialog; }
    // The remote-control commands; each acts only when its page button is enabled. Percent of
    // full level.
    void RunScaleToPercent(int aPercent);
    void RunFadeIn(int aPercent, bool aLogarithmic);
    void RunFadeOut(int aPercent, bool aLogarithmic);
    void RunSilence();
    // Runs a filter's engine over the selection and its channels as the edits run: an undo step,
    // progress with cancel, and a failed run taken back.
    void RunFilter(const std::function<TTaskResult(TFilterRun&)>& aEngine);
    // One wheel step: only the sign of Delta counts; with Ctrl it zooms, else it scrolls.
    void HandleMouseWheel(int aDelta, bool aCtrl);
    // The recording view: the document grows while it is shown, nothing can be edited.
    void SetRecordingMode(bool aOn);
    void UpdateRecordedLength(int64_t aAdded, int64_t aShown);
    // One step of building the view's missing peaks: true when they are complete.
    bool PeaksReady();
    // The main window's zoom keys, on the editor page only.
    void ZoomIn();
    void ZoomToSelection();
    void ZoomOut();
    void ZoomFull();
    // Esc: what the progress window's Cancel does to the running operation.
    void CancelOperation();
    // The main window's Edit menu, keys and remote commands: the editor's tool-bar button's
    // click when it is enabled.
    void PressIfEnabled(QAbstractButton* aButton);
    void MenuSelectNone();

    // The volume page: automatic scaling through the loudness settings shown on it, the fades and
    // the silence, and the quick pop-up that shows one of its tools below a tool-bar button.
    TWavEditorVolumePage& VolumePage() const { return *volumePage; }
    // The format and speed pages: conversions of the whole document and the speed preview.
    TWavEditorFormatPages& FormatPages() const { return *formatPages; }
    void FadeVolume(bool aFadeIn, int aVolume);
    void InsertSilence();

    // Express track mode: a scan of the whole document for its pauses, the found tracks as the
    // view's marks, edited in the express assistant, previewed and split into new documents;
    // the main window's transport buttons move among the tracks while they are previewed.
    TWavEditorTrackMode& TrackMode() const { return *trackMode; }

    // Track-processor mode: the track processor docked on the page TabTrkPro, opened by the tool
    // button or by the main window with a start method (on an audio-CD import with the disc's
    // tracks and names); the main window's Delete key deletes its current track.
    TWavEditorTrackProcessor& TrackProcessorMode() const { return *trackProcessor; }

    // The wizard page: pre-processing and the restoration filters in one run, then Save.
    TWavEditorWizardPage& WizardPage() const { return *wizardPage; }
    // Makes the wizard page the active one, its Apply focused.
    void ShowWizardPage();

    // The components, named as in the layout.
    TWavEditorComponents ui;

protected:
    void closeEvent(QCloseEvent* aEvent) override;
    void changeEvent(QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void wheelEvent(QWheelEvent* aEvent) override;

private:
    class TRangeHostAdapter;
    class TFrameAdapter;

    void UpdateControlsSilently(bool aEnable);
    void ZoomOutFull();
    void InitialZoom();
    // After a cancel: whether to undo what was done so far (never without undo).
    bool AskUndoAfterCancel(const std::string& aCaptionKey);
    bool TimeMode() const;
    bool IsEditorPageActive() const;
    TEditorPage ActivePage() const;
    // The page's own widget.
    QWidget* Page(TEditorPage aPage) const;
    void BtnInsOvlFileClick();
    void BtnInsOvlEditorClick();
    void BtnInsOvlClipBoardClick();
    void BtnSpecialPasteClick();
    TWavEditorDlgInsOvl* InsOvlDialog() const { return insOvlDialog; }
    bool RecordingMode() const { return recordingMode; }
    // False when the view's peak file could not be written.
    bool SavePeaks();
    // The document was read from CD or joined from files: its peaks count as ready.
    void SetCDSource() { cdSource = true; }

    // Edit commands.
    void ClipboardCommand(bool aCopy, bool aCut);
    void PasteClipboard();
    void UndoRedo(bool aRedo);
    void ApplyFilterNow();
    // A mono document before a pseudo-stereo plug-in: asks to make it stereo first; false when the
    // filter is not to run.
    bool PseudoStereoReady(const TFilterForm& aForm);
    // Start below 0: the selection. False when the copy failed or was stopped.
    bool SaveRangeForUndo(int64_t aStart, int64_t aStop);
    void FilterWholeDocument();

    // Layout, one part each.
    void BuildEditorPage();
    void BuildToolBar();
    void BuildFilterPage();
    void BuildExtraPage();
    void BuildMenus();
    void ReadEditorSettings();

    // Binding and closing.
    // Insert and overlay with fades (WavEditorInsOvl.cpp).
    std::vector<TWavEditor*> OtherEditors() const;
    bool ShowInsOvlDialog(QWidget* aButton, const QString& aTitle, bool aCentred, bool aCanChangeMode,
                          bool aOverlayMode, const TInsOvlSource& aSource);
    void InsertOrOverlay(bool aOverlay, const char* aCaptionKey, const TInsOvlSource& aSource);
    void InsOvlFromClipBoard(QWidget* aButton, bool aCentred);
    void InsOvlFromEditor(TWavEditor& aOther, bool aOverlay);
    // The file chosen in the open dialog; empty when none was.
    std::string ChooseInsertFile();
    void InsOvlFromFile(const std::string& aFileName, bool aOverlay);
    // A source at another rate would play at the wrong speed and pitch: true when the user still
    // wants it.
    bool AcceptSourceRate(int aRate);
    // The insert window's choices, on the channels selected in the view.
    TInsOvlSettings InsOvlSettings() const;
    // The insert window's preview: asked for by the window, run later from the event queue, so
    // that the window's button handler returns first; it plays while the window stays usable.
    void StartInsOvlPreview();
    void SetAbortFlag();
    void WMInsOvlPreview();
    void RunInsOvlPreview();

    void BindViewEvents();
    bool CloseQuery();
    void CloseEditor();
    void ChkTimerTimer();
    void ActivationChanged(Qt::WindowStates aOld, Qt::WindowStates aNew);

    // Controls and status.
    TEditorControlState ControlState() const;
    void ShowDefaultStatus();
    void ShowSelectionStart();
    void ShowSelectionStop();
    void edFromChange();
    void edToChange();
    void SetTimeMode(bool aTimeMode);
    void AlignControlBar(bool aTop);
    void SetTabAlign(int aCode);

    // Pages.
    bool PageChangeAllowed() const;
    void pgcChange(int aIndex);
    // What entering the active page does; the commands run it again when they are done.
    void PageEntered();
    void CreateFilterDialog();

    // View events.
    void ChannelSelect(int aChannel, bool aDown);
    void WaveMouseDown(int aX, bool aInsideSelection, int64_t aFrame, int aY);
    void WaveRightClick(int aX, int aY);
    void WaveDblClick();
    void SelectionChanged();
    void MoveWorkRange(QAction* aChosen);

    // Volume page, extra page and tool bar.
    // The menu's zoom commands act only on the editor page of an enabled editor.
    void ZoomView(void (TWavViewZoom::*aZoom)());
    void MnuTabAlignClick(const QAction* aItem);
    void TabExtraResize();
    void BtnDCOffsetClick();
    void BtnFlipChannelsClick();
    void PopMnuSettingsClick();
    void MnuMoveDontShowAgainClick();
    // The selection for an extra-page command, with its undo step; false when the step failed.
    bool BeginExtraCommand(int64_t& aStart, int64_t& aStop);
    void EndExtraCommand();

    // Commands.
    void BtnSelectAllClick();
    void BtnSelectAll2Click();
    void BtnCutClick();
    void BtnCopyClick();
    void BtnDeleteClick();
    void BtnPasteClick();
    void BtnDeleteClipBoardClick();
    void BtnDeleteUndoBoardClick();
    void BtnSplitLRClick();
    void ApplyFilter();
    void FollowFilterTimer();
    // The unfiltered frames at the edges of Start..Stop, over the filter dialog's fading time.
    void KeepFilterEdges(int64_t aStart, int64_t aStop);
    // Gives a filter the document, the range and the channels chosen in the view.
    void PrepareFilter(TFilterForm& aForm, int64_t aStart, int64_t aStop) const;
    // Runs a prepared filter with the cursor following its position, and puts the cursor back
    // where it was; Run's answer.
    bool RunFollowed(TFilterForm& aForm, const std::function<bool()>& aRun);
    bool ConfirmBothChannels();
    // Cut, copy, paste and delete work on both channels: Command runs once they are selected.
    void RunOnBothChannels(const std::function<void()>& aCommand);
    bool AskDelete(const char* aTextKey, const char* aIniKey);
    void PrepareViewForInsert(int64_t aFrames);
    void FinishInsert(int64_t aAt, int64_t aFrames);
    // The frame of an edit: Engine runs over the selection and the given channels.
    void RunEdit(const char* aStatusKey, const char* aCancelKey, TChannelChoice aChannels,
                 const std::function<TTaskResult(TFilterRun&)>& aEngine);
    // After the run: the modified flag, the undo step and the one box that tells the outcome.
    // FailureTold: the run has shown its failure itself; only a take-back that fails is told.
    void EndEdit(const TTaskResult& aResult, bool aWrote, bool aStepTaken, const char* aCancelKey,
                 bool aFailureTold = false);
    // The channels chosen in the view.
    TChannelChoice ChosenChannels() const;
    TRangeJob RangeJob();
    void BindKeys();
    std::vector<QShortcut*> editKeys;
    QPointer<QWidget> focusWhileBusy;   // the control that had the focus when the controls went off
    // Hands the focus back to that control once it can take it again.
    void GiveFocusBack();
    void ShowFailure(const std::string& aReason);
    void Notify(const TEditorCallbacks::TNotify& aCallback);
    void NotifyPosition();
    void RangeFieldChange(QLineEdit* aField, bool aStart);
    bool ClipboardHolds() const;

    // What the pages use of the window; made before them.
    std::unique_ptr<TFrameAdapter> frame;
    TEditorFrame& Frame();
    // The pages, each working on the window through its frame.
    std::unique_ptr<TWavEditorTrackMode> trackMode;
    std::unique_ptr<TWavEditorVolumePage> volumePage;
    std::unique_ptr<TWavEditorFormatPages> formatPages;
    std::unique_ptr<TWavEditorManualClick> manualClick;
    std::unique_ptr<TWavEditorWizardPage> wizardPage;
    std::unique_ptr<TWavEditorTrackProcessor> trackProcessor;

    std::unique_ptr<TArvUndo> undo;
    bool recordingMode = false;
    bool cdSource = false;
    bool peakFilePending = false;   // a peak file is to be written once the peaks are complete
    bool peaksIncomplete = false;
    // The level readouts were last shown from complete peaks.
    bool levelsFromCompletePeaks = false;
    std::unique_ptr<TRangeHostAdapter> rangeHost;
    TWavSubEditor* waveView = nullptr;
    QRect savedRect;
    TTxtRscAdapter* texts;
    TDlgFilter* filterDialog = nullptr;
    std::unique_ptr<TProgressBarForm> progressForm;
    QPointer<QWidget> activeBeforeProgress;   // the window that was active when it came up
    TFilterEdges filterEdges;
    TFilterForm* runningFilter = nullptr;   // the filter that runs, while it runs
    // The whole document was asked for while a filter ran and its undo copy failed: the undo
    // store no longer holds a step for this filter.
    bool filterStepLost = false;

    bool Closing = false;
    bool CloseStarted = false;
    bool ControlsReady = true;
    bool ReportBusy = true;
    bool Bound = false;
    bool ControlsEnabled = true;
    TWavEditorDlgInsOvl* insOvlDialog = nullptr;   // made on first use, a child of the editor
    bool AbortFlag = false;                        // the running preview must stop
    bool insOvlPreviewRunning = false;
    bool insOvlPreviewAgain = false;   // a start asked for while the last preview still ran
    std::string insertFileFolder;      // where the last file to insert was chosen
    bool StatusIsDefault = true;
    bool StatusLocked = false;
    const char* statusLockKey = "ErrInvalidRange";   // the text the locked status line shows
    bool controlBarTop = true;
    bool clipboardShown = false;   // the clipboard state the buttons show
    int64_t moveMenuFrame = -1;    // the frame the work-range menu was opened at; -1: none open
    int previousPage = -1;
    int currentPage = -1;
    bool revertingPage = false;
};
