// Loading documents into the slots and the file-history entries of the File menu.
#include "mainwindow/MainForm.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/CheckBoxMessageBox.h"
#include "controls/TxtRscAdapter.h"
#include "editor/ArvClipBoard.h"
#include "editor/WavEditor.h"
#include "foundation/ArvCfgKeys.h"
#include "samplestore/WavTmpTempFiles.h"

#include <QAction>
#include <QMessageBox>

int TMainForm::FindFreeSlot() const
{
    if (!documentSlots.EditorMode)
        return documentSlots.Current;
    for (int slot = 0; slot < TDocumentSlots::Count; ++slot)
        if (!SlotEditor(slot))
            return slot;
    return -1;
}

bool TMainForm::LoadDocument(const std::string& aFileName, bool aReportErrors, bool aAskClipboard)
{
    UpdateInfoTexts();
    const int slot = FindFreeSlot();
    if (slot < 0) {
        QMessageBox::critical(this, texts->Text("Error"), texts->Text("ErrorNoMoreEditors"));
        UpdateControlStates(controlsEnabled);
        UpdateInfoTexts();
        return false;
    }
    std::string why;
    const int code = documentSlots.LoadPlayerDocument(slot, aFileName, &why);
    if (code != OpenOk) {
        if (aReportErrors) {
            const QString name = QString::fromStdString(aFileName);
            QString text;
            switch (code) {
            case OpenUnsupportedExtensible:
                text = texts->Text("ErrorSupportOnlyRIFFPCM");
                break;
            case OpenFileNotFound:
                text = name + "\n\n" + texts->Text("ErrorFileNotFound");
                break;
            case LoadCDTrackNotAvailable:
                text = name + "\n\n" + texts->Text("ErrorCDTrackNotAvailable");
                break;
            default:
                text = name + "\n\n" + texts->Text("ErrorWhileLoadingFile");
                if (!why.empty())
                    text += "\n\n" + QString::fromStdString(why);
            }
            QMessageBox::critical(this, texts->Text("Error"), text);
        }
        UpdateControlStates(controlsEnabled);
        UpdateInfoTexts();
        return false;
    }
    documentSlots.Current = slot;
    TWav& wav = documentSlots.CurrentSlot();
    playback.TakeDocumentLength();
    playback.SetPlayTime(0);
    if (documentSlots.EditorMode) {
        ShowEditor();
    } else {
        if (aAskClipboard)
            CloseSlotDocument(true, true);
        documentSlots.NewFileMode = false;
        wav.Position = 0;
        playback.UpdatePositionDisplays(false, false);
    }
    playback.BindSlotToPlayChain();
    UpdateControlStates(controlsEnabled);
    UpdateInfoTexts();
    UpdateFileHistory(aFileName);
    return true;
}

bool TMainForm::OpenSlotStore(std::unique_ptr<TWavLoad> aLoader)
{
    TWav& wav = documentSlots.CurrentSlot();
    const TSampleBufferSettings settings{cfg.TempFiles, cfg.TempFileLimit, cfg.WindowsWriteCache, cfg.PathTemp};
    return wav.Store && OpenSampleBuffer(*wav.Store, std::move(aLoader), settings);
}

bool TMainForm::AttachDocumentToEditor()
{
    QPointer<TWavEditor> editor = SlotEditor(documentSlots.Current);
    if (!editor)
        return false;
    setEnabled(false);
    editor->RefreshView();
    editor->repaint();
    editor->SetCursorPositionMs(-1);
    editor->SelectRange(-1, -1);
    UpdateControlStates(false);
    TWav& wav = documentSlots.CurrentSlot();
    const bool attached = OpenSlotStore(documentSlots.TakePlayerLoader());
    if (attached) {
        documentSlots.EditorMode = true;
        documentSlots.NewFileMode = false;
        wav.FileSize = wav.NumSamples * (wav.Stereo ? 2 : 1) * wav.BitsPerSample / 8;
        playback.TakeDocumentLength();
        editor->ShowStatus(texts->Text("LoadingDocument").toStdString(), 100);
        editor->ReloadDocument();
    } else {
        editor->close();
    }
    UpdateControlStates(true);
    UpdateInfoTexts();
    if (editor)
        editor->ShowStatus({}, 0);
    setEnabled(true);
    return attached;
}

void TMainForm::AskClearClipboard()
{
    if (!clipBoard || clipBoard->Length() == 0)
        return;
    TCheckBoxMessage message;
    message.Caption = texts->Text("Question");
    message.Text = ClearClipboardQuestion();
    message.CheckBoxText = texts->Text("DontShowThisMsgAgain");
    const TRememberedKey key{ConfigFileName(), "MainForm", "SkipQueryDeleteClipBoard"};
    if (RememberedMessageBox(this, message, key, QMessageBox::No, true) == QMessageBox::Yes)
        clipBoard->Clear();
}

void TMainForm::CloseSlotDocument(bool aAskClipboard, bool aAsk)
{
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
    wav.Modified = false;
    wav.TagsModified = false;
    documentSlots.EditorMode = false;
}

int TMainForm::AskSaveChanges()
{
    const TWav& wav = documentSlots.CurrentSlot();
    return QMessageBox::question(this, texts->Text("SaveModifiedFile"),
                                 QString::fromStdString(wav.FileName) + " " + texts->Text("HasBeenModified") + ".\n" +
                                     texts->Text("DoYouWantToSaveChanges") + " ?",
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

void TMainForm::UpdateFileHistory(const std::string& aFileName)
{
    if (!aFileName.empty() && startupComplete)
        AddFileHistory(aFileName);
    const TFileHistory history = ReadFileHistory();
    bool any = false;
    for (size_t n = 1; n <= history.size(); ++n) {
        const std::string& entry = history[n - 1];
        QAction* item = historyItems.at(n - 1);
        item->setVisible(!entry.empty());
        item->setText(QString("&%1  %2").arg(n).arg(QString::fromStdString(entry)));
        item->setData(QString::fromStdString(entry));
        any = any || !entry.empty();
    }
    historySeparator->setVisible(any);
}

void TMainForm::MnuFileHistoryClick(const QAction* aItem)
{
    playback.StopAll();
    if (LoadDocument(aItem->data().toString().toStdString(), true, true) && !documentSlots.EditorMode &&
        cfg.AutoOpenEditor)
        SetEditorMode(true);
}
