// The batch element's tracks: how many, where each starts and stops, how the number is decided
// (the no-tracks page, a scan, by hand), the track editor's events and copying song information.
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include "controls/VclxSpinEdit.h"
#include "foundation/ArvUtils.h"
#include "foundation/Txtrsc.h"
#include "trackprocessor/ArvTrkProCDDB.h"
#include "trackprocessor/ArvTrkProCDDBInfo.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchDlgCopySongInfo.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"
#include "waveview/ArvEditorTrackAssi.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString TrackItemText(int aNumber) { return QStringLiteral("Track %1").arg(aNumber, 2, 10, QLatin1Char('0')); }

}   // namespace

// Blocks until the user answers; anything but Yes counts as a refusal. The caption comes as a text
// key but the message as finished text, since AskChangeNumTracks has to put numbers into it first.
bool TTrackProcessorBatchElement::Question(const char* aCaptionKey, const QString& aMessage)
{
    return QMessageBox(QMessageBox::Warning, Text(aCaptionKey), aMessage, QMessageBox::Yes | QMessageBox::No, this)
               .exec() == QMessageBox::Yes;
}

bool TTrackProcessorBatchElement::AskChangeNumTracks(int aCount)
{
    if (!NeedsAskChangeNumTracks(scanMode, expectedTracks, aCount))
        return true;
    QString message = Text("MsgBoxQueryChangeNumTracks");
    const qsizetype at = message.indexOf(QStringLiteral("<numtracks>"));
    // 11 is the length of "<numtracks>", as 14 below is that of "<newnumtracks>". A text without
    // the placeholder is shown as it stands.
    if (at >= 0)
        message.replace(at, 11, QString::number(expectedTracks));
    const qsizetype atNew = message.indexOf(QStringLiteral("<newnumtracks>"));
    if (atNew >= 0)
        message.replace(atNew, 14, QString::number(aCount));
    return Question("MsgBoxCaptionChangeNumTracks", message);
}

// Brings the track forms, the list box and the editor's markers to the same length. Tracks are
// added and removed at the end; DeleteTrack is the way to take one out of the middle. In a mode
// above bsmScanAnyNumber the user may refuse, and then nothing changes.
void TTrackProcessorBatchElement::SetNumTracks(int aCount)
{
    aCount = std::max(0, aCount);
    // With an unchanged count nothing below runs, not even CopyMarkers, so callers that changed
    // markers must copy them themselves.
    if (aCount == NumTracks())
        return;
    if (scanMode > bsmScanAnyNumber) {
        if (!AskChangeNumTracks(aCount))
            return;
        // Follows the agreed change, or the next call would ask about the old number again.
        expectedTracks = aCount;
    }
    NumTracksLabel->setText(QString::number(aCount) + " " + Text("Tracks"));
    while (NumTracks() > aCount) {
        delete tracks.back();
        tracks.pop_back();
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete TrackListBox->takeItem(TrackListBox->count() - 1);
    }
    while (NumTracks() < aCount) {
        auto* track = new TTrackProcessorBatchTrack(TrackDetailsPanel);
        TrackDetailsPanel->layout()->addWidget(track);
        track->hide();
        if (texts)
            track->Setup(*texts, sessionID);
        // The new form is not in the list yet, so NumTracks() is its index: with first number 1
        // and two tracks present it becomes number 3.
        track->SetTrackNumber(FirstTrackNumber() + NumTracks());
        TrackListBox->addItem(TrackItemText(track->TrackNumber()));
        tracks.push_back(track);
    }
    // Markers and forms are matched by index, so the editor's list must have the new length before
    // CopyMarkers runs below.
    if (trackEditor)
        trackEditor->Tracks().resize(size_t(aCount));
    // An existing selection is left alone. With none, the last track is chosen; with no tracks the
    // index is -1, which clears the details.
    if (TrackListBox->currentRow() < 0 || aCount == 0)
        SelectTrack(aCount - 1);
    BtnCopySongInfo->setEnabled(aCount > 1);
    UpdateNoTracksPage();
    if (aCount == 0) {
        scanMode = bsmNone;
        // A value above 0 lets BatchScanOutcome fall back to a single track when a batch scan
        // finds another count than expected.
        failMode = 1;
        if (trackEditor)
            trackEditor->SetScanButtonVisible(false);
    }
    CopyMarkers();
    if (trackEditor)
        trackEditor->RepaintTracks();
    RepaintOverview();
}

// Shows one track form in the details panel, or a hint when aIndex is negative or past the end.
// Hiding every form first keeps two from being visible together.
void TTrackProcessorBatchElement::SelectTrack(int aIndex)
{
    if (aIndex >= NumTracks())
        aIndex = -1;
    for (TTrackProcessorBatchTrack* track : tracks)
        track->hide();
    {
        // Keeps the list box from sending its change signal for a row that is set from here and
        // not by the user.
        const QSignalBlocker block(TrackListBox);
        TrackListBox->setCurrentRow(aIndex);
    }
    if (aIndex < 0) {
        // The hint is for a list with tracks and none chosen. With no tracks at all
        // UpdateNoTracksPage puts up its own page instead.
        if (!tracks.empty() && !noTrackInfoPanel) {
            noTrackInfoPanel = new QWidget(TrackDetailsPanel);
            noTrackInfoPanel->setObjectName(QStringLiteral("NoTrackSelectedPanel"));
            noTrackInfoPanel->setAutoFillBackground(true);
            noTrackInfoPanel->setPalette(QPalette(QColor(255, 255, 225)));
            auto* info = new QLabel(Text("NoTrackSelectedInfoText"), noTrackInfoPanel);
            info->setWordWrap(true);
            auto* infoLayout = new QVBoxLayout(noTrackInfoPanel);
            infoLayout->setContentsMargins(8, 8, 8, 8);
            infoLayout->addWidget(info);
            TrackDetailsPanel->layout()->addWidget(noTrackInfoPanel);
        }
        TrackDetailsExLabel->clear();
        TrackDetailsLabel->hide();
        return;
    }
    delete noTrackInfoPanel;
    // Must go back to null, because the test above takes a set pointer to mean that the hint is
    // still there.
    noTrackInfoPanel = nullptr;
    tracks[size_t(aIndex)]->show();
    TrackDetailsExLabel->setText(Text("Track") + " " + QString::number(aIndex + 1));
    TrackDetailsLabel->show();
}

// Takes the track out of the editor, the forms and the list box by the same index, so that an
// index goes on meaning the same track in each of them.
void TTrackProcessorBatchElement::DeleteTrack(int aIndex)
{
    if (aIndex < 0 || aIndex >= NumTracks())
        return;
    if (trackEditor)
        trackEditor->DeleteTrack(aIndex);
    delete tracks[size_t(aIndex)];
    tracks.erase(tracks.begin() + aIndex);
    delete TrackListBox->takeItem(aIndex);
    // The tracks behind the gap have moved down by one, so their numbers and list texts are
    // written anew.
    RenumberTracks();
    NumTracksLabel->setText(QString::number(NumTracks()) + " " + Text("Tracks"));
    BtnCopySongInfo->setEnabled(NumTracks() > 1);
    // Selects the track that moved into the gap, or the last one if the end was deleted. When none
    // is left this gives -1.
    SelectTrack(std::min(aIndex, NumTracks() - 1));
    if (trackEditor && trackEditor->Zoom())
        trackEditor->Zoom()->Assistant().SelectTrack(aIndex + 1);
    // A deletion changes the expected number without a question, so that a later SetNumTracks
    // compares with the true count.
    if (scanMode > bsmScanAnyNumber)
        expectedTracks = NumTracks();
    UpdateNoTracksPage();
    RepaintOverview();
}

// Numbers run without gaps from FirstTrackNumber(). Form i and list row i belong to the same
// track.
void TTrackProcessorBatchElement::RenumberTracks()
{
    for (int i = 0; i < NumTracks(); ++i) {
        tracks[size_t(i)]->SetTrackNumber(FirstTrackNumber() + i);
        TrackListBox->item(i)->setText(TrackItemText(FirstTrackNumber() + i));
    }
}

void TTrackProcessorBatchElement::FirstTrackNumberChange()
{
    // ApplyIdentification starts filling at this number, so a new first number sends it back to
    // the first track.
    identifierStart = FirstTrackNumber();
    RenumberTracks();
    if (trackEditor)
        trackEditor->SetFirstTrackNumber(FirstTrackNumber());
    RepaintOverview();
}

// Swaps the main panel for the no-tracks page while there are no tracks, and back again. An
// existing page is left alone, so a repeated call does not lose what the user entered on it.
void TTrackProcessorBatchElement::UpdateNoTracksPage()
{
    if (!tracks.empty()) {
        if (noTracksPage) {
            delete noTracksPage;
            noTracksPage = nullptr;
        }
        MainPanel->show();
        return;
    }
    // The page is set up from texts, so without them it has to wait for a later call.
    if (noTracksPage || !texts)
        return;
    MainPanel->hide();
    noTracksPage = new TTrackProcessorBatchNoTracksForm(this);
    noTracksPage->Setup(*texts);
    // The cast is unchecked: this widget's layout must be a QBoxLayout, here as in
    // EnsureTrackEditor. The hidden panel keeps its place in it, which gives the page its index.
    auto* pageLayout = static_cast<QBoxLayout*>(layout());
    pageLayout->insertWidget(pageLayout->indexOf(MainPanel), noTracksPage, 1);
    noTracksPage->setEnabled(fileLoadOk);
    noTracksPage->show();
    noTracksPage->OnContinue = [this] {
        // Handled once the button's click has finished: the page goes away with it.
        const int mode = noTracksPage->ScanMode();
        const int fail = noTracksPage->ScanFailMode();
        const int count = mode == bsmOneTrack ? 1 : noTracksPage->NumTracks();
        // The values are captured by copy, because NoTracksContinue leads through SetNumTracks to
        // UpdateNoTracksPage, which deletes the page they came from. With this as the context the
        // queued call is dropped if the element goes first.
        QMetaObject::invokeMethod(
            this, [this, mode, fail, count] { NoTracksContinue(mode, fail, count); }, Qt::QueuedConnection);
    };
}

void TTrackProcessorBatchElement::NoTracksContinue(int aMode, int aFailMode, int aCount)
{
    scanMode = aMode;
    failMode = aFailMode;
    if (aMode == bsmNone)
        return;
    // A number is fixed from bsmScanFixedNumber on. Below that, 0 turns off both the question
    // about a changed count and the fallback to a single track.
    expectedTracks = aMode < bsmScanFixedNumber ? 0 : aCount;
    if (trackEditor)
        trackEditor->SetScanButtonVisible(aMode > bsmNone);
    // The editor has to exist before the next steps: SetNumTracks sizes its marker list, and
    // SpreadTracks returns at once without it.
    if (aCount > 0)
        EnsureTrackEditor(true);
    // No question comes up for a positive count, since expectedTracks is by now either 0 or that
    // very count.
    SetNumTracks(aCount);
    SelectTrack(0);
    if (aCount > 0)
        SpreadTracks(EvenTrackSpread(aCount, fileFrames));
}

void TTrackProcessorBatchElement::SpreadTracks(const std::vector<TBatchTrackSpan>& aSpans)
{
    if (!trackEditor)
        return;
    TWavTmpPeaksTrackList& markers = trackEditor->Tracks();
    // The list can grow here but not shrink; markers beyond the given spans stay as they are.
    markers.resize(std::max(markers.size(), aSpans.size()));
    for (size_t i = 0; i < aSpans.size(); ++i)
        markers[i] = {aSpans[i].Start, aSpans[i].Stop};
    CopyMarkers();
    trackEditor->RepaintTracks();
    if (!aSpans.empty())
        trackEditor->SetPosition(aSpans.front().Start);
    RepaintOverview();
}

// Falls back to one track over the whole file and marks the number as fixed by hand.
void TTrackProcessorBatchElement::SetSingleTrack()
{
    // An expected number of 0 keeps SetNumTracks from asking. The real mode and number are
    // therefore set after it.
    expectedTracks = 0;
    scanMode = bsmNone;
    SetNumTracks(1);
    expectedTracks = 1;
    scanMode = bsmFixedNumberByHand;
    if (trackEditor && !trackEditor->Tracks().empty())
        trackEditor->Tracks()[0] = {0, fileFrames - 1};
    // SetNumTracks copied the markers before this one was widened, or not at all if there was one
    // track already.
    CopyMarkers();
    if (trackEditor)
        trackEditor->RepaintTracks();
    RepaintOverview();
}

// Carries the positions from the editor to the forms, never the other way. The shorter list sets
// the end, since the two lengths can differ, as between a scan's result and SetNumTracks.
void TTrackProcessorBatchElement::CopyMarkers()
{
    if (!trackEditor)
        return;
    const TWavTmpPeaksTrackList& markers = trackEditor->Tracks();
    for (size_t i = 0; i < tracks.size() && i < markers.size(); ++i) {
        tracks[i]->TrackData().Start = markers[i].Start;
        tracks[i]->TrackData().Stop = markers[i].Stop;
    }
}

// Makes the editor on first use and shows it with the page. When the wave data has no loader,
// trackEditor stays null.
void TTrackProcessorBatchElement::EnsureTrackEditor(bool aWithZoom)
{
    if (!trackEditor) {
        {
            // The loader is looked at under its lock, and the inner braces release that lock
            // before the editor is made.
            const auto guard = waveFormData.LockLoader();
            if (!waveFormData.Loader)
                return;
        }
        trackEditor = new TTrackProcessorBatchWaveFormEditor(this);
        trackEditor->setObjectName(QStringLiteral("TrackEditor"));
        trackEditor->Init(*texts, *cfg, waveFormData);
        trackEditor->SetSpeedRatio(speedRatio);
        trackEditor->SetFirstTrackNumber(FirstTrackNumber());
        // A new editor takes its markers from the forms, the reverse of CopyMarkers. From then on
        // the editor's list leads.
        trackEditor->Tracks().resize(tracks.size());
        for (size_t i = 0; i < tracks.size(); ++i)
            trackEditor->Tracks()[i] = {tracks[i]->TrackData().Start, tracks[i]->TrackData().Stop};
        // Hooked after the markers are filled in, so the steps above cannot call back into this
        // element.
        HookTrackEditor();
        trackEditor->SetScanButtonVisible(false);
        static_cast<QBoxLayout*>(layout())->insertWidget(layout()->indexOf(WaveFormPanel) + 1, trackEditor);
    }
    // Hiding the page hides the strip for good (HideActivity); it comes back with the page.
    trackEditor->setVisible(pageVisible || isVisible());
    if (aWithZoom)
        trackEditor->ShowZoom();
}

// Joins the editor's events to this element. Those with a bool reference are questions, which the
// handler answers by setting it; the others report something or ask for an action.
void TTrackProcessorBatchElement::HookTrackEditor()
{
    TTrackProcessorBatchWaveFormEditor& editor = *trackEditor;
    editor.OnPositionChanged = [this] { EditorPositionChanged(); };
    editor.OnTracksChanged = [this] { RepaintOverview(); };
    editor.OnEditRequest = [this](bool& aAllow) { EditorEditRequest(aAllow); };
    editor.OnTracksEdited = [this] { CopyMarkers(); };
    editor.OnScanProgress = [this](int aPercent) {
        TrackScanGauge->setValue(aPercent);
        if (OnProgress)
            OnProgress(this, aPercent);
    };
    editor.OnScanStart = [this] { TrackScanPanel->show(); };
    editor.OnScanEnd = [this] { ScanFinished(); };
    editor.OnScanRequest = [this](bool& aAllow) { EditorScanRequest(aAllow); };
    editor.OnScanResult = [this](int aCount, bool& aAccept) { EditorScanResult(aCount, aAccept); };
    editor.OnTrackCountChanged = [this] { SetNumTracks(trackEditor->TrackCount()); };
    editor.OnCurrentTrackChanged = [this](int aIndex) { SelectTrack(aIndex); };
    editor.OnDeleteTrack = [this](int aIndex) { DeleteTrack(aIndex); };
    editor.OnClearTracks = [this] {
        trackEditor->ClearTracks();
        SetNumTracks(0);
    };
    editor.OnDefaultLayout = [this] { EditorDefaultLayout(); };
}

// Moving markers by hand ends a scan mode, so the user has to agree once. After that the mode is
// bsmFixedNumberByHand and the first test returns without a question, leaving aAllow as it came.
void TTrackProcessorBatchElement::EditorEditRequest(bool& aAllow)
{
    if (scanMode >= bsmFixedNumberByHand)
        return;
    trackEditor->StopAll();
    aAllow = Question("MsgBoxCaptionQueryGotoManualMode", Text("MsgBoxQueryGotoManualMode"));
    if (aAllow)
        scanMode = bsmFixedNumberByHand;
}

void TTrackProcessorBatchElement::EditorScanRequest(bool& aAllow)
{
    // Question stands last, so the box opens only if there are tracks and the mode is above
    // bsmScanAnyNumber. In other cases aAllow keeps the caller's value.
    if (!tracks.empty() && scanMode > bsmScanAnyNumber && !Question("StartTrackScan", Text("MsgBoxQueryTrackStart")))
        aAllow = false;
}

void TTrackProcessorBatchElement::EditorScanResult(int aCount, bool& aAccept)
{
    // A batch scan that finds no track tells nothing about the tracks the user set: they stay,
    // with the mode.
    scanFoundNoTrack = batchScan && aCount == 0;
    // A batch scan takes its result without a question as soon as there is a track; a scan outside
    // a batch goes through AskChangeNumTracks.
    if (batchScan)
        aAccept = aCount > 0;
    else
        aAccept = AskChangeNumTracks(aCount);
    // With the number taken over now, SetNumTracks finds nothing to ask when it gets the same
    // count afterwards.
    if (aAccept && scanMode > bsmScanAnyNumber)
        expectedTracks = aCount;
}

void TTrackProcessorBatchElement::EditorDefaultLayout()
{
    if (!Question("MsgBoxCaptionStandardLayout", Text("MsgBoxQueryDefaultLayout")))
        return;
    // MoveWindows does nothing while this is false, so moves made by the new layout do not drag
    // the editor along. The timer below sets it again after 200 ms.
    pageVisible = false;
    if (OnDefaultLayout)
        OnDefaultLayout(this);
    trackEditor->DefaultLayout();
    QTimer::singleShot(200, this, [this] { pageVisible = true; });
}

void TTrackProcessorBatchElement::ScanFinished()
{
    TrackScanPanel->hide();
    if (trackEditor && trackEditor->ScanForm() && trackEditor->ScanForm()->Result()) {
        const int found = trackEditor->TrackCount();
        // Worked out before expectedTracks is cleared and the count is set, because it compares
        // what was found with the state before the scan.
        const TBatchScanOutcome outcome = BatchScanOutcome(expectedTracks, NumTracks(), found, failMode, batchScan);
        scanMode = bsmScanDone;
        if (batchScan)
            expectedTracks = 0;
        if (outcome.SingleTrack)
            SetSingleTrack();
        else
            SetNumTracks(found);
        // Reported after the count is set, so that the handler meets the corrected tracks.
        if (outcome.NumTracksCorrected && OnNumTracksCorrected)
            OnNumTracksCorrected(this);
    }
    // Needed even for an unchanged count, where SetNumTracks returns before it copies the markers.
    CopyMarkers();
    // Cleared before OnScanDone: if the handler called StartBatchScan again, clearing it
    // afterwards would wipe the flag of the new scan.
    batchScan = false;
    RepaintOverview();
    if (OnScanDone)
        OnScanDone(this);
}

void TTrackProcessorBatchElement::StartBatchScan()
{
    if (!loader)
        LoadFile(fileName, true, false);
    if (!fileLoadOk) {
        // Nothing to scan: the run must not wait for this file.
        if (OnScanDone)
            OnScanDone(this);
        return;
    }
    EnsureTrackEditor(false);
    // Must be set before StartScan, since EditorScanResult and ScanFinished go by it to tell a
    // batch scan from one the user started.
    batchScan = true;
    scanFoundNoTrack = false;
    trackEditor->StartScan();
    // When no scan is running after the start, the flag is taken back and the end is reported
    // here, not left to ScanFinished.
    if (!trackEditor->Scanning()) {
        batchScan = false;
        if (OnScanDone)
            OnScanDone(this);
    }
}

bool TTrackProcessorBatchElement::Scanning() const { return trackEditor && trackEditor->Scanning(); }

TTrackSplit::TFrameRange TTrackProcessorBatchElement::UncoveredTail() const
{
    return trackEditor ? trackEditor->UncoveredTail() : TTrackSplit::TFrameRange{};
}

QWidget* TTrackProcessorBatchElement::ZoomWindow() const { return trackEditor ? trackEditor->Zoom() : nullptr; }

QWidget* TTrackProcessorBatchElement::ScanWindow() const { return trackEditor ? trackEditor->ScanForm() : nullptr; }

// The editor and its zoom window are made late, so null is a normal answer, as it is for
// ZoomWindow and ScanWindow.
QWidget* TTrackProcessorBatchElement::AssistantWindow() const
{
    return trackEditor && trackEditor->Zoom() ? &trackEditor->Zoom()->Assistant() : nullptr;
}

void TTrackProcessorBatchElement::MoveWindows(int aDx, int aDy)
{
    if (pageVisible && trackEditor)
        trackEditor->MoveBy(aDx, aDy);
}

void TTrackProcessorBatchElement::BtnCopySongInfoClick()
{
    if (!copySongInfoDialog) {
        copySongInfoDialog = new TCopySongInfoDialog(this);
        copySongInfoDialog->setObjectName(QStringLiteral("CopySongInfoDialog"));
    }
    copySongInfoDialog->Setup(*texts, cfg->IniFile, cfg->Section);
    const int selected = TrackListBox->currentRow();
    if (copySongInfoDialog->ExecBelow(*BtnCopySongInfo) != QDialog::Accepted || selected < 0 || selected >= NumTracks())
        return;
    const int mask = copySongInfoDialog->CopyMask();
    if (mask == 0)
        return;
    // The selected track is the source and is skipped as a target; the mask picks what is copied.
    for (int i = 0; i < NumTracks(); ++i)
        if (i != selected)
            tracks[size_t(i)]->CopyFrom(*tracks[size_t(selected)], mask);
}

void TTrackProcessorBatchElement::BtnSongInfoCDDBClick()
{
    TArvTrkProCDDBForm form(this);
    // The names reach the track forms as patterns, which fill them in as titles and artists
    // change later.
    form.SetDefaultPattern(DefaultTrackFileNamePattern);
    form.SetExpand(false);
    // The form starts at the number where the last identification ended, and its own first number
    // is taken over on OK. A second call therefore goes on behind the tracks already filled.
    form.SetFirstTrackNumber(identifierStart);
    form.SetReReadInfo(identifierApplied);
    if (form.exec() != QDialog::Accepted)
        return;
    identifierStart = form.FirstTrackNumber();
    const bool generator = form.GeneratorEnabled();
    // The replacement character is set before ApplyIdentification writes the patterns, so it is in
    // force when they are filled in.
    if (generator)
        for (TTrackProcessorBatchTrack* track : tracks)
            track->SetTrackFileNameReplaceChar(uint8_t(form.ReplaceChar()));
    const TArvTrkProCDDBInfo& info = form.Info();
    if (info.Count > 0)
        ApplyIdentification(info, generator);
}

// Writes the selected records into the tracks from identifierStart on and adds tracks if there are
// too few. Then it sets the markers: by the track lengths if the user agrees, and by spreading for
// tracks that have no place yet.
void TTrackProcessorBatchElement::ApplyIdentification(const TArvTrkProCDDBInfo& aInfo, bool aGenerator)
{
    std::vector<const TArvTrkProCDDBTrackInfoRecord*> records;
    for (int number = 1; number <= aInfo.Count; ++number)
        if (aInfo.Record(number).Selected)
            records.push_back(&aInfo.Record(number));
    const int first = FirstTrackNumber();
    const int before = NumTracks();
    // With first number 1, identifierStart 5 and four records, 4 + 4 = 8 tracks are needed. A
    // start below the first number counts as the first track.
    const int needed = std::max(0, identifierStart - first) + int(records.size());
    if (NumTracks() < needed)
        SetNumTracks(needed);
    // Read again, because the user can refuse the added tracks in SetNumTracks. Records that then
    // find no track are dropped by the break below.
    const int total = NumTracks();
    identifierApplied = true;
    int p = std::max(0, identifierStart - first);
    // First and last track filled, both -1 as long as there is none.
    int s = -1, e = -1;
    // An empty value leaves the field as it is, whereas the title below is written even when
    // empty.
    const auto setIfAny = [](QLineEdit* aEdit, const std::string& aText) {
        if (!aText.empty())
            aEdit->setText(QString::fromStdString(aText));
    };
    for (const TArvTrkProCDDBTrackInfoRecord* record : records) {
        if (p >= total)
            break;
        TTrackProcessorBatchTrack& track = *tracks[size_t(p)];
        if (aGenerator)
            track.edFileName->setText(QString::fromStdString(record->FileName));
        setIfAny(track.edLabel, aInfo.Label);
        setIfAny(track.edAlbum, aInfo.Album);
        setIfAny(track.edArtist, aInfo.Artist);
        setIfAny(track.edYear, aInfo.Year);
        if (!aInfo.Genre.empty())
            track.coboxGenre->setEditText(QString::fromStdString(aInfo.Genre));
        track.edTitle->setText(QString::fromStdString(record->Title));
        if (record->Length > 0)
            track.edComment->setText(QString::fromStdString(FormatMinSec(record->Length)));
        track.SetTrackNumber(first + p);
        // With first number 1 and p at 3 the next start is 5; max keeps it from going back.
        identifierStart = std::max(identifierStart, first + p + 1);
        if (s < 0)
            s = p;
        e = p;
        ++p;
    }
    if (s < 0)
        return;
    std::vector<int64_t> lengths(size_t(total), 0);
    bool allLengths = true;
    for (int i = s; i <= e; ++i) {
        // The length is read back from the comment field, so a track whose record had none is
        // judged by the comment it already held. One negative result is enough to keep the
        // question about lengths from being asked.
        const int32_t ms = ParseMinSec(tracks[size_t(i)]->edComment->text().toStdString());
        allLengths = allLengths && ms >= 0;
        lengths[size_t(i)] = std::max(0, ms);
    }
    EnsureTrackEditor(true);
    if (!trackEditor)
        return;
    TWavTmpPeaksTrackList& markers = trackEditor->Tracks();
    markers.resize(std::max(markers.size(), size_t(total)));
    // Placing and spreading work on a copy, which goes back into the markers in one pass at the
    // end.
    std::vector<TBatchTrackSpan> spans;
    for (const TWavTmpPeaksTrack& marker : markers)
        spans.push_back({marker.Start, marker.Stop});
    // The first track still without a place: the old count if lengths are not used, otherwise what
    // PlaceTrackLengths reports.
    int from = before;
    if (allLengths && Question("InternetCDDBQuery", Text("MsgBoxQueryApplyTrackLength"))) {
        const TBatchLengthPlacement placement = PlaceTrackLengths(spans, s, e, lengths, fileFrames, fileRate);
        for (const TBatchLengthError& error : placement.Errors) {
            QString caption = Text("Track") + " " + QString::number(error.Track);
            if (error.ToTotal > 0)
                caption += " " + Text("to") + " " + QString::number(error.ToTotal);
            QMessageBox(QMessageBox::Critical, caption,
                        Text("ErrorTrackMarkerOutOfRange") + "\n\n" + Text("InfoTrackMarkerOutOfRangeCorrect"),
                        QMessageBox::Ok, this)
                .exec();
        }
        from = placement.FirstUnplaced;
    }
    if (from < total)
        SpreadNewTracks(spans, from, fileFrames);
    for (size_t i = 0; i < spans.size(); ++i)
        markers[i] = {spans[i].Start, spans[i].Stop};
    CopyMarkers();
    trackEditor->RepaintTracks();
    RepaintOverview();
}
