// Loading documents into the slots, the slots' stores, and the questions about the program clipboard.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/CheckBoxMessageBox.h"
#include "controls/TxtRscAdapter.h"
#include "devices/SlotTime.h"
#include "editor/ArvClipBoard.h"
#include "editor/WavEditor.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvShutdownComputer.h"
#include "samplestore/WavTmpTempFiles.h"

#include <QAction>
#include <QMessageBox>

// Takes a file from opening to playing, and on into an editor when one is wanted. LoadDocument
// picks a slot, opens the file there, and only then makes that slot current and hands it to
// playback. AttachDocumentToEditor later moves the loader behind the playing document into the
// slot's store and turns EditorMode on; CloseSlotDocument closes the store and turns it off. The
// store, closing and save-question methods take no slot argument but work on
// documentSlots.Current, so that must be right before they are called.
TMainDocuments::TMainDocuments(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TCfg& aCfg)
    : window(aWindow), playback(aPlayback), cfg(aCfg)
{
}

TMainDocuments::~TMainDocuments()
{
    // An editor window that is already gone has left its QPointer null, and deleting null does
    // nothing. This body runs before the members are destroyed, so documentSlots still exists
    // here.
    for (QPointer<TWavEditor>& editor : editors)
        delete editor.data();
}

void TMainDocuments::CreateClipBoard() { clipBoard = std::make_unique<TArvClipBoard>(); }

void TMainDocuments::EnableCurrentEditor(bool aEnable)
{
    if (passEnableToEditor)
        if (TWavEditor* editor = SlotEditor(documentSlots.Current))
            editor->EnableEditing(aEnable);
}

int TMainDocuments::FindFreeSlot() const
{
    // Player mode returns the current slot even when it holds a document, which the load then
    // replaces. In editor mode, with editors in slots 0 and 1 only, the result is 2.
    if (!documentSlots.EditorMode)
        return documentSlots.Current;
    for (int slot = 0; slot < TDocumentSlots::Count; ++slot)
        if (!SlotEditor(slot))
            return slot;
    return -1;
}

bool TMainDocuments::LoadDocument(const std::string& aFileName, bool aReportErrors, bool aAskClipboard, float aCDVolume)
{
    window.UpdateInfoTexts();
    const int slot = FindFreeSlot();
    if (slot < 0) {
        if (!RemoteCommandRunning)
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                                  window.Texts().Text("ErrorNoMoreEditors"));
        window.UpdateControlStates(window.ControlsEnabled());
        window.UpdateInfoTexts();
        return false;
    }
    std::string why;
    // Current still names the old slot here, so a failed load returns without having switched to
    // another one.
    const int code = documentSlots.LoadPlayerDocument(slot, aFileName, &why, aCDVolume);
    if (code != OpenOk) {
        if (aReportErrors) {
            const QString name = QString::fromStdString(aFileName);
            QString text;
            switch (code) {
            case OpenUnsupportedExtensible:
                text = window.Texts().Text("ErrorSupportOnlyRIFFPCM");
                break;
            case OpenFileNotFound:
                text = name + "\n\n" + window.Texts().Text("ErrorFileNotFound");
                break;
            case LoadCDTrackNotAvailable:
                text = name + "\n\n" + window.Texts().Text("ErrorCDTrackNotAvailable");
                break;
            default:
                text = name + "\n\n" + window.Texts().Text("ErrorWhileLoadingFile");
                // Only the general failure adds the loader's own reason; the cases above have a
                // text that already says what is wrong.
                if (!why.empty())
                    text += "\n\n" + QString::fromStdString(why);
            }
            QMessageBox::critical(&window.Window(), window.Texts().Text("Error"), text);
        }
        window.UpdateControlStates(window.ControlsEnabled());
        window.UpdateInfoTexts();
        return false;
    }
    // A damaged file opens with what can be read of it; the reason says where the damage is.
    if (aReportErrors && !why.empty())
        QMessageBox::warning(&window.Window(), window.Texts().Text("WarningTitle"),
                             QString::fromStdString(aFileName) + "\n\n" + window.Texts().Text("WarningFileDamaged") +
                                 "\n\n" + QString::fromStdString(why));
    // From here on the load counts as done. The slot must be current before the calls below, which
    // work on the current slot.
    documentSlots.Current = slot;
    if (CloseGenerator)
        CloseGenerator();
    TWav& wav = documentSlots.CurrentSlot();
    playback.TakeDocumentLength();
    playback.SetPlayTime(0);
    if (documentSlots.EditorMode) {
        ShowEditor();
    } else {
        // This comes after the successful load, so a file that cannot be opened never raises the
        // clipboard question.
        if (aAskClipboard)
            CloseSlotDocument(true, true);
        documentSlots.NewFileMode = false;
        wav.Position = 0;
        playback.UpdatePositionDisplays(false, false);
    }
    playback.BindSlotToPlayChain();
    window.UpdateControlStates(window.ControlsEnabled());
    window.UpdateInfoTexts();
    window.UpdateFileHistory(aFileName);
    return true;
}

bool TMainDocuments::OpenSlotStore(std::unique_ptr<TWavLoad> aLoader)
{
    TWav& wav = documentSlots.CurrentSlot();
    const TSampleBufferSettings settings{cfg.TempFiles, cfg.TempFileLimit, cfg.WindowsWriteCache, cfg.PathTemp};
    // Without a Store the result is false, and the loader passed in is destroyed with the
    // parameter.
    return wav.Store && OpenSampleBuffer(*wav.Store, std::move(aLoader), settings);
}

bool TMainDocuments::AttachDocumentToEditor()
{
    // Held as a QPointer because the close() on failure may destroy the window; the check before
    // the last ShowStatus relies on it turning null.
    QPointer<TWavEditor> editor = SlotEditor(documentSlots.Current);
    if (!editor)
        return false;
    // Keeps input away from the main window while the store is opened; both outcomes reach the
    // setEnabled(true) at the end.
    window.Window().setEnabled(false);
    editor->RefreshView();
    editor->repaint();
    editor->SetCursorPositionMs(-1);
    editor->SelectRange(-1, -1);
    window.UpdateControlStates(false);
    TWav& wav = documentSlots.CurrentSlot();
    const bool attached = OpenSlotStore(documentSlots.TakePlayerLoader());
    if (attached) {
        documentSlots.EditorMode = true;
        documentSlots.NewFileMode = false;
        // The size of the sample data alone, in bytes: 44100 stereo samples of 16 bits give 44100
        // * 2 * 16 / 8 = 176400. Dividing last keeps the result exact.
        wav.FileSize = wav.NumSamples * (wav.Stereo ? 2 : 1) * wav.BitsPerSample / 8;
        playback.TakeDocumentLength();
        editor->ShowStatus(window.Texts().Text("LoadingDocument").toStdString(), 100);
        editor->ReloadDocument();
    } else {
        editor->close();
    }
    window.UpdateControlStates(true);
    window.UpdateInfoTexts();
    if (editor)
        editor->ShowStatus({}, 0);
    window.Window().setEnabled(true);
    return attached;
}

void TMainDocuments::AskClearClipboard()
{
    // During a remote command the clipboard keeps its content, as after a No.
    if (!clipBoard || clipBoard->Length() == 0 || RemoteCommandRunning)
        return;
    TCheckBoxMessage message;
    message.Caption = window.Texts().Text("Question");
    message.Text = ClearClipboardQuestion();
    message.CheckBoxText = window.Texts().Text("DontShowThisMsgAgain");
    const TRememberedKey key{ConfigFileName(), "MainForm", "SkipQueryDeleteClipBoard"};
    // Any answer but Yes leaves the clipboard as it is.
    if (RememberedMessageBox(&window.Window(), message, key, QMessageBox::No, true) == QMessageBox::Yes)
        clipBoard->Clear();
}

void TMainDocuments::CloseSlotDocument(bool aAskClipboard, bool aAsk)
{
    // With aAskClipboard false the clipboard is left alone, whatever aAsk says; with it true, aAsk
    // false empties it without a question.
    if (aAskClipboard && clipBoard && clipBoard->Length() > 0) {
        if (aAsk)
            AskClearClipboard();
        else
            clipBoard->Clear();
    }
    if (TWavEditor* editor = SlotEditor(documentSlots.Current))
        editor->ClearUndo();
    TWav& wav = documentSlots.CurrentSlot();
    if (wav.Store)
        wav.Store->Close();
    // Unsaved changes are dropped without a question here, so a caller that wants to keep them has
    // to ask and save first.
    wav.Modified = false;
    wav.TagsModified = false;
    documentSlots.EditorMode = false;
}

int TMainDocuments::AskSaveChanges()
{
    // A computer shutdown is answered with No as well, so no box waits for a user.
    if (RemoteCommandRunning || ComputerShuttingDown)
        return QMessageBox::No;
    const TWav& wav = documentSlots.CurrentSlot();
    return QMessageBox::question(&window.Window(), window.Texts().Text("SaveModifiedFile"),
                                 QString::fromStdString(wav.FileName) + " " + window.Texts().Text("HasBeenModified") +
                                     ".\n" + window.Texts().Text("DoYouWantToSaveChanges") + " ?",
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

void TMainDocuments::MnuFileHistoryClick(const QAction* aItem)
{
    // Playback stops before the question about changes, so it stays stopped even when the user
    // cancels.
    playback.StopAll();
    if (!MayReplacePlayerDocument())
        return;
    if (LoadDocument(aItem->data().toString().toStdString(), true, true) && !documentSlots.EditorMode &&
        cfg.AutoOpenEditor)
        SetEditorMode(true);
}
