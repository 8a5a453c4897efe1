#pragma once
// The editor window as its pages see it: the document it shows, its selection and wave view, the
// controls the pages share with it, and the frame in which an edit runs, is kept for undo and is
// told to the user and the main window. TWavEditor hands each page one; the pages never include
// the editor.
#include "editor/EditorCallbacks.h"
#include "editor/WavEditorControls.h"
#include "filterengines/base/ArvFilterFormRun.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class QAbstractButton;
class QEvent;
class QTabWidget;
class QWidget;
class TArvUndo;
class TDlgFilter;
class TTxtRscAdapter;
class TVclxButton;
class TWavEditor;
class TWavSubEditor;
struct TCfg;
struct TWav;
struct TWavEditorComponents;

// The settings file's section of the editor's own keys.
inline constexpr char EditorSection[] = "Editor";
// [Editor] keys of the settings file, written at once.
bool WriteEditorInt(const std::string& aName, int aValue);
bool WriteEditorBool(const std::string& aName, bool aValue);

// Layout helpers of the window and its pages: a page of a tab widget, a button on a page, and
// Enter in a field pressing the button it belongs to (true when it did, the key going no further).
QWidget* NewPage(QTabWidget* aPages, const char* aName, const char* aCaption);
TVclxButton* PageButton(QWidget* aParent, const char* aName, const char* aCaption);
bool PressOnEnter(const QEvent& aEvent, QAbstractButton* aButton);

class TEditorFrame {
public:
    // The editor's window: the owner of a page's dialogs and questions, the context of its
    // connections.
    virtual QWidget& Window() = 0;
    // The editor's components, named as in the layout; a page builds and lays out its own there.
    virtual TWavEditorComponents& Ui() = 0;
    virtual const TTxtRscAdapter& Texts() const = 0;
    // The main window binds a document to the window after making it.
    virtual bool HasDocument() const = 0;
    virtual TWav& Document() = 0;
    virtual TCfg& Config() = 0;
    virtual TWavSubEditor& WaveView() = 0;
    virtual TArvUndo& Undo() = 0;
    // The caption tells the document's name, its state and the mode the window is in.
    virtual void UpdateCaption() = 0;
    // A document is bound to the window (a page's fields then hold the user's values).
    virtual bool IsBound() const = 0;
    // The editor's controls are on (no operation runs).
    virtual bool ControlsEnabled() const = 0;

    // The selection; the whole document when nothing is selected.
    virtual void GetSelection(int64_t& aStart, int64_t& aStop) const = 0;
    virtual bool HasSelection() const = 0;
    virtual void SetSelection(int64_t aStart, int64_t aStop, bool aZoomOut) = 0;
    virtual void SelectRange(int64_t aStart, int64_t aStop) = 0;
    // The whole document, as the editor page's Select All does it.
    virtual void SelectAll() = 0;
    virtual bool IsChannelSelected(int aChannel) const = 0;
    // The channels chosen in the view.
    virtual TChannelChoice ChosenChannels() const = 0;
    virtual void SetCursorPosition(int64_t aFrame) = 0;
    virtual void RedrawWave() = 0;
    virtual void ZoomOutFull() = 0;
    // The range fields show the view's selection.
    virtual void ShowSelection() = 0;

    // The frame of an edit: Engine runs over the selection and the given channels, kept for undo
    // first, with progress and cancel; the outcome is told in one box.
    virtual void RunEdit(const char* aStatusKey, const char* aCancelKey, TChannelChoice aChannels,
                         const std::function<TTaskResult(TFilterRun&)>& aEngine) = 0;
    // The volume page's fade and its insertion of silence at the cursor.
    virtual void FadeVolume(bool aFadeIn, int aVolume) = 0;
    virtual void InsertSilence() = 0;
    // Start below 0: the selection. False when the copy failed or was stopped.
    virtual bool SaveRangeForUndo(int64_t aStart, int64_t aStop) = 0;
    virtual void ClearUndo() = 0;
    // Takes the last step back (or, with Redo, forward again) and shows the restored range.
    virtual void UndoRedo(bool aRedo) = 0;
    // The document's samples were replaced in its store: view and peaks are rebuilt.
    virtual void ReloadDocument() = 0;
    // The document was read from CD or joined from files: its peaks count as ready.
    virtual void SetCDSource() = 0;
    // One step of building the view's missing peaks: true when they are complete.
    virtual bool PeaksReady() = 0;
    // The document's samples, rate or channels were replaced: the view and the pages take them
    // (with LoadPeaks from the document's peak file).
    virtual void BindDocument(bool aLoadPeaks) = 0;
    // The filter page's dialog, made on first use.
    virtual TDlgFilter& FilterDialog() = 0;
    // Runs the filter chosen there over the selection, once the caller's handler has returned;
    // the wizard page learns the outcome.
    virtual void ApplyFilter() = 0;
    // The document's frames were changed outside an edit: what was scanned of them is stale.
    virtual void DocumentChanged() = 0;

    // Without Text the default line; with Text and 0 < Percent < 100 also the progress window.
    virtual void ShowStatus(const std::string& aText, int aPercent) = 0;
    virtual void ShowFailure(const std::string& aReason) = 0;
    // The progress window of the running operation exists and was cancelled.
    virtual bool IsCancelled() const = 0;
    virtual void UpdateControls(bool aEnable) = 0;
    // As UpdateControls, without telling the main window that the editor is busy or free.
    virtual void UpdateControlsSilently(bool aEnable) = 0;
    virtual void EnableEditing(bool aEnable) = 0;
    // Shows Page when the page rules allow leaving the current one.
    virtual bool GoToPage(TEditorPage aPage) = 0;
    virtual bool IsEditorPageActive() const = 0;
    // The index of the page that was active before the current one; -1: none.
    virtual int PreviousPage() const = 0;
    // What entering the active page does; a command runs it again when it is done.
    virtual void PageEntered() = 0;

    // The main window's callbacks, read to learn whether one is assigned.
    virtual const TEditorCallbacks& Callbacks() const = 0;
    // Calls one of them with the editor as its sender; one that is not assigned is skipped.
    template <typename TCallback, typename... TArgs>
    void Notify(TCallback TEditorCallbacks::*aCallback, TArgs&&... aArgs)
    {
        if (const TCallback& callback = Callbacks().*aCallback)
            callback(Sender(), std::forward<TArgs>(aArgs)...);
    }
    // The cursor's frame to the main window.
    virtual void NotifyPosition() = 0;

protected:
    ~TEditorFrame() = default;

private:
    virtual TWavEditor& Sender() = 0;
};
