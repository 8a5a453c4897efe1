// The wizard's track list: its panel, which moves to the page that shows it, the commands that
// change the list as a whole, the link to the editor's marks, and the session list page.
#include "audiofiles/ArvLoadSaveTags.h"
#include "filedialogs/WavOpenDialog.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorState.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using P = TTrackProcessorPageIndex;

constexpr int SwitchAfterScanStopMs = 110;

// Runs Action when the Delete key goes up in the watched list.
class TDeleteKeyUp final : public QObject {
public:
    TDeleteKeyUp(QObject* aParent, std::function<void()> aAction) : QObject(aParent), action(std::move(aAction)) {}

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Delete)
            action();
        return QObject::eventFilter(aWatched, aEvent);
    }

private:
    std::function<void()> action;
};

}   // namespace

void TTrackProcessorForm::TState::BuildTrackListPanel()
{
    // Parked on the wizard, hidden, until a page takes it.
    trackListPanel = new QWidget(&form);
    trackListPanel->setObjectName("TrackListPanel");
    trackListPanel->hide();
    auto* layout = new QVBoxLayout(trackListPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    lboxTrackList = new QListWidget(trackListPanel);
    lboxTrackList->setObjectName("lboxTrackList");
    layout->addWidget(lboxTrackList, 1);
    auto* buttons = new QHBoxLayout;
    BtnAdd = AddButton(*buttons, trackListPanel, "BtnAdd", Text("BtnAdd"));
    BtnPreview = AddButton(*buttons, trackListPanel, "BtnPreview", Text("BtnPreview"));
    BtnTrackDelete = AddButton(*buttons, trackListPanel, "BtnTrackDelete", Text("BtnTrackDelete"));
    BtnClearList = AddButton(*buttons, trackListPanel, "BtnClearList", Text("BtnClearList"));
    BtnUserUp = AddButton(*buttons, trackListPanel, "BtnUserUp", Text("BtnUserUp"));
    BtnUserDown = AddButton(*buttons, trackListPanel, "BtnUserDown", Text("BtnUserDown"));
    layout->addLayout(buttons);
    connect(lboxTrackList, &QListWidget::currentRowChanged, &form, [this](int aRow) { lboxTrackListChanged(aRow); });
    lboxTrackList->installEventFilter(new TDeleteKeyUp(lboxTrackList, [this] {
        BtnTrackDeleteClick();
        if (lboxTrackList->isEnabled() && lboxTrackList->isVisible())
            lboxTrackList->setFocus();
    }));
    connect(BtnAdd, &QPushButton::clicked, &form, [this] { BtnAddClick(); });
    connect(BtnPreview, &QPushButton::clicked, &form, [this] {
        if (tracks.Count() > 0)
            editor.PreviewTracks();
    });
    connect(BtnTrackDelete, &QPushButton::clicked, &form, [this] { BtnTrackDeleteClick(); });
    connect(BtnClearList, &QPushButton::clicked, &form, [this] { BtnClearListClick(); });
    connect(BtnUserUp, &QPushButton::clicked, &form, [this] { MoveUserTrack(-1); });
    connect(BtnUserDown, &QPushButton::clicked, &form, [this] { MoveUserTrack(1); });
}

void TTrackProcessorForm::TState::UserPageShown()
{
    form.PlaceTrackList(*userPanel);
    BtnAdd->show();
    BtnPreview->hide();
    BtnUserUp->show();
    BtnUserDown->show();
    EnableListButtons();
}

void TTrackProcessorForm::TState::TrackPageShown()
{
    form.PlaceTrackList(*trackPagePanel);
    trackPageViewLayout->insertWidget(0, scanView, 1);
    BtnAdd->hide();
    BtnPreview->show();
    BtnUserUp->hide();
    BtnUserDown->hide();
    EnableListButtons();
    form.RestartOverviewPaint();
}

void TTrackProcessorForm::TState::EnableListButtons()
{
    const bool any = tracks.Count() > 0;
    lboxTrackList->setEnabled(any);
    BtnTrackDelete->setEnabled(any);
    BtnClearList->setEnabled(any);
    BtnPreview->setEnabled(any);
}

void TTrackProcessorForm::PlaceTrackList(QWidget& aPanel)
{
    if (auto* layout = qobject_cast<QBoxLayout*>(aPanel.layout())) {
        state->trackListPanel->setParent(&aPanel);
        layout->insertWidget(0, state->trackListPanel, 1);
        state->trackListPanel->show();
    }
}

// The list and the current track.

int TTrackProcessorForm::TrackCount() const { return state->tracks.Count(); }

int TTrackProcessorForm::GetCurrentTrack() const
{
    const int row = state->lboxTrackList->currentRow();
    return state->lboxTrackList->count() == 0 || row < 0 ? 0 : row + 1;
}

void TTrackProcessorForm::SelectTrack(int aNumber)
{
    QListWidget& list = *state->lboxTrackList;
    const int number = std::clamp(aNumber, 0, list.count());
    if (number == 0)
        list.setCurrentRow(-1);
    else
        list.setCurrentRow(number - 1);
    // A row that was current already raises no change: the track is shown all the same.
    state->NotifyTrackSelected(number);
}

void TTrackProcessorForm::TState::lboxTrackListChanged(int aRow)
{
    (void)aRow;
    NotifyTrackSelected(form.GetCurrentTrack());
}

void TTrackProcessorForm::TState::NotifyTrackSelected(int aNumber)
{
    ShowTrackInEditor(aNumber);
    editor.TrackSelected(aNumber);
    for (TTrackProcessorPage* page : pages)
        page->TrackSelected(aNumber);
}

void TTrackProcessorForm::TState::ShowTrackInEditor(int aNumber)
{
    const TTrackProcessorTrack* track = tracks.Track(aNumber);
    if (!track || settings.FileMode)
        return;
    movingSelection = true;
    editor.SelectRange(track->Start, track->Stop);
    movingSelection = false;
}

void TTrackProcessorForm::TState::ShowMarks()
{
    editor.ClearTrackMarks();
    for (int i = 1; i <= tracks.Count(); ++i)
        editor.SetTrackMark(i, tracks.Track(i)->Start, tracks.Track(i)->Stop);
    editor.RedrawWave();
}

void TTrackProcessorForm::RefreshTrackList()
{
    QListWidget& list = *state->lboxTrackList;
    const int row = list.currentRow();
    const QSignalBlocker quiet(list);
    list.clear();
    for (int i = 1; i <= state->tracks.Count(); ++i)
        list.addItem(QString::fromStdString(TrackListLine(state->settings, *state->tracks.Track(i), i)));
    list.setCurrentRow(std::min(row, list.count() - 1));
    state->ShowTrackCount();
    // The run's range covers every track anew.
    TTrackProcessorSettings& settings = state->settings;
    settings.FromTrack = settings.TrackStartNr;
    settings.ToTrack = settings.TrackStartNr + std::max(state->tracks.Count(), 1) - 1;
}

void TTrackProcessorForm::ShowTrackName(int aNumber)
{
    if (QListWidgetItem* item = state->lboxTrackList->item(aNumber - 1))
        item->setText(QString::fromStdString(TrackListLine(state->settings, *state->tracks.Track(aNumber), aNumber)));
}

// What the editor calls.

void TTrackProcessorForm::SetTrackCount(int aCount)
{
    state->tracks.SetTrackCount(aCount, TrackProcessorDefaults().Values());
    RefreshTrackList();
    MarkModifiedAndBurnList();
}

void TTrackProcessorForm::ClearTracks()
{
    TState& s = *state;
    s.tracks.ClearTracks();
    s.lboxTrackList->clear();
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
    s.BtnAdd->setEnabled(true);
}

void TTrackProcessorForm::GetTrackRange(int aNumber, int64_t& aStart, int64_t& aStop) const
{
    state->tracks.GetTrackRange(aNumber, aStart, aStop);
}

void TTrackProcessorForm::SetTrackRange(int aNumber, int64_t aStart, int64_t aStop)
{
    TState& s = *state;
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
    SelectTrack(aNumber);
    state->BtnTrackDeleteClick();
    SelectTrack(previous);
}

void TTrackProcessorForm::DeleteCurrentTrack() { state->BtnTrackDeleteClick(); }

void TTrackProcessorForm::InsertTrack(int aNumber)
{
    TState& s = *state;
    const int count = s.tracks.Count();
    if (aNumber < 1 || aNumber > count + 1)
        return;
    const int current = GetCurrentTrack();
    const TTrackProcessorTrack* model = s.tracks.Track(aNumber > 1 ? aNumber - 1 : aNumber);
    s.tracks.Insert(aNumber, TrackProcessorDefaults().Values(), model);
    RefreshTrackList();
    if (current >= aNumber) {
        // The same track, one number on: nothing the pages show of it changed.
        const QSignalBlocker quiet(*s.lboxTrackList);
        s.lboxTrackList->setCurrentRow(current);
    }
    s.EnableListButtons();
    MarkModifiedAndBurnList();
}

void TTrackProcessorForm::ClearTrackList() { state->BtnClearListClick(); }

// The list's commands.

void TTrackProcessorForm::TState::BtnTrackDeleteClick()
{
    const int current = form.GetCurrentTrack();
    if (current >= 1) {
        tracks.Delete(current);
        form.RefreshTrackList();
        editor.SetCursorPosition(0);
        movingSelection = true;
        editor.SelectRange(-1, -1);
        movingSelection = false;
        ShowMarks();
        form.SelectTrack(std::min(current, tracks.Count()));
        form.MarkModifiedAndBurnList();
    }
    BtnAdd->setEnabled(true);
    EnableListButtons();
    form.RestartOverviewPaint();
    ShowTrackCount();
}

void TTrackProcessorForm::TState::BtnClearListClick()
{
    if (tracks.Count() == 0)
        return;
    BtnAdd->setEnabled(true);
    tracks.ClearTracks();
    lboxTrackList->clear();
    NotifyTrackSelected(0);
    EnableListButtons();
    editor.ClearTrackMarks();
    movingSelection = true;
    editor.SelectRange(-1, -1);
    movingSelection = false;
    editor.RedrawWave();
    form.RestartOverviewPaint();
    ShowTrackCount();
    form.MarkModifiedAndBurnList();
}

void TTrackProcessorForm::TState::MoveUserTrack(int aBy)
{
    const int current = form.GetCurrentTrack();
    const int other = current + aBy;
    if (current < 1 || other < 1 || other > tracks.Count())
        return;
    tracks.Exchange(current, other);
    form.RefreshTrackList();
    form.SelectTrack(other);
    form.MarkModified();
}

void TTrackProcessorForm::TState::BtnAddClick()
{
    TWavOpenDialog dialog(&form);
    dialog.setObjectName("WavLoadDialog");
    PrepareOpenDialog(dialog, BtnAdd->toolTip().isEmpty() ? BtnAdd->text() : BtnAdd->toolTip());
    bool added = false;
    if (dialog.exec() == QDialog::Accepted) {
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty())
            WriteDialogPath("TrkProFiles", chosen.front().toStdString(), nullptr);
        for (const QString& name : chosen) {
            const std::string file = name.toStdString();
            bool listed = false;
            for (int i = 1; i <= tracks.Count() && !listed; ++i)
                listed = tracks.Track(i)->FileName == file;
            if (listed)
                continue;
            form.MarkModifiedAndBurnList();
            TTrackProcessorTrack& track =
                tracks.Append(TrackProcessorDefaults().Values(), tracks.Track(tracks.Count()));
            track.FileName = file;
            ReadFileTags(file, *track.ID3v1, *track.ID3v2);
            added = true;
        }
    }
    if (added) {
        form.RefreshTrackList();
        form.SelectTrack(0);
    }
    BtnAdd->setEnabled(true);
    EnableListButtons();
    ShowTrackCount();
}

void TTrackProcessorForm::TState::BtnOnlyOneTrackClick()
{
    if (scanning)
        cancelRequested = true;
    QTimer::singleShot(SwitchAfterScanStopMs, &form, [this] { form.MakeOneTrack(); });
}

void TTrackProcessorForm::MakeOneTrack()
{
    TState& s = *state;
    if (s.tracks.Count() > 0 &&
        QMessageBox::question(this, Caption(), s.Text("AskOverwriteTrackList")) != QMessageBox::Yes)
        return;
    if (s.tracks.Count() != 1) {
        s.tracks.ClearTracks();
        s.tracks.SetTrackCount(1, TrackProcessorDefaults().Values());
        MarkModifiedAndBurnList();
    }
    const TWav& doc = s.editor.Document();
    const TCfg& cfg = s.editor.Config();
    int64_t end = doc.NumSamples - 1;
    if (cfg.TimeGrid > 0) {
        QMessageBox::StandardButton answer = QMessageBox::Yes;
        if (cfg.TimeGridQuery)
            answer = s.AskTimeGrid("AskUseTimeGrid", "Question", QMessageBox::Question);
        if (answer == QMessageBox::Yes)
            end = SnapToTimeGrid(doc.NumSamples, doc.Frequency, cfg.TimeGrid) - 1;
    }
    TTrackProcessorTrack& track = *s.tracks.Track(1);
    if (track.Start != 0 || track.Stop != end) {
        track.Start = 0;
        track.Stop = end;
        MarkModifiedAndBurnList();
    }
    s.cancelRequested = false;
    RefreshTrackList();
    s.ShowMarks();
    s.EnableListButtons();
    SelectTrack(1);
    s.GotoNextEnabledPage();
    s.BtnNext->setFocus();
}

// Links to the editor.

void TTrackProcessorForm::TState::BtnGotoEditor2Click()
{
    editor.ShowEditorPage();
    editor.UpdateControlsSilently(true);
}

void TTrackProcessorForm::TState::BtnGotoEditor1Click()
{
    if (scanning)
        cancelRequested = true;
    QTimer::singleShot(SwitchAfterScanStopMs, &form, [this] {
        form.GotoPage(P::Track);
        BtnGotoEditor2Click();
    });
}

// The session list: its lines are edited here; checking and running them is in ArvTrackProcessorSessions.cpp.

void TTrackProcessorForm::TState::BuildSessionListPage(TTrackProcessorPage& aPage)
{
    auto* layout = new QHBoxLayout(&aPage);
    lbxSessionList = new QListWidget(&aPage);
    lbxSessionList->setObjectName("lbxSessionList");
    layout->addWidget(lbxSessionList, 1);
    auto* buttons = new QVBoxLayout;
    BtnSessionListAdd = AddButton(*buttons, &aPage, "BtnSessionListAdd", Text("BtnSessionListAdd"));
    BtnSessionListDelete = AddButton(*buttons, &aPage, "BtnSessionListDelete", Text("BtnSessionListDelete"));
    BtnSessionListClear = AddButton(*buttons, &aPage, "BtnSessionListClear", Text("BtnSessionListClear"));
    BtnSessionListStart = AddButton(*buttons, &aPage, "BtnSessionListStart", Text("BtnSessionListStart"));
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(BtnSessionListAdd, &QPushButton::clicked, &form, [this] { BtnSessionListAddClick(); });
    connect(BtnSessionListDelete, &QPushButton::clicked, &form, [this] { BtnSessionListDeleteClick(); });
    connect(BtnSessionListClear, &QPushButton::clicked, &form, [this] {
        lbxSessionList->clear();
        SessionListButtons();
    });
    connect(BtnSessionListStart, &QPushButton::clicked, &form, [this] { BtnSessionListStartClick(); });
    lbxSessionList->installEventFilter(new TDeleteKeyUp(lbxSessionList, [this] { BtnSessionListDeleteClick(); }));
    SessionListButtons();
}

void TTrackProcessorForm::TState::SessionListButtons()
{
    const bool any = lbxSessionList->count() > 0;
    BtnSessionListDelete->setEnabled(any);
    BtnSessionListClear->setEnabled(any);
    BtnSessionListStart->setEnabled(any);
}

void TTrackProcessorForm::TState::BtnSessionListAddClick()
{
    QFileDialog dialog(&form, QString(Text("itmLoadSessionList")).remove('&'));
    dialog.setObjectName("LoadDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const std::string folder = ReadDialogPath("TrkProSession", nullptr);
    dialog.setDirectory(QString::fromStdString(folder.empty() ? settings.TargetFolder : folder));
    dialog.setNameFilter(Text("AurivestraTrackProcessorFormat") + " (ktp) (*.ktp)");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    WriteDialogPath("TrkProSession", dialog.selectedFiles().front().toStdString(), nullptr);
    for (const QString& file : dialog.selectedFiles())
        if (lbxSessionList->findItems(file, Qt::MatchExactly).isEmpty())
            lbxSessionList->addItem(file);
    SessionListButtons();
}

void TTrackProcessorForm::TState::BtnSessionListDeleteClick()
{
    const int row = lbxSessionList->currentRow();
    if (row < 0)
        return;
    delete lbxSessionList->takeItem(row);
    lbxSessionList->setCurrentRow(std::min(row, lbxSessionList->count() - 1));
    SessionListButtons();
}
