/*
 * Turns a preset name into settings from the settings file, and those into an engine fitted to a
 * document. The settings are read when the work is made, the engine only when it runs, since the
 * channels come from the run.
 */
#include "effects/equalizer/EqualizerFilterRun.h"

#include "effects/equalizer/EqualizerPresets.h"
#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"

TEqualizerCfg EqualizerPresetCfg(const std::string& aPreset, int32_t aRate)
{
    return LoadEqualizerSettings(TIniFile(ConfigFileName()), aPreset, EqualizerBuiltInNames(), aRate).Settings.Cfg;
}

namespace {

// The engine set up as a run over a document of Rate and Stereo on Channels with Cfg.
TEqualizerEngine SetUpEngine(const TEqualizerCfg& aCfg, int32_t aRate, bool aStereo, const TChannelChoice& aChannels)
{
    TEqualizerEngine engine;
    // Rate and stereo are in place before SetCfg, so the curve and filters it makes last already
    // fit the document.
    engine.SetSampleRate(aRate);
    engine.SetStereo(aStereo);
    engine.SetChannels(aChannels.FirstChannel(), aChannels.LastChannel());
    engine.SetCfg(aCfg);
    return engine;
}

}   // namespace

TEqualizerEngine EqualizerFilterEngine(const std::string& aPreset, int32_t aRate, bool aStereo,
                                       const TChannelChoice& aChannels)
{
    return SetUpEngine(EqualizerPresetCfg(aPreset, aRate), aRate, aStereo, aChannels);
}

TDocumentWork EqualizerFilterWork(const std::string& aPreset, int32_t aRate, bool aStereo, std::string aText)
{
    return [cfg = EqualizerPresetCfg(aPreset, aRate), aRate, aStereo,
            text = std::move(aText)](TFilterRun& aRun, int64_t aDocumentLength) {
        // An engine local to the call lets the same work run again without sound left from an
        // earlier run.
        TEqualizerEngine engine = SetUpEngine(cfg, aRate, aStereo, aRun.Channels());
        engine.ResetRealTime();
        return RunEqualizerOver(aRun, engine, aDocumentLength, text);
    };
}
