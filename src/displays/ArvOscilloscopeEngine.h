#pragma once
// The oscilloscope's arithmetic without a window: time base, window and buffer lengths, gain,
// the level trigger and the trace's points. The trace is the mean of left and right.
#include "dsp/StereoSample.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TCustomIniFile;
class TCustomIniReader;

// What the oscilloscope's settings panel sets; the spin boxes hold each value to its range.
struct TOscilloscopeSettings {
    int Time = 6;
    int Gain = 10;
    int Trigger = 1;
    bool Black = true;
    bool operator==(const TOscilloscopeSettings&) const = default;
};
inline constexpr char OscilloscopeSection[] = "OscilloscopeDisplay";
// The settings in [OscilloscopeDisplay]; a value that is not there keeps its default.
TOscilloscopeSettings ReadOscilloscopeSettings(const TCustomIniReader& aIni);
void WriteOscilloscopeSettings(TCustomIniFile& aIni, const TOscilloscopeSettings& aSettings);

class TOscilloscopeEngine {
public:
    static constexpr std::array<int, 6> TimeBases{1, 2, 5, 10, 20, 50};   // ms, positions 1..6

    TOscilloscopeEngine();

    // Position 1..6 of the time-base table; out of range is taken to the nearest end.
    void SetTimePosition(int aPosition);
    int TimePosition() const { return timePosition; }
    int TimeBase() const { return TimeBases[size_t(timePosition - 1)]; }
    // A new rate recomputes the lengths (true then); 0 or less is ignored.
    bool SetFrequency(int aRate);
    int Frequency() const { return frequency; }
    // Frames on screen, and frames asked for on each feed (room for the trigger search).
    int W() const { return w; }
    int B() const { return b; }
    // The window duration in milliseconds: a device is fed again after this much of its time.
    int64_t WindowMs() const;

    void SetGainPosition(int aPosition);      // 10..100: gain 1.0..10.0
    void SetTriggerPosition(int aPosition);   // -100..100 % of full scale; 0 is off
    int GainPosition() const { return gainPosition; }
    int TriggerPosition() const { return triggerPosition; }

    // B frames into the analysis buffer; with the trigger asked for and on, the trace starts at
    // the trigger. False, with the trace kept, for fewer than B frames or no trigger found.
    bool Process(const TStereoSample* aFrames, int64_t aCount, bool aTrigger);
    int Offset() const { return offset; }
    // The trace on a picture W wide with half height H (each at least 10).
    void Points(int aWidth, int aHalfHeight, std::vector<int>& aX, std::vector<int>& aY) const;

    // The time axis: 4 divisions at 2 and 20 ms, else 5; the label of division K ("0.4 ms").
    int Divisions() const;
    std::string DivisionLabel(int aK) const;

private:
    void Recompute();

    int timePosition = 6;
    int frequency = 44100;
    int w = 0, b = 0;
    int gainPosition = 10;
    int triggerPosition = 1;
    std::vector<float> mean;   // (left + right) / 2 of the analysis buffer
    std::vector<float> next;   // the feed being searched, kept when no trigger is found
    int offset = 0;
};

// Where the trace starts: the first frame at or above Level after one at or below -Level, no
// later than B - W; -1 when the signal never gets there.
int64_t FindTrigger(const std::vector<float>& aMean, int64_t aB, int64_t aW, float aLevel);
