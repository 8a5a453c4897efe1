// The wizard's session files: saving the session, taking one up again, and the session list,
// which checks all its sessions before the first one runs and then runs them one by one.
#include "audiofiles/ArvPluginManager.h"
#include "controls/VclxCustomButton.h"
#include "filedialogs/OpenDialogExUtils.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorState.h"
#include "trackprocessor/ArvTrackProcessorTarget.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/TrackProcessorPageRules.h"
#include "trackprocessor/TrackProcessorSession.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

using P = TTrackProcessorPageIndex;

constexpr char SessionDialogPath[] = "TrkProSession";
constexpr int SessionListMs = 3000;
constexpr int PathHistorySize = 10;
constexpr size_t ListedExistingFiles = 20;

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

// Keys the file lacks take the defaults, the target folder the configured save folder.
TSessionReadResult ReadWizardSession(const std::string& aFile, const TCfg& aCfg,
                                     TTrackProcessorSessionContents& aContents)
{
    return ReadSessionFile(aFile, TrackProcessorDefaults().Values(), TargetFolderText(aCfg.PathSave),
                           int(TrackOutputFormats(CodecPluginManager()).size()), aContents);
}

}   // namespace

void TTrackProcessorForm::TState::PrepareSessionDialog(TFileDialogEx& aDialog, std::vector<std::string>& aHistory) const
{
    const TCfg& cfg = editor.Config();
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
    aDialog.setDirectory(Q(lastFolder.empty() ? settings.TargetFolder : lastFolder));
    aDialog.setNameFilter(Text("AurivestraTrackProcessorFormat") + " (ktp) (*.ktp)");
}

std::string TTrackProcessorForm::TState::ChooseSessionFile(QFileDialog::AcceptMode aMode, const QString& aTitle)
{
    const bool saving = aMode == QFileDialog::AcceptSave;
    TFileDialogEx dialog(&form, aMode);
    dialog.setObjectName(saving ? "SessionSaveDialog" : "SessionLoadDialog");
    dialog.setWindowTitle(QString(aTitle).remove('&'));
    std::vector<std::string> history;
    PrepareSessionDialog(dialog, history);
    if (saving) {
        dialog.setDefaultSuffix("ktp");
        if (!sessionFileName.empty()) {
            dialog.setDirectory(Q(std::filesystem::path(sessionFileName).parent_path().string()));
            dialog.selectFile(Q(sessionFileName));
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

bool TTrackProcessorForm::SaveSession()
{
    TState& s = *state;
    const std::string file = s.ChooseSessionFile(QFileDialog::AcceptSave, s.Text("itmSaveSession"));
    if (file.empty())
        return false;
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
            std::error_code error;
            if (!s.fromCD && (doc.Modified || !std::filesystem::exists(doc.FileName, error)) &&
                QMessageBox::question(&s.form, s.form.Caption(),
                                      s.Text("AskSaveSamplesToWaveFile") + "\n\n" + Q(doc.FileName) + "\n\n",
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                s.editor.SaveDocument();
            source.SampleFiles = {doc.FileName};
        }
    }
    if (const std::string reason = WriteSessionFile(file, s.settings, s.tracks, source); !reason.empty()) {
        QMessageBox::critical(&s.form, s.ErrorCaption(),
                              s.Text("ErrSessionNotWritten") + "\n\n" + Q(file) + "\n\n" + Q(reason));
        return false;
    }
    s.sessionFileName = file;
    setWindowTitle(Q(file));
    s.editor.UpdateCaption();
    s.modified = false;
    return true;
}

QMessageBox::StandardButton TTrackProcessorForm::TState::AskSaveSession()
{
    const QMessageBox::StandardButton answer = QMessageBox::question(
        &form, form.Caption(), Text("AskSaveSession"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes && !form.SaveSession())
        return QMessageBox::Cancel;
    return answer;
}

// Loading.

bool TTrackProcessorForm::LoadSession(const std::string& aFileName, bool aCheckOnly)
{
    TState& s = *state;
    std::string file = aFileName;
    // The question and the choice come before the reset, so that a cancel loses nothing.
    if (file.empty()) {
        if (s.tracks.Count() > 0 && s.modified && s.AskSaveSession() == QMessageBox::Cancel)
            return false;
        file = s.ChooseSessionFile(QFileDialog::AcceptOpen, s.Text("itmLoadSession"));
        if (file.empty())
            return false;
    }
    ResetSession();
    s.sessionFileName.clear();
    setWindowTitle(Q(file));
    s.lblStatus->setText(s.Text("LoadingSession"));
    s.startMethod = 0;
    s.modified = false;

    TTrackProcessorSessionContents contents;
    contents.Settings = s.settings;
    const TSessionReadResult read = ReadWizardSession(file, s.editor.Config(), contents);
    if (read != TSessionReadResult::Read) {
        const QString reason = s.Text(read == TSessionReadResult::InvalidId  ? "ErrInvalidControlFile"
                                      : read == TSessionReadResult::TooLarge ? "ErrSessionTooLarge"
                                                                             : "ErrReadSessionFile");
        QMessageBox::critical(&s.form, s.ErrorCaption(), Q(file) + "\n\n" + reason);
        s.lblStatus->clear();
        return false;
    }
    s.loadingSession = true;
    s.settings = std::move(contents.Settings);
    s.tracks = std::move(contents.Tracks);
    if (s.settings.FileMode)
        SetStartMethod(3);
    ShowSessionSettings();
    const std::vector<std::string>& sources = contents.Source.SampleFiles;
    const bool isCD = !sources.empty() && IsCDSource(sources.front());
    bool loaded = true;
    if (!aCheckOnly && !s.settings.FileMode) {
        s.editor.EnableEditing(false);
        setEnabled(false);
        loaded = sources.size() >= 2 ? AppendSourceFiles(sources)
                 : isCD              ? LoadCDSource(sources.front())
                                     : LoadSourceFile(sources.front());
        setEnabled(true);
    }
    if (!loaded) {
        s.editor.EnableEditing(true);
        s.loadingSession = false;
        RefreshTrackList();
        return false;
    }
    QApplication::processEvents();
    const int64_t length = s.editor.Document().NumSamples;
    if (!aCheckOnly && !s.settings.FileMode)
        for (int n = 1; n <= s.tracks.Count(); ++n) {
            TTrackProcessorTrack& t = *s.tracks.Track(n);
            t.Start = std::min(t.Start, length - 2);
            t.Stop = std::min(t.Stop, length - 1);
        }
    RefreshTrackList();
    s.EnableListButtons();
    SelectTrack(s.tracks.Count() > 0 ? 1 : 0);
    if (aCheckOnly || s.settings.FileMode) {
        TWav& doc = s.editor.Document();
        if (doc.Store)
            doc.Store->Close();
        doc.NumSamples = 0;
        doc.FileName.clear();
        s.editor.LengthChanged();
    } else {
        s.movingSelection = true;
        s.editor.SelectRange(-1, -1);
        s.ShowMarks();
        if (s.tracks.Count() > 0)
            s.editor.SelectRange(s.tracks.Track(1)->Start, s.tracks.Track(1)->Stop);
        s.movingSelection = false;
    }
    s.modified = false;
    // The loaded session's burn list is as current as its tracks; an earlier session's edits
    // say nothing about it.
    s.settings.BurnListStale = false;
    s.loadingSession = false;
    s.sessionFileName = file;
    if (!s.settings.FileMode) {
        s.editor.EnableEditing(true);
        s.startMethod = s.tracks.Count() > 0 ? 1 : -1;
    }
    s.lblStatus->setText(s.lblPage->text());
    if (isCD) {
        setWindowTitle(Q("CDROM: " + s.cdDescription));
        s.editor.UpdateCaption();
    } else if (!aCheckOnly) {
        s.WaitForEndOfTogglePeaksTimer.start();
    }
    return true;
}

// The session list.

bool TTrackProcessorForm::TState::SessionListError(const QString& aSession, const QString& aText)
{
    QMessageBox::critical(&form, ErrorCaption(), aSession + "\n\n" + aText);
    return false;
}

bool TTrackProcessorForm::TState::CheckSessionList()
{
    std::vector<std::string> targets;
    std::vector<std::string> existing;
    std::set<std::string> seen;
    for (int row = 0; row < lbxSessionList->count(); ++row) {
        const QString session = lbxSessionList->item(row)->text();
        const std::string file = session.toStdString();
        TTrackProcessorSessionContents contents;
        const TSessionReadResult read = ReadWizardSession(file, editor.Config(), contents);
        if (read == TSessionReadResult::InvalidId)
            return SessionListError(session, Text("ErrInvalidControlFile"));
        if (read != TSessionReadResult::Read)
            return SessionListError(session, Text("ErrReadSessionFile"));
        std::error_code error;
        for (const std::string& source : contents.Source.SampleFiles)
            if (!std::filesystem::exists(source, error))
                return SessionListError(session, Text("ErrWaveFileNotFound") + "\n\n" + Q(source));
        if (contents.Tracks.Count() <= 0)
            return SessionListError(session, Text("ErrNoTracks"));
        for (int n = 1; n <= contents.Tracks.Count(); ++n) {
            const std::string& source = contents.Tracks.Track(n)->FileName;
            if (!source.empty() && !std::filesystem::exists(source, error))
                return SessionListError(session, Text("ErrWaveFileNotFound") + "\n\n" + Text("Track") + " " +
                                                     QString::number(n) + "\n" + Q(source));
        }
        if (!form.LoadSession(file, true))
            return SessionListError(session, Text("ErrReadSessionFile"));
        const std::string target = settings.TargetFolder;
        if (std::find(targets.begin(), targets.end(), target) != targets.end() &&
            QMessageBox::question(&form, ErrorCaption(),
                                  session + "\n\n" + Text("ErrSessionListSameTarget") + "\n\n" +
                                      Text("TargetDirectory") + ":\n" + Q(target) + "\n\n\n" +
                                      Text("AskContinueAnyway"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
        targets.push_back(target);
        if (!FolderExists(target))
            return SessionListError(session, Text("ErrTargetDirNotExist") + "\n\n" + Q(target));
        const std::string extension = SelectedOutputFormat(settings, CodecPluginManager()).Extension;
        for (int n = 1; n <= tracks.Count(); ++n) {
            const int number = settings.TrackStartNr + n - 1;
            if (number < settings.FromTrack || number > settings.ToTrack)
                continue;
            const std::string name = TrackTargetFile(settings, *tracks.Track(n), n, extension);
            if (std::filesystem::exists(name, error) && seen.insert(name).second)
                existing.push_back(name);
        }
    }
    if (!existing.empty()) {
        QString names = "\n\n";
        for (size_t i = 0; i < std::min(existing.size(), ListedExistingFiles); ++i)
            names += Q(existing[i]) + "\n";
        if (existing.size() > ListedExistingFiles)
            names += "...\n";
        names += "\n\n";
        QString question = Text("AskOverwriteTrackFiles");
        if (const int at = question.indexOf("xxx"); at >= 0)
            question.replace(at, 3, names);
        if (QMessageBox::question(&form, form.Caption(), question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return false;
    }
    form.ResetSession();
    return true;
}

bool TTrackProcessorForm::StartNextSession()
{
    TState& s = *state;
    if (s.lbxSessionList->count() == 0)
        return false;
    GotoPage(P::SessionListInfo);
    s.SessionListInfoLabel->setText(s.lbxSessionList->item(0)->text());
    s.BtnPrev->setEnabled(false);
    s.BtnNext->setEnabled(false);
    s.SessionListTimer.start();
    return true;
}

void TTrackProcessorForm::TState::SessionListTimerTimer()
{
    SessionListTimer.stop();
    sessionListRunning = true;
    form.GotoPage(P::Welcome);
    // A session that fails to load stays first in the list, and the list can be started again.
    if (!form.LoadSession(lbxSessionList->item(0)->text().toStdString(), false)) {
        BackToSessionListStart();
        return;
    }
    delete lbxSessionList->takeItem(0);
    SessionListButtons();
    const TTrackProcessorPageSet enabled = PagesForStartMethod(startMethod < 0 ? 1 : startMethod, false);
    for (int i = 0; i < TrackProcessorPageCount; ++i)
        form.SetPageEnabled(P(i), enabled[size_t(i)]);
    form.GotoPage(P::Process);
    // START goes down, then its click handler runs.
    if (auto* start = Page(P::Process)->findChild<TVclxCustomButton*>("BtnProcess")) {
        start->SetDown(true);
        start->click();
    }
}

void TTrackProcessorForm::TState::BtnSessionListStartClick()
{
    if (lbxSessionList->count() == 0)
        return;
    sessionListRunning = true;
    if (CheckSessionList() && form.StartNextSession())
        return;
    BackToSessionListStart();
}

void TTrackProcessorForm::TState::BackToSessionListStart()
{
    form.SetPageEnabled(P::Welcome, true);
    form.GotoPage(P::Welcome);
    BtnPrev->setEnabled(false);
    BtnNext->setEnabled(true);
    startMethod = 4;
    sessionListRunning = false;
}

void TTrackProcessorForm::TState::InitSessionList()
{
    SessionListTimer.setSingleShot(true);
    SessionListTimer.setInterval(SessionListMs);
    QObject::connect(&SessionListTimer, &QTimer::timeout, &form, [this] { SessionListTimerTimer(); });
}
