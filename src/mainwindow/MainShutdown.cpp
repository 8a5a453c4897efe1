// The main window's end: the close query, the settings written on close, the watchdog that
// ends a close that does not finish, and the restart.
#include "mainwindow/MainForm.h"

#include "controls/SettingsNotWritten.h"
#include "devices/ArvEndSignal.h"
#include "devices/WavInp.h"
#include "foundation/ArvShutdownComputer.h"
#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainGenerator.h"
#include "mainwindow/MainRemote.h"
#include "mainwindow/MainTimer.h"
#include "mainwindow/WelcomeSound.h"
#include "mainwindow/WindowRoutines.h"
#include "samplestore/WavTmpTempFiles.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// A close that has not ended the program after this long ends it at once.
constexpr int CloseGraceMs = 5000;

}   // namespace

TMainForm::~TMainForm()
{
    tray.RemoveTrayIcon();
    if (welcomeSound)
        welcomeSound->Stop();
    if (RestartPending &&
        !QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-NOCHECKMULTI")}))
        std::fputs("aurivestra: the program could not be started again\n", stderr);
}

void TMainForm::closeEvent(QCloseEvent* aEvent)
{
    if (!FormCloseQuery()) {
        aEvent->ignore();
        return;
    }
    FormClose();
    aEvent->accept();
}

bool TMainForm::FormCloseQuery()
{
    tmrCloseTag = tmrClose->isActive() ? tmrCloseTag + tmrClose->interval() : 0;
    tmrClose->stop();
    bool canClose = true;
    if (!RestartPending) {
        // While a long operation runs its controls are disabled, and closing is refused silently.
        canClose = controlsEnabled;
        closing = canClose;
        if (canClose) {
            playback.StopAll();
            if (cfg.ReloadLastEditors)
                documents.SaveEditorHistory();
            displays->SaveExtraDisplayState();
            // Each editor asks about its own changes (and keeps its place); one that stays open
            // keeps the program open.
            documents.CloseAllEditors();
            canClose = !documents.AnyEditor();
        }
        if (canClose && !documents.Slots().EditorMode && documents.Slots().CurrentSlot().NeedsSaving()) {
            const int answer = documents.AskSaveChanges();
            canClose =
                answer == QMessageBox::No || (answer == QMessageBox::Yes && documents.SaveDocument(false, false));
        }
        closing = canClose;
    }
    if (cfg.SaveMDIPositions)
        WriteMDIPlacements(documents.EditorPlacements);
    if (!canClose) {
        tmrCloseTag = 0;
        return false;
    }
    MarkProgramClosing();
    if (splash)
        splash->close();
    tmrCheck->stop();
    peakTimer->stop();
    tmrClose->start();
    return true;
}

void TMainForm::FormClose()
{
    if (closed)
        return;
    if (windowPlaced) {
        QRect position = ToRect(cfg.Position);
        StoreFormRect(*this, position);
        cfg.Position = ToCfgRect(position);
        cfg.Maximized = isMaximized();
    }
    if (settingsLoaded)
        SaveConfigReported(this, cfg);
    // Only this copy's files: another copy may still be working with its own.
    DeleteOwnTempFiles(cfg.PathTemp);
    closed = true;
    // Closing the main window ends the program, whatever other windows are open.
    QCoreApplication::quit();
}

void TMainForm::CloseAfterPlayList()
{
    tmrCloseTag = 0;
    tmrClose->start();
}

void TMainForm::TmrCloseTimer()
{
    close();
    if (tmrCloseTag > CloseGraceMs)
        std::_Exit(0);
}

void TMainForm::PowerOffAfterRecording()
{
    // Every close question from here on passes without asking, as the system closes the program.
    ComputerShuttingDown = true;
    ::PowerOffComputer();
}
