/*
 * Shows a stretch of one batch source file with its track markers, and turns mouse, button and
 * assistant actions into scrolling, zooming and track edits. man holds the view, the cursor and
 * the track list, while the bars and the assistant's rows are copies brought up to date after a
 * change. Init opens the store that man reads from, and PeakTimer completes the peaks in short
 * slices while the view is shown. The owner hears of edits through callbacks, and of marker drags
 * and wanted positions through queued signals.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"

#include "controls/WindowOnScreen.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoomLoader.h"
#include "waveview/ArvEditorColor.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "waveview/PaintBox.h"
#include "waveview/WavSubEditorGlyphs.h"
#include "waveview/WavTmpPeaksMan.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int ZoomButtonSize = 22;
constexpr int RulerHeight = 22;
constexpr int ZoomStep = 10;
constexpr int HintOffset = 25;      // pixels between the mouse and the hint panel
constexpr int MinStoredSize = 31;   // a stored place this small or smaller was never a real window

TVclxToolBarButton* AddZoomButton(QWidget* aParent, const char* aName, TSubEditorGlyph aGlyph, const char* aHint)
{
    auto* button = new TVclxToolBarButton(aParent);
    button->setObjectName(aName);
    button->SetGlyph(SubEditorGlyph(aGlyph));
    button->setToolTip(QString::fromUtf8(aHint));
    button->setFixedSize(ZoomButtonSize, ZoomButtonSize);
    return button;
}

TVclxHTrackBar* AddTrackBar(QWidget* aParent, const char* aName, const char* aHint, int aMax)
{
    auto* bar = new TVclxHTrackBar(aParent);
    bar->setObjectName(aName);
    bar->setToolTip(QString::fromUtf8(aHint));
    bar->SetMax(aMax);
    bar->SetColor(QColor(232, 232, 232));
    return bar;
}

// A minimised or maximised window does not report its normal place, so SavePlaces then leaves the
// stored one alone.
bool Placeable(const QWidget& aWindow) { return !aWindow.isMinimized() && !aWindow.isMaximized(); }

}   // namespace

TTrackProcessorBatchWaveFormZoom::TTrackProcessorBatchWaveFormZoom(QWidget* aOwner) : QWidget(aOwner, Qt::Tool)
{
    setObjectName(QStringLiteral("TrackProcessorBatchWaveFormZoom"));
    setWindowTitle(QStringLiteral("#CaptionZoomForm"));
    resize(640, 200);
    man = new TWavTmpPeaksMan(this);
    man->SetPositionMode(TWavTmpPeaksManPositionMode::pomNone);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildControlBar();
    layout->addWidget(ControlPanel);
    TimePaintBox = new TPaintBox(this);
    TimePaintBox->setObjectName(QStringLiteral("TimePaintBox"));
    TimePaintBox->setFixedHeight(RulerHeight);
    TimePaintBox->setCursor(Qt::SizeHorCursor);
    TimePaintBox->installEventFilter(this);
    layout->addWidget(TimePaintBox);
    WavePaintBox = new TPaintBox(this);
    WavePaintBox->setObjectName(QStringLiteral("WavePaintBox"));
    // Without tracking, moves arrive only with a button down, and the markers could not show their
    // hint on hover.
    WavePaintBox->setMouseTracking(true);
    WavePaintBox->installEventFilter(this);
    layout->addWidget(WavePaintBox, 1);
    for (TPaintBox* box : {TimePaintBox, WavePaintBox})
        connect(box, &TPaintBox::OnResize, this, [this] {
            ApplyColors();
            man->Invalidate();
        });

    // The panel that names the marker under the mouse, with its picture.
    HintPanel = new QWidget(WavePaintBox);
    HintPanel->setObjectName(QStringLiteral("HintPanel"));
    HintPanel->setAutoFillBackground(true);
    HintPanel->setPalette(QPalette(QColor(255, 255, 225)));
    // The panel lies over the box near the mouse; if it took the mouse events, hovering and
    // dragging would break off.
    HintPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hint = new QHBoxLayout(HintPanel);
    hint->setContentsMargins(2, 2, 4, 2);
    HintImage = new QLabel(HintPanel);
    HintImage->setObjectName(QStringLiteral("HintImage"));
    HintLabel = new QLabel(HintPanel);
    HintLabel->setObjectName(QStringLiteral("HintLabel"));
    hint->addWidget(HintImage);
    hint->addWidget(HintLabel);
    HintPanel->hide();

    PeakTimer = new QTimer(this);
    PeakTimer->setObjectName(QStringLiteral("PeakTimer"));
    // Started by showEvent, or by Init when the view is already visible, and stopped by hideEvent.
    PeakTimer->setInterval(PeakInterval);
    connect(PeakTimer, &QTimer::timeout, this, &TTrackProcessorBatchWaveFormZoom::PeakTimerTick);

    // A window of its own beside the view, not above every other window; the editor's Back and
    // Auto mean nothing here.
    assistant = new TArvEditorTrackAssistentForm(this);
    assistant->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    assistant->HideBackAndAuto();
    assistant->installEventFilter(this);
    assistant->OnTrackAction = [this](TArvEditorTrackAssistentForm&, int aAction, int aTrack) {
        AssistantAction(aAction, aTrack);
    };
    ApplyColors();
}

// The store goes before the reader it reads through.
TTrackProcessorBatchWaveFormZoom::~TTrackProcessorBatchWaveFormZoom()
{
    // man lets go of the store before it is freed, else it would keep a dangling pointer.
    man->SetWav(nullptr);
    store.reset();
}

void TTrackProcessorBatchWaveFormZoom::BuildControlBar()
{
    ControlPanel = new QWidget(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    ControlPanel->setFixedHeight(ZoomButtonSize + 3);
    auto* bar = new QHBoxLayout(ControlPanel);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(1);
    BtnZoomOutFull = AddZoomButton(ControlPanel, "BtnZoomOutFull", TSubEditorGlyph::ZoomOutFull, "#HintBtnZoomOutFull");
    BtnZoomOut = AddZoomButton(ControlPanel, "BtnZoomOut", TSubEditorGlyph::ZoomOut, "#HintBtnZoomOut");
    BtnZoomIn = AddZoomButton(ControlPanel, "BtnZoomIn", TSubEditorGlyph::ZoomIn, "#HintBtnZoomIn");
    TimeTrackBar = AddTrackBar(ControlPanel, "TimeTrackBar", "#HintTimeTrackBar", TimeBarMax);
    ZoomTrackBar = AddTrackBar(ControlPanel, "ZoomTrackBar", "#HintZoomTrackBar", TWavTmpPeaksMan::MaxZoom);
    ZoomTrackBar->setFixedWidth(150);
    BtnCenterCursor =
        AddZoomButton(ControlPanel, "BtnCenterCursor", TSubEditorGlyph::CenterCursor, "#HintBtnCenterCursor");
    // A group of one that may be all up makes the button a toggle: Down() stays set between
    // clicks, and SetFollowCursor reads it.
    BtnCenterCursor->SetGroupIndex(1);
    BtnCenterCursor->SetAllowAllUp(true);
    for (QWidget* w : std::initializer_list<QWidget*>{BtnZoomOutFull, BtnZoomOut, BtnZoomIn})
        bar->addWidget(w);
    bar->addWidget(TimeTrackBar, 1);
    bar->addWidget(ZoomTrackBar);
    bar->addWidget(BtnCenterCursor);

    connect(BtnZoomOutFull, &QAbstractButton::clicked, this, [this] { SetZoomLevel(0); });
    connect(BtnZoomOut, &QAbstractButton::clicked, this, [this] { ZoomBy(-ZoomStep); });
    connect(BtnZoomIn, &QAbstractButton::clicked, this, [this] { ZoomBy(ZoomStep); });
    connect(ZoomTrackBar, &TVclxHTrackBar::OnChange, this, [this] { SetZoomLevel(ZoomTrackBar->Pos()); });
    connect(TimeTrackBar, &TVclxHTrackBar::OnChange, this, &TTrackProcessorBatchWaveFormZoom::TimeTrackBarChange);
    connect(BtnCenterCursor, &QAbstractButton::clicked, this, &TTrackProcessorBatchWaveFormZoom::BtnCenterCursorClick);
}

void TTrackProcessorBatchWaveFormZoom::ApplyColors()
{
    // cfg is null until Init, so the constructor's call takes the default colours.
    ApplyEditorColors(cfg ? cfg->Colors : TWavEditorColors{}, *man, WavePaintBox, nullptr, nullptr, nullptr,
                      TimePaintBox);
    // The editor's colours, but a cursor of one pixel column: the markers beside it stay visible.
    man->SetCursorFrameSize(0);
    man->PaintData().FirstTrackNumber = firstTrackNumber;
}

// Binds the view to a file and its settings, and can be called again for another file. Both are
// kept by pointer, and hiding still writes through cfg, so they must outlive the view's use of
// them.
void TTrackProcessorBatchWaveFormZoom::Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg,
                                            TTrackProcessorBatchWaveFormData& aData)
{
    TranslateComponent(aTexts, this, false);
    TranslateComponent(aTexts, ControlPanel, true);
    hintTexts = {TranslateText(aTexts, QStringLiteral("#TrackStartMove")),
                 TranslateText(aTexts, QStringLiteral("#TrackStopMove"))};
    cfg = &aCfg;
    data = &aData;
    ApplyColors();
    OpenStore();
    // Comes after OpenStore, which sets rate from the loader. A ratio of 1.5 at 44100 gives 66150
    // frames to the second, so the times shown get shorter while the frames stay as they are.
    man->PaintData().SampleRate = rate * speedRatio;
    // No showEvent comes for a view already on screen, so its part is done here.
    if (isVisible()) {
        man->Invalidate();
        PeakTimer->start();
    }
}

// Opens the peak store for the current loader, or keeps it when the loader is unchanged, so that
// peaks already measured are not lost when Init runs again. Where no loader, folder or store can
// be had, man gets a null store and 0 frames, which is an empty view.
void TTrackProcessorBatchWaveFormZoom::OpenStore()
{
    {
        const auto lock = data->LockLoader();
        // The fallback of 44100 keeps the divisions from frames to milliseconds valid without a
        // loader.
        rate = data->Loader ? data->Loader->Frequency() : 44100;
        if (storeLoader && &storeLoader->Data() == data && storeLoader->Source() == data->Loader && data->Loader)
            return;
    }
    // Taken apart from the user down: man lets go of the store, the store goes, and only then is
    // the loader it reads through replaced.
    man->SetWav(nullptr);
    store.reset();
    storeLoader = std::make_unique<TTrackProcessorBatchWaveFormZoomLoader>(*data);
    int64_t frames = 0;
    if (storeLoader->Source()) {
        store = std::make_unique<TWavTmp>();
        store->SetPeaks(1);
        const TSampleBufferSettings settings{cfg->TempFiles, cfg->TempFileLimit, false, cfg->TempPath};
        std::string name;
        bool usable = true;
        if (UseTempFiles(settings.TempFiles, settings.TempFileLimit)) {
            const std::string folder = PrivateTempFolder(settings.TempFolder);
            usable = !folder.empty();
            name = usable ? MakeTempFileName(folder, ".tmp") : std::string();
        }
        if (usable && store->Open(name, storeLoader.get(), false))
            frames = storeLoader->NumSamples();
        else
            store.reset();
    }
    man->SetWav(store.get());
    man->SetNumSamples(frames);
}

TZoomTimeGrid TTrackProcessorBatchWaveFormZoom::Grid() const { return {rate, cfg ? cfg->TimeGrid : 0}; }

TWavTmpPeaksTrackList& TTrackProcessorBatchWaveFormZoom::Tracks() { return man->PaintData().Tracks; }

const TWavTmpPeaksTrackList& TTrackProcessorBatchWaveFormZoom::Tracks() const { return man->PaintData().Tracks; }

void TTrackProcessorBatchWaveFormZoom::Repaint()
{
    man->Invalidate();
    // Markers set from outside (an even spread, a single track, identifier lengths) reach the
    // assistant's list only here.
    RefreshAssistant();
}

int64_t TTrackProcessorBatchWaveFormZoom::FrameCount() const { return man->NumSamples(); }

int64_t TTrackProcessorBatchWaveFormZoom::Cursor() const { return man->Position(); }

int64_t TTrackProcessorBatchWaveFormZoom::ViewStart() const { return man->PaintData().ViewStart; }

int64_t TTrackProcessorBatchWaveFormZoom::ViewStop() const { return man->PaintData().ViewStop; }

void TTrackProcessorBatchWaveFormZoom::SetFirstTrackNumber(int aNumber)
{
    firstTrackNumber = aNumber;
    man->PaintData().FirstTrackNumber = aNumber;
    assistant->SetFirstTrackNumber(aNumber);
    man->Invalidate();
}

void TTrackProcessorBatchWaveFormZoom::SetCursor(int64_t aFrame, bool aCentre)
{
    man->SetPosition(aFrame);
    if (aCentre) {
        const int64_t page = man->PageLength();
        // Centres the cursor, held at the file's ends: with 10000 frames, a page of 1000 and the
        // cursor at 9800, the start 9300 becomes 9000. The inner max keeps the upper bound from
        // falling below 0 when the page is longer than the file.
        man->ScrollTo(std::clamp<int64_t>(man->Position() - page / 2, 0, std::max<int64_t>(FrameCount() - page, 0)));
        UpdateTimeBar();
    }
    UpdateCurrentTrack();
}

// Tells the assistant and the owner when the cursor has come into another track or out of the
// tracks. The index counts from 0 and is negative outside them; the assistant counts from 1.
void TTrackProcessorBatchWaveFormZoom::UpdateCurrentTrack()
{
    const int track = ZoomTrackAt(Tracks(), man->Position());
    if (track == currentTrack)
        return;
    // Set before the calls, so that a handler that moves the cursor finds it up to date and
    // nothing is reported twice.
    currentTrack = track;
    assistant->SelectTrack(track + 1);
    if (OnCurrentTrackChanged)
        OnCurrentTrackChanged(*this, track);
}

void TTrackProcessorBatchWaveFormZoom::ZoomToRange(int64_t aFirst, int64_t aLast)
{
    man->ZoomToRange(aFirst, aLast);
    UpdateZoomBar();
    UpdateTimeBar();
}

void TTrackProcessorBatchWaveFormZoom::SetZoomLevel(int aLevel)
{
    man->SetZoom(std::clamp(aLevel, 0, TWavTmpPeaksMan::MaxZoom));
    UpdateZoomBar();
    UpdateTimeBar();
}

void TTrackProcessorBatchWaveFormZoom::ZoomBy(int aSteps) { SetZoomLevel(ZoomTrackBar->Pos() + aSteps); }

void TTrackProcessorBatchWaveFormZoom::UpdateZoomBar()
{
    // Setting the bar would otherwise emit OnChange and lead back into SetZoomLevel.
    const QSignalBlocker programmatic(ZoomTrackBar);
    ZoomTrackBar->SetPos(man->Zoom());
}

void TTrackProcessorBatchWaveFormZoom::UpdateTimeBar()
{
    lastViewStart = ViewStart();
    lastViewStop = ViewStop();
    // Unblocked, SetPos would run TimeTrackBarChange and scroll the view to the bar's coarser
    // position.
    const QSignalBlocker programmatic(TimeTrackBar);
    TimeTrackBar->SetPos(ZoomTimeBarPosition(lastViewStart, lastViewStop, FrameCount(), TimeBarMax));
}

void TTrackProcessorBatchWaveFormZoom::TimeTrackBarChange()
{
    const int64_t start = ZoomPageStartAt(TimeTrackBar->Pos(), TimeBarMax, ViewStart(), ViewStop(), FrameCount());
    man->ScrollTo(start);
    // The bar stays where the user put it; noting the new range keeps PeakTimerTick from setting
    // it again.
    lastViewStart = ViewStart();
    lastViewStop = ViewStop();
}

void TTrackProcessorBatchWaveFormZoom::SetFollowCursor(bool aOn)
{
    following = aOn;
    man->SetPositionMode(!aOn                      ? TWavTmpPeaksManPositionMode::pomNone
                         : BtnCenterCursor->Down() ? TWavTmpPeaksManPositionMode::pomCenter
                                                   : TWavTmpPeaksManPositionMode::pomStep);
}

void TTrackProcessorBatchWaveFormZoom::BtnCenterCursorClick()
{
    // The button changes the mode at once only while following; otherwise its state is read at the
    // next SetFollowCursor(true).
    if (following)
        SetFollowCursor(true);
}

void TTrackProcessorBatchWaveFormZoom::SetAssistantLine(int aIndex)
{
    const TWavTmpPeaksTrack& t = Tracks()[size_t(aIndex)];
    // Frames to milliseconds at the changed speed: at 44100, frame 66150 is 1500 ms with ratio 1
    // and 1000 ms with ratio 1.5.
    const double msPerFrame = 1000.0 / rate / speedRatio;
    assistant->SetTrackLine(aIndex + 1, int64_t(std::nearbyint(double(t.Start) * msPerFrame)),
                            int64_t(std::nearbyint(double(t.Stop) * msPerFrame)));
}

// Rewrites the assistant's rows from the track list. The count goes first so that the rows are
// there to be filled, and the selection is put back after them.
void TTrackProcessorBatchWaveFormZoom::RefreshAssistant()
{
    assistant->SetTrackCount(int(Tracks().size()));
    for (int i = 0; i < int(Tracks().size()); ++i)
        SetAssistantLine(i);
    assistant->SelectTrack(currentTrack + 1);
    ShowUncoveredTail();
}

void TTrackProcessorBatchWaveFormZoom::SetScanTail(TTrackSplit::TFrameRange aTail)
{
    scanTail = aTail;
    ShowUncoveredTail();
}

TTrackSplit::TFrameRange TTrackProcessorBatchWaveFormZoom::UncoveredTail() const
{
    // -1 stands for nothing covered, as without tracks. The largest Stop counts, not the last
    // track's, so the order of the list does not matter.
    int64_t covered = -1;
    for (const TWavTmpPeaksTrack& track : Tracks())
        covered = std::max(covered, track.Stop);
    return scanTail.LeftUncoveredBy(covered);
}

void TTrackProcessorBatchWaveFormZoom::ShowUncoveredTail()
{
    const TTrackSplit::TFrameRange tail = UncoveredTail();
    const double msPerFrame = 1000.0 / rate / speedRatio;
    const auto ms = [msPerFrame](int64_t aFrame) { return int64_t(std::nearbyint(double(aFrame) * msPerFrame)); };
    if (tail.Start >= 0)
        assistant->SetUncoveredTail(ms(tail.Start), ms(tail.Stop));
    else
        assistant->SetUncoveredTail(-1, -1);
}

void TTrackProcessorBatchWaveFormZoom::SetSpeedRatio(double aRatio)
{
    // A ratio of 0 would break the millisecond conversions, which divide by it; an unchanged one
    // needs no new rows.
    if (aRatio == speedRatio || aRatio <= 0)
        return;
    speedRatio = aRatio;
    man->PaintData().SampleRate = rate * speedRatio;
    man->Invalidate();
    RefreshAssistant();
}

void TTrackProcessorBatchWaveFormZoom::MoveBy(int aDx, int aDy)
{
    move(pos() + QPoint(aDx, aDy));
    assistant->move(assistant->pos() + QPoint(aDx, aDy));
}

// Measures peaks until UpdatePeaks returns true or PeakBudget is spent, so that the window can
// handle input between ticks. UpdatePeaks runs at least once per tick.
void TTrackProcessorBatchWaveFormZoom::PeakTimerTick()
{
    QElapsedTimer clock;
    clock.start();
    while (!man->UpdatePeaks() && clock.elapsed() < PeakBudget) {
    }
    // man can move the view by itself, as when it follows the cursor, and the bar has to catch up.
    if (ViewStart() != lastViewStart || ViewStop() != lastViewStop)
        UpdateTimeBar();
}

// Asks the owner whether the tracks may be changed; without a handler, or with one that leaves the
// flag alone, they may.
bool TTrackProcessorBatchWaveFormZoom::EditAllowed()
{
    bool allow = true;
    if (OnEditRequest)
        OnEditRequest(*this, allow);
    return allow;
}

// Follows up an edit already made in Tracks(). An insertion shifts the rows behind it, so the
// whole list is rewritten; any other edit touches one row. UpdateCurrentTrack comes last, since
// moved bounds can put a resting cursor in another track.
void TTrackProcessorBatchWaveFormZoom::TracksEdited(const TZoomTrackEdit& aEdit)
{
    if (!aEdit.Changed)
        return;
    if (aEdit.Inserted) {
        RefreshAssistant();
    } else {
        SetAssistantLine(aEdit.Index);
        ShowUncoveredTail();
    }
    man->Invalidate();
    if (OnTracksChanged)
        OnTracksChanged(*this);
    UpdateCurrentTrack();
}

// Start, stop and split act at the cursor snapped to the grid and change the list here; deleting
// and clearing are left to the owner's handlers.
void TTrackProcessorBatchWaveFormZoom::AssistantAction(int aAction, int aTrack)
{
    const TZoomTimeGrid grid = Grid();
    switch (aAction) {
    case TArvEditorTrackAssistentForm::ActStart:
        if (EditAllowed())
            TracksEdited(ZoomSetStart(Tracks(), grid.Start(Cursor()), FrameCount()));
        break;
    case TArvEditorTrackAssistentForm::ActStop:
        // A stop lies before a grid point, where the next track would start.
        if (EditAllowed())
            TracksEdited(ZoomSetStop(Tracks(), grid.Stop(Cursor())));
        break;
    case TArvEditorTrackAssistentForm::ActSplit:
        // The track is looked for first, so the owner is not asked about a split with nothing to
        // split.
        if (ZoomTrackAt(Tracks(), grid.Start(Cursor())) >= 0 && EditAllowed())
            TracksEdited(ZoomSplit(Tracks(), grid.Start(Cursor())));
        break;
    case TArvEditorTrackAssistentForm::ActDelete:
        if (EditAllowed() && OnDeleteTrack)
            OnDeleteTrack(*this, currentTrack);
        break;
    case TArvEditorTrackAssistentForm::ActClear:
        if (OnClearTracks)
            OnClearTracks(*this);
        break;
    case TArvEditorTrackAssistentForm::ActListClick: {
        // The assistant counts from 1; a row outside the list, or the current one, does nothing.
        const int index = aTrack - 1;
        if (index < 0 || size_t(index) >= Tracks().size() || index == currentTrack)
            break;
        const int64_t start = Tracks()[size_t(index)].Start;
        man->SetPosition(start);
        // Taken from the clicked row, not looked up by position, and the assistant is not told,
        // since the click came from it.
        currentTrack = index;
        PostPosition(start);
        if (OnCurrentTrackChanged)
            OnCurrentTrackChanged(*this, index);
        break;
    }
    default:   // Back is not offered here
        break;
    }
}

// Clamps to the box, so a drag beyond its side yields the frame at its edge; where HitTest finds
// no frame, the view's start stands in.
int64_t TTrackProcessorBatchWaveFormZoom::FrameAtX(int aX) const
{
    const int64_t frame =
        man->HitTest(0, std::clamp(aX, 0, std::max(WavePaintBox->width() - 1, 0)), 0, THitTestKind::FrameAt);
    return frame == TWavTmpPeaksMan::NoHit ? ViewStart() : frame;
}

int64_t TTrackProcessorBatchWaveFormZoom::SnappedFrameAtX(int aX) const { return Grid().Start(FrameAtX(aX)); }

// Queued, so that the handler runs after the current mouse event has been dealt with, not in the
// middle of it.
void TTrackProcessorBatchWaveFormZoom::Post(void (TTrackProcessorBatchWaveFormZoom::*aSignal)())
{
    QMetaObject::invokeMethod(this, aSignal, Qt::QueuedConnection);
}

// Queued with the view as context: a view freed meanwhile drops the call.
void TTrackProcessorBatchWaveFormZoom::PostPosition(int64_t aFrame)
{
    QMetaObject::invokeMethod(
        this, [this, aFrame] { emit PositionRequested(aFrame); }, Qt::QueuedConnection);
}

void TTrackProcessorBatchWaveFormZoom::ShowHint(TDragEdge aEdge, const QPoint& aMouse)
{
    const bool start = aEdge == TDragEdge::Start;
    HintImage->setPixmap(
        QPixmap::fromImage(SubEditorGlyph(start ? TSubEditorGlyph::MarkStart : TSubEditorGlyph::MarkStop)));
    HintLabel->setText(hintTexts[start ? 0 : 1]);
    HintPanel->adjustSize();
    // Near the top the panel is pinned at 25: mouse y 40 gives 25, y 80 gives 55.
    const int y = aMouse.y() < 2 * HintOffset ? HintOffset : aMouse.y() - HintOffset;
    const int x = start ? aMouse.x() + HintOffset / 2 : aMouse.x() - HintOffset / 2 - HintPanel->width();
    HintPanel->move(x, y);
    HintPanel->show();
    HintPanel->raise();
}

// Grabs a marker, or else asks for the cursor to move there. Start markers are tried first and win
// where a start and a stop both lie under the mouse. dragging is set in either case; with dragEdge
// None it just keeps the hover hints away.
void TTrackProcessorBatchWaveFormZoom::WaveMouseDown(QMouseEvent* aEvent)
{
    if (aEvent->button() != Qt::LeftButton)
        return;
    const int x = int(aEvent->position().x()), width = WavePaintBox->width();
    const auto frameAt = [this](int aX) { return FrameAtX(aX); };
    dragging = true;
    dragIndex = ZoomStartMarkerAt(Tracks(), x, width, frameAt);
    dragEdge = dragIndex >= 0 ? TDragEdge::Start : TDragEdge::None;
    if (dragIndex < 0) {
        dragIndex = ZoomStopMarkerAt(Tracks(), x, width, frameAt);
        dragEdge = dragIndex >= 0 ? TDragEdge::Stop : TDragEdge::None;
    }
    if (dragEdge != TDragEdge::None) {
        ShowHint(dragEdge, aEvent->position().toPoint());
        return;
    }
    PostPosition(FrameAtX(x));
}

void TTrackProcessorBatchWaveFormZoom::WaveMouseMove(QMouseEvent* aEvent)
{
    const QPoint mouse = aEvent->position().toPoint();
    if (dragging && dragEdge != TDragEdge::None) {
        ShowHint(dragEdge, mouse);
        const int64_t frame = SnappedFrameAtX(mouse.x());
        const bool moved = dragEdge == TDragEdge::Start ? ZoomDragStart(Tracks(), dragIndex, frame, Grid())
                                                        : ZoomDragStop(Tracks(), dragIndex, frame, Grid());
        // Moves that leave the marker in place repaint and report nothing.
        if (moved) {
            SetAssistantLine(dragIndex);
            ShowUncoveredTail();
            man->Invalidate();
            Post(&TTrackProcessorBatchWaveFormZoom::MarkerMoved);
        }
        return;
    }
    const int width = WavePaintBox->width();
    const auto frameAt = [this](int aX) { return FrameAtX(aX); };
    const int start = ZoomStartMarkerAt(Tracks(), mouse.x(), width, frameAt);
    const int stop = start >= 0 ? -1 : ZoomStopMarkerAt(Tracks(), mouse.x(), width, frameAt);
    if (start < 0 && stop < 0) {
        WavePaintBox->unsetCursor();
        HintPanel->hide();
        return;
    }
    WavePaintBox->setCursor(Qt::SplitHCursor);
    if (!dragging)
        ShowHint(start >= 0 ? TDragEdge::Start : TDragEdge::Stop, mouse);
}

void TTrackProcessorBatchWaveFormZoom::WaveMouseUp()
{
    if (dragging && dragEdge != TDragEdge::None)
        Post(&TTrackProcessorBatchWaveFormZoom::MarkerDragEnded);
    dragging = false;
    dragEdge = TDragEdge::None;
    dragIndex = -1;
    HintPanel->hide();
    WavePaintBox->unsetCursor();
}

// Pulls the view along with the ruler: from frame 5000 to frame 4000, moved is 1000 and the view
// starts 1000 frames later. Each move counts from the one before, so timeDragX is advanced even
// when the view cannot scroll.
void TTrackProcessorBatchWaveFormZoom::TimeMouseMove(QMouseEvent* aEvent)
{
    if (timeDragX < 0)
        return;
    const int x = int(aEvent->position().x());
    const int64_t start = ViewStart(), page = ViewStop() - start;
    const int64_t moved = Grid().Start(FrameAtX(timeDragX)) - Grid().Start(FrameAtX(x));
    timeDragX = x;
    // With the whole file in view there is nothing to scroll, and the upper bound of the clamp
    // below could fall under 0.
    if (page >= FrameCount() - 1)
        return;
    const int64_t newStart = std::clamp<int64_t>(start + moved, 0, FrameCount() - page - 1);
    if (newStart == start)
        return;
    man->ScrollTo(newStart);
    UpdateTimeBar();
}

bool TTrackProcessorBatchWaveFormZoom::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    const QEvent::Type type = aEvent->type();
    // Closing the assistant closes the view, which keeps the assistant's place itself: the
    // editor's own assistant place stays the editor's.
    if (aWatched == assistant && type == QEvent::Close) {
        // Ignored and consumed, so the assistant does not close by itself; close() leads to
        // hideEvent, which saves both places and hides it.
        aEvent->ignore();
        close();
        return true;
    }
    auto* mouse = dynamic_cast<QMouseEvent*>(aEvent);
    if (!mouse)
        return QWidget::eventFilter(aWatched, aEvent);
    if (aWatched == WavePaintBox) {
        if (type == QEvent::MouseButtonPress)
            WaveMouseDown(mouse);
        else if (type == QEvent::MouseMove)
            WaveMouseMove(mouse);
        else if (type == QEvent::MouseButtonRelease)
            WaveMouseUp();
        return true;
    }
    if (aWatched == TimePaintBox) {
        // timeDragX holds the mouse's last x during a drag of the ruler; a negative value means no
        // drag.
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            timeDragX = int(mouse->position().x());
        else if (type == QEvent::MouseMove)
            TimeMouseMove(mouse);
        else if (type == QEvent::MouseButtonRelease)
            timeDragX = -1;
        return true;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TTrackProcessorBatchWaveFormZoom::PlaceFromIni(QWidget& aWindow, const char* aKey)
{
    if (!cfg)
        return;
    const TCfgRect r = ReadRect(cfg->IniFile, cfg->SubSection("Window"), aKey);
    // Right and Bottom are inclusive, so 32 pixels is the smallest side taken.
    if (r.Right - r.Left < MinStoredSize || r.Bottom - r.Top < MinStoredSize)
        return;
    aWindow.move(r.Left, r.Top);
    aWindow.resize(r.Right - r.Left + 1, r.Bottom - r.Top + 1);
    KeepWindowOnScreen(aWindow);
}

void TTrackProcessorBatchWaveFormZoom::SavePlaces()
{
    if (!cfg)
        return;
    // Corners are stored inclusive, as PlaceFromIni reads them: x 100 and width 640 give a Right
    // of 739, and 739 - 100 + 1 is 640 again.
    for (const auto& [window, key] : {std::pair<QWidget*, const char*>{this, ZoomKey}, {assistant, AssiKey}})
        if (Placeable(*window))
            WriteRect(
                cfg->IniFile, cfg->SubSection("Window"), key,
                {window->x(), window->y(), window->x() + window->width() - 1, window->y() + window->height() - 1});
}

void TTrackProcessorBatchWaveFormZoom::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // A spontaneous event comes from the window system, as on restoring a minimised window;
    // placing it again would undo the user's moves since it was shown.
    if (aEvent->spontaneous())
        return;
    PlaceFromIni(*this, ZoomKey);
    PlaceFromIni(*assistant, AssiKey);
    assistant->show();
    man->Invalidate();
    UpdateTimeBar();
    PeakTimer->start();
}

void TTrackProcessorBatchWaveFormZoom::hideEvent(QHideEvent* aEvent)
{
    QWidget::hideEvent(aEvent);
    // Minimising arrives here as a spontaneous event and leaves the timer and the assistant as
    // they are.
    if (aEvent->spontaneous())
        return;
    PeakTimer->stop();
    SavePlaces();
    assistant->hide();
}

void TTrackProcessorBatchWaveFormZoom::closeEvent(QCloseEvent* aEvent)
{
    QWidget::closeEvent(aEvent);
    // Hidden before OnClosed, so that hideEvent has stopped the timer and saved the places by the
    // time the owner hears of it.
    hide();
    if (OnClosed)
        OnClosed(*this);
}
