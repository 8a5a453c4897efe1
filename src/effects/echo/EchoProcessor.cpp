/*
 * Stores the echo's settings and runs its two delay lines. SetSettings and SetSampleRate both end
 * in UpdateLines, which turns dB, percent and milliseconds into the gains and frame counts
 * ProcessFrame works with. Both block methods go through ProcessFrame one frame at a time, so
 * echoes run on across blocks. New settings leave the sound in the lines alone, while Reset and a
 * new sample rate clear it.
 */
#include "effects/echo/EchoProcessor.h"

#include "dsp/LoopFeedback.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

TEchoSettings ReadEchoSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    // A default-constructed set supplies the value for each key that is absent.
    const TEchoSettings d;
    TEchoSettings s;
    switch (aIni.ReadInteger(aSection, "Mode", int(d.Mode))) {
    case 0:
        s.Mode = TEchoMode::Normal;
        break;
    case 1:
        s.Mode = TEchoMode::Link;
        break;
    default:
        s.Mode = TEchoMode::Stereo;
        break;
    }
    const auto read = [&](const char* aKey, int aLine, int aDefault, int aLow, int aHigh) {
        // Keys count lines from 1, and stored values are held to the range: a Delay1 of 1500 is
        // read as 1000.
        return std::clamp(aIni.ReadInteger(aSection, aKey + std::to_string(aLine + 1), aDefault), aLow, aHigh);
    };
    for (int i = 0; i < 2; ++i) {
        const TEchoLineSettings& dl = d.Lines[size_t(i)];
        s.Lines[size_t(i)] = {read("Delay", i, dl.Delay, 0, 1000), read("Feedback", i, dl.Feedback, 0, 100),
                              read("LVolume", i, dl.LVolume, -90, 0), read("RVolume", i, dl.RVolume, -90, 0)};
    }
    // The check box offers only -6 dB and 0 dB.
    s.MasterVolume = aIni.ReadInteger(aSection, "MasterVolume", d.MasterVolume) == -6 ? -6 : 0;
    return s;
}

// Values are written as held; the limits are applied on reading.
void WriteEchoSettings(TCustomIniFile& aIni, const std::string& aSection, const TEchoSettings& aSettings)
{
    aIni.WriteInteger(aSection, "Mode", int(aSettings.Mode));
    for (int i = 0; i < 2; ++i)
        aIni.WriteInteger(aSection, "Delay" + std::to_string(i + 1), aSettings.Lines[size_t(i)].Delay);
    for (int i = 0; i < 2; ++i)
        aIni.WriteInteger(aSection, "Feedback" + std::to_string(i + 1), aSettings.Lines[size_t(i)].Feedback);
    for (int i = 0; i < 2; ++i) {
        aIni.WriteInteger(aSection, "LVolume" + std::to_string(i + 1), aSettings.Lines[size_t(i)].LVolume);
        aIni.WriteInteger(aSection, "RVolume" + std::to_string(i + 1), aSettings.Lines[size_t(i)].RVolume);
    }
    aIni.WriteInteger(aSection, "MasterVolume", aSettings.MasterVolume);
}

TEchoProcessor::TEchoProcessor() : TEffectEngine(true)
{
    // Gives the rings their size, without which Tap would index an empty buffer.
    SetSampleRate(sampleRate);
    UpdateLines();
}

void TEchoProcessor::SetSettings(const TEchoSettings& aSettings)
{
    settings = aSettings;
    UpdateLines();
}

void TEchoProcessor::ReadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    SetSettings(ReadEchoSettings(aIni, aSection));
}

void TEchoProcessor::UpdateLines()
{
    masterGain = DbGain(settings.MasterVolume);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TEchoLineSettings& s = settings.Lines[i];
        TLine& line = lines[i];
        // A line is a loop of its own: at the top setting it still dies away.
        line.Feedback = float(EasedFeedback(s.Feedback / 100.0, TopLoopGain));
        line.LGain = DbGain(s.LVolume);
        line.RGain = DbGain(s.RVolume);
        // 500 ms at 44100 gives 22050 frames. The lower limit matters: with 0 frames Tap would
        // read the slot about to be overwritten, which holds the oldest sample and not the newest.
        line.DelayFrames = std::clamp(int(std::nearbyint(s.Delay / 1000.0 * sampleRate)), 1, sampleRate);
    }
}

void TEchoProcessor::SetSampleRate(int aRate)
{
    sampleRate = std::max(aRate, 1);
    for (TLine& line : lines) {
        // DelayFrames is at most sampleRate, one less than the ring's size, so Tap's index stays
        // inside the ring after wrapping.
        line.Buffer.assign(size_t(sampleRate) + 1, 0.0f);
        // The old position could lie beyond the end of a shorter ring.
        line.WritePosition = 0;
    }
    UpdateLines();
}

void TEchoProcessor::Reset()
{
    for (TLine& line : lines) {
        std::fill(line.Buffer.begin(), line.Buffer.end(), 0.0f);
        line.WritePosition = 0;
    }
}

TStereoSample TEchoProcessor::ProcessFrame(TStereoSample aFrame)
{
    const float l = aFrame.Left;
    const float r = stereo ? aFrame.Right : l;
    // Both taps are read before either Write, because Write advances the position Tap counts from.
    // Read afterwards, a delay of one frame would return the sample just written.
    const float t1 = lines[0].Tap(), t2 = lines[1].Tap();
    const float f1 = t1 * lines[0].Feedback, f2 = t2 * lines[1].Feedback;
    const float mid = (l + r) * 0.5f;
    switch (settings.Mode) {
    case TEchoMode::Normal:
        lines[0].Write(mid + f1);
        lines[1].Write(mid + f2);
        break;
    case TEchoMode::Link:
        lines[0].Write(mid + f1);
        // The second line is fed the first one's tap, so delays of 500 and 250 ms put its first
        // repeat at 750 ms.
        lines[1].Write(t1 + f2);
        break;
    case TEchoMode::Stereo:
        lines[0].Write(l + f1);
        lines[1].Write(r + f2);
        break;
    }
    // The dry signal enters at full level, and the master gain scales it together with the echoes.
    const float outL = (l + t1 * lines[0].LGain + t2 * lines[1].LGain) * masterGain;
    const float outR = (r + t1 * lines[0].RGain + t2 * lines[1].RGain) * masterGain;
    // Without stereo both sides carry the left mix, so the RVolume levels have no effect.
    return {outL, stereo ? outR : outL};
}

void TEchoProcessor::ProcessBlock(std::span<TStereoSample> aFrames)
{
    for (TStereoSample& f : aFrames)
        f = ProcessFrame(f);
}

void TEchoProcessor::ProcessMonoBlock(std::span<float> aSamples)
{
    const bool wasStereo = std::exchange(stereo, false);
    // Mono runs through the same two lines as stereo blocks, and only the left mix is kept.
    for (float& x : aSamples)
        x = ProcessFrame({x, x}).Left;
    stereo = wasStereo;
}
