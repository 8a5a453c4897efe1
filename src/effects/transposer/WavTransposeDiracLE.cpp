#include "effects/transposer/WavTransposeDiracLE.h"

#include "platform/TimeStretch.h"

#include <algorithm>
#include <cmath>

namespace {
// Input is handed to the stretcher in blocks of this many samples: small beside the delay, large
// enough that the per-call cost of the kit does not count.
constexpr size_t PumpBlock = 1024;
}   // namespace

TWavTransposerDiracLE::TWavTransposerDiracLE() : ring(size_t(Delay), 0.0f) { input.reserve(PumpBlock); }

TWavTransposerDiracLE::~TWavTransposerDiracLE() = default;

void TWavTransposerDiracLE::SetRatio(double aRatio)
{
    if (std::isfinite(aRatio) && aRatio > 0)
        ratio = aRatio;
}

void TWavTransposerDiracLE::SetFrequency(int aRate) { frequency = std::max(aRate, 1); }

void TWavTransposerDiracLE::Reset()
{
    stretch.reset();
    failure.clear();
    stretch = TTimeStretch::Create(frequency, ratio, int(quality), failure);
    std::fill(ring.begin(), ring.end(), 0.0f);
    ringIndex = 0;
    input.clear();
    output.clear();
    outputPos = 0;
    written = 0;
}

float TWavTransposerDiracLE::DelaySample(float x)
{
    const float y = ring[size_t(ringIndex)];
    ring[size_t(ringIndex)] = x;
    if (++ringIndex == Delay)
        ringIndex = 0;
    return y;
}

float TWavTransposerDiracLE::ProcessSample(float x)
{
    if (!stretch)
        return DelaySample(x);
    input.push_back(x);
    if (input.size() == PumpBlock)
        Pump();
    if (++written <= Delay)
        return 0.0f;
    // The kit's delay is far below ours, so its output is always ahead of what is due.
    return outputPos < output.size() ? output[outputPos++] : 0.0f;
}

void TWavTransposerDiracLE::Pump()
{
    stretch->Process(input);
    input.clear();
    if (outputPos > 0) {
        output.erase(output.begin(), output.begin() + std::ptrdiff_t(outputPos));
        outputPos = 0;
    }
    const size_t had = output.size();
    output.resize(had + stretch->Available());
    output.resize(had + stretch->Retrieve(std::span(output).subspan(had)));
}

TWavTransposerDiracLEStereo::TWavTransposerDiracLEStereo()
    : TWavTransposerBaseStereo(std::make_unique<TWavTransposerDiracLE>())
{
}

std::unique_ptr<TWavTransposerBase> TWavTransposerDiracLEStereo::NewTransposer() const
{
    return std::make_unique<TWavTransposerDiracLE>();
}
