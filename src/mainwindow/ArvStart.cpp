#include "mainwindow/ArvStart.h"

#include "controls/ArvCfgQtWindows.h"
#include "effects/EffectRegistration.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvCmdLine.h"
#include "help/HtmlHelp.h"
#include "help/HtmlHelpTxtRsc.h"
#include "mainwindow/ArvApplication.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/ProgramIcon.h"
#include "mainwindow/SingleInstance.h"
#include "platform/LowLatencyClient.h"

#include <cstdio>
#include <string>

void ApplyStartupSwitches()
{
    if (HasCmdLineSwitch("-H"))
        SetReadOnlyConfig(true);
    const bool helpDebug = HasCmdLineSwitch("-HELPDEBUG");
    if (helpDebug || HasCmdLineSwitch("-DEBUG"))
        SetDebugMode(true);
    if (helpDebug)
        SetHelpDebugMode(true);
    for (int divisor = 1; divisor <= 99; ++divisor) {
        if (HasCmdLineSwitch("-Z" + std::to_string(divisor))) {
            SetEditorZoomDivisor(divisor);
            break;
        }
    }
}

int RunHelpOnly(int& aArgc, char** aArgv)
{
    TArvApplication app(aArgc, aArgv);
    InstallQtCfgWindowSystem();
    TCfg cfg;
    LoadConfig(cfg);
    int language = GetAppLanguage();
    if (HasCmdLineSwitch("-L0"))
        language = 0;
    else if (HasCmdLineSwitch("-L1"))
        language = 1;
    THtmlHelp help(nullptr);
    THtmlHelpHandler& handler = help.Handler();
    handler.Language = language;
    char folder[8];
    std::snprintf(folder, sizeof folder, "Help%02d", language);
    handler.SetPath(QString::fromStdString(GetProgramFolder() + folder));
    handler.SetCaption(
        QString::fromStdString(ProductName() + " - " + HtmlHelp::CreateHelpTexts(language)->GetHelpText("Help")));
    handler.CanActiveX = !HasCmdLineSwitch("-X");
    app.installEventFilter(&help);
    help.ShowContent();
    // Without the web-browser control the page went to the desktop and nothing stays open.
    if (!handler.HelpWindow())
        return 0;
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}

bool OfferSettingsConversion(const TArvCfgConverterForm::TFolders& aFolders)
{
    TArvCfgConverterForm converter(nullptr, aFolders);
    return !converter.OldFilesExist() || converter.exec() == QDialog::Accepted;
}

int RunMainWindow(int& aArgc, char** aArgv)
{
    TArvApplication app(aArgc, aArgv);
    app.setApplicationName(QString::fromStdString(ProductName()));
    app.setWindowIcon(ProgramIcon());
    // Closing the main window ends the program; until it shows, the splash and the start-up
    // questions are the only windows, and closing them must not.
    app.setQuitOnLastWindowClosed(false);
    if (ReadWarnMultipleInstance() && !HasCmdLineSwitch("-I") && !HasCmdLineSwitch("-U") &&
        !HasCmdLineSwitch("-NOCHECKMULTI") && !CheckSingleInstance(AskDoubleInstance))
        return 0;
    if (!OfferSettingsConversion())
        return 1;
    RegisterEffects();
    int result = 0;
    {
        TMainForm mainForm;
        result = app.exec();
    }
    // A low-latency server that answered only after its client was given up on took that client
    // in late; it is closed before the process ends, rather than torn down by the exit under the
    // thread that is still closing it.
    AwaitClientWorkers(TLowLatencyClient::CloseTimeout);
    return result;
}
