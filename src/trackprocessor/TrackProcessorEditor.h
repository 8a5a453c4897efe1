#pragma once
// The editor that docks a track processor, as the wizard sees it: the view operations on the
// document it shows, its pre-processing of record transfers, and the main window's callbacks that
// it hands on. TWavEditor implements it; the wizard never includes the editor.
#include "platform/TaskProgress.h"

#include <cstdint>
#include <string>
#include <vector>

class QPainter;
class QWidget;
struct TCfg;
struct TPreProcessSettings;
struct TWav;

// One equalisation curve that the pre-processing plug-in offers.
struct TEqualizationCurve {
    std::string Name;
    int Id = 0;
};

enum class TPreProcessStep { InverseRiaa, Resample, Equalization };

class TTrackProcessorEditor {
public:
    // The editor's document slot; the wizard loads sources into it and scans it.
    virtual TWav& Document() = 0;
    virtual const TCfg& Config() const = 0;
    // The user's answer to a time-grid question changed [Audio] TimeGrid and TimeGridQuery: the
    // settings take them and are saved.
    virtual void ChangeTimeGrid(int aTimeGrid, bool aTimeGridQuery) = 0;
    // The editor's window, which questions and boxes of the wizard belong to.
    virtual QWidget& EditorWindow() = 0;

    virtual void UpdateCaption() = 0;
    // The document's samples were replaced: view and peaks are rebuilt.
    virtual void ReloadDocument() = 0;
    virtual void SetCursorPosition(int64_t aFrame) = 0;
    virtual void ClearTrackMarks() = 0;
    // Number from 1.
    virtual void SetTrackMark(int aNumber, int64_t aStart, int64_t aStop) = 0;
    // -1, -1 clears the selection.
    virtual void SelectRange(int64_t aStart, int64_t aStop) = 0;
    virtual void RedrawWave() = 0;
    virtual void EnableEditing(bool aOn) = 0;
    virtual void UpdateControlsSilently(bool aOn) = 0;
    // Both page tabs shown, the editor's wave page active (the wizard's "go to the editor").
    virtual void ShowEditorPage() = 0;
    // The page that docks the wizard becomes the active one.
    virtual void ShowTrackProcessorPage() = 0;
    // The document comes from a CD or from appended files: no waiting for peaks.
    virtual void SetCDSource() = 0;
    virtual bool PeaksReady() const = 0;
    // One channel's wave form into a foreign painter of the given size.
    virtual void PaintOverview(int aChannel, QPainter& aPainter, int aHeight, int aWidth) = 0;
    // Plays the beginning of every track mark in turn.
    virtual void PreviewTracks() = 0;
    // Closes the editor window (a document the wizard built is dropped with it).
    virtual void CloseEditor() = 0;

    // The inverse-RIAA plug-in is present in a usable version; with messages a failure is explained.
    virtual bool CheckRiaaPlugin(bool aWithMessages) = 0;
    virtual std::vector<TEqualizationCurve> EqualizationCurves() = 0;
    // One pre-processing step over a job's whole store (the resampling replaces the store; on
    // failure the job keeps its old one). Progress and cancel go through Sink.
    virtual TTaskResult PreProcess(TPreProcessStep aStep, const TPreProcessSettings& aSettings, TWav& aJob,
                                   TProgressSink& aSink, bool aShowWindows) = 0;

    // The main window's callbacks, handed on.
    virtual void PositionChanged(int64_t aFrame) = 0;
    virtual void LengthChanged() = 0;
    // False when no one answers (a change of page must then wait).
    virtual bool StopPlayback() = 0;
    virtual void SaveDocument() = 0;
    // The main window frees the clipboard, the undo stores and the document stores.
    virtual void ReleaseAll() = 0;

    // The editor's own: the wizard closed itself; its track page became active or not; the
    // current track changed (the editor refreshes its track assistant).
    virtual void TrackProcessorClosed() = 0;
    virtual void TrackPageActive(bool aActive) = 0;
    virtual void TrackSelected(int aNumber) = 0;

    // The user changed the open dialog's auto-play switch there: the settings take it and are saved.
    virtual void ChangeOpenDialogAutoPlay(bool aOn) = 0;

protected:
    ~TTrackProcessorEditor() = default;
};
