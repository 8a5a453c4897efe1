// The about box from the Help menu and as the splash of the start.
#include "mainwindow/MainForm.h"

#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvUtils.h"
#include "mainwindow/DlgAbout.h"

#include <QPushButton>
#include <QTimer>

void TMainForm::ShowSplash()
{
    auto* about = new TDlgAbout(nullptr);   // frees itself when it closes
    about->SetVersion(GetVersionText(), GetVersionSuffix());
    about->SetButtonsVisible(false);
    about->OKBtn->hide();
    about->setWindowFlag(Qt::WindowStaysOnTopHint);
    about->OnAboutClose = [this] { AboutClosed(); };
    about->show();
    splash = about;
    closeStartupInfoBoxTimer->start();
}

void TMainForm::AboutClosed()
{
    closeStartupInfoBoxTimer->stop();
    setEnabled(true);
    splash = nullptr;
    // The welcome ends at its next tick.
    if (welcomeTimer->isActive())
        welcomeTag = 99999;
}

void TMainForm::MnuHelpAboutClick()
{
    welcomeTimer->stop();
    if (splash)
        splash->close();
    auto* about = new TDlgAbout(this);   // frees itself when it closes
    about->SetVersion(GetVersionText(), GetVersionSuffix());
    std::vector<std::string> pluginNames;
    GetPluginFilterNames(&pluginNames);
    about->SetPluginFilterNames(std::move(pluginNames));
    about->OnAboutClose = [this] { AboutClosed(); };
    about->move(geometry().center() - about->rect().center());
    about->exec();
}
