#include "effects/reverb/ReverbRooms.h"

#include <algorithm>
#include <cmath>

void TReverbVirtualRoom::SetSampleRate(int aRate)
{
    aRate = std::max(aRate, 1);
    if (aRate == sampleRate)
        return;
    sampleRate = aRate;
    Setup();
}

void TReverbVirtualRoom::SetPreDelay(int aMilliseconds)
{
    if (aMilliseconds == preDelay)
        return;
    preDelay = aMilliseconds;
    Setup();
}

int TReverbVirtualRoom::MsToFrames(double aMilliseconds) const noexcept
{
    return int(std::nearbyint(aMilliseconds / 1000.0 * sampleRate));
}

void TReverbVirtualRoom::Place(TReverbAllPass& aSection, double aOffsetMs, double aLengthMs, double aGain)
{
    aSection.SetOffset(MsToFrames(aOffsetMs));
    aSection.SetLength(MsToFrames(aLengthMs));
    aSection.Gain = aGain;
}

TReverbSmallRoom::TReverbSmallRoom() { Start(); }

void TReverbSmallRoom::Setup()
{
    const double p = PreDelay();
    constexpr std::array<std::array<double, 3>, 5> Layout{
        {{24, 35, 0.3}, {25, 22, 0.4}, {48, 8.3, 0.6}, {61, 66, 0.1}, {70, 30, 0.4}}};
    for (size_t i = 0; i < sections.size(); ++i)
        Place(sections[i], p + Layout[i][0], Layout[i][1], Layout[i][2]);
    outTap1 = MsToFrames(p + 60);
    outTap2 = feedbackTap = MsToFrames(p + 128) - 1;
    line.SetSize(MsToFrames(p + 128));
    loPass.SetCutoff(4200.0 / (SampleRate() / 2.0));
}

int TReverbSmallRoom::GetDelay() const noexcept { return line.Size() - std::min(outTap1, outTap2); }

void TReverbSmallRoom::Reset() noexcept
{
    line.Clear();
    loPass.Reset();
}

double TReverbSmallRoom::ProcessSample(double aX) noexcept
{
    for (TReverbAllPass& section : sections)
        section.Process();
    const double f = loPass.Process(line.Tap(feedbackTap));
    line.Push(aX + f * Feedback);
    return 0.75 * line.Tap(outTap1) + 0.75 * line.Tap(outTap2);
}

TReverbMediumRoom::TReverbMediumRoom() { Start(); }

void TReverbMediumRoom::Setup()
{
    const double p = PreDelay();
    // The last two sections lie on LineB, which does not move with the pre-delay.
    constexpr std::array<std::array<double, 4>, 6> Layout{
        {{1, 0.1, 35, 0.3}, {1, 1, 8.3, 0.7}, {1, 10, 22, 0.5}, {1, 41, 30, 0.5}, {0, 0.1, 39, 0.3}, {0, 1, 9.8, 0.6}}};
    for (size_t i = 0; i < sections.size(); ++i)
        Place(sections[i], Layout[i][0] * p + Layout[i][1], Layout[i][2], Layout[i][3]);
    outTapA = MsToFrames(p + 36);
    endTapA = MsToFrames(p + 138) - 1;
    outTapB = MsToFrames(140);
    feedbackTapB = MsToFrames(248) - 1;
    lineA.SetSize(MsToFrames(p + 138));
    lineB.SetSize(MsToFrames(248));
    loPass.SetCutoff(2500.0 / (SampleRate() / 2.0));
}

int TReverbMediumRoom::GetDelay() const noexcept
{
    return std::min(lineA.Size() - std::min(outTapA, endTapA), lineB.Size() - outTapB);
}

void TReverbMediumRoom::Reset() noexcept
{
    lineA.Clear();
    lineB.Clear();
    loPass.Reset();
}

double TReverbMediumRoom::ProcessSample(double aX) noexcept
{
    for (TReverbAllPass& section : sections)
        section.Process();
    lineB.Push(lineA.Tap(endTapA) * Feedback + aX);
    const double f = loPass.Process(lineB.Tap(feedbackTapB));
    lineA.Push(aX + f * Feedback);
    return 0.75 * lineA.Tap(outTapA) + 0.75 * lineA.Tap(endTapA) + 0.75 * lineB.Tap(outTapB);
}

TReverbLargeRoom::TReverbLargeRoom() { Start(); }

void TReverbLargeRoom::Setup()
{
    const double p = PreDelay();
    constexpr std::array<std::array<double, 3>, 7> Layout{{{0.1, 8, 0.3},
                                                           {9, 12, 0.3},
                                                           {42, 87, 0.5},
                                                           {50, 62, 0.25},
                                                           {163, 120, 0.5},
                                                           {170, 76, 0.25},
                                                           {250, 30, 0.25}}};
    for (size_t i = 0; i < sections.size(); ++i)
        Place(sections[i], p + Layout[i][0], Layout[i][1], Layout[i][2]);
    outTap1 = MsToFrames(p + 25);
    outTap2 = MsToFrames(p + 160);
    outTap3 = feedbackTap = MsToFrames(p + 285) - 1;
    line.SetSize(MsToFrames(p + 285));
    loPass.SetCutoff(2600.0 / (SampleRate() / 2.0));
}

int TReverbLargeRoom::GetDelay() const noexcept { return line.Size() - std::min({outTap1, outTap2, outTap3}); }

void TReverbLargeRoom::Reset() noexcept
{
    line.Clear();
    loPass.Reset();
}

double TReverbLargeRoom::ProcessSample(double aX) noexcept
{
    for (TReverbAllPass& section : sections)
        section.Process();
    const double f = loPass.Process(line.Tap(feedbackTap));
    line.Push(aX + f * Feedback);
    // The first tap sounds at full gain.
    return 0.41 * line.Tap(outTap2) + line.Tap(outTap1) + 0.41 * line.Tap(outTap3);
}
