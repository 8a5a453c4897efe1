#pragma once
// How an effect rings out after a full-scale click on both channels: the loudest and the last
// second of its output (RMS over both channels) and its peak from the second second on.
#include "dsp/StereoSample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct TRinging {
    double LoudestSecondRms = 0;
    double LastSecondRms = 0;
    double TailPeak = 0;
    bool Finite = true;
};

// Runs the click and Seconds of silence after it through Process, in blocks of a hundredth of a
// second as a device asks for them.
inline TRinging RingOut(const std::function<void(std::span<TStereoSample>)>& aProcess, int aRate, int aSeconds)
{
    TRinging r;
    const size_t block = size_t(std::max(aRate / 100, 1));
    std::vector<TStereoSample> frames(block);
    for (int second = 0; second < aSeconds; ++second) {
        double sum = 0;
        for (size_t done = 0; done < size_t(aRate); done += block) {
            std::fill(frames.begin(), frames.end(), TStereoSample{0, 0});
            if (second == 0 && done == 0)
                frames[0] = {1.0f, 1.0f};
            aProcess(frames);
            for (const TStereoSample& f : frames) {
                r.Finite = r.Finite && std::isfinite(f.Left) && std::isfinite(f.Right);
                sum += double(f.Left) * f.Left + double(f.Right) * f.Right;
                if (second > 0)
                    r.TailPeak = std::max({r.TailPeak, double(std::abs(f.Left)), double(std::abs(f.Right))});
            }
        }
        const double rms = std::sqrt(sum / (2.0 * aRate));
        r.LoudestSecondRms = std::max(r.LoudestSecondRms, rms);
        r.LastSecondRms = rms;
    }
    return r;
}
