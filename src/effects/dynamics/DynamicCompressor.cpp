/*
 * Holds the dynamics settings, their storage and the compressor that applies them. Settings and
 * sample rate together fix the delay length, follower steps and hold frames, so a change to either
 * goes through SetSampleRate. The block methods cut the sound into short runs for ProcessRun,
 * which follows the level of the incoming sound, turns it into a gain through CurveOut and applies
 * that gain to the delayed sound. The follower and delay lines carry over from run to run, so
 * blocks must arrive in order.
 */
#include "effects/dynamics/DynamicCompressor.h"

#include "dsp/BlockMath.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr float MaxLevel = 90.0f;
constexpr float Log2Of10Over20 = 0.166096404744f;   // log2(10) / 20
constexpr float Floor = 1.0f / 32768.0f;            // the quietest level followed: about -90.3 dB
// The most frames the block loop holds at a time.
constexpr size_t DynamicRunFrames = 256;

std::string CompressorPointKey(const char* aPrefix, size_t aPoint)
{
    // Point numbers in the keys start at 1: index 0 with "Inp" gives Inp01 and index 9 gives
    // Inp10, which fit the buffer with room for the terminator.
    char key[8];
    std::snprintf(key, sizeof key, "%s%02zu", aPrefix, aPoint + 1);
    return key;
}

// The strict rise of In matters to CurveOut, which divides by the distance between neighbouring
// inputs.
bool ValidUserCurve(const TDynamicCurve& aCurve)
{
    for (size_t i = 0; i < aCurve.size(); ++i) {
        const TDynamicPoint& p = aCurve[i];
        if (!(p.In >= 0 && p.In <= MaxLevel && p.Out >= 0 && p.Out <= MaxLevel))
            return false;
        if (i > 0 && !(p.In > aCurve[i - 1].In))
            return false;
    }
    return true;
}

}   // namespace

TDynamicCurve DynamicBuiltInCurve(int aIndex)
{
    // Inputs are spaced 10 dB apart and only the outputs depend on the index. With index 6 an
    // input of 40 gives 23, so sound at -40 dB comes out 17 dB louder.
    TDynamicCurve curve{};
    for (size_t i = 0; i < curve.size(); ++i) {
        const float in = 10.0f * float(i);
        float out = in;
        switch (aIndex) {
        case 2:
            out = float((std::exp(in / 150.0) - 1) * 107 + 2);
            break;
        case 3:
            out = float((std::exp(in / 70.0) - 1) * 32.5 + 5);
            break;
        case 4:
            // At input 90 this comes to about 90.07; CurveOut holds the result to 90.
            out = float((std::exp(in / 30.0) - 1) * 4.3 + 8);
            break;
        case 5:
            out = in / 1.5f + 2;
            break;
        case 6:
            out = in / 2 + 3;
            break;
        case 7:
            out = in / 3 + 5;
            break;
        case 8:
            out = in / 4 + 8;
            break;
        case 9:
            out = 10;
            break;
        default:
            break;
        }
        curve[i] = {in, out};
    }
    return curve;
}

TDynamicSettings ReadDynamicSettings(const TCustomIniReader& aIni, const std::string& aSection,
                                     const TDynamicSettings& aCurrent)
{
    TDynamicSettings s;
    s.Attack = std::clamp(aIni.ReadInteger(aSection, "Attack", 5), 1, 100);
    s.Hold = std::clamp(aIni.ReadInteger(aSection, "Sustain", 10), 1, 100);
    s.Decay = std::clamp(aIni.ReadInteger(aSection, "Decay", 100), 10, 1000);
    s.Index = std::clamp(aIni.ReadInteger(aSection, "Index", 4), 0, DynamicCurveCount - 1);
    // For the user curve this is the identity, which stays in place if the points read below are
    // rejected.
    s.Points = DynamicBuiltInCurve(s.Index);
    if (s.Index == DynamicUserCurve) {
        TDynamicCurve user{};
        for (size_t i = 0; i < user.size(); ++i) {
            const TDynamicPoint& current = aCurrent.Points[i];
            user[i].In =
                float(aIni.ReadInteger(aSection, CompressorPointKey("Inp", i), int(std::nearbyint(current.In))));
            user[i].Out =
                float(aIni.ReadInteger(aSection, CompressorPointKey("Out", i), int(std::nearbyint(current.Out))));
        }
        if (ValidUserCurve(user))
            s.Points = user;
    }
    return s;
}

void WriteDynamicSettings(TCustomIniFile& aIni, const std::string& aSection, const TDynamicSettings& aSettings)
{
    aIni.WriteInteger(aSection, "Attack", aSettings.Attack);
    aIni.WriteInteger(aSection, "Sustain", aSettings.Hold);
    aIni.WriteInteger(aSection, "Decay", aSettings.Decay);
    aIni.WriteInteger(aSection, "Index", aSettings.Index);
    // The points of a built-in curve are worked out again from its index on reading. User points
    // already in the section are left there.
    if (aSettings.Index != DynamicUserCurve)
        return;
    for (size_t i = 0; i < aSettings.Points.size(); ++i) {
        aIni.WriteInteger(aSection, CompressorPointKey("Inp", i), int(std::nearbyint(aSettings.Points[i].In)));
        aIni.WriteInteger(aSection, CompressorPointKey("Out", i), int(std::nearbyint(aSettings.Points[i].Out)));
    }
}

float AttenuationDb(float aX) noexcept { return 20.0f * std::log10(1.0f / std::max(aX, Floor)); }

TDynamicCompressor::TDynamicCompressor() { SetSampleRate(44100); }

void TDynamicCompressor::SetSettings(const TDynamicSettings& aSettings)
{
    settings = aSettings;
    // The new settings must be stored before this step, since SetSampleRate reads the times from
    // them.
    const int rate = sampleRate;
    sampleRate = 0;   // the times take effect as a new rate does
    SetSampleRate(rate);
}

void TDynamicCompressor::SetSampleRate(int aRate)
{
    aRate = std::max(aRate, 1);
    sampleRate = aRate;
    // At least one entry: at a few frames per second the look-ahead would otherwise swallow the sound.
    const int size = std::max(int(std::nearbyint(settings.Attack / 1000.0 * aRate)), 1);
    for (TFifo<float>& delay : delays)
        delay.SetSize(size);
    // The follower steps get a third of their time in frames: an attack of 5 ms at 48000 is 240
    // frames, so 80.
    attack = TFollowerStep(float(aRate * double(settings.Attack) / 1000.0 / 3.0));
    decay = TFollowerStep(float(aRate * double(settings.Decay) / 1000.0 / 3.0));
    holdFrames = int(std::nearbyint(aRate * double(settings.Hold) / 1000.0));
}

void TDynamicCompressor::SetChannels(int aFirst, int aLast) noexcept
{
    firstChannel = std::clamp(aFirst, 0, 1);
    lastChannel = std::clamp(aLast, 0, 1);
}

void TDynamicCompressor::ResetRealTime() noexcept { SetFollower({}); }

void TDynamicCompressor::SetFollower(const TFollower& aFollower) noexcept
{
    // Envelope and hold count are the follower's whole state and are set as a pair; level keeps
    // its last value until the next run.
    envelope = aFollower.Envelope;
    hold.SetCount(aFollower.HoldCount);
}

float TDynamicCompressor::CurveOut(float aLevel) const noexcept
{
    const TDynamicCurve& p = settings.Points;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        if (p[i].In <= aLevel && aLevel <= p[i + 1].In) {
            // On the diagonal the level itself, so that the identity curve leaves the sound as it is.
            if (p[i].Out == p[i].In && p[i + 1].Out == p[i + 1].In)
                return std::min(aLevel, MaxLevel);
            // Straight line between two points, which relies on In rising strictly. Between (10,
            // 8) and (20, 13) a level of 15 gives 8 + 5 * 5 / 10 = 10.5.
            const float r = p[i].Out + (p[i + 1].Out - p[i].Out) * (aLevel - p[i].In) / (p[i + 1].In - p[i].In);
            return std::min(r, MaxLevel);
        }
    }
    return MaxLevel;
}

// Both spans are overwritten. A run may not exceed DynamicRunFrames, the size of the gain array,
// and in stereo aRight must be as long as aLeft.
void TDynamicCompressor::ProcessRun(std::span<float> aLeft, std::span<float> aRight) noexcept
{
    // The follower runs frame by frame; the levels and gains of the run are then worked out
    // together.
    const size_t n = aLeft.size();
    std::array<float, DynamicRunFrames> gain;
    for (size_t j = 0; j < n; ++j) {
        // Stereo follows the mean of both magnitudes, so the two channels share one gain: 0.8 and
        // -0.2 give 0.5.
        float s = std::fabs(aLeft[j]);
        if (Stereo) {
            s += std::fabs(aRight[j]);
            s /= 2;
        }
        // A louder frame moves the envelope up and restarts the hold. Otherwise the envelope
        // stands still until the hold is over and only then decays.
        if (s > envelope) {
            envelope = attack(envelope, s);
            hold.Restart();
        } else if (hold.Over(holdFrames)) {
            envelope = decay(envelope, s);
        }
        // Silence would send log2(0) into the level. Only the copy is floored; the envelope itself
        // may fall lower.
        gain[j] = std::max(envelope, Floor);
    }
    // The level in dB attenuation is -20 log10(envelope); 10^(-out/20) / 10^(-level/20) is then one
    // power of two.
    const std::span<float> g = std::span(gain).first(n);
    Log2Block(g, g);
    for (float& x : g) {
        // Log2 becomes dB attenuation: an envelope of 0.5 has log2 -1 and gives about 6.02. Being
        // a member, level ends up holding the run's last frame for Level().
        level = x * (-20 * std::numbers::ln2_v<float> / std::numbers::ln10_v<float>);
        // Level 40 with curve output 23 leaves 17 dB of boost, an exponent of about 2.82 and a
        // gain of about 7.1.
        x = (level - CurveOut(level)) * Log2Of10Over20;
    }
    Exp2Block(g, g);
    const int channels = Stereo ? 2 : 1;
    const std::array<std::span<float>, 2> samples{aLeft, aRight};
    for (int c = 0; c < channels; ++c) {
        // The delay comes before the gain, so a gain measured on the newest input meets older
        // samples and can move before a loud passage comes out. Channels without gain are delayed
        // too, which keeps both in step.
        delays[size_t(c)].Delay(samples[size_t(c)]);
        if (firstChannel <= c && c <= lastChannel)
            for (size_t j = 0; j < n; ++j)
                samples[size_t(c)][j] *= g[j];
    }
}

void TDynamicCompressor::ProcessFrame(TStereoSample& aFrame) noexcept { ProcessBlock(std::span(&aFrame, 1)); }

void TDynamicCompressor::ProcessBlock(std::span<TStereoSample> aFrames) noexcept
{
    ProcessChannelsApart<DynamicRunFrames>(
        aFrames, Stereo, [this](std::span<float> aLeft, std::span<float> aRight) { ProcessRun(aLeft, aRight); });
}

void TDynamicCompressor::ProcessMonoBlock(std::span<float> aSamples) noexcept
{
    const bool stereo = Stereo;
    // With Stereo off ProcessRun leaves the empty right span alone and uses the first delay line.
    // The caller's value is put back at the end.
    Stereo = false;
    for (size_t at = 0; at < aSamples.size(); at += DynamicRunFrames) {
        // The last run takes what is left: 600 samples go as 256, 256 and 88.
        const std::span<float> samples = aSamples.subspan(at, std::min(DynamicRunFrames, aSamples.size() - at));
        ProcessRun(samples, {});
    }
    Stereo = stereo;
}
