#pragma once
// The editor's track-processor mode: the track processor docked on the editor's page TabTrkPro,
// the editor as the processor sees it (its view, document, pre-processing and the main window's
// callbacks), the tool-bar button that opens, re-enters, disables and closes it, and the rules
// by which the view's selection follows the processor's tracks; the user's marking on those
// tracks, with the track assistant, is a part of its own. It works on the window it belongs to.
#include "editor/WavEditorProcessorMarking.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QPointer>

#include <cstdint>
#include <memory>

class TTrackProcessorForm;
class TTrackProcessorImportCDROMinfo;
class TEditorFrame;
class TWavEditorManualClick;
class TWavEditorTrackMode;
class TWavEditorWizardPage;

class TWavEditorTrackProcessor final : public TTrackProcessorEditor, private TProcessorMarkingHost {
public:
    // Express track mode gives way to the processor, which previews its tracks; the manual
    // click repair closes when the processor opens; the wizard page knows the pre-processing
    // plug-in.
    TWavEditorTrackProcessor(TEditorFrame& aEditor, TWavEditorTrackMode& aExpress, TWavEditorManualClick& aManualClick,
                             TWavEditorWizardPage& aWizardPage);
    ~TWavEditorTrackProcessor();
    TWavEditorTrackProcessor(const TWavEditorTrackProcessor&) = delete;
    TWavEditorTrackProcessor& operator=(const TWavEditorTrackProcessor&) = delete;

    bool TrackMode = false;
    bool TrackModeDisabled = false;   // the processor stays, inactive, while the user edits
    bool TrackPageShown = false;      // the processor's own track page is its active one
    int TrackStartMethod = 0;         // handed to the processor when it opens

    // The page that docks the processor, and the button's pop-up menu.
    void BuildTrackProcessorPage();
    TTrackProcessorForm* Processor() const override;
    // The editor is in track mode and its processor not disabled (also while it opens).
    bool Open() const override;

    // The main window's start: an empty document's processor with the start method.
    void StartTrackProcessor(int aMethod);
    // The start on an audio-CD import with a copy of Info (none: the whole disc).
    void StartTrackProcessorFromCD(const TTrackProcessorImportCDROMinfo* aInfo);
    // Opened on an audio-CD import's tracks: no peaks are waited for.
    bool FromCDImport() const { return trackCDInfo != nullptr; }
    // The processor's close question and close: false when it stays.
    bool CloseProcessor();
    // The main window's Delete key: the processor's current track goes, on the editor page only.
    void DeleteCurrentTrack();
    // The user's marking on the processor's tracks and the track assistant.
    TWavEditorProcessorMarking& Marking() { return userMarks; }

    // The caption of the window in track mode; empty out of it.
    QString Caption() const;
    // Leaving Page is refused while it docks an enabled processor that shows a page other than
    // its track page.
    bool LeavingAllowed(const QWidget* aPage) const;
    // What entering TabTrkPro or TabEditor does in track mode.
    void PageEntered();
    // A selection the user made: in track mode the current track takes it, between its
    // neighbours. True when it was too short and the track's own range came back instead.
    bool SelectionChanged();
    // A range field typed: the current track takes the selection.
    void TakeSelection();
    // Any track reaches into the next one: the range is not valid.
    bool TracksOverlap() const;
    // The document changed: the processor's kept scan no longer fits it.
    void DocumentChanged();
    // The processor is enabled when the range is valid and the button is down.
    void FollowControls(bool aRangeValid);

    // TTrackProcessorEditor
    TWav& Document() override;
    const TCfg& Config() const override;
    void ChangeTimeGrid(int aTimeGrid, bool aTimeGridQuery) override;
    QWidget& EditorWindow() override;
    void UpdateCaption() override;
    void ReloadDocument() override;
    void SetCursorPosition(int64_t aFrame) override;
    void ClearTrackMarks() override;
    void SetTrackMark(int aNumber, int64_t aStart, int64_t aStop) override;
    void SelectRange(int64_t aStart, int64_t aStop) override;
    void RedrawWave() override;
    void EnableEditing(bool aOn) override;
    void UpdateControlsSilently(bool aOn) override;
    void ShowEditorPage() override;
    void ShowTrackProcessorPage() override;
    void SetCDSource() override;
    bool PeaksReady() const override;
    void PaintOverview(int aChannel, QPainter& aPainter, int aHeight, int aWidth) override;
    void PreviewTracks() override;
    void CloseEditor() override;
    bool CheckRiaaPlugin(bool aWithMessages) override;
    std::vector<TEqualizationCurve> EqualizationCurves() override;
    TTaskResult PreProcess(TPreProcessStep aStep, const TPreProcessSettings& aSettings, TWav& aJob,
                           TProgressSink& aSink, bool aShowWindows) override;
    void PositionChanged(int64_t aFrame) override;
    void LengthChanged() override;
    bool StopPlayback() override;
    void SaveDocument() override;
    void ReleaseAll() override;
    void TrackProcessorClosed() override;
    void TrackPageActive(bool aActive) override;
    void TrackSelected(int aNumber) override;
    void ChangeOpenDialogAutoPlay(bool aOn) override;

private:
    bool InTrackMode() const override { return TrackMode; }
    void BtnTrackModeClick();
    void MnuTrkProDisableClick();
    void MnuTrkProCloseClick();
    void SetTrackMode(bool aOn);
    // The document bound without peaks and the tool button pressed, as a click would.
    void PressTrackMode();
    void OpenTrackProcessor();
    // Every page's tab hidden but the processor's, which becomes the active page.
    void ShowOnlyTrackProcessorTab();
    // False when the user keeps the undo steps, which the track mode would clear.
    bool ConfirmUndoLoss();
    // A window inside the main window is not held to its content's minimum size: the editor
    // grows whenever a page of the processor needs more room than it has.
    void KeepRoomForProcessor();

    TEditorFrame& editor;
    TWavEditorTrackMode& express;
    TWavEditorManualClick& manualClick;
    TWavEditorWizardPage& wizardPage;
    std::unique_ptr<TTrackProcessorImportCDROMinfo> trackCDInfo;   // handed to the processor when it opens
    QPointer<TTrackProcessorForm> trackProcessor;
    TWavEditorProcessorMarking userMarks;
};
