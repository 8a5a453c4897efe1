#pragma once
// The window in which one document of the main window is edited: an MDI child holding the wave
// view of the slot's document, its tool bar, its pages and its own undo store. It never owns the
// document; it reaches playback, saving and the other slots only through its callbacks.
#include "editor/EditorCallbacks.h"

#include <QMdiSubWindow>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

class TArvClipBoard;
class TArvUndo;
class TMenuStyler;
class TTxtRscAdapter;
class TWavSubEditor;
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
    int Tag = -1;                         // the slot number
    TCfg* Cfg = nullptr;
    TWav* Wav = nullptr;
    TMenuStyler* MenuStyler = nullptr;
    TArvClipBoard* ClipBoard = nullptr;   // the program's one clipboard
    TEditorCallbacks Callbacks;
    // "-Z<n>" of the command line: a new view shows the first length / n frames.
    static inline int InitialZoomDivisor = 1;

    void BindDocument(bool aLoadPeaks);
    void ReloadDocument();
    void UpdateCaption();
    void SetPlaying(bool aPlaying);
    void ClearUndo();
    void ShowStatus(const std::string& aText, int aPercent);
    void RefreshView();
    void SetCursorPosition(int64_t aFrame);
    void SetCursorPositionMs(int64_t aMs);
    int64_t GetCursorPositionMs() const;
    // The whole document when nothing is selected.
    void GetSelection(int64_t& aStart, int64_t& aStop) const;
    bool HasSelection() const;
    void SetSelection(int64_t aStart, int64_t aStop, bool aZoomOut);
    void SelectRange(int64_t aStart, int64_t aStop);
    bool IsChannelSelected(int aChannel) const;
    void RedrawWave();
    void EnableEditing(bool aEnable);
    void UpdateControls(bool aEnable);
    void UpdateControlsSilently(bool aEnable);
    void ZoomOutFull();
    void InitialZoom();
    void ApplyConfigAgain();
    void ReloadColors();
    void CancelOperation();
    TWavSubEditor& WaveView() const { return *waveView; }
    TArvUndo& Undo() const { return *undo; }

protected:
    void closeEvent(QCloseEvent* aEvent) override;

private:
    std::unique_ptr<TArvUndo> undo;
    TWavSubEditor* waveView = nullptr;
    QRect savedRect;
};
