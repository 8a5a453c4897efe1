#include "effects/dynamics/DynamicCompressor.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float MaxLevel = 90.0f;
constexpr float Log2Of10Over20 = 0.166096404744f;   // log2(10) / 20

std::string CompressorPointKey(const char* aPrefix, size_t aPoint)
{
    char key[8];
    std::snprintf(key, sizeof key, "%s%02zu", aPrefix, aPoint + 1);
    return key;
}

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
    if (aSettings.Index != DynamicUserCurve)
        return;
    for (size_t i = 0; i < aSettings.Points.size(); ++i) {
        aIni.WriteInteger(aSection, CompressorPointKey("Inp", i), int(std::nearbyint(aSettings.Points[i].In)));
        aIni.WriteInteger(aSection, CompressorPointKey("Out", i), int(std::nearbyint(aSettings.Points[i].Out)));
    }
}

float AttenuationDb(float aX) noexcept
{
    constexpr float Floor = 1.0f / 32768.0f;
    return 20.0f * std::log10(1.0f / std::max(aX, Floor));
}

TDynamicCompressor::TDynamicCompressor() { SetSampleRate(44100); }

void TDynamicCompressor::SetSettings(const TDynamicSettings& aSettings)
{
    settings = aSettings;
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
    attackCoef = float(aRate * double(settings.Attack) / 1000.0 / 3.0);
    decayCoef = float(aRate * double(settings.Decay) / 1000.0 / 3.0);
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
            const float r = p[i].Out + (p[i + 1].Out - p[i].Out) * (aLevel - p[i].In) / (p[i + 1].In - p[i].In);
            return std::min(r, MaxLevel);
        }
    }
    return MaxLevel;
}

void TDynamicCompressor::ProcessFrame(TStereoSample& aFrame) noexcept
{
    const int channels = Stereo ? 2 : 1;
    std::array<float, 2> in{aFrame.Left, aFrame.Right};
    float s = 0;
    for (int c = 0; c < channels; ++c) {
        delays[size_t(c)].Push(in[size_t(c)]);
        s += std::fabs(in[size_t(c)]);
    }
    if (Stereo)
        s /= 2;
    if (s > envelope) {
        envelope = (attackCoef * envelope + s) / (attackCoef + 1);
        hold.Restart();
    } else if (hold.Over(holdFrames)) {
        envelope = (decayCoef * envelope + s) / (decayCoef + 1);
    }
    level = AttenuationDb(envelope);
    // 10^(-out/20) / 10^(-level/20) in one power of two: a third of the work per frame.
    const float gain = std::exp2((level - CurveOut(level)) * Log2Of10Over20);
    for (int c = 0; c < channels; ++c) {
        const float delayed = delays[size_t(c)].GetItem(0);
        in[size_t(c)] = firstChannel <= c && c <= lastChannel ? delayed * gain : delayed;
    }
    aFrame = {in[0], Stereo ? in[1] : in[0]};
}

void TDynamicCompressor::ProcessBlock(std::span<TStereoSample> aFrames) noexcept
{
    for (TStereoSample& frame : aFrames)
        ProcessFrame(frame);
}

void TDynamicCompressor::ProcessMonoBlock(std::span<float> aSamples) noexcept
{
    const bool stereo = Stereo;
    Stereo = false;
    for (float& sample : aSamples) {
        TStereoSample frame{sample, sample};
        ProcessFrame(frame);
        sample = frame.Left;
    }
    Stereo = stereo;
}
