// The wizard's session files: saving the session, taking one up again, and the session list,
// which checks all its sessions before the first one runs and then runs them one by one.
#include "audiofiles/ArvPluginManager.h"
#include "controls/VclxCustomButton.h"
#include "filedialogs/OpenDialogExUtils.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSessions.h"
#include "trackprocessor/ArvTrackProcessorSources.h"
#include "trackprocessor/ArvTrackProcessorTrackList.h"
#include "trackprocessor/ArvTrackProcessorTarget.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/TrackProcessorPageRules.h"
#include "trackprocessor/TrackProcessorSession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using P = TTrackProcessorPageIndex;

// The key under which the folder and the folder history are remembered. The list's Add dialog uses
// the same text, so saving, loading and adding all start from the folder last used in any of them.
constexpr char SessionDialogPath[] = "TrkProSession";
// How long, in milliseconds, the info page shows the next session before ListTimerTimer loads it:
// 3000 gives three seconds.
constexpr int SessionListMs = 3000;
constexpr int PathHistorySize = 10;
// The overwrite question names at most this many files and ends with "..." when there are more: of
// 23 existing files it shows 20.
constexpr size_t ListedExistingFiles = 20;

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

// Keys the file lacks take the defaults, the target folder the configured save folder.
TSessionReadResult ReadWizardSession(const std::string& aFile, const TCfg& aCfg,
                                     TTrackProcessorSessionContents& aContents)
{
    // Load and CheckList both read through here, so a file is judged by the same defaults and the
    // same number of output formats in the check and in the run.
    return ReadSessionFile(aFile, TrackProcessorDefaults().Values(), TargetFolderText(aCfg.PathSave),
                           int(TrackOutputFormats(CodecPluginManager()).size()), aContents);
}

}   // namespace

// The timer is single-shot, so each StartNext leads to one ListTimerTimer. The form is the context
// of the connection, which ends with it.
TTrackProcessorForm::TSessions::TSessions(TTrackProcessorForm& aForm, TState& aShared) : TPart(aForm, aShared)
{
    SessionListTimer.setSingleShot(true);
    SessionListTimer.setInterval(SessionListMs);
    QObject::connect(&SessionListTimer, &QTimer::timeout, &form, [this] { ListTimerTimer(); });
}

// Sets up what the save and load dialogs share and hands the stored folders back in aHistory.
void TTrackProcessorForm::TSessions::PrepareDialog(TFileDialogEx& aDialog, std::vector<std::string>& aHistory) const
{
    const TCfg& cfg = shared.editor.Config();
    // A native dialog is drawn by the platform and would not show the user paths and the folder
    // panel filled below.
    aDialog.setOption(QFileDialog::DontUseNativeDialog);
    aDialog.ClearUserPaths();
    aDialog.AddUserPath(Q(cfg.PathLoad), Text("SynonymLoadPath"));
    aDialog.AddUserPath(Q(cfg.PathSave), Text("SynonymSavePath"));
    aDialog.AddUserPath(Q(cfg.PathRecorder), Text("SynonymRecorderPath"));
    const std::string lastFolder = ReadDialogPath(SessionDialogPath, &aHistory);
    QStringList folders;
    for (const std::string& folder : aHistory)
        folders << Q(folder);
    aDialog.FolderPanel()->PathHistory = folders;
    aDialog.SetPathHistorySize(PathHistorySize);
    aDialog.PathHistoryAutoUpdate = true;
    // Without a remembered folder the dialog opens in the session's target folder.
    aDialog.setDirectory(Q(lastFolder.empty() ? shared.settings.TargetFolder : lastFolder));
    aDialog.setNameFilter(Text("AurivestraTrackProcessorFormat") + " (ktp) (*.ktp)");
}

// Serves both directions. The folder and the history are stored only once a file is accepted, so a
// cancel leaves them as they were.
std::string TTrackProcessorForm::TSessions::ChooseFile(QFileDialog::AcceptMode aMode, const QString& aTitle)
{
    const bool saving = aMode == QFileDialog::AcceptSave;
    TFileDialogEx dialog(&form, aMode);
    dialog.setObjectName(saving ? "SessionSaveDialog" : "SessionLoadDialog");
    // The text can carry the ampersand that marks a shortcut key, which does not belong in a
    // window title.
    dialog.setWindowTitle(QString(aTitle).remove('&'));
    std::vector<std::string> history;
    PrepareDialog(dialog, history);
    if (saving) {
        // Added when the name is typed without an extension: "mix" becomes "mix.ktp".
        dialog.setDefaultSuffix("ktp");
        // A session that already has a file is proposed under its own folder and name, in place of
        // the folder PrepareDialog chose.
        if (!fileName.empty()) {
            dialog.setDirectory(Q(std::filesystem::path(fileName).parent_path().string()));
            dialog.selectFile(Q(fileName));
        }
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const std::string file = dialog.selectedFiles().front().toStdString();
    std::vector<std::string> folders;
    for (const QString& folder : dialog.PathHistory())
        folders.push_back(folder.toStdString());
    WriteDialogPath(SessionDialogPath, file, &folders);
    return file;
}

// Saving.

bool TTrackProcessorForm::TSessions::Save()
{
    TState& s = shared;
    const std::string file = ChooseFile(QFileDialog::AcceptSave, s.Text("itmSaveSession"));
    if (file.empty())
        return false;
    // What the session names as its samples: nothing in file mode, where the tracks carry their
    // own files; otherwise the appended files, then the disc, then the document's own file,
    // whichever applies first.
    TTrackProcessorSessionSource source;
    if (!s.settings.FileMode) {
        if (!s.settings.SourceFiles.empty()) {
            source.SampleFiles = s.settings.SourceFiles;
        } else if (s.fromCD && !s.cdSource.empty()) {
            source.SampleFiles = {s.cdSource};
        } else {
            // Asked before the session is written, so that it names the file the samples went to.
            // A disc is read again from the disc.
            TWav& doc = s.editor.Document();
            // With an error code exists() does not throw; a path that cannot be checked counts as
            // absent, and the question is asked.
            std::error_code error;
            if (!s.fromCD && (doc.Modified || !std::filesystem::exists(doc.FileName, error)) &&
                QMessageBox::question(&s.form, s.form.Caption(),
                                      s.Text("AskSaveSamplesToWaveFile") + "\n\n" + Q(doc.FileName) + "\n\n",
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                s.editor.SaveDocument();
            source.SampleFiles = {doc.FileName};
        }
    }
    // An empty reason means success. On failure the file name, the title and the modified mark
    // stay as they were, so the session still counts as unsaved.
    if (const std::string reason = WriteSessionFile(file, s.settings, s.tracks, source); !reason.empty()) {
        QMessageBox::critical(&s.form, s.ErrorCaption(),
                              s.Text("ErrSessionNotWritten") + "\n\n" + Q(file) + "\n\n" + Q(reason));
        return false;
    }
    fileName = file;
    form.setWindowTitle(Q(file));
    s.editor.UpdateCaption();
    s.modified = false;
    return true;
}

QMessageBox::StandardButton TTrackProcessorForm::TSessions::AskSave()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        &form, form.Caption(), Text("AskSaveSession"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Load goes on after Yes and No alike and stops only on Cancel, so a Yes without a written
    // file must not reach it.
    if (answer == QMessageBox::Yes && !Save())
        return QMessageBox::Cancel;
    return answer;
}

// Loading.

bool TTrackProcessorForm::TSessions::Load(const std::string& aFileName, bool aCheckOnly)
{
    // The file is chosen, the wizard reset, the session read into separate contents and moved
    // over, the samples loaded and the tracks fitted to them. With aCheckOnly the samples are left
    // out and the document ends up empty; CheckList uses this to see a session's settings and
    // tracks.
    TState& s = shared;
    std::string file = aFileName;
    // The question and the choice come before the reset, so that a cancel loses nothing.
    if (file.empty()) {
        // Asked only when there are tracks with unsaved changes. A caller that names the file,
        // such as the session list, skips both the question and the dialog.
        if (s.tracks.Count() > 0 && s.modified && AskSave() == QMessageBox::Cancel)
            return false;
        file = ChooseFile(QFileDialog::AcceptOpen, s.Text("itmLoadSession"));
        if (file.empty())
            return false;
    }
    form.ResetSession();
    fileName.clear();
    form.setWindowTitle(Q(file));
    s.lblStatus->setText(s.Text("LoadingSession"));
    s.startMethod = 0;
    s.modified = false;

    TTrackProcessorSessionContents contents;
    // The settings left by the reset go in first, so a value that the read does not touch keeps
    // them.
    contents.Settings = s.settings;
    const TSessionReadResult read = ReadWizardSession(file, s.editor.Config(), contents);
    // Settings and tracks are still only in contents here, so a failed read puts nothing of the
    // file into the wizard.
    if (read != TSessionReadResult::Read) {
        const QString reason = s.Text(read == TSessionReadResult::InvalidId  ? "ErrInvalidControlFile"
                                      : read == TSessionReadResult::TooLarge ? "ErrSessionTooLarge"
                                                                             : "ErrReadSessionFile");
        QMessageBox::critical(&s.form, s.ErrorCaption(), Q(file) + "\n\n" + reason);
        s.lblStatus->clear();
        return false;
    }
    // Stays set until the tracks fit the new document. Both ways out below lower it, and a further
    // early return would have to do the same.
    s.loadingSession = true;
    s.settings = std::move(contents.Settings);
    s.tracks = std::move(contents.Tracks);
    if (s.settings.FileMode)
        form.SetStartMethod(3);
    form.ShowSessionSettings();
    // Only Settings and Tracks were moved out of contents, so the source list is still whole.
    const std::vector<std::string>& sources = contents.Source.SampleFiles;
    const bool isCD = !sources.empty() && IsCDSource(sources.front());
    bool loaded = true;
    if (!aCheckOnly && !s.settings.FileMode) {
        // The user cannot work on tracks whose samples are not there yet. The form is usable again
        // right after the load, but editing comes back only at the end, when the tracks have been
        // fitted.
        s.editor.EnableEditing(false);
        form.setEnabled(false);
        // Two or more files are appended into one document; a single source is either a disc or a
        // file.
        loaded = sources.size() >= 2 ? s.sources->AppendSourceFiles(sources)
                 : isCD              ? s.sources->LoadCDSource(sources.front())
                                     : s.sources->LoadSourceFile(sources.front());
        form.setEnabled(true);
    }
    // The tracks read from the file stay listed, but fileName stays empty, so a later Save
    // proposes no name.
    if (!loaded) {
        s.editor.EnableEditing(true);
        s.loadingSession = false;
        form.RefreshTrackList();
        return false;
    }
    // Events that the load left waiting are handled before the document's length is read.
    QApplication::processEvents();
    const int64_t length = s.editor.Document().NumSamples;
    if (!aCheckOnly && !s.settings.FileMode)
        for (int n = 1; n <= s.tracks.Count(); ++n) {
            // The document may be shorter than when the session was saved. With 1000 samples the
            // last index is 999, so a track from 1200 to 1500 becomes 998 to 999; the separate
            // limits keep a start that lies before its stop before it.
            TTrackProcessorTrack& t = *s.tracks.Track(n);
            t.Start = std::min(t.Start, length - 2);
            t.Stop = std::min(t.Stop, length - 1);
        }
    form.RefreshTrackList();
    s.trackList->EnableButtons();
    // Tracks count from 1, and 0 stands for no track.
    form.SelectTrack(s.tracks.Count() > 0 ? 1 : 0);
    // No samples belong to the session in these two cases, so whatever document was open is closed
    // and emptied, and the editor is told its new length.
    if (aCheckOnly || s.settings.FileMode) {
        TWav& doc = s.editor.Document();
        if (doc.Store)
            doc.Store->Close();
        doc.NumSamples = 0;
        doc.FileName.clear();
        s.editor.LengthChanged();
    } else {
        // The marks too are the wizard's, not the user's.
        s.movingSelection = true;
        s.editor.SelectRange(-1, -1);
        s.ShowMarks();
        if (s.tracks.Count() > 0)
            s.editor.SelectRange(s.tracks.Track(1)->Start, s.tracks.Track(1)->Stop);
        s.movingSelection = false;
    }
    // Lowered a second time, so that nothing the steps above did counts as an edit by the user.
    s.modified = false;
    // The loaded session's burn list is as current as its tracks; an earlier session's edits
    // say nothing about it.
    s.settings.BurnListStale = false;
    s.loadingSession = false;
    fileName = file;
    if (!s.settings.FileMode) {
        s.editor.EnableEditing(true);
        // Without tracks the method is -1, which ListTimerTimer turns into 1 when it picks the
        // pages.
        s.startMethod = s.tracks.Count() > 0 ? 1 : -1;
    }
    s.lblStatus->setText(s.lblPage->text());
    // A disc session shows the disc's description in the title instead of the session file.
    if (isCD) {
        form.setWindowTitle(Q("CDROM: " + s.cdDescription));
        s.editor.UpdateCaption();
    } else if (!aCheckOnly) {
        // ListTimerTimer starts the run as soon as Load returns, so the wait has to happen in
        // here.
        s.sources->WaitForPeaks();
    }
    return true;
}

// The session list.

bool TTrackProcessorForm::TSessions::ListError(const QString& aSession, const QString& aText)
{
    // The result is always false, so CheckList can report and stop in one statement.
    QMessageBox::critical(&form, shared.ErrorCaption(), aSession + "\n\n" + aText);
    return false;
}

// Goes down the list and stops at the first session that fails or that the user declines. Each
// file is read on its own to check its sources, then taken into the wizard with Load, so that the
// target folder and file names are worked out from the same settings and tracks a run would use.
bool TTrackProcessorForm::TSessions::CheckList()
{
    // These refer to the shared state and are not copies: after each Load they show the session
    // just loaded.
    const TTrackProcessorSettings& settings = shared.settings;
    const TTrackProcessorTracks& tracks = shared.tracks;
    std::vector<std::string> targets;
    std::vector<std::string> existing;
    // Two sessions can write the same file. The set keeps it from being listed twice, while the
    // vector keeps the order in which the files were found.
    std::set<std::string> seen;
    for (int row = 0; row < lbxSessionList->count(); ++row) {
        const QString session = lbxSessionList->item(row)->text();
        const std::string file = session.toStdString();
        TTrackProcessorSessionContents contents;
        const TSessionReadResult read = ReadWizardSession(file, shared.editor.Config(), contents);
        if (read == TSessionReadResult::InvalidId)
            return ListError(session, Text("ErrInvalidControlFile"));
        // Covers each remaining result, a file that is too large included.
        if (read != TSessionReadResult::Read)
            return ListError(session, Text("ErrReadSessionFile"));
        std::error_code error;
        for (const std::string& source : contents.Source.SampleFiles)
            if (!std::filesystem::exists(source, error))
                return ListError(session, Text("ErrWaveFileNotFound") + "\n\n" + Q(source));
        if (contents.Tracks.Count() <= 0)
            return ListError(session, Text("ErrNoTracks"));
        for (int n = 1; n <= contents.Tracks.Count(); ++n) {
            // An empty name means that the track is a range of the document and has no file of its
            // own to look for.
            const std::string& source = contents.Tracks.Track(n)->FileName;
            if (!source.empty() && !std::filesystem::exists(source, error))
                return ListError(session, Text("ErrWaveFileNotFound") + "\n\n" + Text("Track") + " " +
                                              QString::number(n) + "\n" + Q(source));
        }
        if (!Load(file, true))
            return ListError(session, Text("ErrReadSessionFile"));
        const std::string target = settings.TargetFolder;
        // A shared target folder is allowed, but the user is asked for each session that repeats
        // an earlier one, with No as the default: folders A, B, A, A ask twice.
        if (std::find(targets.begin(), targets.end(), target) != targets.end() &&
            QMessageBox::question(&form, shared.ErrorCaption(),
                                  session + "\n\n" + Text("ErrSessionListSameTarget") + "\n\n" +
                                      Text("TargetDirectory") + ":\n" + Q(target) + "\n\n\n" +
                                      Text("AskContinueAnyway"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
        targets.push_back(target);
        if (!FolderExists(target))
            return ListError(session, Text("ErrTargetDirNotExist") + "\n\n" + Q(target));
        const std::string extension = SelectedOutputFormat(settings, CodecPluginManager()).Extension;
        for (int n = 1; n <= tracks.Count(); ++n) {
            // Only the numbers from FromTrack to ToTrack are written, so only their files can be
            // overwritten. With TrackStartNr 5 and a range of 6 to 7, tracks 2 and 3 are looked
            // at.
            const int number = settings.TrackStartNr + n - 1;
            if (number < settings.FromTrack || number > settings.ToTrack)
                continue;
            const std::string name = TrackTargetFile(settings, *tracks.Track(n), n, extension);
            if (std::filesystem::exists(name, error) && seen.insert(name).second)
                existing.push_back(name);
        }
    }
    // Asked once for the whole list, after the last session has passed its checks.
    if (!existing.empty()) {
        QString names = "\n\n";
        for (size_t i = 0; i < std::min(existing.size(), ListedExistingFiles); ++i)
            names += Q(existing[i]) + "\n";
        if (existing.size() > ListedExistingFiles)
            names += "...\n";
        names += "\n\n";
        QString question = Text("AskOverwriteTrackFiles");
        // The names take the place of "xxx" in the text; a text without it is shown as it stands.
        if (const int at = question.indexOf("xxx"); at >= 0)
            question.replace(at, 3, names);
        if (QMessageBox::question(&form, form.Caption(), question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return false;
    }
    // The session checked last is still in the wizard and is cleared before the first one runs.
    form.ResetSession();
    return true;
}

// Announces the first entry and starts the timer. The entry stays in the list until ListTimerTimer
// has loaded it; an empty list changes nothing and gives false.
bool TTrackProcessorForm::TSessions::StartNext()
{
    if (lbxSessionList->count() == 0)
        return false;
    form.GotoPage(P::SessionListInfo);
    SessionListInfoLabel->setText(lbxSessionList->item(0)->text());
    // The user cannot step to another page by these buttons while the timer counts.
    shared.BtnPrev->setEnabled(false);
    shared.BtnNext->setEnabled(false);
    SessionListTimer.start();
    return true;
}

void TTrackProcessorForm::TSessions::RunEnded(bool aDone)
{
    // ListTimerTimer takes an entry off before its run starts, so an empty list here means that
    // the last session has ended: three sessions leave 2, 1 and then 0 entries.
    if (!aDone || lbxSessionList->count() == 0)
        listRunning = false;
}

// Does what the user would do by hand: loads the first session, opens the pages that its start
// method allows, goes to the process page and presses START.
void TTrackProcessorForm::TSessions::ListTimerTimer()
{
    SessionListTimer.stop();
    // Set here too, because StartNextSession reaches the timer without the list's start button.
    listRunning = true;
    form.GotoPage(P::Welcome);
    // A session that fails to load stays first in the list, and the list can be started again.
    if (!Load(lbxSessionList->item(0)->text().toStdString(), false)) {
        BackToListStart();
        return;
    }
    // takeItem hands the item over to the caller, who has to delete it.
    delete lbxSessionList->takeItem(0);
    ListButtons();
    const int startMethod = shared.startMethod;
    const TTrackProcessorPageSet enabled = PagesForStartMethod(startMethod < 0 ? 1 : startMethod, false);
    for (int i = 0; i < TrackProcessorPageCount; ++i)
        form.SetPageEnabled(P(i), enabled[size_t(i)]);
    form.GotoPage(P::Process);
    // START goes down, then its click handler runs.
    if (auto* start = shared.Page(P::Process)->findChild<TVclxCustomButton*>("BtnProcess")) {
        start->SetDown(true);
        start->click();
    }
}

// The flag is raised before the check, so the loads made by CheckList already count as part of the
// list. A failed or declined check ends in BackToListStart, which lowers it again.
void TTrackProcessorForm::TSessions::BtnSessionListStartClick()
{
    if (lbxSessionList->count() == 0)
        return;
    listRunning = true;
    if (CheckList() && StartNext())
        return;
    BackToListStart();
}

void TTrackProcessorForm::TSessions::BackToListStart()
{
    // An earlier session of the list may have left the pages set by its own start method, so the
    // welcome page is enabled before going there.
    form.SetPageEnabled(P::Welcome, true);
    form.GotoPage(P::Welcome);
    shared.BtnPrev->setEnabled(false);
    shared.BtnNext->setEnabled(true);
    // Load changes the start method on its way, so the session list, number 4, is put back.
    shared.startMethod = 4;
    listRunning = false;
}

// The session list's page.

void TTrackProcessorForm::TSessions::BuildListPage(TTrackProcessorPage& aPage)
{
    auto* layout = new QHBoxLayout(&aPage);
    lbxSessionList = new QListWidget(&aPage);
    lbxSessionList->setObjectName("lbxSessionList");
    layout->addWidget(lbxSessionList, 1);
    auto* buttons = new QVBoxLayout;
    // Add needs no member because it stays enabled; the other three buttons are switched by
    // ListButtons.
    QPushButton* BtnSessionListAdd = AddButton(*buttons, &aPage, "BtnSessionListAdd", Text("BtnSessionListAdd"));
    BtnSessionListDelete = AddButton(*buttons, &aPage, "BtnSessionListDelete", Text("BtnSessionListDelete"));
    BtnSessionListClear = AddButton(*buttons, &aPage, "BtnSessionListClear", Text("BtnSessionListClear"));
    BtnSessionListStart = AddButton(*buttons, &aPage, "BtnSessionListStart", Text("BtnSessionListStart"));
    buttons->addStretch();
    layout->addLayout(buttons);
    QObject::connect(BtnSessionListAdd, &QPushButton::clicked, &form, [this] { BtnSessionListAddClick(); });
    QObject::connect(BtnSessionListDelete, &QPushButton::clicked, &form, [this] { BtnSessionListDeleteClick(); });
    QObject::connect(BtnSessionListClear, &QPushButton::clicked, &form, [this] {
        lbxSessionList->clear();
        ListButtons();
    });
    QObject::connect(BtnSessionListStart, &QPushButton::clicked, &form, [this] { BtnSessionListStartClick(); });
    // The key runs the same handler as the button, so selection and buttons end up the same either
    // way.
    lbxSessionList->installEventFilter(new TDeleteKeyUp(lbxSessionList, [this] { BtnSessionListDeleteClick(); }));
    // Comes last, because it needs the list and the three buttons made above.
    ListButtons();
}

void TTrackProcessorForm::TSessions::BuildInfoPage(TTrackProcessorPage& aPage)
{
    auto* info = new QVBoxLayout(&aPage);
    auto* infoCaption = new QLabel(Text("SessionListStartSession"), &aPage);
    infoCaption->setObjectName("SessionListStartSessionLabel");
    info->addWidget(infoCaption);
    // Empty until StartNext writes the session's file name into it, so this page must be built
    // before the list can run.
    SessionListInfoLabel = new QLabel(&aPage);
    SessionListInfoLabel->setObjectName("SessionListInfoLabel");
    info->addWidget(SessionListInfoLabel);
    info->addStretch();
}

// Has to follow each change of the number of entries, or Start would stay enabled on an empty
// list.
void TTrackProcessorForm::TSessions::ListButtons()
{
    const bool any = lbxSessionList->count() > 0;
    BtnSessionListDelete->setEnabled(any);
    BtnSessionListClear->setEnabled(any);
    BtnSessionListStart->setEnabled(any);
}

void TTrackProcessorForm::TSessions::BtnSessionListAddClick()
{
    // Unlike ChooseFile, this dialog takes several files at once.
    QFileDialog dialog(&form, QString(Text("itmLoadSessionList")).remove('&'));
    dialog.setObjectName("LoadDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const std::string folder = ReadDialogPath("TrkProSession", nullptr);
    dialog.setDirectory(QString::fromStdString(folder.empty() ? shared.settings.TargetFolder : folder));
    dialog.setNameFilter(Text("AurivestraTrackProcessorFormat") + " (ktp) (*.ktp)");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The first file is enough to remember the folder, since the chosen files come from one
    // folder.
    WriteDialogPath("TrkProSession", dialog.selectedFiles().front().toStdString(), nullptr);
    // A file already in the list is skipped: choosing A and B while A is listed adds only B.
    for (const QString& file : dialog.selectedFiles())
        if (lbxSessionList->findItems(file, Qt::MatchExactly).isEmpty())
            lbxSessionList->addItem(file);
    ListButtons();
}

void TTrackProcessorForm::TSessions::BtnSessionListDeleteClick()
{
    const int row = lbxSessionList->currentRow();
    if (row < 0)
        return;
    delete lbxSessionList->takeItem(row);
    // The entry that moved up is selected, or the new last one. Deleting row 2 of three gives
    // min(2, 1) = 1; an emptied list gives -1, which selects nothing.
    lbxSessionList->setCurrentRow(std::min(row, lbxSessionList->count() - 1));
    ListButtons();
}

// What the form offers of its sessions.

bool TTrackProcessorForm::SaveSession() { return state->sessions->Save(); }

bool TTrackProcessorForm::LoadSession(const std::string& aFileName, bool aCheckOnly)
{
    // Like its neighbours, this only passes the call on, and so needs the form's sessions part to
    // exist.
    return state->sessions->Load(aFileName, aCheckOnly);
}

bool TTrackProcessorForm::StartNextSession() { return state->sessions->StartNext(); }
bool TTrackProcessorForm::SessionListRunning() const { return state->sessions->ListRunning(); }
