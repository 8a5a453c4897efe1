// The wave view: its construction and layout, binding to a document, the selection and track
// marks in the paint record, colours, the channel buttons and view-only mode.
#include "waveview/WavSubEditor.h"

#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxToolBarButton.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmp.h"
#include "waveview/ArvEditorColorSetup.h"
#include "waveview/PaintBox.h"
#include "waveview/WavSubEditorFrames.h"
#include "waveview/WavSubEditorGlyphs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ControlBarHeight = 25;
constexpr int RulerHeight = 22;
constexpr int ButtonPanelWidth = SubEditorButtonSize;
constexpr int AxisWidth = 44;
constexpr int MinChannelArea = 32;

const std::string EditorSection = "Editor";
const std::string ZoomBarAlignTopKey = "ZoomBarAlignTop";

QTimer* AddTimer(QObject* aOwner, const char* aName, int aInterval)
{
    auto* timer = new QTimer(aOwner);
    timer->setObjectName(aName);
    timer->setInterval(aInterval);
    return timer;
}

QWidget* AddPanel(QWidget* aParent, const char* aName)
{
    auto* panel = new QWidget(aParent);
    panel->setObjectName(aName);
    // Without auto-fill a child widget does not draw its palette's window colour, and the colours
    // set later with setPalette would not show.
    panel->setAutoFillBackground(true);
    return panel;
}

}   // namespace

// The parts depend on this order: the manager exists before BuildControlBar hands it to the zoom
// part, the buttons exist before the texts translate the view, and PlaceControlBar and ApplyColors
// use widgets made by the two build methods.
TWavSubEditor::TWavSubEditor(QWidget* aOwner) : QWidget(aOwner)
{
    setObjectName(QStringLiteral("WavSubEditor"));
    resize(580, 275);
    StartupTimer = AddTimer(this, "StartupTimer", 110);
    AutoScrollTimer = AddTimer(this, "AutoScrollTimer", 55);
    SetNeedleTimer = AddTimer(this, "SetNeedleTimer", 220);
    connect(StartupTimer, &QTimer::timeout, this, &TWavSubEditor::StartupTimerTick);
    connect(AutoScrollTimer, &QTimer::timeout, this, &TWavSubEditor::AutoScrollTimerTick);
    connect(SetNeedleTimer, &QTimer::timeout, this, &TWavSubEditor::SetNeedleTimerTick);

    man = new TWavTmpPeaksMan(this);
    man->SetPositionMode(TWavTmpPeaksManPositionMode::pomNone);
    man->SetCursorFrameSize(10);
    man->SetCursorContrast(0.25f);
    peakFiles = std::make_unique<TWavViewPeakFiles>(*man);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildControlBar();
    BuildMainPanel();
    layout->addWidget(MainPanel, 1);

    // Loading the texts translates the view, once.
    texts = new TTxtRscAdapter(this, "arveditorsubform.txr");
    trackLabel = texts->GetText("Track");
    trackInfo = std::make_unique<TWavViewTrackInfo>(*this, *texts);

    PlaceControlBar(TIniFile(ConfigFileName()).ReadBool(EditorSection, ZoomBarAlignTopKey, true));
    LoadEditorColors(Colors);
    ApplyColors();
    // At this point numSamples is already 0 and no store is bound, so SetNumSamples and
    // RebuildPeaks return at once. The canvases stay detached until SetNumSamples gets at least 2
    // frames.
    Reset();
    ClearTrackMarks();
}

// The store is its owner's: leaving the view does not touch its peak records.
TWavSubEditor::~TWavSubEditor() = default;

void TWavSubEditor::BuildControlBar()
{
    ControlPanel = AddPanel(this, "ControlPanel");
    ControlPanel->setFixedHeight(ControlBarHeight);
    auto* bar = new QHBoxLayout(ControlPanel);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(1);
    zoom = std::make_unique<TWavViewZoom>(*ControlPanel, *man, static_cast<TWavViewZoomHost&>(*this));
    BtnAlign = AddSubEditorButton(ControlPanel, "BtnAlign", {}, "#HintBtnAlign");
    BtnCenterCursor = AddSubEditorButton(ControlPanel, "BtnCenterCursor", SubEditorGlyph(TSubEditorGlyph::CenterCursor),
                                         "#HintBtnCenterCursor");
    BtnCenterCursor->SetGroupIndex(1);
    BtnCenterCursor->SetAllowAllUp(true);
    BtnColors =
        AddSubEditorButton(ControlPanel, "BtnColors", SubEditorGlyph(TSubEditorGlyph::Colors), "#HintBtnColors");
    ExtraControlPanel = AddPanel(ControlPanel, "ExtraControlPanel");
    ExtraControlPanel->setFixedWidth(1);
    for (QWidget* w : zoom->Buttons())
        bar->addWidget(w);
    bar->addWidget(BtnAlign);
    bar->addWidget(zoom->ScrollBar(), 1);
    for (QWidget* w : std::initializer_list<QWidget*>{zoom->ZoomBar(), BtnCenterCursor, BtnColors, ExtraControlPanel})
        bar->addWidget(w);

    connect(BtnAlign, &QAbstractButton::clicked, this, &TWavSubEditor::BtnAlignClick);
    connect(BtnCenterCursor, &QAbstractButton::clicked, this, &TWavSubEditor::BtnCenterCursorClick);
    connect(BtnColors, &QAbstractButton::clicked, this, &TWavSubEditor::BtnColorsClick);
}

void TWavSubEditor::BuildMainPanel()
{
    MainPanel = AddPanel(this, "MainPanel");
    // This panel and LRPanel have no Qt layout: eventFilter sees their resize events and places
    // the children by hand.
    MainPanel->installEventFilter(this);
    TimePanel = AddPanel(MainPanel, "TimePanel");
    BtnMarkStart =
        AddSubEditorButton(TimePanel, "BtnMarkStart", SubEditorGlyph(TSubEditorGlyph::MarkStart), "#HintBtnMarkStart");
    BtnMarkStop =
        AddSubEditorButton(TimePanel, "BtnMarkStop", SubEditorGlyph(TSubEditorGlyph::MarkStop), "#HintBtnMarkStop");
    connect(BtnMarkStart, &QAbstractButton::clicked, this, [this] {
        if (Events.OnMarkStart)
            Events.OnMarkStart(*this);
    });
    connect(BtnMarkStop, &QAbstractButton::clicked, this, [this] {
        if (Events.OnMarkStop)
            Events.OnMarkStop(*this);
    });
    TimePaintBox = new TPaintBox(TimePanel);
    TimePaintBox->setObjectName("TimePaintBox");
    TimePaintBox->installEventFilter(this);
    connect(TimePaintBox, &TPaintBox::OnResize, this, &TWavSubEditor::ApplyColors);

    LRPanel = AddPanel(MainPanel, "LRPanel");
    LRPanel->installEventFilter(this);
    BuildChannel(0, LRPanel);
    SplitPanel = AddPanel(LRPanel, "SplitPanel");
    SplitPanel->setPalette(QPalette(QColor(128, 128, 128)));
    BuildChannel(1, LRPanel);
}

void TWavSubEditor::BuildChannel(int aChannel, QWidget* aParent)
{
    const size_t c = size_t(aChannel);
    const bool left = aChannel == 0;
    QWidget* panel = AddPanel(aParent, left ? "LPanel" : "RPanel");
    channelPanels[c] = panel;
    panel->installEventFilter(this);
    buttonPanels[c] = AddPanel(panel, left ? "LButtonPanel" : "RButtonPanel");
    TVclxToolBarButton* select = AddSubEditorButton(buttonPanels[c], left ? "BtnLSelect" : "BtnRSelect", {},
                                                    left ? "#HintLSelect" : "#HintRSelect");
    select->setText(left ? QStringLiteral("L") : QStringLiteral("R"));
    // Group 2 for left and 3 for right, beside 1 for centring and 4 for the grid, so L and R
    // toggle independently and both can be down.
    select->SetGroupIndex(2 + aChannel);
    select->SetAllowAllUp(true);
    select->SetDown(true);
    select->move(0, 0);
    selectButtons[c] = select;
    connect(select, &QAbstractButton::clicked, this, [this, aChannel] { ChannelButtonClick(aChannel); });
    if (left) {
        BtnGrid = AddSubEditorButton(buttonPanels[c], "BtnGrid", SubEditorGlyph(TSubEditorGlyph::Grid), "#HintBtnGrid");
        BtnGrid->SetGroupIndex(4);
        BtnGrid->SetAllowAllUp(true);
        BtnGrid->SetDown(true);
        BtnGrid->move(0, ButtonPanelWidth + 2);
        connect(BtnGrid, &QAbstractButton::clicked, this, &TWavSubEditor::BtnGridClick);
    }
    axisPaintBoxes[c] = new TPaintBox(panel);
    axisPaintBoxes[c]->setObjectName(left ? "LAxisPaintBox" : "RAxisPaintBox");
    connect(axisPaintBoxes[c], &TPaintBox::OnResize, this, [this] {
        if (isVisible())
            RedrawWave();
    });
    paintBoxes[c] = new TPaintBox(panel);
    paintBoxes[c]->setObjectName(left ? "LPaintBox" : "RPaintBox");
    // Without tracking, Qt sends move events just while a button is held, and WaveMouseMove would
    // not see a hovering pointer.
    paintBoxes[c]->setMouseTracking(true);
    paintBoxes[c]->setCursor(Qt::PointingHandCursor);
    paintBoxes[c]->installEventFilter(this);
    connect(paintBoxes[c], &TPaintBox::OnResize, this, [this] {
        ApplyColors();
        RedrawWave();
    });
}

// After the removal the main panel is the sole item, at index 0, so inserting at 0 puts the bar
// above it and at 1 below. On the first call there is nothing to remove yet.
void TWavSubEditor::PlaceControlBar(bool aTop)
{
    controlBarTop = aTop;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->removeWidget(ControlPanel);
    layout->insertWidget(aTop ? 0 : 1, ControlPanel);
    BtnAlign->SetGlyph(SubEditorGlyph(aTop ? TSubEditorGlyph::AlignTop : TSubEditorGlyph::AlignBottom));
}

// The ruler starts at the same left column as the wave boxes, so an x means the same place in
// both. With the channel buttons hidden and a width of 600, it begins at 44 and is 556 wide.
void TWavSubEditor::LayoutMainPanel()
{
    const int w = MainPanel->width(), h = MainPanel->height();
    const int left = LeftColumnWidth();
    TimePanel->setGeometry(0, 0, w, RulerHeight);
    BtnMarkStart->move(0, 0);
    BtnMarkStop->move(ButtonPanelWidth, 0);
    TimePaintBox->setGeometry(left, 0, std::max(w - left, 1), RulerHeight);
    LRPanel->setGeometry(0, RulerHeight, w, std::max(h - RulerHeight, 1));
}

int TWavSubEditor::LeftColumnWidth() const { return (channelButtonsVisible ? ButtonPanelWidth : 0) + AxisWidth; }

void TWavSubEditor::LayoutChannelPanel(size_t aChannel)
{
    const QWidget* panel = channelPanels[aChannel];
    const int h = panel->height(), left = LeftColumnWidth();
    buttonPanels[aChannel]->setVisible(channelButtonsVisible);
    buttonPanels[aChannel]->setGeometry(0, 0, ButtonPanelWidth, h);
    axisPaintBoxes[aChannel]->setGeometry(left - AxisWidth, 0, AxisWidth, h);
    paintBoxes[aChannel]->setGeometry(left, 0, std::max(panel->width() - left, 1), h);
}

// One pixel row is set aside for the split line. With a panel height of 200, h is 199: stereo
// gives the left channel rows 0 to 98, the line row 99 and the right channel rows 100 to 199,
// while mono gives all 200 rows to the left channel.
void TWavSubEditor::LayoutChannels()
{
    const int w = std::max(LRPanel->width(), MinChannelArea);
    const int h = std::max(LRPanel->height() - 1, MinChannelArea);
    if (stereo) {
        const int upper = h / 2;
        channelPanels[0]->setGeometry(0, 0, w, upper);
        SplitPanel->setGeometry(0, upper, w, 1);
        channelPanels[1]->setGeometry(0, upper + 1, w, h - upper);
    } else {
        channelPanels[0]->setGeometry(0, 0, w, h + 1);
    }
    SplitPanel->setVisible(stereo);
    channelPanels[1]->setVisible(stereo);
    RedrawWave();
}

// Runs before the watched widget gets the event. Resize events are passed on after the layout,
// since the paint boxes need them to size their canvases; mouse events on enabled wave boxes and
// the ruler end here.
bool TWavSubEditor::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    const QEvent::Type type = aEvent->type();
    if (type == QEvent::Resize) {
        if (aWatched == MainPanel)
            LayoutMainPanel();
        else if (aWatched == LRPanel)
            LayoutChannels();
        else if (aWatched == channelPanels[0] || aWatched == channelPanels[1])
            LayoutChannelPanel(aWatched == channelPanels[0] ? 0 : 1);
        return QWidget::eventFilter(aWatched, aEvent);
    }
    auto* mouse = dynamic_cast<QMouseEvent*>(aEvent);
    // The filter sees events before the box itself would refuse them for being disabled.
    if (!mouse || !static_cast<QWidget*>(aWatched)->isEnabled())
        return QWidget::eventFilter(aWatched, aEvent);
    if (aWatched == TimePaintBox) {
        if (type == QEvent::MouseButtonPress)
            TimeMouseDown(mouse);
        else if (type == QEvent::MouseMove)
            TimeMouseMove(mouse);
        else if (type == QEvent::MouseButtonRelease)
            TimeMouseUp();
        return true;
    }
    if (aWatched == paintBoxes[0] || aWatched == paintBoxes[1]) {
        if (type == QEvent::MouseButtonPress)
            WaveMouseDown(mouse);
        else if (type == QEvent::MouseMove)
            WaveMouseMove(mouse, static_cast<QWidget*>(aWatched));
        else if (type == QEvent::MouseButtonRelease)
            WaveMouseUp(mouse);
        else if (type == QEvent::MouseButtonDblClick)
            WaveDblClick(mouse);
        return true;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TWavSubEditor::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    if (!shown)
        StartupTimer->start();
}

void TWavSubEditor::StartupTimerTick()
{
    StartupTimer->stop();
    // Set before the calls below, because RedrawWave returns without drawing while shown is false.
    shown = true;
    LayoutMainPanel();
    LayoutChannels();
    ApplyColors();
    RedrawWave();
}

// canClose starts as true, so without a handler the view closes; a handler vetoes by setting it to
// false, and then the zoom is left alone too.
void TWavSubEditor::closeEvent(QCloseEvent* aEvent)
{
    bool canClose = true;
    if (Events.OnCloseRequest)
        Events.OnCloseRequest(*this, canClose);
    if (!canClose) {
        aEvent->ignore();
        return;
    }
    zoom->ZoomOutFull();
    aEvent->accept();   // a view is only hidden
}

// Brings the manager's paint record in line with the colours, the buttons and the view's own
// settings. The buttons themselves hold the state: DrawWave and ShowGrid are copied from them
// here, so code that changes a button has to call this before a redraw shows it.
void TWavSubEditor::ApplyColors()
{
    auto box = [this](TPaintBox* aBox) { return canvasesAttached ? aBox : nullptr; };
    ApplyEditorColors(Colors, *man, box(paintBoxes[0]), box(paintBoxes[1]), box(axisPaintBoxes[0]),
                      box(axisPaintBoxes[1]), box(TimePaintBox));
    TWavTmpPeaksPaintData& d = man->PaintData();
    for (size_t c = 0; c < 2; ++c) {
        d.Views[c].DrawWave = selectButtons[c]->Down();
        channelPanels[c]->setPalette(QPalette(d.Views[c].BkColor));
    }
    d.TrackLabel = trackLabel;
    d.StartTime = timeOffset;
    d.ShowGrid = BtnGrid->Down();
}

void TWavSubEditor::AttachCanvases(bool aValue)
{
    canvasesAttached = aValue;
    ApplyColors();
}

// Rate, channel mode and length are not taken from the store; they keep their values until their
// own setters are called.
void TWavSubEditor::SetWav(TWavTmp* aValue)
{
    wav = aValue;
    man->SetWav(aValue);
}

void TWavSubEditor::SetSampleRate(double aValue)
{
    sampleRate = aValue;
    man->PaintData().SampleRate = aValue;
}

void TWavSubEditor::SetStereo(bool aValue)
{
    stereo = aValue;
    // The store is told just when bound, so SetWav belongs before SetStereo if its peaks are to
    // follow the mode.
    if (wav)
        wav->SetPeaks(aValue ? 2 : 1);
    if (shown)
        LayoutChannels();
}

// The canvases are attached or detached when the length crosses 2 frames: 0 to 1000 attaches them,
// 1000 to 500 leaves them, and 500 to 1 detaches them. The selection is dropped, since its frames
// could lie beyond the new end. An equal length returns early and keeps it.
void TWavSubEditor::SetNumSamples(int64_t aValue)
{
    if (aValue == numSamples)
        return;
    const bool wasPaintable = numSamples >= 2, paintable = aValue >= 2;
    numSamples = aValue;
    if (wasPaintable != paintable)
        AttachCanvases(paintable);
    man->SetNumSamples(aValue);
    TWavTmpPeaksPaintData& d = man->PaintData();
    d.SelStart = d.SelStop = -1;
    zoom->ShowWhole();
}

void TWavSubEditor::SetCursor(int64_t aFrame)
{
    // With 1000 frames, -5 becomes 0 and 5000 becomes 999. An empty document is handled apart
    // because std::clamp is undefined when the upper bound is below the lower.
    cursorFrame = numSamples < 1 ? 0 : std::clamp<int64_t>(aFrame, 0, numSamples - 1);
    man->SetPosition(cursorFrame);
}

// Empties the view but leaves the store bound. With the length at 0, the last call clears the wave
// boxes to their background if the view is on screen.
void TWavSubEditor::Reset()
{
    SetSelection(-1, -1);
    SetCursor(0);
    SetNumSamples(0);
    RebuildPeaks();
    ClearMouseState();
    RedrawWave();
}

void TWavSubEditor::SetPlaying(bool aValue)
{
    playing = aValue;
    UpdatePositionMode();
}

void TWavSubEditor::SetCenterCursor(bool aValue)
{
    centerCursor = aValue;
    BtnCenterCursor->SetDown(aValue);
    UpdatePositionMode();
}

void TWavSubEditor::SetAxisMode(int aMode)
{
    man->PaintData().ScaleInDB = aMode == 1;
    if (isVisible())
        RedrawWave();
}

void TWavSubEditor::SetTimeOffset(double aValue)
{
    if (aValue == timeOffset)
        return;
    // Kept in the view as well as in the record: ApplyColors copies timeOffset into StartTime, so
    // a value set in the record alone would be lost at the next button click.
    timeOffset = aValue;
    man->PaintData().StartTime = aValue;
    RedrawWave();
}

// Takes the same path as a click, so OnChannelSelect is raised for a call by the owner too, even
// when the button does not change.
void TWavSubEditor::SetChannelSelect(int aChannel, bool aDown)
{
    if (aChannel != 0 && aChannel != 1)
        return;
    selectButtons[size_t(aChannel)]->SetDown(aDown);
    ChannelButtonClick(aChannel);
}

bool TWavSubEditor::GetChannelSelect(int aChannel) const
{
    return (aChannel == 0 || aChannel == 1) && selectButtons[size_t(aChannel)]->Down();
}

// The channel panels keep their size, so no resize event would lay them out again; both are done
// directly.
void TWavSubEditor::SetChannelButtonsVisible(bool aValue)
{
    channelButtonsVisible = aValue;
    LayoutMainPanel();
    LayoutChannelPanel(0);
    LayoutChannelPanel(1);
}

// Disabling a panel disables its children, which is how eventFilter comes to ignore the mouse on
// the wave boxes and the ruler. The button column keeps its width, as LeftColumnWidth looks at
// channelButtonsVisible.
void TWavSubEditor::SetViewOnly(bool aValue)
{
    if (aValue == viewOnly)
        return;
    viewOnly = aValue;
    ControlPanel->setVisible(!aValue);
    for (QWidget* w : std::initializer_list<QWidget*>{channelPanels[0], channelPanels[1], TimePanel})
        w->setEnabled(!aValue);
    for (QWidget* w :
         std::initializer_list<QWidget*>{selectButtons[0], selectButtons[1], BtnGrid, BtnMarkStart, BtnMarkStop})
        w->setVisible(!aValue);
}

void TWavSubEditor::AddExtraControl(QWidget* aPanel)
{
    if (!aPanel || aPanel->parentWidget() == ControlPanel || aPanel->parentWidget() == ExtraControlPanel)
        return;
    aPanel->hide();
    // The former parent may be destroyed while the panel is here; a QPointer then reads null,
    // where a plain pointer would dangle in RemoveExtraControl.
    aPanel->setProperty("formerParent", QVariant::fromValue(QPointer<QWidget>(aPanel->parentWidget())));
    aPanel->setParent(ExtraControlPanel);
    aPanel->move(0, 0);
    ExtraControlPanel->setFixedWidth(aPanel->width() + 8);
    aPanel->show();
}

void TWavSubEditor::RemoveExtraControl(QWidget* aPanel)
{
    if (!aPanel || aPanel->parentWidget() != ExtraControlPanel)
        return;
    aPanel->hide();
    // A panel without a parent would have no owner: it goes back to the one it came from.
    aPanel->setParent(aPanel->property("formerParent").value<QPointer<QWidget>>());
    ExtraControlPanel->setFixedWidth(1);
}

// A negative start means no selection and sets both ends to -1; otherwise the stop is cut to the
// last frame, so 200 to 5000 in 1000 frames becomes 200 to 999. The comparison comes after this,
// so a call that ends in the same selection causes no redraw.
void TWavSubEditor::SetSelection(int64_t aStart, int64_t aStop)
{
    if (aStart < 0)
        aStart = aStop = -1;
    else
        aStop = std::min(aStop, numSamples - 1);
    TWavTmpPeaksPaintData& d = man->PaintData();
    if (aStart == d.SelStart && aStop == d.SelStop)
        return;
    d.SelStart = aStart;
    d.SelStop = aStop;
    RedrawWave();
}

void TWavSubEditor::SetSelStart(int64_t aValue) { SetSelEdge(&TWavTmpPeaksPaintData::SelStart, aValue); }

void TWavSubEditor::SetSelStop(int64_t aValue) { SetSelEdge(&TWavTmpPeaksPaintData::SelStop, aValue); }

// The member pointer picks which end to change. A value at or past the length is ignored rather
// than cut: in 1000 frames, 1000 leaves the edge as it was, where SetSelection would make the stop
// 999.
void TWavSubEditor::SetSelEdge(int64_t TWavTmpPeaksPaintData::*aEdge, int64_t aValue)
{
    int64_t& edge = man->PaintData().*aEdge;
    if (numSamples < 1 || aValue == edge || aValue >= numSamples)
        return;
    edge = aValue;
    RedrawWave();
}

// Marks count from 1 and the list from 0. Setting mark 3 in an empty list first creates marks 1
// and 2 as -1, -1. Nothing is redrawn here, so the caller asks for that after its last mark.
void TWavSubEditor::SetTrackMark(int aIndex, int64_t aStart, int64_t aStop)
{
    if (aIndex < 1)
        return;
    TWavTmpPeaksTrackList& tracks = man->PaintData().Tracks;
    if (tracks.size() < size_t(aIndex))
        tracks.resize(size_t(aIndex), TWavTmpPeaksTrack{-1, -1});
    tracks[size_t(aIndex - 1)] = {aStart, aStop};
}

TWavTmpPeaksTrack TWavSubEditor::GetTrackMark(int aIndex) const
{
    const TWavTmpPeaksTrackList& tracks = man->PaintData().Tracks;
    // An unknown index gives 0, 0, whereas a gap left by SetTrackMark reads -1, -1.
    if (aIndex < 1 || size_t(aIndex) > tracks.size())
        return {0, 0};
    return tracks[size_t(aIndex - 1)];
}

// A smaller count drops the marks at the end, a larger one adds 0, 0 marks, and a negative one
// counts as 0.
void TWavSubEditor::SetTrackMarkCount(int aCount)
{
    man->PaintData().Tracks.resize(size_t(std::max(aCount, 0)), TWavTmpPeaksTrack{0, 0});
}

void TWavSubEditor::ClearTrackMarks()
{
    man->PaintData().Tracks.clear();
    if (isVisible())
        RedrawWave();
}

TStereoLevels TWavSubEditor::GetPeakLevels() const { return man->MaxLevels().Document; }

TStereoLevels TWavSubEditor::GetSelectionPeakLevels() const
{
    return HasSelection() ? man->MaxLevels().Selection : man->MaxLevels().Document;
}

// Does nothing until the view is visible and StartupTimerTick has run, so setters can call it
// early. From 2 frames up the manager repaints; below that the canvases are detached from it, so
// the wave boxes are filled with the background here and Changed brings the result to the screen.
void TWavSubEditor::RedrawWave()
{
    if (!isVisible() || !shown)
        return;
    if (numSamples >= 2) {
        man->Invalidate();
        return;
    }
    for (size_t c = 0; c < 2; ++c) {
        TCanvas& canvas = paintBoxes[c]->Canvas();
        canvas.Image().fill(man->PaintData().Views[c].BkColor);
        canvas.Changed(canvas.Image().rect());
    }
}

void TWavSubEditor::RedrawFrames(int64_t aFirst, int64_t aLast)
{
    if (isVisible() && shown && numSamples >= 2)
        man->InvalidateFrames(aFirst, aLast);
}

bool TWavSubEditor::CheckPeaksReady()
{
    zoom->NoticeMovedPage();
    return man->UpdatePeaks();
}

void TWavSubEditor::RebuildPeaks()
{
    if (!wav)
        return;
    const int mode = wav->Peaks();
    wav->SetPeaks(0);
    wav->SetPeaks(mode);
}

void TWavSubEditor::ReloadColors()
{
    LoadEditorColors(Colors);
    ApplyColors();
    RedrawWave();
}

// Paints with the view's own visible range, selection and colours. The null canvases leave the
// scales, the ruler and the other channel without a target. A width of 300 and a height of 100
// give a rectangle ending at 299, 99; sizes below 6 are refused.
void TWavSubEditor::PaintToCanvas(int aChannel, TCanvas& aCanvas, int aHeight, int aWidth)
{
    if (aHeight < 6 || aWidth < 6 || aChannel < 0 || aChannel > 1 || !wav)
        return;
    // A copy of the record with only the given canvas: the view's own stay as they are.
    TWavTmpPeaksPaintData d = man->PaintData();
    for (TWavTmpPeaksChannelView& v : d.Views)
        v.Canvas = nullptr;
    for (TWavTmpPeaksScaleView& s : d.Scales)
        s.Canvas = nullptr;
    d.TimeCanvas = nullptr;
    d.Views[size_t(aChannel)].Canvas = &aCanvas;
    d.Views[size_t(aChannel)].Rect = {0, 0, aWidth - 1, aHeight - 1};
    PaintPeaks(*wav, d);
}

// The leading :: selects the free function; unqualified, the name would find this member, which
// takes one argument.
int64_t TWavSubEditor::SnapToGrid(int64_t aFrame) const { return ::SnapToGrid(aFrame, sampleRate, GridPerSecond); }

int64_t TWavSubEditor::SnapToQuietFrame(int64_t aFrame)
{
    if (!wav)
        return aFrame;
    return ::SnapToQuietFrame(*wav, aFrame, {numSamples, sampleRate, stereo});
}

// The event comes last, so a handler finds the record and the button already in their new state.
void TWavSubEditor::ChannelButtonClick(int aChannel)
{
    ApplyColors();
    RedrawWave();
    if (Events.OnChannelSelect)
        Events.OnChannelSelect(*this, aChannel, selectButtons[size_t(aChannel)]->Down());
}

void TWavSubEditor::BtnGridClick()
{
    ApplyColors();
    RedrawWave();
}

void TWavSubEditor::BtnCenterCursorClick() { SetCenterCursor(BtnCenterCursor->Down()); }

void TWavSubEditor::BtnAlignClick()
{
    PlaceControlBar(!controlBarTop);
    // The bar has moved by now in any case; with a read-only configuration its new place is just
    // not stored.
    if (ReadOnlyConfig())
        return;
    TCacheIniFile ini(ConfigFileName());
    ini.WriteBool(EditorSection, ZoomBarAlignTopKey, controlBarTop);
    if (!ini.UpdateFile())
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
}

void TWavSubEditor::BtnColorsClick()
{
    TWavEditorColorSetup dialog(this);
    // Apply shows the dialog's colours without saving them, so that cancelling can bring the
    // stored ones back through ReloadColors.
    dialog.OnApply = [this](TWavEditorColorSetup& aDialog) {
        Colors = aDialog.Colors();
        ApplyColors();
        RedrawWave();
    };
    if (dialog.exec() != QDialog::Accepted) {
        ReloadColors();
        return;
    }
    Colors = dialog.Colors();
    if (!ReadOnlyConfig() && !SaveEditorColors(Colors))
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    ApplyColors();
    RedrawWave();
    if (Events.OnColorsChange)
        Events.OnColorsChange(*this);
}
