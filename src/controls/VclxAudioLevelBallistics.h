#pragma once
#include <cstdint>

// The attack, decay and peak-hold arithmetic of one level meter, kept apart from the window
// so that it runs on plain numbers and an outside millisecond clock.

// Bar length in pixels of a dB value over a bar of `length` pixels. Quantised to whole LEDs
// (LED plus one-pixel gap) when asked and `ledSize` > 0.
int AudioLevelDBToPos(bool aQuantise, double aDB, int aDbRange, int aLength, int aLedSize);

class TVclxAudioLevelBallistics {
public:
    TVclxAudioLevelBallistics();

    // Limited to 5 .. 1000 dB; resets the meter.
    void SetDBRange(int aValue);
    int DBRange() const { return dbRange; }

    int Attack = 0;         // ms for a rise over the whole range; 0 or less rises at once
    int Decay = 1000;       // ms for a fall over the whole range; below 1 counts as 1
    int PeakHold = 3000;    // ms a peak stays; 0 or less lets it fall at once
    int PeakDecay = 8000;   // ms for a peak's fall over the whole range; below 1 counts as 1

    void Reset();
    // Feeds one linear level (sign ignored) at `now` ms. True when a repaint is due: 20 ms
    // after the last one, or at once when the level really rose.
    bool SetLevel(float aLevel, int64_t aNow);
    // The caller painted new positions at `now`.
    void MarkPainted(int64_t aNow) { lastPaintTime = aNow; }

    float MinLinear() const { return minLinear; }
    float CurrentDB() const { return currentDB; }
    float PeakDB() const { return peakDB; }
    // The peak mark is shown only above the bottom of the range.
    bool HasPeak() const { return peakDB > -float(dbRange); }

private:
    int dbRange = 40;
    float minLinear = 0.01f;
    float currentDB = -40.0f, peakDB = -40.0f;
    int64_t peakTime = 0, lastTime = 0, lastPaintTime = 0;
};
