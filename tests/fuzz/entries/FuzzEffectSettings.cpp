#include "FuzzInput.h"

#include "effects/deesser/ArvFilterDeEsserEngine.h"
#include "effects/dynamics/DynamicCompressor.h"
#include "effects/echo/EchoProcessor.h"
#include "effects/equalizer/EqualizerEngine.h"
#include "effects/equalizer/EqualizerPresets.h"
#include "effects/equalizer10/Equalizer10Engine.h"
#include "effects/equalizer10/Equalizer10Presets.h"
#include "effects/expander/StereoExpander.h"
#include "effects/multiband/MultiBandDynamicCompressor.h"
#include "effects/reverb/ReverbProcessor.h"
#include "effects/vibrato/VibratoTremolo.h"
#include "foundation/CacheIniFile.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t NoiseFrames = 4096;

// Seeded noise at half scale, the same for every input.
std::vector<TStereoSample> Noise()
{
    std::vector<TStereoSample> frames(NoiseFrames);
    uint32_t state = 2024;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return float(int32_t(state)) / 4294967296.0f;
    };
    for (TStereoSample& f : frames)
        f = {next(), next()};
    return frames;
}

bool AllFinite(const std::vector<TStereoSample>& aFrames)
{
    for (const TStereoSample& f : aFrames)
        if (!std::isfinite(f.Left) || !std::isfinite(f.Right))
            return false;
    return true;
}

// The input's sections named Name, or Name and a dot and a profile's name, for each of the names,
// spelt as the effects spell them (the file's names compare without regard to case). A section the
// input lacks reads as the defaults, the same for every input: running an effect on those would
// only spend the run's time.
std::vector<std::string> SectionsNamed(const TCacheIniFile& aIni, std::initializer_list<std::string_view> aNames)
{
    std::vector<std::string> found;
    for (const std::string& section : aIni.ReadSections()) {
        const std::string key = IniNameKey(section);
        for (const std::string_view name : aNames) {
            const std::string nameKey = IniNameKey(name);
            if (key == nameKey || key.starts_with(nameKey + ".")) {
                found.push_back(std::string(name) + section.substr(std::min(section.find('.'), section.size())));
                break;
            }
        }
    }
    return found;
}

// What a run of Section at Rate broke when a sample came out that is no number.
TFuzzResult NoNumberAt(const std::string& aSection, int aRate)
{
    return FuzzBroken("[" + aSection + "] at " + std::to_string(aRate) + " Hz gives a sample that is no number");
}

}   // namespace

// Reads the input as the settings file of the effects, the way each effect's window loads its
// settings and presets, hands what was read to the effect's engine and runs noise through it:
// whatever the file says, every output sample is a number.
TFuzzResult FuzzEffectSettings(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "effects.ini");
    const TCacheIniFile ini(file);
    int runs = 0;
    for (const std::string& section : SectionsNamed(ini, {"Equalizer", "Equalizer10", "DynamicCompressor"})) {
        for (const int rate : {44100, 11025}) {
            std::vector<TStereoSample> frames = Noise();
            if (section.starts_with("DynamicCompressor")) {
                TDynamicCompressor engine;
                engine.SetSampleRate(rate);
                engine.SetSettings(ReadDynamicSettings(ini, section, engine.Settings()));
                engine.ProcessBlock(frames);
                engine.ProcessBlock(frames);
            } else if (section.starts_with("Equalizer10")) {
                TEqualizer10Engine engine;
                engine.SetSampleRate(rate);
                engine.SetSettings(ReadEqualizer10Settings(ini, section));
                engine.ProcessBlock(frames);
                engine.ProcessBlock(frames);
            } else {
                TEqualizerEngine engine;
                engine.SetSampleRate(rate);
                engine.SetCfg(ReadEqualizerSection(ini, section, rate).Cfg);
                for (const float g : engine.Curve())
                    if (!std::isfinite(g))
                        return FuzzBroken("[" + section + "] gives a curve value that is no number");
                engine.ProcessBlock(frames);
                engine.ProcessBlock(frames);
            }
            if (!AllFinite(frames))
                return NoNumberAt(section, rate);
            ++runs;
        }
    }

    // The stereo expander and vibrato/tremolo, with their profiles: the values are held to the
    // controls' ranges, at the lowest rates too.
    for (const std::string& section : SectionsNamed(ini, {"StereoExpanderFilter", "VibratoTremoloFilter"})) {
        for (const int rate : {44100, 1, 0}) {
            std::vector<TStereoSample> frames = Noise();
            if (section.starts_with("StereoExpander")) {
                const int value = ReadStereoExpanderValue(ini, section);
                if (value < 0 || value > StereoExpanderMaximum)
                    return FuzzBroken("[" + section + "] gives the expander " + std::to_string(value));
                TStereoExpander engine;
                engine.SetPosition(value);
                engine.ProcessBlock(frames);
            } else {
                const TVibratoTremoloSettings s = ReadVibratoTremoloSettings(ini, section);
                if (s.VibratoDepth < 0 || s.VibratoDepth > VibratoDepthMaximum || s.TremoloDepth < 0 ||
                    s.TremoloDepth > 100 || s.VibratoPeriod < VibratoTremoloShortestPeriod ||
                    s.TremoloPeriod < VibratoTremoloShortestPeriod || s.VibratoPeriod > VibratoTremoloLongestPeriod ||
                    s.TremoloPeriod > VibratoTremoloLongestPeriod)
                    return FuzzBroken("[" + section + "] gives vibrato or tremolo values outside the controls' ranges");
                TVibratoTremolo engine;
                engine.SetSettings(s);
                engine.SetSampleRate(rate);
                engine.Setup();
                engine.ProcessBlock(frames);
                engine.ResetRealTime();
                engine.ProcessBlock(frames);
            }
            if (!AllFinite(frames))
                return NoNumberAt(section, rate);
            ++runs;
        }
    }

    // The room effects: their settings, held to the controls' ranges, at a slow and a fast rate.
    for (const std::string& section : SectionsNamed(ini, {"Reverb", "EchoProcessor"})) {
        for (const int rate : {8000, 96000}) {
            std::vector<TStereoSample> frames = Noise();
            const std::unique_ptr<TEffectEngine> room =
                section.starts_with("Reverb") ? std::unique_ptr<TEffectEngine>(std::make_unique<TReverbProcessor>())
                                              : std::make_unique<TEchoProcessor>();
            TEffectEngine& engine = *room;
            engine.SetSampleRate(rate);
            engine.SetStereo(true);
            engine.ReadSettings(ini, section);
            engine.ProcessBlock(frames);
            engine.ProcessBlock(frames);
            if (!AllFinite(frames))
                return NoNumberAt(section, rate);
            ++runs;
        }
    }

    // The multiband compressor: its section and profiles, read the way its dialog and filter read
    // them, held to their ranges (bands, order, rising edges below half the rate), in stereo at a
    // slow and a fast rate.
    for (const std::string& section : SectionsNamed(ini, {MultiBandSection})) {
        for (const int rate : {8000, 96000}) {
            std::vector<TStereoSample> frames = Noise();
            TMultiBandDynamicCompressor engine;
            engine.SetStereo(true);
            engine.SetSampleRate(rate);
            engine.ReadSettings(ini, section);
            if (engine.BandCount() < 1 || engine.BandCount() > MultiBandMaxBands || engine.FilterOrder() < 1 ||
                engine.FilterOrder() > 16 || !(engine.MasterGain >= 0))
                return FuzzBroken("[" + section + "] gives the multiband compressor values outside their ranges");
            engine.ProcessBlock(frames);
            engine.ProcessBlock(frames);
            if (!AllFinite(frames))
                return NoNumberAt(section, rate);
            ++runs;
        }
    }

    // The de-esser with its profiles: the values are held to the bars' ranges, at the lowest,
    // a slow and a fast rate.
    for (const std::string& section : SectionsNamed(ini, {"DeHissFilter"})) {
        const TDeEsserSettings s = ReadDeEsserSettings(ini, section);
        const auto within = [](int aValue, TDeEsserRange aRange) {
            return aValue >= aRange.Low && aValue <= aRange.High;
        };
        if (!within(s.CutFrequency, DeEsserCutRange) || !within(s.Depth, DeEsserDepthRange) ||
            !within(s.Gain, DeEsserGainRange) || !within(s.Soft, DeEsserSoftRange) ||
            !within(s.DBPerOctave, DeEsserSlopeRange) || s.Offset < 0 || s.Offset > 100)
            return FuzzBroken("[" + section + "] gives de-esser values outside the bars' ranges");
        for (const int rate : {1, 8000, 96000}) {
            std::vector<TStereoSample> frames = Noise();
            TDeEsserFilterEngine engine;
            engine.SetSampleRate(rate);
            engine.Apply(s);
            engine.Reset();
            engine.ProcessBlock(frames);
            engine.ProcessBlock(frames);
            if (!AllFinite(frames))
                return NoNumberAt(section, rate);
            ++runs;
        }
    }

    // The graphic equalizer's presets as its windows load them: the current settings (and the
    // preset they name), every user preset and a built-in name.
    std::vector<std::string> builtInNames;
    for (const TEqualizerPreset& preset : EqualizerBuiltInPresets())
        builtInNames.emplace_back(preset.NameKey);
    std::vector<std::string> presets = EqualizerUserPresets(ini);
    if (ini.SectionExists(EqualizerSection))
        presets.insert(presets.begin(), {"", builtInNames.back()});
    for (const std::string& preset : presets) {
        std::vector<TStereoSample> frames = Noise();
        TEqualizerEngine engine;
        engine.SetCfg(LoadEqualizerSettings(ini, preset, builtInNames, 44100).Settings.Cfg);
        engine.ProcessBlock(frames);
        if (!AllFinite(frames))
            return FuzzBroken("the equalizer preset \"" + preset + "\" gives a sample that is no number");
        ++runs;
    }
    // The ten-band equalizer's presets as its window and filter read them: the current settings
    // with the preset [Equalizer10] names, and every user preset.
    {
        std::vector<std::string> builtIns;
        for (const TEqualizer10Preset& preset : Equalizer10BuiltInPresets())
            builtIns.push_back(preset.NameKey);
        const TEqualizer10Presets presets(file, builtIns);
        std::vector<TEqualizer10Settings> read;
        if (ini.SectionExists(TEqualizer10Presets::Section))
            read.push_back(presets.ReadCurrent().Settings);
        for (const std::string& name : presets.UserNames())
            if (const std::optional<TEqualizer10Settings> settings = presets.Settings(name))
                read.push_back(*settings);
        for (const TEqualizer10Settings& settings : read) {
            std::vector<TStereoSample> frames = Noise();
            TEqualizer10Engine engine;
            engine.SetSettings(settings);
            engine.ProcessBlock(frames);
            engine.ProcessBlock(frames);
            if (!AllFinite(frames))
                return FuzzBroken("a ten-band preset gives a sample that is no number");
            ++runs;
        }
    }
    return FuzzAccepted(std::to_string(runs) + " effect runs");
}
