// The start wizard and the guided wizard: the start wizard's choice run a moment after it closed,
// and the main window's answers to the guided wizard's steps.
#include "mainwindow/MainForm.h"

#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "controls/WindowOnScreen.h"
#include "editor/WavEditor.h"
#include "mainwindow/ArvMainWizard.h"
#include "mainwindow/ArvWizard.h"
#include "mainwindow/MainAudioCD.h"
#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainMixer.h"
#include "mainwindow/MainTrackProcessor.h"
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
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

constexpr int RunCommandDelayMs = 100;
constexpr int StartDialogAboveWizard = 30;
// The File menu's wizard entry marks that the guided wizard runs the level page's mixer.
constexpr int GuidedWizardOpen = 1;

// Lets closing windows settle between the steps before the start wizard.
void Settle()
{
    QApplication::processEvents();
    QThread::msleep(1);
}

// Where a window at Rect goes to stay inside the work area Work.
QPoint InsideWork(const QRect& aRect, const QRect& aWork) { return FitFrameIntoArea(aRect, aWork).topLeft(); }

}   // namespace

void TMainForm::MnuFileWizardClick() { ShowStartWizard(true); }

void TMainForm::BuildWizardButton(QBoxLayout& aRow)
{
    btnWizard = new TVclxToolBarButton(aRow.parentWidget());
    btnWizard->setObjectName("BtnWizard");
    btnWizard->setText("#BtnWizard");
    btnWizard->setToolTip("#HintBtnWizard");
    aRow.addWidget(btnWizard);
    connect(btnWizard, &QAbstractButton::clicked, this, &TMainForm::BtnWizardClick);
    btnWizardPopupMenu = new QMenu(this);
    btnWizardPopupMenu->setObjectName("BtnWizardPopupMenu");
    connect(AddItem(btnWizardPopupMenu, "MnuBtnWizardFile", "MnuFileWizard"), &QAction::triggered, this,
            &TMainForm::MnuFileWizardClick);
    connect(AddItem(btnWizardPopupMenu, "MnuBtnWizardMixer", "MnuFileMixerWizard"), &QAction::triggered, this,
            &TMainForm::MnuFileMixerWizardClick);
}

void TMainForm::BtnWizardClick() { btnWizardPopupMenu->popup(btnWizard->mapToGlobal(QPoint(0, btnWizard->height()))); }

bool TMainForm::ShowStartWizard(bool aFromMenu)
{
    if (guidedWizard) {
        guidedWizard->close();
        return false;
    }
    playback.StopAll();
    recorder.CloseRecorderWizard();
    if (aFromMenu) {
        displays->SaveExtraDisplayState();
        Settle();
        mainMixer->ShowMixerDialog(false, -2, mdpDevice, -2);
        Settle();
        if (documents.Slots().EditorMode)
            documents.SetEditorMode(false);
        Settle();
    }
    TArvMainWizardForm wizard(this);
    wizard.SetShowOnStartup(cfg.Wizard);
    wizard.adjustSize();
    const QRect work = screen()->availableGeometry();
    const QRect area = startupComplete ? QRect(mdiClient->mapToGlobal(QPoint(0, 0)), mdiClient->size()) : work;
    const QSize size = wizard.frameGeometry().size();
    wizard.move(InsideWork(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), work));
    const bool confirmed = wizard.exec() == QDialog::Accepted;
    // The keys come back to this window, also where the start is still placing it.
    activateWindow();
    const TArvMainWizardCommand command = confirmed ? wizard.Command() : TArvMainWizardCommand::mwzNone;
    // The box counts whatever the ending: Esc keeps a changed choice too.
    if (wizard.GetShowOnStartup() != cfg.Wizard) {
        cfg.Wizard = wizard.GetShowOnStartup();
        SaveConfigReported(this, cfg);
    }
    if (command != TArvMainWizardCommand::mwzNone)
        QTimer::singleShot(RunCommandDelayMs, this, [this, command] { RunStartWizardCommand(command); });
    return confirmed;
}

void TMainForm::RunStartWizardCommand(TArvMainWizardCommand aCommand)
{
    switch (aCommand) {
    case TArvMainWizardCommand::mwzWizard:
        guidedWizard = new TArvWizardForm(this);
        guidedWizard->OnClose = [this] { GuidedWizardClosed(); };
        guidedWizard->OnAction = [this](TArvWizardAction aAction, int aParameter) {
            return GuidedWizardAction(aAction, aParameter);
        };
        guidedWizard->show();
        PostUpdateMenuChecks();
        mnuFileWizard->setProperty("Tag", GuidedWizardOpen);
        break;
    case TArvMainWizardCommand::mwzRecorder:
        recorder.ShowRecorderWizard();
        break;
    case TArvMainWizardCommand::mwzPlay:
        OpenAndPlay();
        break;
    case TArvMainWizardCommand::mwzEdit:
        OpenInEditor();
        break;
    case TArvMainWizardCommand::mwzTrack:
        trackProcessor->MnuTrkProNewClick();
        break;
    case TArvMainWizardCommand::mwzCD:
        StartAudioCD();
        break;
    case TArvMainWizardCommand::mwzNone:
        break;
    }
}

void TMainForm::OpenAndPlay()
{
    if (documents.Slots().EditorMode)
        documents.SetEditorMode(false);
    // Played, not edited: the setting stays as it was afterwards.
    const bool openEditor = std::exchange(cfg.AutoOpenEditor, false);
    const bool loaded = documents.BtnLoadClick();
    cfg.AutoOpenEditor = openEditor;
    if (loaded)
        playback.PostPlay(false, 1);
}

void TMainForm::StartAudioCD()
{
    // As the control bar's button: a button that is off (while another task runs) does nothing.
    audioCD->ClickAudioCDButton();
}

void TMainForm::OpenInEditor()
{
    if (documents.BtnLoadClick() && !documents.Slots().EditorMode)
        documents.SetEditorMode(true);
}

bool TMainForm::GuidedWizardAction(TArvWizardAction aAction, int aParameter)
{
    switch (aAction) {
    case TArvWizardAction::Mixer:
        if (mainMixer->Mixer())
            mainMixer->ShowMixerDialog(aParameter == 1, -1, mdpDevice, -1);
        return true;
    case TArvWizardAction::Monitoring:
        if (mainMixer->Mixer()) {
            mnuFileWizard->setProperty("Tag", GuidedWizardOpen);
            recorder.SetRecordLevel(aParameter == 1);
        }
        return true;
    case TArvWizardAction::Record: {
        if (aParameter == 0) {
            playback.StopAll();
            return true;
        }
        const QRect wizard = guidedWizard ? guidedWizard->frameGeometry() : geometry();
        const QRect work = screen()->availableGeometry();
        const bool started = recorder.RunStartDialog([&](QSize aSize) {
            return InsideWork(QRect(QPoint(wizard.center().x() - aSize.width() / 2,
                                           wizard.top() - StartDialogAboveWizard - aSize.height()),
                                    aSize),
                              work);
        });
        if (!started)
            return false;
        documents.BtnNewClick();
        recorder.ResetRecorderSettings();
        recorder.StartRecording(false);
        return recorder.IsRecording();
    }
    case TArvWizardAction::SaveAs: {
        documents.MnuFileSaveAsClick();
        const TWav& wav = documents.Slots().CurrentSlot();
        return !wav.Modified && !wav.TagsModified;
    }
    case TArvWizardAction::Load:
        return documents.BtnLoadClick();
    case TArvWizardAction::Edit:
        if (!documents.Slots().EditorMode) {
            documents.SetEditorMode(true);
            // The document just loaded or recorded goes on to its restoration.
            if (TWavEditor* editor = documents.SlotEditor(documents.Slots().Current))
                editor->ShowWizardPage();
        }
        return true;
    case TArvWizardAction::TrackProcessor: {
        if (aParameter <= 0) {
            trackProcessor->BtnTrackProcessorClick();
            return true;
        }
        if (!documents.Slots().EditorMode)
            documents.SetEditorMode(true);
        TWavEditor* editor = documents.SlotEditor(documents.Slots().Current);
        if (editor)
            editor->StartTrackProcessor(0);
        return editor && editor->TrackProcessorOpen();
    }
    }
    return false;
}

void TMainForm::GuidedWizardClosed()
{
    guidedWizard = nullptr;
    mnuFileWizard->setProperty("Tag", 0);
    PostUpdateMenuChecks();
    displays->PostOpenExtraDisplays();
}
