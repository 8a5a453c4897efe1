// The main window's answers to what its editors report.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"

#include "devices/PlayEngine.h"
#include "devices/SlotTime.h"
#include "editor/ArvClipBoard.h"
#include "editor/WavEditor.h"
#include "setup/DlgSetup.h"
#include "devices/SlotTime.h"

#include <QMessageBox>

#include <algorithm>

// Connects an editor's reports to the playback chain, the document slots and the window. Each
// lambda captures this object, which must therefore outlive the calls of the editor. The save
// question and the save make the sender's slot current first, because what follows works on the
// current slot. Position, length and channel changes go to playback without a look at the sender.
// The editor table has empty entries for slots without an editor, so the loops test each pointer
// before use.
void TMainDocuments::AssignEditorCallbacks(TWavEditor& aEditor)
{
    TEditorCallbacks& on = aEditor.Callbacks;
    on.OnEditorClose = [this](TWavEditor& aSender) { EditorClose(aSender); };
    on.OnChannelSelectChanged = [this](TWavEditor&, int aChannel, bool aSelected) {
        EditorChannelSelectChanged(aChannel, aSelected);
    };
    on.OnPositionChanged = [this](TWavEditor&, int64_t aPosition) { EditorPositionChanged(aPosition); };
    on.OnLengthChanged = [this](TWavEditor&) { EditorLengthChanged(); };
    on.OnBusyChanged = [this](TWavEditor&, bool aEnabled) { EditorBusyChanged(aEnabled); };
    on.OnBeginLongOperation = [this](TWavEditor&) { EditorBeginLongOperation(); };
    on.OnEndLongOperation = [this](TWavEditor&) { EditorEndLongOperation(); };
    on.OnTrackProcessorOpened = [this](TWavEditor& aSender) {
        trackProcessorOpen = true;
        // The sender is excepted, so the editor with the track processor keeps working while the
        // others are shut.
        EnableEditors(false, &aSender);
        window.UpdateInfoTexts();
    };
    on.OnTrackProcessorClosed = [this](TWavEditor&) {
        trackProcessorOpen = false;
        EnableEditors(true);
        window.UpdateInfoTexts();
    };
    on.OnEditorActivated = [this](TWavEditor& aSender) { EditorActivated(aSender); };
    on.OnStopPlayback = [this](TWavEditor&) { playback.StopAll(); };
    on.OnStartPlayback = [this](TWavEditor&) { playback.PostPlay(false, 1); };
    on.OnQuerySave = [this](TWavEditor& aSender, bool& aCancel, bool& aKeepChanges) {
        EditorQuerySave(aSender, aCancel, aKeepChanges);
    };
    on.OnSave = [this](TWavEditor& aSender, bool& aSuccess) { EditorSave(aSender, aSuccess); };
    on.OnSplitChannels = [this](TWavEditor& aSender, bool aStereoDocuments, bool aMonoDiff) {
        EditorSplitChannels(aSender, aStereoDocuments, aMonoDiff);
    };
    // The list is built anew at each call and holds plain pointers without ownership, so it is
    // good only until one of those editors closes.
    on.OnOtherEditors = [this](const TWavEditor& aSender) {
        std::vector<TWavEditor*> others;
        for (TWavEditor* editor : editors)
            if (editor && editor != &aSender)
                others.push_back(editor);
        return others;
    };
    on.OnSplitTracks = [this](TWavEditor& aSender, TTrackSplit& aTracks) { EditorSplitTracks(aSender, aTracks); };
    on.OnUpdateMainControls = [this](TWavEditor&) { window.UpdateControlStates(window.ControlsEnabled()); };
    on.OnFormatChanged = [this](TWavEditor&) {
        playback.BindSlotToPlayChain();
        window.UpdateInfoTexts();
    };
    on.OnSaveDocument = [this](TWavEditor&) { SaveDocument(false, true); };
    on.OnSaveDocumentAs = [this](TWavEditor&) { SaveDocument(true, false); };
    on.OnReleaseAll = [this](TWavEditor&) {
        // Emptied rather than freed: the editors keep using the one clipboard.
        clipBoard->Clear();
        for (TWavEditor* editor : editors)
            if (editor)
                editor->ClearUndo();
        // Goes by slots, not editors, so a store held by a slot without an editor is closed too.
        for (int slot = 0; slot < TDocumentSlots::Count; ++slot)
            if (TWav& wav = documentSlots.Slot(slot); wav.Store)
                wav.Store->Close();
    };
    on.OnColorsChanged = [this](TWavEditor& aSender) { EditorOthers(aSender, &TWavEditor::ReloadColors); };
    on.OnSettingsChanged = [this](TWavEditor& aSender) { EditorOthers(aSender, &TWavEditor::ApplyConfigAgain); };
    on.OnShowSettings = [this](TWavEditor&) { window.ShowSetupDialog(TDlgSetup::omEditorPage, false, false); };
}

// Runs one parameterless editor method on every open editor but the sender, which made the change
// itself.
void TMainDocuments::EditorOthers(const TWavEditor& aSender, void (TWavEditor::*aCall)())
{
    for (TWavEditor* editor : editors)
        if (editor && editor != &aSender)
            (editor->*aCall)();
}

// The excepted editor keeps the state it has; it is not set to the opposite. With null for aExcept
// every open editor is switched.
void TMainDocuments::EnableEditors(bool aEnable, const TWavEditor* aExcept)
{
    for (TWavEditor* editor : editors)
        if (editor && editor != aExcept)
            editor->setEnabled(aEnable);
}

void TMainDocuments::EnableEditorsForRecording(bool aEnable)
{
    // Two separate switches: the window's enabled state here, the editor's own editing state in
    // the loop below.
    EnableEditors(aEnable);
    for (TWavEditor* editor : editors)
        if (editor)
            editor->EnableEditing(aEnable);
}

void TMainDocuments::EditorChannelSelectChanged(int aChannel, bool aSelected)
{
    playback.SetChannel(aChannel, aSelected);
    // The channel is set before the chain is bound, so the binding sees the new choice.
    playback.BindSlotToPlayChain();
    if (playback.Playing())
        playback.PostPlayAgain();
}

void TMainDocuments::EditorPositionChanged(int64_t aPosition)
{
    // Asked before StopAll, after which the answer could no longer tell whether to resume.
    const bool wasPlaying = playback.Playing();
    TWav& wav = documentSlots.CurrentSlot();
    // With 1000 samples, 1500 becomes 999 and -5 becomes 0. The inner max keeps the upper bound at
    // 0 for an empty document; -1 would lie below the lower bound, which std::clamp does not
    // allow.
    const int64_t position = std::clamp<int64_t>(aPosition, 0, std::max<int64_t>(wav.NumSamples - 1, 0));
    const int64_t ms = SamplesToMs(position, wav.Frequency);
    wav.Position = position;
    playback.SetPlayTime(ms);
    playback.StopAll();
    // Stopping moves the slot to where playback was: the editor's position wins.
    wav.Position = position;
    playback.SetPlayTime(ms);
    playback.UpdatePositionDisplays(false, true);
    if (wasPlaying)
        playback.PostPlayAgain();
}

void TMainDocuments::EditorLengthChanged()
{
    playback.TakeDocumentLength();
    playback.UpdateEffectsLength();
    window.UpdateInfoTexts();
    // A play time beyond the new end is pulled back to it: 9000 ms in a document now 5000 ms long
    // becomes 5000. An earlier time stays.
    if (playback.PlayTimeMs() > playback.TotalTimeMs()) {
        playback.SetPlayTime(playback.TotalTimeMs());
        playback.UpdatePositionDisplays(false, true);
    }
}

void TMainDocuments::EditorBusyChanged(bool aEnabled)
{
    // Lowered for this one control update, which the editor itself caused, and raised straight
    // after; a return in between would leave it down.
    passEnableToEditor = false;
    window.UpdateControlStates(aEnabled);
    passEnableToEditor = true;
    if (!aEnabled && playback.Playing())
        playback.StopPlayback();
}

void TMainDocuments::EditorBeginLongOperation()
{
    window.Window().setEnabled(false);
    longOperationRunning = true;
    EnableEditors(false);
}

void TMainDocuments::EditorEndLongOperation()
{
    // Enabling the main window alone would not do: Qt keeps a widget disabled that was disabled by
    // its own call, as the editors were at the beginning.
    EnableEditors(true);
    longOperationRunning = false;
    window.Window().setEnabled(true);
}

void TMainDocuments::EditorActivated(TWavEditor& aSender)
{
    if (window.Closing())
        return;
    if (const int slot = EditorSlot(aSender); slot >= 0)
        SelectSlot(slot);
    // SelectSlot returns early for the current slot and otherwise binds with the former channels,
    // so the channels of this editor are set and bound here in either case.
    playback.SetChannels({aSender.IsChannelSelected(0), aSender.IsChannelSelected(1)});
    playback.BindSlotToPlayChain();
}

void TMainDocuments::EditorQuerySave(TWavEditor& aSender, bool& aCancel, bool& aKeepChanges)
{
    playback.StopAll();
    // These answers stand for an editor without a slot and for a document with nothing to save: go
    // on closing, drop nothing.
    aCancel = false;
    aKeepChanges = true;
    const int slot = EditorSlot(aSender);
    if (slot < 0)
        return;
    SelectSlot(slot);
    if (!documentSlots.CurrentSlot().NeedsSaving())
        return;
    switch (AskSaveChanges()) {
    case QMessageBox::Cancel:
        aCancel = true;
        break;
    case QMessageBox::No:
        aKeepChanges = false;
        break;
    default:
        break;   // the editor asks for the save next
    }
}

void TMainDocuments::EditorSave(TWavEditor& aSender, bool& aSuccess)
{
    // SaveDocument is given no slot, so the sender's has to be current before the call.
    if (const int slot = EditorSlot(aSender); slot >= 0)
        SelectSlot(slot);
    aSuccess = SaveDocument(false, true);
}
