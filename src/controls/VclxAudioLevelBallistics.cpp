/*
 * Converts linear sample levels into a bar value and a held peak in dB, and dB values into pixel
 * positions. Each SetLevel call moves both values by the time passed since the previous call, so
 * results depend on the clock readings the caller supplies. Changing the range starts the meter
 * afresh.
 */
#include "controls/VclxAudioLevelBallistics.h"

#include <algorithm>
#include <cmath>

int AudioLevelDBToPos(bool aQuantise, double aDB, int aDbRange, int aLength, int aLedSize)
{
    // Distance from the full end: -10 dB of 40 over 200 pixels gives 50, so position 150.
    const double b = -aDB / aDbRange * aLength;
    if (!aQuantise || aLedSize <= 0)
        return aLength - int(std::lrint(b));
    // LED size 2 gives pitch 3: 50 / 3 rounds to 17, so position 149.
    const int pitch = aLedSize + 1;
    return aLength - int(std::lrint(std::nearbyint(b) / pitch)) * pitch;
}

TVclxAudioLevelBallistics::TVclxAudioLevelBallistics() { SetDBRange(40); }

void TVclxAudioLevelBallistics::SetDBRange(int aValue)
{
    dbRange = std::clamp(aValue, 5, 1000);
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

bool TVclxAudioLevelBallistics::SetLevel(float aLevel, int64_t aNow)
{
    // The first feed counts as zero elapsed time.
    if (lastTime == 0)
        lastTime = aNow;
    const float elapsed = aNow > lastTime ? float(aNow - lastTime) : 0.0f;
    lastTime = aNow;

    // Steps are range * elapsed / constant: 25 ms at Decay 1000 over 40 dB is 1 dB.
    const float range = float(dbRange);
    // A zero or negative time constant would divide by zero: the fastest legal one is 1 ms.
    const float fallStep = 1000.0f / float(std::max(Decay, 1)) * elapsed * 0.001f * range;
    const float riseStep = Attack > 0 ? 1000.0f / float(Attack) * elapsed * 0.001f * range : 0.0f;

    // NaN counts as silence: it would otherwise stick in the meter for good.
    float x = std::fabs(aLevel);
    if (!(x >= minLinear))
        x = minLinear;
    x = std::min(x, 1.0f);
    const float m = 20.0f * std::log10(x);

    bool repaint = aNow > lastPaintTime && aNow - lastPaintTime >= 20;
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
            peakTime = aNow;
        }
    } else {
        currentDB = std::max(currentDB - fallStep, -range);
    }

    // A clock reading before the peak also ends the hold.
    if (PeakHold <= 0 || aNow < peakTime || aNow - peakTime > PeakHold) {
        const float peakStep = 1000.0f / float(std::max(PeakDecay, 1)) * elapsed * 0.001f * range;
        peakDB = std::max(peakDB - peakStep, -range);
    }
    return repaint;
}
