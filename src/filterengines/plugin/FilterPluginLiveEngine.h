#pragma once
// One of the program's own plug-ins as a live effect: playback, the recorder's slots and the
// plug-in list run it block by block. Its window only opens the plug-in's own set-up, whose
// settings the library keeps for all its users, this engine among them.
#include "filterengines/base/LiveEngine.h"
#include "filterengines/plugin/ArvFilterPluginEngine.h"

#include <cstdint>
#include <span>
#include <string>

class TFilterPluginLiveEngine final : public TLiveEngine {
public:
    // Binds the library at Path with its settings file Config; false with Why when it is refused
    // or lacks Process.
    bool Load(TLoadedPlugins& aPlugins, const std::string& aPath, const std::string& aConfigFile, std::string& aWhy)
    {
        return engine.Load(aPlugins, aPath, aConfigFile, aWhy);
    }

    void SetSampleRate(int32_t aValue) override { rate = aValue; }
    void SetStereo(bool aValue) override { stereo = aValue; }
    void ResetRealTime() override { engine.BeginProcess(rate, stereo); }
    void EndRealTime() override { engine.EndProcess(); }
    bool RunsLive() const override { return engine.IsRealTime(); }
    std::string LiveFailure() const override { return engine.LiveFailure(); }
    std::string LiveName() const override { return engine.Name(); }
    int32_t GetSampleDelay() const override { return engine.SampleDelay(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override { engine.ProcessBlock(aFrames, stereo); }
    void ProcessMonoBlock(std::span<float> aSamples) override { engine.ProcessMonoBlock(aSamples); }

private:
    TFilterPluginEngine engine;
    int32_t rate = 44100;
    bool stereo = true;
};
