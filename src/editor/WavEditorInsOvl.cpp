// The editor's insert and overlay with fades: the source (a file, the clipboard or another
// editor's selection), the window that places it, and the run over the document.
#include "editor/WavEditor.h"
#include "controls/WindowOnScreen.h"
#include "editor/WavEditorVolumePage.h"

#include "controls/MenuStyler.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvClipBoard.h"
#include "editor/ArvEditorDlgInsOvl.h"
#include "editor/ArvUndo.h"
#include "editor/InsOvlPreview.h"
#include "editor/InsOvlRoutines.h"
#include "audiofiles/ArvLoadSave.h"
#include "devices/WavIOFactory.h"
#include "filedialogs/WavOpenDialog.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgDevices.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvUtils.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>

namespace {

// The overlay's progress on the status line; a cancel in the progress window stops it.
class TStatusProgress final : public TProgressSink {
public:
    explicit TStatusProgress(TWavEditor& aEditor) : editor(aEditor) {}
    // Events run before the cancel state is read, so a cancel clicked during this very report
    // already ends the overlay. Because any event may be handled here, InsertOrOverlay switches
    // the controls off before the run starts.
    bool Report(const TTaskProgress& aProgress) override
    {
        editor.ShowStatus(std::string(aProgress.Text), aProgress.Percent);
        QCoreApplication::processEvents();
        return !editor.IsCancelled();
    }

private:
    TWavEditor& editor;
};

// The preview's needle on the insert window, whose events run between the blocks.
class TWindowPreviewHost final : public TInsOvlPreviewHost {
public:
    // The abort flag is held by reference: SetAbortFlag changes it while KeepPlaying is handling
    // events, and a copy taken here would never show that. Both the window and the flag must
    // outlive the host.
    TWindowPreviewHost(TWavEditorDlgInsOvl& aWindow, const bool& aAbort) : window(aWindow), abort(aAbort) {}
    // Moves the needle, lets events run for the wait, and only then decides. A stop click, a new
    // start or a closed window during the wait therefore ends the playing at this block. The wait
    // is narrowed to 16 bits, so it must stay within 0 to 65535 ms.
    bool KeepPlaying(int64_t aNeedle, int aWaitMs) override
    {
        window.SetPreviewNeedle(aNeedle);
        ProcessMessagesSleep(uint16_t(aWaitMs));
        return !abort && window.isVisible();
    }

private:
    TWavEditorDlgInsOvl& window;
    const bool& abort;
};

}   // namespace

// Without a handler the list is empty, and BtnInsOvlEditorClick then shows no menu.
std::vector<TWavEditor*> TWavEditor::OtherEditors() const
{
    return Callbacks.OnOtherEditors ? Callbacks.OnOtherEditors(*this) : std::vector<TWavEditor*>{};
}

// Fills the window from the document and the source, runs it modally and returns true when it was
// accepted. The choices stay in the window, where InsOvlSettings reads them afterwards. The window
// gets plain pointers to both stores, so the source must stay alive until this returns, and on
// through InsertOrOverlay if that follows.
bool TWavEditor::ShowInsOvlDialog(QWidget* aButton, const QString& aTitle, bool aCentred, bool aCanChangeMode,
                                  bool aOverlayMode, const TInsOvlSource& aSource)
{
    // The window is made once and used again for each later insert, so whatever depends on the
    // document or the source has to be set anew below, or values of the previous call would
    // remain.
    if (!insOvlDialog)
        insOvlDialog = new TWavEditorDlgInsOvl(this);
    TWavEditorDlgInsOvl& dlg = *insOvlDialog;
    dlg.SetOverlayVolumeMode(volumePage->VolumeMode() == 1 ? volDB : volPercent);
    // The size must be settled before placing, since centring uses it: with the main window's
    // centre at (800, 500) and a window of 400 by 300, the top left corner goes to (600, 350).
    dlg.adjustSize();
    if (aCentred) {
        const QRect main = window()->frameGeometry();
        PlaceWindowOnScreen(dlg, main.center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    } else {
        dlg.PlaceAt(aButton->mapToGlobal(QPoint(0, aButton->height())));
    }
    dlg.SetOverlayMode(aOverlayMode);
    dlg.SetCanChangeOverlayMode(aCanChangeMode);
    dlg.SetFrequency(Wav->Frequency);
    dlg.SetWavTitle(windowTitle());
    dlg.WavBufStereo = Wav->Stereo;
    dlg.WavBuf = Wav->Store.get();
    dlg.WavBufSize = Wav->NumSamples;
    dlg.SetInsTitle(aTitle);
    dlg.InsBuf = aSource.Store;
    dlg.InsBufSize = aSource.Size;
    dlg.InsBufOffset = aSource.Offset;
    dlg.InsBufStereo = aSource.Stereo;
    dlg.SetSampleMode(!TimeMode());
    dlg.SetInsPosition(waveView->CursorFrame());
    dlg.OnStartPreview = [this] { StartInsOvlPreview(); };
    dlg.OnStopPreview = [this] { SetAbortFlag(); };
    return dlg.exec() == QDialog::Accepted;
}

// Reads the window's present choices into a value of its own. The preview and the final run both
// come through here, so they work from the same set. The window must exist, which means
// ShowInsOvlDialog has to come first.
TInsOvlSettings TWavEditor::InsOvlSettings() const
{
    const TWavEditorDlgInsOvl& dlg = *insOvlDialog;
    TInsOvlSettings settings;
    settings.Position = dlg.InsPosition();
    settings.TopGap = dlg.TopGap();
    settings.EndGap = dlg.EndGap();
    settings.FadeLog = dlg.FadeLog();
    settings.MakeLonger = dlg.OverlayFileMakeLonger();
    settings.Volume = dlg.OverlayVolume();
    settings.CrossFade = dlg.OverlayVolumeCrossFade();
    settings.Mono = dlg.OverlayMono();
    // A channel takes part only if it is selected in the editor and also ticked in the window:
    // with both selected and MixChannel(1) off, the result is {true, false}.
    for (int ch = 0; ch < 2; ++ch)
        settings.Channels[size_t(ch)] = IsChannelSelected(ch) && dlg.MixChannel(ch);
    return settings;
}

// Queued, so the window's click handler returns first and the preview, which handles events itself
// while it plays, does not run inside it.
void TWavEditor::StartInsOvlPreview()
{
    QMetaObject::invokeMethod(this, &TWavEditor::WMInsOvlPreview, Qt::QueuedConnection);
}

// Dropping the pending restart matters as much as the abort: otherwise a stop that follows a
// second start would end the current run, and the loop in WMInsOvlPreview would begin another.
void TWavEditor::SetAbortFlag()
{
    AbortFlag = true;
    insOvlPreviewAgain = false;
}

void TWavEditor::WMInsOvlPreview()
{
    // A start while a preview still plays (its stop not yet through) ends that one first; this
    // call is then already on the stack below, and it starts the new one.
    if (insOvlPreviewRunning) {
        AbortFlag = true;
        insOvlPreviewAgain = true;
        return;
    }
    insOvlPreviewRunning = true;
    do {
        // Both flags are cleared before the run, not after it, so that a request arriving while it
        // plays is still there when the loop's condition is tested.
        insOvlPreviewAgain = false;
        AbortFlag = false;
        RunInsOvlPreview();
    } while (insOvlPreviewAgain);
    insOvlPreviewRunning = false;
}

void TWavEditor::RunInsOvlPreview()
{
    TWavEditorDlgInsOvl& dlg = *insOvlDialog;
    // The start was queued, so the window may have been closed before it got here.
    if (!dlg.isVisible())
        return;
    const TInsOvlSource source{dlg.InsBuf, dlg.InsBufOffset, dlg.InsBufSize, dlg.InsBufStereo};
    // The settings are read once, at the start; a control changed while the preview plays is heard
    // only after a new start.
    const TInsOvlResult result(*Wav, source, InsOvlSettings(), dlg.OverlayMode());
    const auto fail = [&](const std::string& aWhy) {
        const std::string device = GetPlaybackDeviceName(Cfg->PlaybackDevice, Cfg->DriverMode);
        dlg.ShowPreviewFailure(QString::fromStdString(device), QString::fromStdString(aWhy));
    };
    const std::unique_ptr<TWavOut> out = TWavIOFactory::CreateOutput(TWavIOFactoryType(Cfg->DriverMode));
    if (!out) {
        fail("no output device of this kind is available");
        return;
    }
    out->SetWindow(this);
    TWindowPreviewHost host(dlg, AbortFlag);
    const TTaskResult played = PlayInsOvlPreview(*out, {Cfg->PlaybackDevice, Cfg->PlayBits}, Wav->Frequency, result,
                                                 dlg.PreviewNeedle(), host);
    // A failure is shown with its reason, and a preview that played to its end puts the window
    // back to its stopped state. With any other outcome the window is left as it is.
    if (played == TTaskOutcome::Failed)
        fail(played.Reason());
    else if (played == TTaskOutcome::Done)
        dlg.StopPreview();
}

// Carries out what the window was set to, so it needs a ShowInsOvlDialog that was accepted. An
// overlay mixes into the existing frames, an insert makes room for new ones. Nothing returns early
// once the controls are off, so they come back and the end of the long operation is announced
// after a failure too.
void TWavEditor::InsertOrOverlay(bool aOverlay, const char* aCaptionKey, const TInsOvlSource& aSource)
{
    const TInsOvlSettings settings = InsOvlSettings();
    // With Undo at 0 the step gets a null store. The view's limits are taken now, before the run
    // can move them.
    const TInsOvlUndo step{Cfg->Undo >= 1 ? undo.get() : nullptr, waveView->GetViewStart(), waveView->GetViewStop()};

    UpdateControls(false);
    Notify(Callbacks.OnBeginLongOperation);
    TRangeJob job = RangeJob();
    const int64_t length = Wav->NumSamples;
    TRangeResult result;
    if (aOverlay) {
        TStatusProgress progress(*this);
        result = OverlayWithFades(*Wav, aSource, settings, step, texts->GetText(aCaptionKey) + " ...", progress, job);
        ShowStatus({}, 0);
        Wav->Store->Flush();
        // An overlay may lengthen the document when the settings allow it, say from 1000 to 1200
        // frames. Only then do the view's length, the position and the listeners need an update;
        // otherwise a redraw is enough.
        if (Wav->NumSamples != length) {
            waveView->SetNumSamples(Wav->NumSamples);
            NotifyPosition();
            Notify(Callbacks.OnLengthChanged);
        }
        waveView->RedrawWave();
    } else {
        const TInsertPlan plan = PlanInsert(length, aSource.Size, settings);
        // If the plan adds no frame, neither the view nor the document is touched.
        if (plan.Inserted() >= 1) {
            // The view is readied for the planned number of frames before any is written. After a
            // complete run FinishInsert gets the number really inserted; after a cancelled or
            // failed one the view is set back to the length the document actually has.
            PrepareViewForInsert(plan.Inserted());
            result = InsertWithFades(*Wav, aSource, settings, step, job);
            if (result.Task == TTaskOutcome::Done)
                FinishInsert(plan.Start, result.Frames);
            else
                waveView->SetNumSamples(Wav->NumSamples);
        }
    }
    if (result.Task == TTaskOutcome::Failed)
        ShowFailure(result.Task.Reason());
    UpdateControls(true);
    Notify(Callbacks.OnEndLongOperation);
}

// The only source for which the window lets the user switch between insert and overlay, so the
// mode is read back from it and not taken from the radio buttons.
void TWavEditor::InsOvlFromClipBoard(QWidget* aButton, bool aCentred)
{
    if (!ClipboardHolds())
        return;
    // The source points into the clipboard's own buffer, not at a copy, so the clipboard must not
    // change before the run is over.
    const TInsOvlSource source{&ClipBoard->Buffer(), 0, ClipBoard->Length(), ClipBoard->Stereo()};
    if (!ShowInsOvlDialog(aButton, texts->Text("clipboard"), aCentred, true, !ui.rbInsertFadeData->isChecked(), source))
        return;
    const bool overlay = insOvlDialog->OverlayMode();
    (overlay ? ui.rbOverlayFadeData : ui.rbInsertFadeData)->setChecked(true);
    // A failed write of the setting is only reported; the insert or overlay goes on.
    if (isVisible() && Bound && !WriteEditorBool("ExtraOverlayMode", overlay))
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    GoToPage(TEditorPage::Editor);
    InsertOrOverlay(overlay, "OverlayClipBoard", source);
}

void TWavEditor::BtnInsOvlClipBoardClick() { InsOvlFromClipBoard(ui.BtnInsOvlClipBoard, false); }

void TWavEditor::BtnSpecialPasteClick() { InsOvlFromClipBoard(ui.BtnSpecialPaste, true); }

void TWavEditor::BtnInsOvlEditorClick()
{
    ui.SelectEditorPopupMenu->clear();
    const bool overlay = ui.rbOverlayFadeData->isChecked();
    for (TWavEditor* other : OtherEditors()) {
        QAction* item = ui.SelectEditorPopupMenu->addAction(other->windowTitle());
        // The menu is shown without waiting, so the other editor may be closed before an entry is
        // chosen. The guarded pointer is then null and the entry does nothing.
        const QPointer<TWavEditor> target(other);
        connect(item, &QAction::triggered, this, [this, target, overlay] {
            if (target)
                InsOvlFromEditor(*target, overlay);
        });
    }
    if (ui.SelectEditorPopupMenu->isEmpty())
        return;
    if (MenuStyler)
        MenuStyler->StyleMenu(ui.SelectEditorPopupMenu);
    ui.SelectEditorPopupMenu->popup(ui.BtnInsOvlEditor->mapToGlobal(QPoint(0, ui.BtnInsOvlEditor->height())));
}

// Equal rates pass without a question. Otherwise the user decides: for a 44100 source and a 48000
// document the text names 44100 first, then 48000. Nothing is resampled here.
bool TWavEditor::AcceptSourceRate(int aRate)
{
    if (aRate == Wav->Frequency)
        return true;
    const QString text = texts->Text("QueryInsertOtherRate")
                             .replace("%1", QString::number(aRate))
                             .replace("%2", QString::number(Wav->Frequency));
    return QMessageBox::question(this, windowTitle(), text) == QMessageBox::Yes;
}

void TWavEditor::InsOvlFromEditor(TWavEditor& aOther, bool aOverlay)
{
    TWav& other = *aOther.Wav;
    int64_t start = 0, stop = other.NumSamples - 1;
    if (aOther.HasSelection())
        aOther.GetSelection(start, stop);
    // Both ends are inclusive, so a selection from 100 to 199 gives 100 frames. An empty document
    // gives 0 to -1, size 0, and is turned away before any question or window appears.
    const TInsOvlSource source{other.Store.get(), start, stop - start + 1, other.Stereo};
    if (source.Size < 1 || !AcceptSourceRate(other.Frequency) ||
        !ShowInsOvlDialog(ui.BtnInsOvlEditor, aOther.windowTitle(), false, false, aOverlay, source))
        return;
    GoToPage(TEditorPage::Editor);
    InsertOrOverlay(aOverlay, "OverlayEditor", source);
}

void TWavEditor::BtnInsOvlFileClick()
{
    const std::string file = ChooseInsertFile();
    if (!file.empty())
        InsOvlFromFile(file, !ui.rbInsertFadeData->isChecked());
}

// Returns an empty string when nothing was chosen. The dialog starts in the folder from
// ReadLoadPath, failing that in the one last used here, and failing that in PathLoad.
std::string TWavEditor::ChooseInsertFile()
{
    TWavOpenDialog dialog(this);
    dialog.SetLanguage(GetAppLanguage());
    std::string folder = ReadLoadPath();
    if (folder.empty())
        folder = insertFileFolder.empty() ? Cfg->PathLoad : insertFileFolder;
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(QString::fromStdString(folder));
    dialog.setNameFilter(QStringLiteral("*.wav *.arv *.mp3"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().front();
    insertFileFolder = QFileInfo(file).absolutePath().toStdString();
    return file.toStdString();
}

// The file's store belongs to this call. That is enough, because the modal window and the run both
// finish before it returns.
void TWavEditor::InsOvlFromFile(const std::string& aFileName, bool aOverlay)
{
    // The file is read when its frames are first needed, through a store of its own in memory.
    TWav file;
    InitWav(nullptr, file, "", 44100, 16, true, 1, 1, true);
    std::unique_ptr<TWavLoad> loader;
    std::string why;
    // The frame count is asked while the loader is still held here; further down it is moved into
    // the store and must not be used again.
    const bool opened = OpenAudioFile(aFileName, file, loader, &why) == OpenOk && loader && loader->NumSamples() > 0;
    if (!opened) {
        if (!why.empty())
            ShowFailure(why);
        return;
    }
    const TSampleBufferSettings inMemory{};
    if (OpenSampleBuffer(*file.Store, std::move(loader), inMemory) && AcceptSourceRate(file.Frequency)) {
        const TInsOvlSource source{file.Store.get(), 0, file.NumSamples, file.Stereo};
        const QString title = QFileInfo(QString::fromStdString(aFileName)).fileName();
        if (ShowInsOvlDialog(ui.BtnInsOvlFile, title, false, false, aOverlay, source)) {
            GoToPage(TEditorPage::Editor);
            InsertOrOverlay(aOverlay, "OverlayFile", source);
        }
    }
}
