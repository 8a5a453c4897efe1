/*
 * Runs the start wizard as a modal dialog and the guided wizard as a window that stays open beside
 * the program. ShowStartWizard clears the way, asks, and leaves the chosen command to a timer,
 * which calls RunStartWizardCommand. The guided wizard then reports its steps to
 * GuidedWizardAction, which passes them to the parts of the window and answers whether they
 * succeeded. The guidedWizard pointer tells whether one is running; it is set when the form is
 * created and cleared by GuidedWizardClosed. AddFileItem and BuildButton must both have run before
 * the entry and the button are used.
 */
#include "mainwindow/MainWizards.h"

#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "controls/WindowOnScreen.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorTrackProcessor.h"
#include "foundation/ArvCfg.h"
#include "mainwindow/ArvMainWizard.h"
#include "mainwindow/ArvWizard.h"
#include "mainwindow/MainAudioCD.h"
#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainMixer.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainRecorder.h"
#include "mainwindow/MainTrackProcessor.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"
#include "mainwindow/WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

constexpr int RunCommandDelayMs = 100;
constexpr int StartDialogAboveWizard = 30;
// The File menu's wizard entry marks that the guided wizard runs the level page's mixer.
constexpr int GuidedWizardOpen = 1;

// Lets closing windows repaint and hand back the activation between the steps before the start
// wizard; each close is over when it returns, so nothing is waited for.
void Settle() { QApplication::processEvents(); }

// Where a window at Rect goes to stay inside the work area Work.
QPoint InsideWork(const QRect& aRect, const QRect& aWork) { return FitFrameIntoArea(aRect, aWork).topLeft(); }

}   // namespace

TMainWizards::TMainWizards(TMainWindowLink& aWindow, TCfg& aCfg, const TParts& aParts,
                           std::function<bool()> aStartupComplete, std::function<void()> aRunMixerWizard)
    : QObject(&aWindow.Window()), window(aWindow), cfg(aCfg), parts(aParts),
      startupComplete(std::move(aStartupComplete)), runMixerWizard(std::move(aRunMixerWizard))
{
    // The guided wizard comes to the front with the program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState aState) {
        // The pointer is null while no guided wizard runs, so other activations pass without
        // effect.
        if (aState == Qt::ApplicationActive && guidedWizard)
            guidedWizard->PostRaise();
    });
}

void TMainWizards::AddFileItem(QMenu* aFile)
{
    mnuFileWizard = AddItem(aFile, "MnuFileWizard", "MnuFileWizard");
    connect(mnuFileWizard, &QAction::triggered, this, &TMainWizards::MnuFileWizardClick);
}

// Uses both controls unchecked, so it may be called only after AddFileItem and BuildButton.
void TMainWizards::Enable(bool aEnable)
{
    btnWizard->setEnabled(aEnable);
    mnuFileWizard->setEnabled(aEnable);
}

void TMainWizards::MnuFileWizardClick() { ShowStartWizard(true); }

void TMainWizards::BuildButton(QBoxLayout& aRow)
{
    btnWizard = new TVclxToolBarButton(aRow.parentWidget());
    btnWizard->setObjectName("BtnWizard");
    btnWizard->setText("#BtnWizard");
    btnWizard->setToolTip("#HintBtnWizard");
    aRow.addWidget(btnWizard);
    connect(btnWizard, &QAbstractButton::clicked, this, &TMainWizards::BtnWizardClick);
    // The menu belongs to the window, not to the button it opens under.
    btnWizardPopupMenu = new QMenu(&window.Window());
    btnWizardPopupMenu->setObjectName("BtnWizardPopupMenu");
    connect(AddItem(btnWizardPopupMenu, "MnuBtnWizardFile", "MnuFileWizard"), &QAction::triggered, this,
            &TMainWizards::MnuFileWizardClick);
    connect(AddItem(btnWizardPopupMenu, "MnuBtnWizardMixer", "MnuFileMixerWizard"), &QAction::triggered, this,
            [this] { runMixerWizard(); });
}

void TMainWizards::BtnWizardClick()
{
    // Opens at the button's lower left corner, in screen coordinates, and returns without waiting
    // for a choice.
    btnWizardPopupMenu->popup(btnWizard->mapToGlobal(QPoint(0, btnWizard->height())));
}

bool TMainWizards::ShowStartWizard(bool aFromMenu)
{
    // The command works as a switch: with a guided wizard open it only asks that one to close and
    // reports no choice. The pointer and the menu mark are reset in GuidedWizardClosed.
    if (guidedWizard) {
        guidedWizard->close();
        return false;
    }
    parts.Playback.StopAll();
    parts.Recorder.CloseRecorderWizard();
    // Called from the menu, the program may be in any state, so the mixer dialog and the editor
    // mode are dealt with first. Other callers skip this part and get the wizard straight away.
    if (aFromMenu) {
        parts.Displays.SaveExtraDisplayState();
        Settle();
        parts.Mixer.ShowMixerDialog(false, -2, mdpDevice, -2);
        Settle();
        if (parts.Documents.Slots().EditorMode)
            parts.Documents.SetEditorMode(false);
        Settle();
    }
    QWidget& form = window.Window();
    TArvMainWizardForm wizard(&form);
    wizard.SetShowOnStartup(cfg.Wizard);
    wizard.adjustSize();
    const QRect work = form.screen()->availableGeometry();
    const QMdiArea* mdiClient = window.MDIClient();
    // Until the start is complete the document area may not have its final place, so the wizard is
    // centred on the screen's work area instead.
    const QRect area = startupComplete() ? QRect(mdiClient->mapToGlobal(QPoint(0, 0)), mdiClient->size()) : work;
    const QSize size = wizard.frameGeometry().size();
    // Centring subtracts half the size from the middle: a 400 by 300 wizard over the point (960,
    // 540) starts at (760, 390). InsideWork then moves it if part of it would leave the work area.
    wizard.move(InsideWork(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), work));
    const bool confirmed = wizard.exec() == QDialog::Accepted;
    // The keys come back to this window, also where the start is still placing it.
    form.activateWindow();
    // A wizard that was not accepted counts as no command, whatever was selected in it.
    const TArvMainWizardCommand command = confirmed ? wizard.Command() : TArvMainWizardCommand::mwzNone;
    // The box counts whatever the ending: Esc keeps a changed choice too.
    if (wizard.GetShowOnStartup() != cfg.Wizard) {
        cfg.Wizard = wizard.GetShowOnStartup();
        SaveConfigReported(&form, cfg);
    }
    // The command runs from the event loop after this method has returned, when the modal wizard
    // is already destroyed. With this object as the context, the timer does nothing if the object
    // is gone by then.
    if (command != TArvMainWizardCommand::mwzNone)
        QTimer::singleShot(RunCommandDelayMs, this, [this, command] { RunStartWizardCommand(command); });
    // True says only that the wizard was accepted; its command has not run yet.
    return confirmed;
}

void TMainWizards::RunStartWizardCommand(TArvMainWizardCommand aCommand)
{
    switch (aCommand) {
    case TArvMainWizardCommand::mwzWizard:
        guidedWizard = new TArvWizardForm(&window.Window());
        // Both callbacks are in place before the form is shown, so no step or close can go
        // unanswered.
        guidedWizard->OnClose = [this] { GuidedWizardClosed(); };
        guidedWizard->OnAction = [this](TArvWizardAction aAction, int aParameter) {
            return GuidedWizardAction(aAction, aParameter);
        };
        guidedWizard->show();
        window.PostUpdateMenuChecks();
        mnuFileWizard->setProperty("Tag", GuidedWizardOpen);
        break;
    case TArvMainWizardCommand::mwzRecorder:
        parts.Recorder.ShowRecorderWizard();
        break;
    case TArvMainWizardCommand::mwzPlay:
        OpenAndPlay();
        break;
    case TArvMainWizardCommand::mwzEdit:
        OpenInEditor();
        break;
    case TArvMainWizardCommand::mwzTrack:
        parts.TrackProcessor.MnuTrkProNewClick();
        break;
    case TArvMainWizardCommand::mwzCD:
        // As the control bar's button: a button that is off (while another task runs) does nothing.
        parts.AudioCD.ClickAudioCDButton();
        break;
    case TArvMainWizardCommand::mwzNone:
        break;
    }
}

void TMainWizards::OpenAndPlay()
{
    if (parts.Documents.Slots().EditorMode)
        parts.Documents.SetEditorMode(false);
    // Played, not edited: the setting stays as it was afterwards.
    const bool openEditor = std::exchange(cfg.AutoOpenEditor, false);
    const bool loaded = parts.Documents.BtnLoadClick();
    cfg.AutoOpenEditor = openEditor;
    if (loaded)
        parts.Playback.PostPlay(false, 1);
}

void TMainWizards::OpenInEditor()
{
    // The load comes first, so a cancelled one leaves the mode as it was.
    if (parts.Documents.BtnLoadClick() && !parts.Documents.Slots().EditorMode)
        parts.Documents.SetEditorMode(true);
}

// Carries out one step of the guided wizard; the meaning of the parameter depends on the action.
// Steps that wait on an outcome, such as recording, saving or loading, return that outcome, while
// the others return true even if there was nothing to do.
bool TMainWizards::GuidedWizardAction(TArvWizardAction aAction, int aParameter)
{
    switch (aAction) {
    case TArvWizardAction::Mixer:
        // Without a mixer the step is passed over and still counts as done, so it does not hold up
        // the wizard.
        if (parts.Mixer.Mixer())
            parts.Mixer.ShowMixerDialog(aParameter == 1, -1, mdpDevice, -1);
        return true;
    case TArvWizardAction::Monitoring:
        if (parts.Mixer.Mixer()) {
            mnuFileWizard->setProperty("Tag", GuidedWizardOpen);
            parts.Recorder.SetRecordLevel(aParameter == 1);
        }
        return true;
    case TArvWizardAction::Record: {
        // Parameter 0 ends the recording step by stopping everything; any other value starts a
        // recording.
        if (aParameter == 0) {
            parts.Playback.StopAll();
            return true;
        }
        const QRect wizard = guidedWizard ? guidedWizard->frameGeometry() : window.Window().geometry();
        const QRect work = window.Window().screen()->availableGeometry();
        // The start dialog hands in its size and gets its position, centred above the wizard with
        // a gap of 30. With the wizard's top at 400 and a dialog 200 high, its top is 400 - 30 -
        // 200 = 170. Where that leaves the work area, InsideWork brings it back.
        const bool started = parts.Recorder.RunStartDialog([&](QSize aSize) {
            return InsideWork(QRect(QPoint(wizard.center().x() - aSize.width() / 2,
                                           wizard.top() - StartDialogAboveWizard - aSize.height()),
                                    aSize),
                              work);
        });
        // Leaving here comes before BtnNewClick, so a cancelled dialog creates no document.
        if (!started)
            return false;
        // The new document must exist before the recording starts, and the recorder's settings are
        // reset in between.
        parts.Documents.BtnNewClick();
        parts.Recorder.ResetRecorderSettings();
        parts.Recorder.StartRecording(false);
        // The recorder itself is asked, so a start that failed is reported as a failed step.
        return parts.Recorder.IsRecording();
    }
    case TArvWizardAction::SaveAs: {
        parts.Documents.MnuFileSaveAsClick();
        const TWav& wav = parts.Documents.Slots().CurrentSlot();
        // Success is read from the document, not from the dialog: changed audio or changed tags
        // that are still unsaved make the step fail.
        return !wav.Modified && !wav.TagsModified;
    }
    case TArvWizardAction::Load:
        return parts.Documents.BtnLoadClick();
    case TArvWizardAction::Edit:
        // A program already in editor mode is left alone, and its editor is not switched to the
        // wizard page.
        if (!parts.Documents.Slots().EditorMode) {
            parts.Documents.SetEditorMode(true);
            // The document just loaded or recorded goes on to its restoration.
            if (TWavEditor* editor = parts.Documents.SlotEditor(parts.Documents.Slots().Current))
                editor->ShowWizardPage();
        }
        return true;
    case TArvWizardAction::TrackProcessor: {
        // Zero or less acts as the track processor button and always succeeds. A positive value
        // needs an editor, so the editor mode is switched on first.
        if (aParameter <= 0) {
            parts.TrackProcessor.BtnTrackProcessorClick();
            return true;
        }
        if (!parts.Documents.Slots().EditorMode)
            parts.Documents.SetEditorMode(true);
        TWavEditor* editor = parts.Documents.SlotEditor(parts.Documents.Slots().Current);
        if (editor)
            editor->TrackProcessorMode().StartTrackProcessor(0);
        // No editor for the current slot, or a track processor that did not open, makes the step
        // fail.
        return editor && editor->TrackProcessorMode().Open();
    }
    }
    // Reached only by a value that none of the cases handles.
    return false;
}

void TMainWizards::GuidedWizardClosed()
{
    // Cleared first, so that the next ShowStartWizard opens the start wizard again instead of
    // closing this one. The form is not deleted here.
    guidedWizard = nullptr;
    mnuFileWizard->setProperty("Tag", 0);
    window.PostUpdateMenuChecks();
    parts.Displays.PostOpenExtraDisplays();
}
