#pragma once
// An LV2 effect running live in playback, the recorder's slots and the plug-in list: an instance
// of its own, made in the settings its window shows and given every change the window hands over
// between two blocks. The window's instance only edits; this one alone hears the sound, so the
// effect goes on when its window closes.
#include "filterengines/base/SettingsLiveEngine.h"
#include "filterengines/vst/ArvFilterPluginVSTEngine.h"

#include <memory>
#include <string>
#include <vector>

struct TVstLiveSettings {
    // Every parameter's value as its port holds it, in parameter order.
    std::vector<float> Controls;
    // The effect's state of its own beyond its ports, for an effect that keeps one: shared by the
    // values handed over until the window restores a state anew, so that a moved control hands
    // over no state and the engine restores each state once.
    std::shared_ptr<const std::string> State;
};

class TVstLiveEngine final : public TSettingsLiveEngine<TVstLiveSettings> {
public:
    explicit TVstLiveEngine(TVstLiveSettings aSettings);

    // Opens the effect Uri at Rate in the settings it was made with; false with Why when the
    // effect does not open or refuses them.
    bool Open(const std::string& aUri, int32_t aRate, std::string& aWhy);

    // A rate the effect cannot be made at leaves it at its old one.
    void SetSampleRate(int32_t aValue) override;
    void SetStereo(bool aValue) override { stereo = aValue; }
    void ResetRealTime() override;
    void EndRealTime() override { engine.EndProcess(); }
    // Why the effect refused a state handed over since ResetRealTime; empty while none was.
    std::string LiveFailure() const override { return refusal; }
    std::string LiveName() const override { return name; }
    int32_t GetSampleDelay() const override { return engine.Delay(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    void ProcessMonoBlock(std::span<float> aSamples) override;

private:
    void TakeSettings();
    // False with Why when the effect refuses the state; its ports are set all the same.
    bool Apply(const TVstLiveSettings& aSettings, std::string& aWhy);

    TVstPluginEngine engine;
    std::shared_ptr<const std::string> stateInForce;
    std::string name;
    std::string refusal;
    bool stereo = true;
};

// The live engine of the effect Uri in the program and state stored for it, at Rate and Stereo,
// made with no window; none with Why when the effect does not open or refuses its stored state.
std::unique_ptr<TVstLiveEngine> StoredVstLiveEngine(const std::string& aUri, int32_t aRate, bool aStereo,
                                                    std::string& aWhy);
