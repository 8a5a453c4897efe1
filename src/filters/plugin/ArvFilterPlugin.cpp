/*
 * Binds a plug-in library to the window, opens the plug-in's set-up with a native window id as its
 * owner, and runs it over a range at the form's rate and channel layout. LoadPlugin must succeed
 * first, because Execute refuses to run without a loaded library.
 */
#include "filters/plugin/ArvFilterPlugin.h"

#include "foundation/ArvCfg.h"

#include <QApplication>
#include <QMessageBox>

TPluginFilterForm::TPluginFilterForm(QWidget* aOwner) : TFilterLiveForm(aOwner)
{
    setObjectName(QStringLiteral("PluginFilterForm"));
    engine.SetTexts(GeneralText("Processing").toStdString(), GeneralText("ScanningData").toStdString());
}

TPluginFilterForm::~TPluginFilterForm() = default;

bool TPluginFilterForm::LoadPlugin(const std::string& aPath)
{
    if (engine.Loaded())
        return true;
    // Cleared first, so that a successful retry does not leave the reason of an earlier failure
    // behind.
    loadFailure.clear();
    if (!engine.Load(TLoadedPlugins::Instance(), aPath, PluginConfigFileName(aPath, ".ini"), loadFailure))
        return false;
    const std::string name = engine.Name();
    setWindowTitle(QString::fromStdString(name.empty() ? aPath : name));
    return true;
}

uintptr_t TPluginFilterForm::ApplicationWindow() const
{
    // Without a parent the active window stands in; with neither, the plug-in gets 0.
    QWidget* top = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    return top ? uintptr_t(top->winId()) : 0;
}

bool TPluginFilterForm::Configure()
{
    std::optional<bool> confirmed = engine.Config(ApplicationWindow());
    if (!confirmed) {
        QMessageBox::information(this, windowTitle(), GeneralText("NoPluginConfigDialog"));
        confirmed = true;
    }
    return *confirmed;
}

void TPluginFilterForm::ConfigRT() { engine.ConfigRT(ApplicationWindow()); }

bool TPluginFilterForm::Execute()
{
    SetModified(false);
    if (!engine.Loaded())
        return RunRefused(TTaskResult::Failed("no plug-in is loaded"));
    return ExecuteRun(
        [this](TFilterRun& aRun) { return engine.Run(aRun, SampleRate(), Stereo(), Job.DocumentLength); });
}
