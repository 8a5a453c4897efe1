// New documents, opening files through the open dialog (with its preview player on the configured
// device), and the settings dialog.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "filedialogs/WavOpenDialog.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "recorder/NumberedFileName.h"
#include "samplestore/WavTmpDocument.h"
#include "setup/DlgSetup.h"

#include <QMessageBox>

namespace {

// Keeps order and duplicates; fromStdString reads the bytes as UTF-8.
QStringList ToQStringList(const std::vector<std::string>& aList)
{
    QStringList list;
    for (const std::string& item : aList)
        list << QString::fromStdString(item);
    return list;
}

}   // namespace

// True means the caller may go on and replace the player's document; on false it must leave
// everything loaded as it is. In editor mode nothing is asked, as BtnNewClick takes a free slot
// there.
bool TMainDocuments::MayReplacePlayerDocument()
{
    if (documentSlots.EditorMode || !documentSlots.CurrentSlot().NeedsSaving())
        return true;
    switch (AskSaveChanges()) {
    case QMessageBox::No:
        return true;
    case QMessageBox::Yes:
        // A save that failed or was cancelled keeps the document: its changes are not given up.
        return SaveDocument(false, false);
    // Any answer other than Yes or No counts as a cancel and keeps the document.
    default:
        return false;
    }
}

bool TMainDocuments::BtnLoadClick()
{
    // Stops before the question, so playback stays stopped even when the user then cancels.
    playback.StopAll();
    if (!MayReplacePlayerDocument())
        return false;
    TWavOpenDialog dialog(&window.Window());
    dialog.SetLanguage(GetAppLanguage());
    dialog.SetAudioDriverMode(TWavIOFactoryType(cfg.DriverMode));
    dialog.SetDevNr(cfg.PlaybackDevice);
    dialog.SetAutoPlay(cfg.OpenDialogAutoPlay);
    dialog.SetOnLoadFromThread(OpenPreviewLoader);
    std::vector<std::string> history;
    const std::string lastFolder = ReadLoadPath(&history);
    dialog.ClearUserPaths();
    dialog.AddUserPath(QString::fromStdString(cfg.PathLoad), window.Texts().Text("SynonymLoadPath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathSave), window.Texts().Text("SynonymSavePath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathRecorder), window.Texts().Text("SynonymRecorderPath"));
    dialog.AddUserPath(QString::fromStdString(lastFolder), window.Texts().Text("SynonymLastPath"));
    dialog.FolderPanel()->PathHistory = ToQStringList(history);
    dialog.SetPathHistorySize(10);
    dialog.PathHistoryAutoUpdate = true;
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Without a remembered folder the dialog starts in the configured load folder.
    dialog.setDirectory(QString::fromStdString(lastFolder.empty() ? cfg.PathLoad : lastFolder));
    dialog.setNameFilters(window.OpenFilters());
    dialog.setWindowTitle(window.Texts().Text("DlgTitleLoad"));
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // Checked after a cancel too, so a changed auto-play switch is kept even when no file was
    // opened.
    if (dialog.AutoPlay() != cfg.OpenDialogAutoPlay)
        SetOpenDialogAutoPlay(cfg, dialog.AutoPlay());
    if (chosen) {
        std::vector<std::string> folders;
        for (const QString& folder : dialog.PathHistory())
            folders.push_back(folder.toStdString());
        const QStringList files = dialog.selectedFiles();
        // Stored before loading, so the folder is remembered even when the files fail to load.
        WriteLoadPath(files.front().toStdString(), &folders);
        bool loaded = false;
        for (const QString& file : files) {
            // LoadDocument stands on the left so that it runs for every file; with loaded first,
            // the first success would skip the rest. If the second of three files fails, the
            // result is still true.
            loaded = LoadDocument(file.toStdString(), true, true) || loaded;
            // Every further file opens in an editor of its own, instead of replacing this one.
            if (files.size() > 1 && !documentSlots.EditorMode && btnEdit->isEnabled())
                SetEditorMode(true);
        }
        // Refreshed before the test below, which reads whether btnEdit is enabled, and once more
        // after a possible change of mode.
        window.UpdateControlStates(true);
        if (loaded && !documentSlots.EditorMode && cfg.AutoOpenEditor && btnEdit->isEnabled())
            SetEditorMode(true);
        window.UpdateControlStates(true);
        return loaded;
    }
    window.UpdateControlStates(true);
    return false;
}

void TMainDocuments::BtnNewClick()
{
    playback.StopAll();
    if (!MayReplacePlayerDocument())
        return;
    if (documentSlots.EditorMode) {
        // A negative answer means that no slot is free. Current is still untouched then, so the
        // command ends with the old document in place.
        const int slot = FindFreeSlot();
        if (slot < 0) {
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                                  window.Texts().Text("ErrorNoMoreEditors"));
            return;
        }
        // Set before NewEditorDocument and the calls after it, which are given no slot number of
        // their own.
        documentSlots.Current = slot;
        documentSlots.NewEditorDocument(cfg, NextNumberedFileName(slot, false, 0, nullptr));
        // The readout and the position bar still held the place in the document that was current.
        playback.SetPlayTime(0);
        playback.TakeDocumentLength();
        ShowEditor();
    } else {
        // Unsaved changes were settled by MayReplacePlayerDocument above, so the old document can
        // go.
        CloseSlotDocument(false, false);
        documentSlots.NewPlayerDocument(cfg, window.Texts().Text("NewFile").toStdString());
        // The player's slot may have no editor, hence the null test.
        if (TWavEditor* editor = SlotEditor(documentSlots.Current))
            editor->SelectRange(-1, -1);
        playback.SetPlayTime(0);
        playback.TakeDocumentLength();   // none yet
        if (cfg.NewOpenEditor)
            SetEditorMode(true);
    }
    // Done for both branches once the new document is in its slot, so the play chain is bound to
    // that one and not to its predecessor.
    playback.BindSlotToPlayChain();
    window.UpdateControlStates(true);
    window.UpdateInfoTexts();
}

void TMainDocuments::BtnSetupClick()
{
    playback.StopAll();
    // The two flags leave the other main and audio pages free to visit. Whether the dialog ended
    // with OK makes no difference here.
    window.ShowSetupDialog(TDlgSetup::omAllPages, true, true);
}
