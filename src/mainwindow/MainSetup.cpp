// The settings dialog on a copy of the settings, and what the window does with the copy it
// returns: ask for a restart where one is needed, else take the settings over and let the
// running program follow them; the audio configuration wizard on the settings themselves.
#include "mainwindow/MainForm.h"
#include "controls/WindowOnScreen.h"
#include "mainwindow/MainTimer.h"

#include "controls/KeptAbove.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "help/HtmlHelp.h"
#include "help/HtmlHelpHandler.h"
#include "mainwindow/MainCDPlayer.h"
#include "mainwindow/MainClientArea.h"
#include "mainwindow/MainDevices.h"
#include "mainwindow/MainMixer.h"
#include "mainwindow/MainSpeed.h"
#include "mainwindow/SetupChanges.h"
#include "mainwindow/SessionTimePanel.h"
#include "mainwindow/TempFileAdvice.h"
#include "platform/MP3Encoder.h"
#include "platform/ProcessPriority.h"
#include "samplestore/WavTmpDocument.h"
#include "setup/ArvAudioConfigWizard.h"
#include "setup/DlgSetup.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// A document name as long as the dialog takes it.
constexpr int MaxDocumentFileName = 255;
constexpr int NormalPriority = 1;

}   // namespace

const QWidget* TMainForm::KeptAboveWindow() const { return recorder.KeptAboveWindow(); }

bool TMainForm::ShowSetupDialog(int aInitialPage, bool aMainPagesFree, bool aAudioPagesFree)
{
    TDlgSetup dialog(this);
    OpenAboveKept(dialog, KeptAboveWindow());
    if (!startupComplete)
        PlaceWindowOnScreen(dialog,
                            QGuiApplication::primaryScreen()->availableGeometry().center() - dialog.rect().center());
    dialog.OpenMode = aInitialPage;
    dialog.AllMainPages = aMainPagesFree;
    dialog.AllAudioPages = aAudioPagesFree;
    dialog.Cfg = cfg;
    dialog.DocumentFileName =
        QString::fromStdString(documents.Slots().CurrentSlot().FileName).left(MaxDocumentFileName);
    dialog.MainPageIndex = setupPageIndices[0];
    dialog.AudioPageIndex = setupPageIndices[1];
    dialog.CodecPageIndex = setupPageIndices[2];
    const int result = dialog.exec();
    setupPageIndices = {dialog.MainPageIndex, dialog.AudioPageIndex, dialog.CodecPageIndex};
    if (result != QDialog::Accepted)
        return false;

    const TSetupChanges changes = SetupChangesOf(cfg, dialog.Cfg);
    if (changes.LanguageChanged &&
        QMessageBox::question(this, texts->Text("Question"), texts->Text("AskRestartProgram") + " ?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return true;   // nothing of the dialog is taken over
    ApplySettings(dialog.Cfg, changes);
    if (changes.LanguageChanged) {
        RestartPending = true;
        close();
        return true;
    }
    mainCDPlayer->UpdateCDPlayerChecks();
    recorder.ResetRecorderSettings();
    mainSpeed->MasterSpeedTrackBarChange();
    // The mixer follows a changed device by its name, on the side it shows.
    if (changes.DeviceChanged && cfg.Mixer) {
        const bool recording = !mainMixer->PlaySide();
        mainMixer->SelectMixerDeviceByName(devices->ChosenDeviceName(recording), recording);
    }
    UpdateInfoTexts();
    return true;
}

void TMainForm::ApplySettings(const TCfg& aNew, const TSetupChanges& aChanges)
{
    if (aChanges.EraseEditorHistory && !WriteEditorHistory({}))
        ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    const int priorityBefore = cfg.Priority;
    // The running record holds more than the file (the window's place): it is written when the
    // dialog changed a setting, and only then.
    const bool changed = !(cfg == aNew);
    cfg = aNew;
    mainTimer->SetWorkDir(cfg.PathRecorder);
    // Raising the priority needs a right the user may not have: the program then stays at normal.
    if (std::string why; cfg.Priority != priorityBefore && !SetProcessPriority(cfg.Priority, why)) {
        QMessageBox::warning(this, windowTitle(),
                             texts->Text("PriorityRefused") + "\n\n" + QString::fromStdString(why));
        cfg.Priority = NormalPriority;
        SetProcessPriority(cfg.Priority, why);
    }
    if (changed)
        SaveConfigReported(this, cfg);
    ApplyBackgroundColor();
    if (aChanges.BackgroundChanged)
        clientArea->PictureChanged();
    help->Handler().FormStyleOnTop = cfg.HelpOnTop;
    LoadMP3EncoderDll(0);
    if (!CheckTempFileAdvice(this, cfg, *texts)) {
        close();
        return;
    }
    if (aChanges.LanguageChanged)
        return;
    for (int slot = 0; slot < TDocumentSlots::Count; ++slot)
        if (TWavEditor* editor = documents.SlotEditor(slot)) {
            editor->ReloadColors();
            editor->UpdateCaption();
            editor->ApplyConfigAgain();
        }
    if (aChanges.SessionTimeChanged) {
        sessionTimePanel->ShowClocks(cfg.SessionTime);
        if (cfg.SessionTime)
            sessionTimePanel->UpdateClocks(QDateTime::currentDateTime());
    }
    if (aChanges.MasterPanelChanged) {
        // The panel is built again as the settings now want it: a mixer switched off lets the
        // sound card go (its dialog with it), one switched on is opened.
        const bool shown = btnMaster->Down();
        btnMaster->SetDown(false);
        BtnMasterClick(false);
        btnMaster->SetDown(shown);
        BtnMasterClick(false);
        UpdateControlStates(controlsEnabled);
    }
    if (aChanges.DriverModeChanged) {
        playback.StopAll();
        CreateDevices();
    }
    devices->UpdateButtons();
}

bool TMainForm::RunAudioConfigWizard()
{
    const uint8_t kindBefore = cfg.DriverMode;
    const bool mixerBefore = cfg.Mixer;
    if (!ExecuteAudioConfigWizard(this, cfg))
        return false;
    cfg.DeviceWizardOk = true;
    SaveConfigReported(this, cfg);
    // The main devices follow a new kind at once, as after the settings dialog.
    if (cfg.DriverMode != kindBefore) {
        playback.StopAll();
        CreateDevices();
    }
    recorder.ResetRecorderSettings();
    devices->UpdateButtons();
    // A mixer switched on or off shows at once; the wizard may also have chosen other mixer
    // devices, which the side now marked takes up.
    if (cfg.Mixer != mixerBefore && masterPanel->isVisibleTo(this))
        mainMixer->Rebuild();
    mainMixer->FollowMarkedSide();
    return true;
}

void TMainForm::MnuFileMixerWizardClick()
{
    playback.StopAll();
    RunAudioConfigWizard();
}
