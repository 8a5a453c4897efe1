// The wizard's track list: its panel, which moves to the page that shows it, the commands that
// change the list as a whole, and what the editor calls of the list.
#include "trackprocessor/ArvTrackProcessorTrackList.h"

#include "audiofiles/ArvLoadSaveTags.h"
#include "filedialogs/WavOpenDialog.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSources.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/TrackProcessorPageRules.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TTrackProcessorForm::TTrackListPanel::TTrackListPanel(TTrackProcessorForm& aForm, TState& aShared)
    : TPart(aForm, aShared)
{
}

// Must run before the other methods, which use the list and the buttons without a check. The panel
// starts hidden as a child of the form and appears when Place puts it on a page.
void TTrackProcessorForm::TTrackListPanel::Build()
{
    panel = new QWidget(&form);
    panel->setObjectName("TrackListPanel");
    panel->hide();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    lboxTrackList = new QListWidget(panel);
    lboxTrackList->setObjectName("lboxTrackList");
    layout->addWidget(lboxTrackList, 1);
    auto* buttons = new QHBoxLayout;
    BtnAdd = AddButton(*buttons, panel, "BtnAdd", Text("BtnAdd"));
    BtnPreview = AddButton(*buttons, panel, "BtnPreview", Text("BtnPreview"));
    BtnTrackDelete = AddButton(*buttons, panel, "BtnTrackDelete", Text("BtnTrackDelete"));
    BtnClearList = AddButton(*buttons, panel, "BtnClearList", Text("BtnClearList"));
    BtnUserUp = AddButton(*buttons, panel, "BtnUserUp", Text("BtnUserUp"));
    BtnUserDown = AddButton(*buttons, panel, "BtnUserDown", Text("BtnUserDown"));
    layout->addLayout(buttons);
    // The row in the signal is not used: CurrentTrack turns the list's own row into a track
    // number, with 0 for none.
    QObject::connect(lboxTrackList, &QListWidget::currentRowChanged, &form,
                     [this](int) { shared.NotifyTrackSelected(CurrentTrack()); });
    // DeleteCurrent disables the list when the last track goes, and a disabled or hidden widget
    // can't take the focus, so it is asked for just while the list can have it.
    lboxTrackList->installEventFilter(new TDeleteKeyUp(lboxTrackList, [this] {
        DeleteCurrent();
        if (lboxTrackList->isEnabled() && lboxTrackList->isVisible())
            lboxTrackList->setFocus();
    }));
    QObject::connect(BtnAdd, &QPushButton::clicked, &form, [this] { BtnAddClick(); });
    QObject::connect(BtnPreview, &QPushButton::clicked, &form, [this] {
        if (shared.tracks.Count() > 0)
            shared.editor.PreviewTracks();
    });
    QObject::connect(BtnTrackDelete, &QPushButton::clicked, &form, [this] { DeleteCurrent(); });
    QObject::connect(BtnClearList, &QPushButton::clicked, &form, [this] { ClearList(); });
    QObject::connect(BtnUserUp, &QPushButton::clicked, &form, [this] { MoveUserTrack(-1); });
    QObject::connect(BtnUserDown, &QPushButton::clicked, &form, [this] { MoveUserTrack(1); });
}

void TTrackProcessorForm::TTrackListPanel::Place(QWidget& aPanel)
{
    // A page without a box layout is left alone, and the panel stays where it was.
    if (auto* layout = qobject_cast<QBoxLayout*>(aPanel.layout())) {
        panel->setParent(&aPanel);
        layout->insertWidget(0, panel, 1);
        // Qt hides a widget when its parent changes, so the panel has to be shown again after each
        // move.
        panel->show();
    }
}

// One panel serves both pages, so this method and ShowOnTrackPage each set the visibility of all
// four buttons that differ; one left out would keep the state of the page shown before.
void TTrackProcessorForm::TTrackListPanel::ShowOnUserPage(QWidget& aPanel)
{
    Place(aPanel);
    BtnAdd->show();
    BtnPreview->hide();
    BtnUserUp->show();
    BtnUserDown->show();
    EnableButtons();
}

void TTrackProcessorForm::TTrackListPanel::ShowOnTrackPage(QWidget& aPanel)
{
    Place(aPanel);
    BtnAdd->hide();
    BtnPreview->show();
    BtnUserUp->hide();
    BtnUserDown->hide();
    EnableButtons();
}

void TTrackProcessorForm::TTrackListPanel::EnableButtons()
{
    // Goes by the tracks, not by the lines in the list, so call it after the track data has
    // changed. The add button and the two move buttons are not touched here; MoveUserTrack checks
    // its limits itself.
    const bool any = shared.tracks.Count() > 0;
    lboxTrackList->setEnabled(any);
    BtnTrackDelete->setEnabled(any);
    BtnClearList->setEnabled(any);
    BtnPreview->setEnabled(any);
}

void TTrackProcessorForm::TTrackListPanel::EnableAdd() { BtnAdd->setEnabled(true); }

// The lines and the current track.

int TTrackProcessorForm::TTrackListPanel::CurrentTrack() const
{
    const int row = lboxTrackList->currentRow();
    // Rows count from 0 and tracks from 1; 0 stands for no current track.
    return lboxTrackList->count() == 0 || row < 0 ? 0 : row + 1;
}

void TTrackProcessorForm::TTrackListPanel::Select(int aNumber)
{
    // The limit is the number of lines, not of tracks, so Refresh must have run before a new track
    // can be selected. With 3 lines, 9 selects track 3 and a negative number selects none.
    const int number = std::clamp(aNumber, 0, lboxTrackList->count());
    if (number == 0)
        lboxTrackList->setCurrentRow(-1);
    else
        lboxTrackList->setCurrentRow(number - 1);
    // A row that was current already raises no change: the track is shown all the same.
    shared.NotifyTrackSelected(number);
}

void TTrackProcessorForm::TTrackListPanel::Refresh()
{
    QListWidget& list = *lboxTrackList;
    const int row = list.currentRow();
    // Signals are held back while the lines are rebuilt, so the pages don't hear of rows that are
    // current just for a moment. A caller that wants them told calls Select afterwards.
    const QSignalBlocker quiet(list);
    list.clear();
    for (int i = 1; i <= shared.tracks.Count(); ++i)
        list.addItem(QString::fromStdString(TrackListLine(shared.settings, *shared.tracks.Track(i), i)));
    // The old row stays current as far as it still exists: row 4 with 2 lines left becomes row 1,
    // and an empty list gives -1.
    list.setCurrentRow(std::min(row, list.count() - 1));
}

void TTrackProcessorForm::TTrackListPanel::ShowLine(int aNumber)
{
    // item returns null for a number without a line, which is then ignored. A line that exists
    // must have its track, because the track is used without a check.
    if (QListWidgetItem* item = lboxTrackList->item(aNumber - 1))
        item->setText(QString::fromStdString(TrackListLine(shared.settings, *shared.tracks.Track(aNumber), aNumber)));
}

void TTrackProcessorForm::TTrackListPanel::Clear() { lboxTrackList->clear(); }

// Takes a row counted from 0, not a track number, and tells the pages nothing; Select is the one
// that does.
void TTrackProcessorForm::TTrackListPanel::KeepRow(int aRow)
{
    const QSignalBlocker quiet(*lboxTrackList);
    lboxTrackList->setCurrentRow(aRow);
}

// The list's commands.

void TTrackProcessorForm::TTrackListPanel::DeleteCurrent()
{
    // Without a current track just the buttons, the overview and the track count are brought up to
    // date, and the session is not marked.
    const int current = CurrentTrack();
    if (current >= 1) {
        shared.tracks.Delete(current);
        // The lines must match the tracks again before SelectTrack below, which limits the number
        // to the lines present.
        form.RefreshTrackList();
        shared.editor.SetCursorPosition(0);
        shared.SelectInEditor(-1, -1);
        shared.ShowMarks();
        // The number now belongs to the track that followed. Deleting track 5 of 5 selects track
        // 4, and deleting the sole track selects 0, which means none.
        form.SelectTrack(std::min(current, shared.tracks.Count()));
        form.MarkModifiedAndBurnList();
    }
    BtnAdd->setEnabled(true);
    EnableButtons();
    form.RestartOverviewPaint();
    shared.ShowTrackCount();
}

void TTrackProcessorForm::TTrackListPanel::ClearList()
{
    // An empty list has nothing to clear, and leaving here keeps the session from being marked as
    // changed.
    if (shared.tracks.Count() == 0)
        return;
    BtnAdd->setEnabled(true);
    shared.tracks.ClearTracks();
    lboxTrackList->clear();
    // The pages are told directly that no track is current, without relying on the list to raise a
    // change.
    shared.NotifyTrackSelected(0);
    EnableButtons();
    shared.editor.ClearTrackMarks();
    shared.SelectInEditor(-1, -1);
    shared.editor.RedrawWave();
    form.RestartOverviewPaint();
    shared.ShowTrackCount();
    form.MarkModifiedAndBurnList();
}

void TTrackProcessorForm::TTrackListPanel::MoveUserTrack(int aBy)
{
    const int current = CurrentTrack();
    const int other = current + aBy;
    // Both ends are checked: with no current track, a move by 1 would give the valid number 1 for
    // the other track, so current needs its own test.
    if (current < 1 || other < 1 || other > shared.tracks.Count())
        return;
    shared.tracks.Exchange(current, other);
    form.RefreshTrackList();
    // The selection follows the moved track to its new number.
    form.SelectTrack(other);
    form.MarkModified();
}

void TTrackProcessorForm::TTrackListPanel::BtnAddClick()
{
    TTrackProcessorTracks& tracks = shared.tracks;
    TWavOpenDialog dialog(&form);
    dialog.setObjectName("WavLoadDialog");
    shared.sources->PrepareOpenDialog(dialog, BtnAdd->toolTip().isEmpty() ? BtnAdd->text() : BtnAdd->toolTip());
    bool added = false;
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        // An empty choice has no front element. Of several files, the first one stands for the
        // path that is kept.
        if (!chosen.isEmpty())
            WriteDialogPath("TrkProFiles", chosen.front().toStdString(), nullptr);
        for (const QString& name : chosen) {
            const std::string file = name.toStdString();
            bool listed = false;
            // The names are compared exactly, and the count is read anew for each file, so files
            // added earlier in this same run are found too.
            for (int i = 1; i <= tracks.Count() && !listed; ++i)
                listed = tracks.Track(i)->FileName == file;
            if (listed)
                continue;
            form.MarkModifiedAndBurnList();
            // The last track serves as the model, so its options and filter chain carry over. In
            // an empty list Track(0) is null and the defaults apply. The model's file name comes
            // along as well and is replaced right after.
            TTrackProcessorTrack& track =
                tracks.Append(TrackProcessorDefaults().Values(), tracks.Track(tracks.Count()));
            track.FileName = file;
            // Both tag objects exist here, because Append builds the track through InitTrack.
            ReadFileTags(file, *track.ID3v1, *track.ID3v2);
            added = true;
        }
    }
    if (added) {
        // Done once after the loop, not for each file; no track is current afterwards.
        form.RefreshTrackList();
        form.SelectTrack(0);
    }
    BtnAdd->setEnabled(true);
    EnableButtons();
    shared.ShowTrackCount();
}

// What the form offers of the list.

void TTrackProcessorForm::PlaceTrackList(QWidget& aPanel) { state->trackList->Place(aPanel); }
int TTrackProcessorForm::TrackCount() const { return state->tracks.Count(); }
int TTrackProcessorForm::GetCurrentTrack() const { return state->trackList->CurrentTrack(); }
void TTrackProcessorForm::SelectTrack(int aNumber) { state->trackList->Select(aNumber); }

void TTrackProcessorForm::RefreshTrackList()
{
    state->trackList->Refresh();
    state->ShowTrackCount();
    // The run's range covers every track anew.
    TTrackProcessorSettings& settings = state->settings;
    settings.FromTrack = settings.TrackStartNr;
    // The end is inclusive: with start number 5, three tracks give 5 to 7. An empty list counts as
    // one track, which keeps the end from falling below the start.
    settings.ToTrack = settings.TrackStartNr + std::max(state->tracks.Count(), 1) - 1;
}

void TTrackProcessorForm::ShowTrackName(int aNumber) { state->trackList->ShowLine(aNumber); }

// Marks the session even when the count stays the same. The list is rebuilt first, so its lines
// match the tracks when this returns.
void TTrackProcessorForm::SetTrackCount(int aCount)
{
    state->tracks.SetTrackCount(aCount, TrackProcessorDefaults().Values());
    RefreshTrackList();
    MarkModifiedAndBurnList();
}

// Starts a fresh state, so modified is cleared here, while ClearList, the user's command, marks
// the session as changed.
void TTrackProcessorForm::ClearTracks()
{
    TState& s = *state;
    s.tracks.ClearTracks();
    s.trackList->Clear();
    s.modified = false;
    s.settings.FileMode = false;
    s.settings.NextTrackNumber = 1;
    s.ShowTrackCount();
}

void TTrackProcessorForm::ResetSession()
{
    TState& s = *state;
    ClearTracks();
    setWindowTitle(QString());
    s.settings.UseOutputFileNames = false;
    s.settings.SourceFiles.clear();
    s.StatusMemo->setText(s.Text("HintStartProcessor1") + "\n\n" + s.Text("HintStartProcessor2"));
    s.trackList->EnableAdd();
}

void TTrackProcessorForm::GetTrackRange(int aNumber, int64_t& aStart, int64_t& aStop) const
{
    state->tracks.GetTrackRange(aNumber, aStart, aStop);
}

void TTrackProcessorForm::SetTrackRange(int aNumber, int64_t aStart, int64_t aStop)
{
    TState& s = *state;
    // While movingSelection is set, range changes are dropped, so neither the track nor its mark
    // in the editor follows the selection.
    if (aNumber < 1 || s.movingSelection || !s.tracks.Track(aNumber))
        return;
    s.tracks.SetTrackRange(aNumber, aStart, aStop);
    s.editor.SetTrackMark(aNumber, aStart, aStop);
    s.editor.RedrawWave();
    MarkModified();
}

void TTrackProcessorForm::DeleteTrack(int aNumber)
{
    if (aNumber < 1 || aNumber > TrackCount())
        return;
    const int previous = GetCurrentTrack();
    // DeleteCurrent works on the current track, so the one to delete has to become current first.
    SelectTrack(aNumber);
    state->trackList->DeleteCurrent();
    // Goes back to the number that was current. Select limits it to the lines left, so a number
    // past the end lands on the last track, and 0 leaves none current.
    SelectTrack(previous);
}

void TTrackProcessorForm::DeleteCurrentTrack() { state->trackList->DeleteCurrent(); }

void TTrackProcessorForm::InsertTrack(int aNumber)
{
    TState& s = *state;
    const int count = s.tracks.Count();
    if (aNumber < 1 || aNumber > count + 1)
        return;
    const int current = GetCurrentTrack();
    // The track before the new one is the model; at number 1 it is the present first track. In an
    // empty list this is null, and Insert uses the defaults.
    const TTrackProcessorTrack* model = s.tracks.Track(aNumber > 1 ? aNumber - 1 : aNumber);
    s.tracks.Insert(aNumber, TrackProcessorDefaults().Values(), model);
    RefreshTrackList();
    // The same track, one number on: nothing the pages show of it changed.
    if (current >= aNumber)
        s.trackList->KeepRow(current);
    s.trackList->EnableButtons();
    MarkModifiedAndBurnList();
}

void TTrackProcessorForm::ClearTrackList() { state->trackList->ClearList(); }

void TTrackProcessorForm::MakeOneTrack()
{
    TState& s = *state;
    // The question comes just when there are tracks to lose; any answer but Yes leaves everything
    // as it was.
    if (s.tracks.Count() > 0 &&
        QMessageBox::question(this, Caption(), s.Text("AskOverwriteTrackList")) != QMessageBox::Yes)
        return;
    // A single track is kept with its options, filters and tags, and just its range is set below.
    // Any other count is replaced by one track with the defaults.
    if (s.tracks.Count() != 1) {
        s.tracks.ClearTracks();
        s.tracks.SetTrackCount(1, TrackProcessorDefaults().Values());
        MarkModifiedAndBurnList();
    }
    const TWav& doc = s.editor.Document();
    const TCfg& cfg = s.editor.Config();
    int64_t end = doc.NumSamples - 1;
    if (cfg.TimeGrid > 0) {
        // Yes stands unless the settings ask for the question, so without TimeGridQuery the end is
        // snapped at once.
        QMessageBox::StandardButton answer = QMessageBox::Yes;
        if (cfg.TimeGridQuery)
            answer = s.AskTimeGrid("AskUseTimeGrid", "Question", QMessageBox::Question);
        // The length is snapped, and the last frame lies one before it: 100000 samples at 44100
        // with a grid of 75 make steps of 588 frames, 170 whole steps are 99960, and the end is
        // 99959.
        if (answer == QMessageBox::Yes)
            end = SnapToTimeGrid(doc.NumSamples, doc.Frequency, cfg.TimeGrid) - 1;
    }
    TTrackProcessorTrack& track = *s.tracks.Track(1);
    // The session is marked just when the range really changes, so repeating the command on the
    // same document leaves it unmarked here.
    if (track.Start != 0 || track.Stop != end) {
        track.Start = 0;
        track.Stop = end;
        MarkModifiedAndBurnList();
    }
    s.cancelRequested = false;
    RefreshTrackList();
    s.ShowMarks();
    s.trackList->EnableButtons();
    SelectTrack(1);
    s.GotoNextEnabledPage();
    s.BtnNext->setFocus();
}
