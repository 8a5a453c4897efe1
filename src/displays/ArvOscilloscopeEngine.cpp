/*
 * Turns stereo frames into screen points in two stages: Process averages the channels into a
 * buffer and picks the starting frame, then Points scales one window from there into pixels.
 * Recompute derives both lengths from rate and time base and blanks the trace, so new frames must
 * be fed after it runs. Gain acts only in Points and so rescales the trace already held, while a
 * new trigger level counts from the next feed.
 */
#include "displays/ArvOscilloscopeEngine.h"

#include "displays/ArvFFTdisplayEngine.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

TOscilloscopeEngine::TOscilloscopeEngine() { Recompute(); }

void TOscilloscopeEngine::Recompute()
{
    // At 44100 Hz and 50 ms this is 44.1 * 50 = 2205 frames; the floor of 1 keeps Points from
    // dividing by zero at very low rates.
    w = std::max(1, int(std::nearbyint(frequency / 1000.0 * TimeBase())));
    // The extra half window is the trigger's search room: 1.5 * 2205 = 3307.5 becomes 3308.
    b = int(std::nearbyint(1.5 * w));
    // The buffers follow the length asked for, so no rate overruns them.
    mean.assign(static_cast<size_t>(b), 0.0f);
    offset = 0;
}

void TOscilloscopeEngine::SetTimePosition(int aPosition)
{
    timePosition = std::clamp(aPosition, 1, int(TimeBases.size()));
    Recompute();
}

bool TOscilloscopeEngine::SetFrequency(int aRate)
{
    // An unchanged rate must not reach Recompute, which would blank the trace.
    if (aRate <= 0 || aRate == frequency)
        return false;
    frequency = aRate;
    Recompute();
    return true;
}

int64_t TOscilloscopeEngine::WindowMs() const { return int64_t(std::nearbyint(w * 1000.0)) / frequency; }

void TOscilloscopeEngine::SetGainPosition(int aPosition) { gainPosition = std::clamp(aPosition, 10, 100); }

void TOscilloscopeEngine::SetTriggerPosition(int aPosition) { triggerPosition = std::clamp(aPosition, -100, 100); }

int64_t FindTrigger(const std::vector<float>& aMean, int64_t aB, int64_t aW, float aLevel)
{
    int64_t i = 0;
    // The bound leaves a whole window after i: with lengths 3308 and 2205 the search stops at 1103
    // at the latest.
    while (i + aW < aB && aMean[size_t(i)] > -aLevel)
        ++i;
    while (i + aW < aB && aMean[size_t(i)] < aLevel)
        ++i;
    return aMean[size_t(i)] < aLevel ? -1 : i;
}

bool TOscilloscopeEngine::Process(const TStereoSample* aFrames, int64_t aCount, bool aTrigger)
{
    if (!aFrames || aCount < b)
        return false;
    next.resize(static_cast<size_t>(b));
    for (int i = 0; i < b; ++i)
        next[size_t(i)] = (FiniteSample(aFrames[i].Left) + FiniteSample(aFrames[i].Right)) * 0.5f;
    int64_t at = 0;
    if (aTrigger && triggerPosition != 0) {
        at = FindTrigger(next, b, w, float(triggerPosition) / 100.0f);
        if (at < 0)
            return false;
    }
    // Swapped only once a start is found, so a failed search leaves the old trace whole; the old
    // buffer is reused for the next feed.
    mean.swap(next);
    offset = int(at);
    return true;
}

void TOscilloscopeEngine::Points(int aWidth, int aHalfHeight, std::vector<int>& aX, std::vector<int>& aY) const
{
    const int width = std::max(10, aWidth), h = std::max(10, aHalfHeight);
    const double gain = gainPosition / 10.0;
    aX.resize(size_t(w));
    aY.resize(size_t(w));
    for (int i = 0; i < w; ++i) {
        const float m = offset + i < b ? mean[size_t(offset + i)] : 0.0f;
        // The product is taken in 64 bits so that it cannot overflow.
        aX[size_t(i)] = int(int64_t(i) * width / w);
        // Limited before the conversion: a loud signal at high gain lies far off the picture.
        aY[size_t(i)] = int(std::nearbyint(std::clamp((1.0 - m * gain) * h, -1e6, 1e6)));
    }
}

int TOscilloscopeEngine::Divisions() const { return TimeBase() == 2 || TimeBase() == 20 ? 4 : 5; }

std::string TOscilloscopeEngine::DivisionLabel(int aK) const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(aK) * TimeBase() / Divisions());
    std::string s = text;
    // Whole numbers lose their decimal: "10.0" becomes "10", while "0.4" stays.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    return s + " ms";
}

TOscilloscopeSettings ReadOscilloscopeSettings(const TCustomIniReader& aIni)
{
    TOscilloscopeSettings s;
    s.Time = aIni.ReadInteger(OscilloscopeSection, "Time", s.Time);
    s.Gain = aIni.ReadInteger(OscilloscopeSection, "Gain", s.Gain);
    s.Trigger = aIni.ReadInteger(OscilloscopeSection, "Trigger", s.Trigger);
    s.Black = aIni.ReadBool(OscilloscopeSection, "Black", s.Black);
    return s;
}

// The key names must match those in ReadOscilloscopeSettings, or saved values are not found again.
void WriteOscilloscopeSettings(TCustomIniFile& aIni, const TOscilloscopeSettings& aSettings)
{
    aIni.WriteInteger(OscilloscopeSection, "Time", aSettings.Time);
    aIni.WriteInteger(OscilloscopeSection, "Gain", aSettings.Gain);
    aIni.WriteInteger(OscilloscopeSection, "Trigger", aSettings.Trigger);
    aIni.WriteBool(OscilloscopeSection, "Black", aSettings.Black);
}
