/*
 * Makes pink noise by filtering seeded white noise and then scaling the whole result to the wanted
 * RMS.
 */
#include "support/Noise.h"

#include "support/Signals.h"

#include <cmath>

std::vector<float> PinkNoise(int64_t aCount, uint32_t aSeed, double aTargetRms)
{
    const std::vector<float> white = SeededNoise(aCount, aSeed);
    // A negative count gives an empty result.
    std::vector<float> pink(size_t(aCount > 0 ? aCount : 0));
    // Paul Kellet's refined pink filter: seven poles and a direct path.
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (size_t i = 0; i < pink.size(); ++i) {
        const double w = white[i];
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        // b6 still comes from the previous sample here; updating it first would remove that delay.
        pink[i] = float(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
        b6 = w * 0.115926;
    }
    const double r = ::Rms(pink);
    // Silence cannot be scaled and would divide by zero. Otherwise an RMS of 0.2 with a target of
    // 0.1 halves each sample.
    if (r > 0)
        for (float& x : pink)
            x = float(x * aTargetRms / r);
    return pink;
}

double Rms(const std::vector<float>& aX)
{
    if (aX.empty())
        return 0.0;
    double sum = 0;
    for (const float x : aX)
        sum += double(x) * x;
    return std::sqrt(sum / double(aX.size()));
}
