#pragma once
// The wave view of a document: one wave box per channel (left above right) with its amplitude
// scale, the time ruler, and a control bar with zoom and scroll bars. It owns no samples: it
// shows a sample store through a peaks view manager, keeps the selection, the visible range and
// the track marks in the manager's paint record, turns mouse actions into selection and cursor
// changes and tells its owner through its events. Its zoom and scroll bar, its peak files and
// the pop-up over a selection edge are parts of their own. Window thread only.
#include "waveview/ArvEditorColor.h"
#include "waveview/WavTmpPeaksMan.h"
#include "waveview/WavViewPeakFiles.h"
#include "waveview/WavViewTrackInfo.h"
#include "waveview/WavViewZoom.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMouseEvent;
class TCanvas;
class TPaintBox;
class TTxtRscAdapter;
class TVclxToolBarButton;
class TWavTmp;

class TWavSubEditor;

// The events of the wave view, each with the view as its sender.
struct TWavSubEditorEvents {
    using TNotifyEvent = std::function<void(TWavSubEditor& aSender)>;
    using TPointEvent = std::function<void(TWavSubEditor& aSender, int aX, int aY)>;
    std::function<void(TWavSubEditor& aSender, bool& aCanClose)> OnCloseRequest;
    TPointEvent OnCtrlClick;
    TPointEvent OnShiftClick;
    TNotifyEvent OnSelectionChanged;
    TNotifyEvent OnCursorChanged;
    std::function<void(TWavSubEditor& aSender, int aX, bool aInsideSelection, int64_t aFrame, int aY)> OnWaveMouseDown;
    TNotifyEvent OnWaveDblClick;
    TPointEvent OnWaveRightClick;
    std::function<void(TWavSubEditor& aSender, int aChannel, bool aDown)> OnChannelSelect;
    TNotifyEvent OnMarkStart;
    TNotifyEvent OnMarkStop;
    TNotifyEvent OnColorsChange;
};

class TWavSubEditor : public QWidget, private TWavViewZoomHost {
    Q_OBJECT
public:
    explicit TWavSubEditor(QWidget* aOwner = nullptr);
    ~TWavSubEditor() override;

    // What the view tells its owner; an event nobody assigned is not raised.
    TWavSubEditorEvents Events;

    // Set by the owner directly.
    int GridPerSecond = 0;     // snap grid points per second; 0: no grid
    bool ZeroSnap = false;     // clicks land on the quietest frame nearby
    bool MouseSelect = true;   // dragging selects
    bool NeedleDelay = true;   // double clicks are handled; a click moves the cursor 220 ms later
    bool EdgeMenu = true;      // clicks well inside the selection are reported as such

    TWavEditorColors Colors;

    // Binding and state.
    TWavTmp* Wav() const { return wav; }
    void SetWav(TWavTmp* aValue);
    double SampleRate() const { return sampleRate; }
    void SetSampleRate(double aValue);
    bool Stereo() const { return stereo; }
    void SetStereo(bool aValue);
    int64_t NumSamples() const { return numSamples; }
    void SetNumSamples(int64_t aValue);
    int64_t CursorFrame() const { return cursorFrame; }
    void SetCursor(int64_t aFrame);
    void Reset();
    bool Playing() const { return playing; }
    void SetPlaying(bool aValue);
    void SetCenterCursor(bool aValue);
    // Whether the view has been shown long enough to paint.
    bool Shown() const { return shown; }
    bool ViewOnly() const { return viewOnly; }
    void SetViewOnly(bool aValue);
    // 0 percent, 1 dB.
    void SetAxisMode(int aMode);
    // Date-time of the first frame; 0: none.
    void SetTimeOffset(double aValue);
    void SetChannelSelect(int aChannel, bool aDown);
    bool GetChannelSelect(int aChannel) const;
    void SetChannelButtonsVisible(bool aValue);
    // Puts a panel of the owner into the control bar, or takes it out again (hidden, back with
    // the parent it had).
    void AddExtraControl(QWidget* aPanel);
    void RemoveExtraControl(QWidget* aPanel);

    // Selection; -1, -1: none.
    void SetSelection(int64_t aStart, int64_t aStop);
    void SetSelStart(int64_t aValue);
    void SetSelStop(int64_t aValue);
    int64_t GetSelStart() const { return man->PaintData().SelStart; }
    int64_t GetSelStop() const { return man->PaintData().SelStop; }
    int64_t GetViewStart() const { return man->PaintData().ViewStart; }
    int64_t GetViewStop() const { return man->PaintData().ViewStop; }

    // Track marks, numbered from 1.
    void SetTrackMark(int aIndex, int64_t aStart, int64_t aStop);
    TWavTmpPeaksTrack GetTrackMark(int aIndex) const;
    int GetTrackMarkCount() const { return int(man->PaintData().Tracks.size()); }
    void SetTrackMarkCount(int aCount);
    void ClearTrackMarks();

    TStereoLevels GetPeakLevels() const;
    TStereoLevels GetSelectionPeakLevels() const;

    // The zoom and scroll bar with the zoom functions.
    TWavViewZoom& Zoom() const { return *zoom; }

    void RedrawWave() override;
    // Frames First..Last of the store changed: only what shows them is drawn again.
    void RedrawFrames(int64_t aFirst, int64_t aLast);
    // Notices a page moved by the manager, then one step of peak completion; whether the visible
    // range's peak records are complete.
    bool CheckPeaksReady();
    void RebuildPeaks();

    // The document's peak files.
    TWavViewPeakFiles& PeakFiles() const { return *peakFiles; }

    void ReloadColors();

    // The pop-up over a selection edge.
    TWavViewTrackInfo& TrackInfo() const { return *trackInfo; }

    // Paints one channel of the visible range into a canvas of the caller.
    void PaintToCanvas(int aChannel, TCanvas& aCanvas, int aHeight, int aWidth);

    // The frame under a column of the wave boxes, snapped, within the visible range.
    int64_t XToFrame(int aX);

    TWavTmpPeaksMan& PeaksMan() { return *man; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void leaveEvent(QEvent* aEvent) override;

private:
    // Construction, one part each.
    void BuildControlBar();
    void BuildMainPanel();
    void BuildChannel(int aChannel, QWidget* aParent);

    void ApplyColors();
    // Either end of the selection, with a document and below its length.
    void SetSelEdge(int64_t TWavTmpPeaksPaintData::*aEdge, int64_t aValue);
    void AttachCanvases(bool aValue);
    void LayoutMainPanel();
    int LeftColumnWidth() const;   // the channel buttons and the scale, left of the waves
    void LayoutChannelPanel(size_t aChannel);
    void LayoutChannels();
    void PlaceControlBar(bool aTop);
    void StartupTimerTick();

    // Scrolling by the mouse, and the page following the playing cursor.
    void UpdatePositionMode() override;
    void AutoScrollTimerTick();
    void StartAutoScroll(int aDirection);
    void StopAutoScroll();
    void TimeMouseDown(QMouseEvent* aEvent);
    void TimeMouseMove(QMouseEvent* aEvent);
    void TimeMouseUp();

    // Mouse on the wave boxes.
    int64_t EdgeTolerance() const;
    bool HasSelection() const;
    void WaveMouseDown(QMouseEvent* aEvent);
    void WaveMouseMove(QMouseEvent* aEvent, QWidget* aBox);
    void WaveMouseUp(QMouseEvent* aEvent);
    void WaveDblClick(QMouseEvent* aEvent);
    void ArmEdge(int aEdge, QWidget* aBox, int aX, int aY);
    void RestorePointer();
    void SetNeedle(int64_t aFrame);
    void NeedleMessage(int64_t aFrame);
    void SetNeedleTimerTick();
    void ClearMouseState();
    // The frame under a column of the wave boxes, also within the document.
    int64_t XToFrameClamped(int aX);
    int64_t SnapToGrid(int64_t aFrame) const;
    int64_t SnapToQuietFrame(int64_t aFrame);

    // Buttons.
    void ChannelButtonClick(int aChannel);
    void BtnAlignClick();
    void BtnCenterCursorClick();
    void BtnColorsClick();
    void BtnGridClick();

    QWidget* ControlPanel;
    TVclxToolBarButton* BtnAlign;
    TVclxToolBarButton* BtnCenterCursor;
    TVclxToolBarButton* BtnColors;
    QWidget* ExtraControlPanel;
    QWidget* MainPanel;
    QWidget* TimePanel;
    TPaintBox* TimePaintBox;
    TVclxToolBarButton* BtnMarkStart;
    TVclxToolBarButton* BtnMarkStop;
    QWidget* LRPanel;
    QWidget* SplitPanel;
    TVclxToolBarButton* BtnGrid;
    // Channel 0 and 1 alike.
    std::array<QWidget*, 2> channelPanels{};
    std::array<QWidget*, 2> buttonPanels{};
    std::array<TPaintBox*, 2> paintBoxes{};
    std::array<TPaintBox*, 2> axisPaintBoxes{};
    std::array<TVclxToolBarButton*, 2> selectButtons{};
    QTimer* StartupTimer;
    QTimer* AutoScrollTimer;
    QTimer* SetNeedleTimer;

    TTxtRscAdapter* texts;
    std::string trackLabel;
    TWavTmpPeaksMan* man;
    TWavTmp* wav = nullptr;

    bool playing = false;
    bool centerCursor = false;
    bool shown = false;
    double sampleRate = 44100;
    bool stereo = true;
    int64_t numSamples = 0;
    int64_t cursorFrame = 0;
    bool viewOnly = false;
    bool canvasesAttached = false;
    bool channelButtonsVisible = true;
    bool controlBarTop = true;
    double timeOffset = 0;

    // Mouse state.
    bool dragging = false;
    bool shiftClick = false;
    bool ctrlClick = false;
    int mouseDownX = 0;
    int dragX = 0;
    int armedEdge = 0;   // 1 the selection start, 2 its stop
    int64_t mouseDownFrame = 0;
    bool mouseDownConsumed = false;
    int autoScrollDirection = 0;
    int64_t pendingNeedle = 0;
    int timeDragX = -1;   // -1: the ruler is not held

    std::unique_ptr<TWavViewZoom> zoom;
    std::unique_ptr<TWavViewPeakFiles> peakFiles;
    std::unique_ptr<TWavViewTrackInfo> trackInfo;
};
