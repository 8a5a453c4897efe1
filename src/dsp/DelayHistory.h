#pragma once
// The recent past of one signal in a straight array, so that a run of it is read at any delay up
// to the reach as a plain span, without the wrap of a ring: an effect that needs its input at
// several delays keeps it once and reads it where each path wants it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TDelayHistory {
public:
    // Delays up to Reach frames, runs of up to Run frames; the past is silence.
    void SetSize(int32_t aReach, size_t aRun);
    int32_t Reach() const noexcept { return reach; }
    // The past becomes silence.
    void Clear();
    // The values become the newest: at most Run of them.
    void Append(std::span<const float> aValues);
    // The Count values that came Delay frames before the last Count appended (a Delay of 0 is
    // those themselves); Delay + Count may reach at most Reach + the run last appended. Valid
    // until the next Append.
    std::span<const float> Delayed(int32_t aDelay, size_t aCount) const noexcept
    {
        return {values.data() + end - size_t(aDelay) - aCount, aCount};
    }

private:
    std::vector<float> values;
    size_t end = 0;   // one past the newest value
    int32_t reach = 0;
};
