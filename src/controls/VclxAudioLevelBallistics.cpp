#include "controls/VclxAudioLevelBallistics.h"

#include <algorithm>
#include <cmath>

int AudioLevelDBToPos(bool quantise, double dB, int dbRange, int length, int ledSize)
{
    const double b = -dB / dbRange * length;
    if (!quantise || ledSize <= 0)
        return length - int(std::lrint(b));
    const int pitch = ledSize + 1;
    return length - int(std::lrint(std::nearbyint(b) / pitch)) * pitch;
}

TVclxAudioLevelBallistics::TVclxAudioLevelBallistics() { SetDBRange(40); }

void TVclxAudioLevelBallistics::SetDBRange(int value)
{
    dbRange = std::clamp(value, 5, 1000);
    minLinear = float(std::pow(10.0, -dbRange / 20.0));
    Reset();
}

void TVclxAudioLevelBallistics::Reset()
{
    lastTime = 0;
    lastPaintTime = 0;
    currentDB = -float(dbRange);
    peakDB = -float(dbRange);
    peakTime = 0;
}

bool TVclxAudioLevelBallistics::SetLevel(float level, int64_t now)
{
    if (lastTime == 0)
        lastTime = now;
    const float elapsed = now > lastTime ? float(now - lastTime) : 0.0f;
    lastTime = now;

    const float range = float(dbRange);
    // A zero or negative time constant would divide by zero: the fastest legal one is 1 ms.
    const float fallStep = 1000.0f / float(std::max(Decay, 1)) * elapsed * 0.001f * range;
    const float riseStep = Attack > 0 ? 1000.0f / float(Attack) * elapsed * 0.001f * range : 0.0f;

    // NaN counts as silence: it would otherwise stick in the meter for good.
    float x = std::fabs(level);
    if (!(x >= minLinear))
        x = minLinear;
    x = std::min(x, 1.0f);
    const float m = 20.0f * std::log10(x);

    bool repaint = now > lastPaintTime && now - lastPaintTime >= 20;
    if (m >= currentDB) {
        const float old = currentDB;
        if (Attack > 0 && m - currentDB >= riseStep)
            currentDB += riseStep;
        else
            currentDB = m;
        if (m > old)
            repaint = true;
        if (currentDB > peakDB) {
            peakDB = currentDB;
            peakTime = now;
        }
    } else {
        currentDB = std::max(currentDB - fallStep, -range);
    }

    if (PeakHold <= 0 || now < peakTime || now - peakTime > PeakHold) {
        const float peakStep = 1000.0f / float(std::max(PeakDecay, 1)) * elapsed * 0.001f * range;
        peakDB = std::max(peakDB - peakStep, -range);
    }
    return repaint;
}
