/*
 * Runs a strip of transport controls over one source file and owns the zoom view, the scan form
 * and the player that go with it. Position changes end in UpdatePosition, which clamps the frame,
 * moves the view's cursor, rewrites the label and tells the owner. A player is handed its start
 * frame and speed when it is built, so a jump or speed change during playback stops it, takes over
 * the frame it reached and builds a new one. A timer polls the running player. Init has to come
 * first: without it neither the two windows nor playback will start.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/TxtRscAbstract.h"
#include "samplestore/WavLoad.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchPlayThread.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditTime.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"
#include "waveview/ArvEditorTrackAssi.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>

namespace {

// At this interval a running player is asked for its position up to 100 times a second.
constexpr int PositionTimerMs = 10;
// A file without a loader still gives the strip something to stand on.
constexpr int32_t EditNoFileRate = 44100;
// Ten seconds at EditNoFileRate (441000 / 44100), so the two belong together; the initial values
// of rate and frames in the class repeat them.
constexpr int64_t NoFileFrames = 441000;

QToolButton* StripButton(QWidget* aParent, const char* aName, const char* aHint, QStyle::StandardPixmap aIcon)
{
    auto* b = NamedComponent(new QToolButton(aParent), aName);
    b->setIcon(aParent->style()->standardIcon(aIcon));
    b->setToolTip(QStringLiteral("#") + QLatin1String(aHint));
    b->setAutoRaise(true);
    // Without focus a click on the strip leaves the keyboard where it was, for instance in the
    // time field while a time is being typed.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Where space and Ctrl+T type text or work a control, the keys stay theirs.
bool TypesKeys(const QWidget* aFocus)
{
    // qobject_cast gives null for a null pointer, so no focused widget at all counts as one that
    // does not type. Classes derived from these match too.
    return qobject_cast<const QLineEdit*>(aFocus) || qobject_cast<const QAbstractSpinBox*>(aFocus) ||
           qobject_cast<const QTextEdit*>(aFocus) || qobject_cast<const QPlainTextEdit*>(aFocus) ||
           qobject_cast<const QListWidget*>(aFocus) || qobject_cast<const QCheckBox*>(aFocus) ||
           qobject_cast<const QComboBox*>(aFocus);
}

// Tests just the Ctrl bit, so Ctrl+Shift+T matches as well.
bool IsCtrlT(const QKeyEvent& aKey) { return aKey.key() == Qt::Key_T && (aKey.modifiers() & Qt::ControlModifier); }

}   // namespace

TTrackProcessorBatchWaveFormEditor::TTrackProcessorBatchWaveFormEditor(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("TrackProcessorBatchWaveFormEditor"));
    setWindowTitle(QStringLiteral("#CaptionTrackEditor"));
    BtnPrev = StripButton(this, "BtnPrev", "HintBtnPrev", QStyle::SP_MediaSkipBackward);
    BtnBackward = StripButton(this, "BtnBackward", "HintBtnBackward", QStyle::SP_MediaSeekBackward);
    BtnPlay = StripButton(this, "BtnPlay", "HintBtnPlay", QStyle::SP_MediaPlay);
    // The checked state is the user's wish to play; BtnPlayClick reads it after Qt has flipped it.
    BtnPlay->setCheckable(true);
    BtnForward = StripButton(this, "BtnForward", "HintBtnForward", QStyle::SP_MediaSeekForward);
    BtnNext = StripButton(this, "BtnNext", "HintBtnNext", QStyle::SP_MediaSkipForward);
    lblTime = NamedComponent(new QLabel(QString::fromStdString(EditorPositionText(0, rate)), this), "lblTime");
    lblTime->setToolTip(QStringLiteral("#HintTimeLabel"));
    // The label has no click handler of its own: eventFilter catches the mouse release, which
    // works while the application hook is installed.
    lblTime->setCursor(Qt::IBeamCursor);
    edTime = NamedComponent(new QLineEdit(this), "edTime");
    edTime->setMaxLength(TimeEntryMaxLength);
    edTime->hide();
    BtnTimeSet = StripButton(this, "BtnTimeSet", "HintBtnTimeSet", QStyle::SP_DialogApplyButton);
    BtnTimeSet->hide();
    BtnTrackScanZoom = StripButton(this, "BtnTrackScanZoom", "TrackScanZoom", QStyle::SP_FileDialogContentsView);
    BtnDefaultLayout = StripButton(this, "BtnDefaultLayout", "HintBtnDefaultLayout", QStyle::SP_TitleBarNormalButton);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (QWidget* w : std::initializer_list<QWidget*>{BtnPrev, BtnBackward, BtnPlay, BtnForward, BtnNext})
        row->addWidget(w);
    row->addSpacing(6);
    row->addWidget(lblTime);
    row->addWidget(edTime);
    row->addWidget(BtnTimeSet);
    row->addStretch();
    row->addWidget(BtnTrackScanZoom);
    row->addWidget(BtnDefaultLayout);
    // The sample text is two characters longer than the "MM:SS.mmm" of the label, which leaves
    // room for a three-digit minute count.
    edTime->setFixedWidth(edTime->fontMetrics().horizontalAdvance(QStringLiteral("000:00.0000")));
    // Taken while the time field and its button are hidden. Hidden widgets take no room in a
    // layout, so the minimum is that of the strip with the label.
    setMinimumSize(sizeHint());

    positionTimer.setInterval(PositionTimerMs);
    seekTimer.setInterval(TSeekHold::TickMs);
    connect(&positionTimer, &QTimer::timeout, this, &TTrackProcessorBatchWaveFormEditor::PositionTimerTick);
    connect(&seekTimer, &QTimer::timeout, this, &TTrackProcessorBatchWaveFormEditor::SeekTimerTick);
    // clicked comes from the user or from click(), not from setChecked, so the code can let the
    // button up without running BtnPlayClick again.
    connect(BtnPlay, &QToolButton::clicked, this, &TTrackProcessorBatchWaveFormEditor::BtnPlayClick);
    connect(BtnPrev, &QToolButton::clicked, this,
            [this] { Jump(PreviousTrackPosition(Tracks(), position, rate), true); });
    connect(BtnNext, &QToolButton::clicked, this,
            [this] { Jump(NextTrackPosition(Tracks(), position, frames), true); });
    // The seek buttons use pressed and released instead of clicked because the length of the hold
    // decides between a single step and repeated seeking.
    connect(BtnBackward, &QToolButton::pressed, this, [this] { SeekPressed(-1); });
    connect(BtnForward, &QToolButton::pressed, this, [this] { SeekPressed(1); });
    connect(BtnBackward, &QToolButton::released, this, &TTrackProcessorBatchWaveFormEditor::SeekReleased);
    connect(BtnForward, &QToolButton::released, this, &TTrackProcessorBatchWaveFormEditor::SeekReleased);
    connect(BtnTimeSet, &QToolButton::clicked, this, &TTrackProcessorBatchWaveFormEditor::BtnTimeSetClick);
    connect(BtnTrackScanZoom, &QToolButton::clicked, this, &TTrackProcessorBatchWaveFormEditor::BtnTrackScanZoomClick);
    connect(BtnDefaultLayout, &QToolButton::clicked, this, [this] {
        if (OnDefaultLayout)
            OnDefaultLayout();
    });
}

TTrackProcessorBatchWaveFormEditor::~TTrackProcessorBatchWaveFormEditor()
{
    // The application must stop calling this filter before members go away, and the player, which
    // was given this widget as its window, goes next.
    Hook(false);
    player.reset();
    // The windows report to this editor: they go while it is still whole.
    delete scanForm;
    // Deleting a child takes it off the parent's list, so the QWidget destructor does not delete
    // it a second time.
    delete zoom;
}

QString TTrackProcessorBatchWaveFormEditor::Text(const char* aKey) const
{
    // Before Init the key itself is the text.
    return texts ? TxtRscToQString(texts->GetText(aKey)) : QString::fromLatin1(aKey);
}

void TTrackProcessorBatchWaveFormEditor::Init(const TTxtRscAbstract& aTexts, TTrackProcessorBatchCfg& aCfg,
                                              TTrackProcessorBatchWaveFormData& aData)
{
    texts = &aTexts;
    cfg = &aCfg;
    data = &aData;
    TranslateComponent(aTexts, this, true);
    {
        // The lock covers the reads of the loader and ends with this block, before the windows are
        // given the data object.
        const auto guard = aData.LockLoader();
        rate = aData.Loader ? aData.Loader->Frequency() : EditNoFileRate;
        frames = aData.Loader ? aData.Loader->NumSamples() : NoFileFrames;
    }
    if (zoom)
        zoom->Init(aTexts, aCfg, aData);
    if (scanForm)
        scanForm->Init(aTexts, aCfg, &aData);
    // The old position is clamped again because the new file may be shorter, and the label is
    // rewritten with the new rate.
    UpdatePosition(position, false);
}

TWavTmpPeaksTrackList& TTrackProcessorBatchWaveFormEditor::Tracks() { return zoom ? zoom->Tracks() : tracks; }

const TWavTmpPeaksTrackList& TTrackProcessorBatchWaveFormEditor::Tracks() const
{
    // Inside a const method the pointer is const but the view behind it is not; the cast is what
    // selects the const overload.
    return zoom ? static_cast<const TTrackProcessorBatchWaveFormZoom*>(zoom)->Tracks() : tracks;
}

void TTrackProcessorBatchWaveFormEditor::RepaintTracks()
{
    if (zoom)
        zoom->Repaint();
}

void TTrackProcessorBatchWaveFormEditor::CreateZoom()
{
    // Makes the call repeatable. Init sets texts, cfg and data together, so testing texts covers
    // the dereferences below.
    if (zoom || !texts)
        return;
    zoom = new TTrackProcessorBatchWaveFormZoom(this);
    zoom->Init(*texts, *cfg, *data);
    zoom->SetFirstTrackNumber(firstTrackNumber);
    zoom->SetSpeedRatio(speedRatio);
    // From here on the view holds the tracks.
    zoom->Tracks() = std::move(tracks);
    // A moved-from list is valid but its content is not specified; clearing makes it surely empty.
    // The handlers are attached after this transfer.
    tracks.clear();
    zoom->RefreshAssistant();
    // The two windows close as a pair: this hides the form, and the form's OnClosed hides the
    // view.
    zoom->OnClosed = [this](TTrackProcessorBatchWaveFormZoom&) {
        if (scanForm)
            scanForm->hide();
    };
    zoom->OnEditRequest = [this](TTrackProcessorBatchWaveFormZoom&, bool& aAllow) {
        if (OnEditRequest)
            OnEditRequest(aAllow);
    };
    zoom->OnTracksChanged = [this](TTrackProcessorBatchWaveFormZoom&) { ZoomTracksChanged(); };
    zoom->OnClearTracks = [this](TTrackProcessorBatchWaveFormZoom&) {
        if (OnClearTracks)
            OnClearTracks();
        if (OnTracksEdited)
            OnTracksEdited();
    };
    // Nothing is erased here. The receiver of OnDeleteTrack is told the index first, and the edit
    // is reported after it has returned. OnClearTracks works the same way.
    zoom->OnDeleteTrack = [this](TTrackProcessorBatchWaveFormZoom&, int aIndex) {
        if (OnDeleteTrack)
            OnDeleteTrack(aIndex);
        if (OnTracksEdited)
            OnTracksEdited();
    };
    zoom->OnCurrentTrackChanged = [this](TTrackProcessorBatchWaveFormZoom&, int aIndex) {
        if (OnCurrentTrackChanged)
            OnCurrentTrackChanged(aIndex);
    };
    // The frame was picked in the view itself, so the view is not centred on it.
    connect(zoom, &TTrackProcessorBatchWaveFormZoom::PositionRequested, this,
            [this](qint64 aFrame) { Jump(aFrame, false); });
    // Movement of a marker is reported as a change of the tracks; OnTracksEdited waits for the end
    // of the drag.
    connect(zoom, &TTrackProcessorBatchWaveFormZoom::MarkerMoved, this, [this] {
        if (OnTracksChanged)
            OnTracksChanged();
    });
    connect(zoom, &TTrackProcessorBatchWaveFormZoom::MarkerDragEnded, this, [this] {
        if (OnTracksEdited)
            OnTracksEdited();
    });
}

void TTrackProcessorBatchWaveFormEditor::CreateScanForm()
{
    if (scanForm || !texts)
        return;
    scanForm = new TTrackProcessorBatchScanForm(this);
    scanForm->Init(*texts, *cfg, data);
    // DefaultLayout reads the form's size before the form has ever been shown, so it needs its
    // layout size now.
    scanForm->adjustSize();
    scanForm->OnClosed = [this](QObject*) {
        if (zoom)
            zoom->hide();
    };
    scanForm->OnScanRequest = [this](QObject*, bool& aAllow) {
        if (OnScanRequest)
            OnScanRequest(aAllow);
    };
    scanForm->OnScanStart = [this](QObject*) { ScanStarted(); };
    scanForm->OnScanTrack = [this](QObject*, int aIndex, int64_t aStart, int64_t aStop) {
        ScanTrack(aIndex, aStart, aStop);
    };
    scanForm->OnScanProgress = [this](QObject*, int aPercent) {
        if (OnScanProgress)
            OnScanProgress(aPercent);
    };
    scanForm->OnScanFinished = [this](QObject*) { ScanFinished(); };
    scanForm->OnScanCancelled = [this](QObject*) { ScanCancelled(); };
}

void TTrackProcessorBatchWaveFormEditor::ShowZoom()
{
    CreateZoom();
    // A view that is already open keeps the range the user has scrolled or zoomed to.
    if (!zoom || zoom->isVisible())
        return;
    const TFrameRange range = ZoomRangeAround(position, frames, rate);
    zoom->ZoomToRange(range.Start, range.End);
    zoom->SetCursor(position, false);
    zoom->SetFollowCursor(Playing());
    DefaultLayout();
    // While the editor is hidden the view is created and set up but stays hidden.
    if (isVisible())
        zoom->show();
}

void TTrackProcessorBatchWaveFormEditor::ShowScanForm()
{
    ShowZoom();
    CreateScanForm();
    if (!scanForm)
        return;
    // ShowZoom returns early for an open view, and on first use it did its layout before the form
    // existed. This second pass places the windows with the form's size known.
    DefaultLayout();
    // A scan that runs on behind a hidden form keeps going; only an idle form takes the file anew.
    if (!scanForm->Scanning())
        scanForm->Init(*texts, *cfg, data);
    if (isVisible())
        scanForm->show();
}

void TTrackProcessorBatchWaveFormEditor::BtnTrackScanZoomClick()
{
    // The form decides, not the zoom view: with just the view open, a click adds the form instead
    // of closing anything.
    if (scanForm && scanForm->isVisible()) {
        HideWindows();
        return;
    }
    ShowScanForm();
}

void TTrackProcessorBatchWaveFormEditor::OpenScanWindows()
{
    // Opens them, even when they are open already: a toggle here would close the windows of
    // the scan about to start.
    if (!Scanning())
        ShowScanForm();
}

void TTrackProcessorBatchWaveFormEditor::StartScan()
{
    {
        if (!data)
            return;
        // The guard ends with the block, so the loader is no longer locked when the windows open
        // and the scan starts.
        const auto guard = data->LockLoader();
        if (!data->Loader)
            return;
    }
    OpenScanWindows();
    if (scanForm)
        scanForm->StartScan();
}

bool TTrackProcessorBatchWaveFormEditor::Scanning() const { return scanForm && scanForm->Scanning(); }

void TTrackProcessorBatchWaveFormEditor::HideWindows()
{
    if (scanForm)
        scanForm->hide();
    if (zoom)
        zoom->hide();
}

void TTrackProcessorBatchWaveFormEditor::ZoomTracksChanged()
{
    RepaintTracks();
    if (OnTracksChanged)
        OnTracksChanged();
    // Tells a changed number of tracks from a changed border. With lastTrackCount at 2, setting a
    // third track fires OnTrackCountChanged; moving its start afterwards leaves 3 against 3 and
    // does not. During a scan the comparison is put off and lastTrackCount stays as it was.
    if (TrackCount() != lastTrackCount && !Scanning()) {
        lastTrackCount = TrackCount();
        if (OnTrackCountChanged)
            OnTrackCountChanged();
    }
    if (OnTracksEdited)
        OnTracksEdited();
}

void TTrackProcessorBatchWaveFormEditor::TracksReplaced()
{
    RepaintTracks();
    if (OnTracksChanged)
        OnTracksChanged();
    if (zoom)
        zoom->RefreshAssistant();
}

void TTrackProcessorBatchWaveFormEditor::ScanStarted()
{
    // The copy has to be made before the list is cleared below; ScanCancelled puts it back. It is
    // also made before the owner hears of the scan.
    tracksBeforeScan = Tracks();
    if (OnScanStart)
        OnScanStart();
    // The old tail belongs to the previous scan's result.
    if (zoom)
        zoom->SetScanTail({});
    Tracks().clear();
    TracksReplaced();
}

void TTrackProcessorBatchWaveFormEditor::ScanTrack(int aIndex, int64_t aStart, int64_t aStop)
{
    TWavTmpPeaksTrackList& list = Tracks();
    // Grows the list to hold the index, which must not be negative. With one track present, index
    // 2 makes three entries, and entry 1 stays default until it is reported. The same index again
    // overwrites its entry.
    if (list.size() <= size_t(aIndex))
        list.resize(size_t(aIndex) + 1);
    list[size_t(aIndex)] = {aStart, aStop};
    if (zoom)
        zoom->RefreshAssistant();
    RepaintTracks();
    if (OnTracksEdited)
        OnTracksEdited();
    if (OnTracksChanged)
        OnTracksChanged();
}

void TTrackProcessorBatchWaveFormEditor::ScanFinished()
{
    // The form comes to rest after a cancel too; that end was told with the cancel.
    if (!scanForm->Result())
        return;
    // Without an OnScanResult handler the found tracks stand.
    bool accept = true;
    if (OnScanResult)
        OnScanResult(TrackCount(), accept);
    // A refused result takes the path of a cancelled scan. ScanCancelled fires OnScanEnd itself,
    // so the return keeps that event from coming twice.
    if (!accept) {
        ScanCancelled();
        return;
    }
    tracksBeforeScan.clear();
    if (zoom)
        zoom->SetScanTail(scanForm->UncoveredTail());
    if (OnScanEnd)
        OnScanEnd();
}

TTrackSplit::TFrameRange TTrackProcessorBatchWaveFormEditor::UncoveredTail() const
{
    return zoom ? zoom->UncoveredTail() : TTrackSplit::TFrameRange{};
}

void TTrackProcessorBatchWaveFormEditor::ScanCancelled()
{
    // Serves both a cancel and a refused result. In either case tracksBeforeScan still holds the
    // list from ScanStarted, since it is emptied just on acceptance.
    Tracks() = std::move(tracksBeforeScan);
    tracksBeforeScan.clear();
    scanForm->Reset();
    TracksReplaced();
    if (OnScanEnd)
        OnScanEnd();
}

void TTrackProcessorBatchWaveFormEditor::StopAll()
{
    ReleasePlay();
    if (scanForm)
        scanForm->StopScan(true);
}

void TTrackProcessorBatchWaveFormEditor::HideAll()
{
    // Hiding an editor that is already hidden sends no hideEvent, so its steps are made here too.
    // Running them twice does no harm: StopPlaying returns without a player, and Hook when nothing
    // changes.
    ReleasePlay();
    HideWindows();
    hide();
    Hook(false);
}

void TTrackProcessorBatchWaveFormEditor::SetPosition(int64_t aFrame) { Jump(aFrame, true); }

void TTrackProcessorBatchWaveFormEditor::SetFirstTrackNumber(int aNumber)
{
    firstTrackNumber = aNumber;
    if (zoom)
        zoom->SetFirstTrackNumber(aNumber);
}

void TTrackProcessorBatchWaveFormEditor::SelectTrack(int aIndex)
{
    if (aIndex == chosenTrack)
        return;
    if (aIndex < 0 || aIndex >= TrackCount()) {
        chosenTrack = -1;
        Jump(0, true);
        return;
    }
    // Set before the jump, so a SelectTrack with the same index from an OnPositionChanged handler
    // returns at once.
    chosenTrack = aIndex;
    // The assistant counts one higher: index 0 here is 1 there.
    if (zoom)
        zoom->Assistant().SelectTrack(aIndex + 1);
    Jump(Tracks()[size_t(aIndex)].Start, true);
}

void TTrackProcessorBatchWaveFormEditor::DeleteTrack(int aIndex)
{
    if (aIndex < 0 || aIndex >= TrackCount())
        return;
    // Fires OnTracksChanged through TracksReplaced but not OnTracksEdited, which reports changes
    // by the user or a scan.
    Tracks().erase(Tracks().begin() + aIndex);
    TracksReplaced();
}

void TTrackProcessorBatchWaveFormEditor::ClearTracks()
{
    Tracks().clear();
    TracksReplaced();
}

void TTrackProcessorBatchWaveFormEditor::SetScanButtonVisible(bool aOn)
{
    BtnTrackScanZoom->setVisible(aOn);
    if (!aOn)
        HideWindows();
}

void TTrackProcessorBatchWaveFormEditor::MoveBy(int aDx, int aDy)
{
    if (zoom)
        zoom->MoveBy(aDx, aDy);
    if (scanForm)
        scanForm->MoveBy(aDx, aDy);
}

void TTrackProcessorBatchWaveFormEditor::DefaultLayout()
{
    const QWidget* reference = window();
    const QRect work = reference->screen()->availableGeometry();
    // A window that does not exist goes into the layout with an invalid size (-1 by -1), so the
    // places can be worked out with either one absent.
    const QSize scanSize = scanForm ? scanForm->frameGeometry().size() : QSize();
    const QSize assistantSize = zoom ? zoom->Assistant().frameGeometry().size() : QSize();
    const TEditorWindowPlaces places = EditorDefaultLayout(reference->frameGeometry(), work, scanSize, assistantSize);
    if (scanForm)
        PlaceWindowOnScreen(*scanForm, places.Scan.topLeft());
    if (zoom) {
        PlaceWindowOnScreen(zoom->Assistant(), places.Assistant.topLeft());
        // The place is the frame's, so that the title bar stays on the screen; the size the view's.
        zoom->move(places.Zoom.topLeft());
        zoom->resize(places.Zoom.size());
        KeepWindowOnScreen(*zoom);
    }
}

void TTrackProcessorBatchWaveFormEditor::SetSpeedRatio(double aRatio)
{
    if (aRatio == speedRatio)
        return;
    const bool wasPlaying = Playing();
    // StopPlaying stores the frame reached, and StartPlaying begins there with the new ratio. The
    // play button is not touched and stays down.
    StopPlaying();
    speedRatio = aRatio;
    if (zoom)
        zoom->SetSpeedRatio(aRatio);
    if (wasPlaying)
        StartPlaying();
}

void TTrackProcessorBatchWaveFormEditor::UpdatePosition(int64_t aFrame, bool aCentre)
{
    position = ClampEditorPosition(aFrame, frames);
    // While playing, the request to centre is dropped, since the view then follows the cursor by
    // itself (SetFollowCursor).
    if (zoom)
        zoom->SetCursor(position, aCentre && !Playing());
    const QString text = QString::fromStdString(EditorPositionText(position, rate));
    if (lblTime->text() != text)
        lblTime->setText(text);
    // Fires on each call, even when the clamped position is the same as before.
    if (OnPositionChanged)
        OnPositionChanged();
}

void TTrackProcessorBatchWaveFormEditor::Jump(int64_t aFrame, bool aCentre)
{
    if (!Playing()) {
        UpdatePosition(aFrame, aCentre);
        return;
    }
    StopPlaying();
    // Has to stand between the two calls: StopPlaying overwrites position with the player's frame,
    // so a target set earlier would be lost, and StartPlaying reads position as its start. During
    // playback listeners therefore hear of two positions, the one reached and then the target.
    UpdatePosition(aFrame, aCentre);
    StartPlaying();
}

void TTrackProcessorBatchWaveFormEditor::StartPlaying()
{
    // Destroys the old player first; assigning the new one alone would build it while the old one
    // still existed.
    player.reset();
    if (!data || !cfg) {
        // Lets the button up again when there is nothing to play from yet.
        BtnPlay->setChecked(false);
        return;
    }
    TMyPlayThreadSettings settings;
    settings.Data = data;
    settings.DriverMode = cfg->DriverMode;
    settings.PlaybackDevice = cfg->PlaybackDevice;
    settings.Window = this;
    settings.SpeedRatio = speedRatio;
    settings.StartFrame = position;
    player = std::make_unique<TMyPlayThread>(settings);
    if (zoom)
        zoom->SetFollowCursor(true);
    positionTimer.start();
}

void TTrackProcessorBatchWaveFormEditor::StopPlaying()
{
    positionTimer.stop();
    if (!player)
        return;
    if (zoom)
        zoom->SetFollowCursor(false);
    // The frame has to be read before the player is destroyed. UpdatePosition comes after that, so
    // Playing() is already false for its listeners. The play button stays as it is, which lets
    // Jump and SetSpeedRatio restart unseen.
    const int64_t reached = player->GetPosition();
    player.reset();
    UpdatePosition(reached, false);
}

void TTrackProcessorBatchWaveFormEditor::ReleasePlay()
{
    StopPlaying();
    BtnPlay->setChecked(false);
}

void TTrackProcessorBatchWaveFormEditor::BtnPlayClick()
{
    if (BtnPlay->isChecked())
        StartPlaying();
    else
        StopPlaying();
}

void TTrackProcessorBatchWaveFormEditor::TogglePlay() { BtnPlay->click(); }

void TTrackProcessorBatchWaveFormEditor::PositionTimerTick()
{
    if (!player)
        return;
    if (const std::string why = player->Failure(); !why.empty()) {
        // A player that cannot sound says so, instead of running on in silence.
        ReleasePlay();
        QMessageBox::critical(this, Text("Error"), Text("ErrBatchPlayback") + "\n" + QString::fromStdString(why));
        return;
    }
    const int64_t reached = player->GetPosition();
    if (reached >= frames - 1) {
        // The last frame of 441000 is 440999, and reaching it counts as the end. ReleasePlay first
        // stores that frame; the position then goes back to the start, and as nothing plays any
        // more the view may centre on it.
        ReleasePlay();
        UpdatePosition(0, true);
        return;
    }
    UpdatePosition(reached, true);
}

void TTrackProcessorBatchWaveFormEditor::SeekPressed(int aDirection)
{
    // The playing state is handed over now because SeekTimerTick stops the player, after which
    // Playing() could no longer tell whether to resume.
    seek.Press(aDirection, Playing());
    seekTimer.start();
}

void TTrackProcessorBatchWaveFormEditor::SeekTimerTick()
{
    if (!seek.Tick())
        return;
    // Stops the player at the first step of a long hold; on later steps there is none and the call
    // returns early. The play button stays down throughout.
    StopPlaying();
    UpdatePosition(SeekStepPosition(position, seek.Direction(), rate), true);
}

void TTrackProcessorBatchWaveFormEditor::SeekReleased()
{
    seekTimer.stop();
    // Release tells which of two things is still due: one step, made through Jump so that running
    // playback goes on, or a restart of playback.
    const TSeekHold::TRelease release = seek.Release();
    if (release.Step)
        Jump(SeekStepPosition(position, seek.Direction(), rate), true);
    if (release.Play)
        StartPlaying();
}

void TTrackProcessorBatchWaveFormEditor::ToggleTimeEntry()
{
    if (edTime->isVisible())
        HideTimeEntry();
    else
        ShowTimeEntry();
}

void TTrackProcessorBatchWaveFormEditor::ShowTimeEntry()
{
    edTime->setText(lblTime->text());
    lblTime->hide();
    edTime->show();
    BtnTimeSet->show();
    // With everything selected, the first accepted character replaces the old time.
    edTime->selectAll();
    edTime->setFocus(Qt::OtherFocusReason);
}

void TTrackProcessorBatchWaveFormEditor::HideTimeEntry()
{
    edTime->hide();
    BtnTimeSet->hide();
    lblTime->show();
}

void TTrackProcessorBatchWaveFormEditor::BtnTimeSetClick()
{
    // Text that gives no frame closes the entry and leaves the position alone.
    if (const std::optional<int64_t> frame = TimeEntryFrame(edTime->text().toStdString(), rate))
        Jump(*frame, true);
    HideTimeEntry();
}

bool TTrackProcessorBatchWaveFormEditor::FilterTimeEntryKey(QEvent* aEvent)
{
    const auto& key = static_cast<const QKeyEvent&>(*aEvent);
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        BtnTimeSetClick();
        return true;
    }
    if (key.key() == Qt::Key_Backspace)
        return true;
    // Keys without text, such as the arrows, pass on to the field. Others need exactly one ASCII
    // character that TimeEntryAccepts takes; "é" (233) already fails the test against 128, before
    // the cast to char.
    const QString typed = key.text();
    return !typed.isEmpty() &&
           !(typed.size() == 1 && typed[0].unicode() < 128 && TimeEntryAccepts(char(typed[0].unicode())));
}

bool TTrackProcessorBatchWaveFormEditor::FilterApplicationKey(QObject* aReceiver, QEvent* aEvent)
{
    // A dialog of its own keeps its keys (space presses its buttons).
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != window())
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*aEvent);
    // Keys go to the focused control and climb to its parents when it leaves them: either may be
    // the one that types them.
    const bool space = key.key() == Qt::Key_Space && !TypesKeys(qobject_cast<const QWidget*>(aReceiver)) &&
                       !TypesKeys(QApplication::focusWidget());
    const bool ctrlT = IsCtrlT(key);
    // Escape is claimed just while playing, so at other times it keeps its meaning for the window
    // around.
    const bool escape = key.key() == Qt::Key_Escape && Playing();
    if (aEvent->type() == QEvent::ShortcutOverride) {
        // Ours before any shortcut of the window around.
        if (!space && !ctrlT && !escape)
            return false;
        // Accepting the override makes Qt deliver the key as an ordinary press instead of
        // triggering a shortcut, so the same key comes through here again as KeyPress.
        aEvent->accept();
        return true;
    }
    if (space) {
        // Toggles on release and skips auto-repeat, so a held space bar counts once. The presses
        // are swallowed too, which keeps a focused button from reacting to them. The queued call
        // runs after the key event has been dealt with.
        if (aEvent->type() == QEvent::KeyRelease && !key.isAutoRepeat())
            QMetaObject::invokeMethod(this, &TTrackProcessorBatchWaveFormEditor::TogglePlay, Qt::QueuedConnection);
        return true;
    }
    if (aEvent->type() != QEvent::KeyPress)
        return false;
    if (ctrlT)
        QMetaObject::invokeMethod(this, &TTrackProcessorBatchWaveFormEditor::ToggleTimeEntry, Qt::QueuedConnection);
    else if (escape)
        QMetaObject::invokeMethod(this, &TTrackProcessorBatchWaveFormEditor::TogglePlay, Qt::QueuedConnection);
    return ctrlT || escape;
}

bool TTrackProcessorBatchWaveFormEditor::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    switch (aEvent->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (FilterApplicationKey(aWatched, aEvent))
            return true;
        // The program-wide keys come first, so Ctrl+T closes the entry from inside the field. A
        // space typed there is not claimed, because the field is a QLineEdit, and gets here to be
        // judged like other characters.
        if (aWatched == edTime && aEvent->type() == QEvent::KeyPress)
            return FilterTimeEntryKey(aEvent);
        break;
    case QEvent::MouseButtonRelease:
        // The filter sits on the application and sees events of other objects as well, hence the
        // comparison. Any mouse button opens the entry.
        if (aWatched == lblTime) {
            ShowTimeEntry();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TTrackProcessorBatchWaveFormEditor::Hook(bool aOn)
{
    // Keeps installing and removing in pairs, since showEvent, hideEvent, HideAll and the
    // destructor may ask for a state that already holds.
    if (aOn == hooked)
        return;
    hooked = aOn;
    if (aOn)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TTrackProcessorBatchWaveFormEditor::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    Hook(true);
}

void TTrackProcessorBatchWaveFormEditor::hideEvent(QHideEvent* aEvent)
{
    QWidget::hideEvent(aEvent);
    // A minimized program window keeps its windows as they are.
    if (aEvent->spontaneous())
        return;
    ReleasePlay();
    HideTimeEntry();
    HideWindows();
    Hook(false);
}
