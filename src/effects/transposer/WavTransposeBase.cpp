/*
 * Runs one or two mono transposers as a stereo pair and chooses their kind from a setting.
 * Quality, ratio and rate go to each channel that exists, and the pair keeps its own copies, from
 * which SetStereo sets up a right channel added later. With no right channel, the left result
 * fills both sides.
 */
#include "effects/transposer/WavTransposeBase.h"

#include "effects/transposer/WavTranspose.h"
#include "effects/transposer/WavTransposeDiracLE.h"

TWavTransposerQuality TransposerQualityFromSetting(int aValue) noexcept
{
    return aValue >= 0 && aValue <= 3 ? TWavTransposerQuality(aValue) : TWavTransposerQuality::wtqPreview;
}

// The left transposer comes in ready-made because a base constructor cannot reach the derived
// class's NewTransposer.
TWavTransposerBaseStereo::TWavTransposerBaseStereo(std::unique_ptr<TWavTransposerBase> aLeft)
    : transposers{std::move(aLeft), nullptr}
{
}

TWavTransposerBaseStereo::~TWavTransposerBaseStereo() = default;

void TWavTransposerBaseStereo::SetQuality(TWavTransposerQuality aQuality)
{
    quality = aQuality;
    for (auto& t : transposers)
        if (t)
            t->SetQuality(aQuality);
}

void TWavTransposerBaseStereo::SetRatio(double aRatio)
{
    for (auto& t : transposers)
        if (t)
            t->SetRatio(aRatio);
    // Read back rather than copied from the argument, since a transposer may limit or refuse it:
    // TWavTransposer turns 3.0 into 2.0, and a later right channel must get 2.0 as well.
    ratio = transposers[0]->Ratio();
}

void TWavTransposerBaseStereo::SetFrequency(int aRate)
{
    for (auto& t : transposers)
        if (t)
            t->SetFrequency(aRate);
    frequency = transposers[0]->Frequency();
}

int TWavTransposerBaseStereo::GetSampleDelay() const { return transposers[0]->GetSampleDelay(); }

void TWavTransposerBaseStereo::SetStereo(bool aStereo)
{
    if (aStereo == Stereo())
        return;
    if (!aStereo) {
        transposers[1].reset();
        return;
    }
    // The new channel starts with no history while the left may be mid-segment, so Reset must
    // follow to bring both into step.
    auto right = NewTransposer();
    right->SetQuality(quality);
    right->SetFrequency(frequency);
    right->SetRatio(ratio);
    transposers[1] = std::move(right);
}

void TWavTransposerBaseStereo::Reset()
{
    for (auto& t : transposers)
        if (t)
            t->Reset();
}

void TWavTransposerBaseStereo::ProcessFrame(const TStereoSample& aIn, TStereoSample& aOut)
{
    aOut.Left = transposers[0]->ProcessSample(aIn.Left);
    aOut.Right = transposers[1] ? transposers[1]->ProcessSample(aIn.Right) : aOut.Left;
}

void TWavTransposerBaseStereo::DelayFrame(const TStereoSample& aIn, TStereoSample& aOut)
{
    aOut.Left = transposers[0]->DelaySample(aIn.Left);
    aOut.Right = transposers[1] ? transposers[1]->DelaySample(aIn.Right) : aOut.Left;
}

std::string TWavTransposerBaseStereo::Failure() const { return transposers[0]->Failure(); }

std::unique_ptr<TWavTransposerBaseStereo> CreateStereoTransposer(int aTransposerMode)
{
    if (aTransposerMode == 1)
        return std::make_unique<TWavTransposerDiracLEStereo>();
    return std::make_unique<TWavTransposerStereo>();
}
