#pragma once
// The window of one of the program's own filter plug-ins: it binds the library, shows the
// plug-in's set-up and runs it offline over a range with the filter window's progress panel; its
// live face opens the set-up beside the live engine the registry makes (PluginLiveEngine).
// TFilterPluginEngine does the work; the library stays loaded for the whole program, so several
// windows and engines share it.
#include "filters/base/ArvFilterLiveForm.h"
#include "filterengines/plugin/ArvFilterPluginEngine.h"

#include <string>

class TPluginFilterForm : public TFilterLiveForm {
    Q_OBJECT
public:
    explicit TPluginFilterForm(QWidget* aOwner = nullptr);
    ~TPluginFilterForm() override;

    // The plug-in keeps its own settings in its settings file.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override {}
    void SaveSettings(TCustomIniFile& aIni, const std::string& aSection) override {}
    std::string GetSectionName() const override { return {}; }
    int32_t GetSampleDelay() const override { return engine.SampleDelay(); }
    // The plug-in's own set-up; without one an information box, which counts as confirmed.
    bool Configure() override;
    bool Execute() override;
    // No engine without this window (MakeEngine stays empty): a plug-in library has no instances,
    // one state for all its users, and is called on the window thread only (FilterPluginExports.h).

    // Binds the library at Path from the plug-in folders (a second call does nothing); false
    // with LoadFailure telling why.
    virtual bool LoadPlugin(const std::string& aPath);
    const std::string& LoadFailure() const { return loadFailure; }
    virtual bool IsRealTime() const { return engine.IsRealTime(); }
    virtual bool Is32Bit() const { return engine.Samples() != TFilterPluginSamples::Int16; }
    virtual bool IsFloat() const { return engine.Samples() == TFilterPluginSamples::Float; }
    virtual std::string GetShortName() const { return engine.ShortName(); }
    virtual std::string GetName() const { return engine.Name(); }
    virtual std::string GetVersionText() const { return engine.VersionText(); }
    virtual void ConfigRT();
    virtual void ConfigRTClose() { engine.ConfigRTClose(); }
    // The live set-up, placed at Left, Top.
    void ShowRealTimeAt(int aLeft, int aTop) override
    {
        move(aLeft, aTop);
        ConfigRT();
    }
    bool ShowSetup() override
    {
        ConfigRT();
        return true;
    }
    virtual void SetParameter(int32_t aIndex, int32_t aValue) { engine.SetParameter(aIndex, aValue); }
    virtual int32_t GetParameter(int32_t aIndex) { return engine.GetParameter(aIndex); }

    const TFilterPluginEngine& Engine() const { return engine; }
    // The library keeps one set of settings for all its users: what this window's set-up sets,
    // the live engine of the same library hears.
    bool EditRunning(TLiveEngine&) override { return true; }

protected:
    void SetLoadFailure(std::string aWhy) { loadFailure = std::move(aWhy); }

private:
    // The native id of the program's main window, handed to the plug-in's set-up.
    uintptr_t ApplicationWindow() const;

    TFilterPluginEngine engine;
    std::string loadFailure;
};
