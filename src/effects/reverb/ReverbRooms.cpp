/*
 * Models rooms as delay lines whose entries are reworked in place by all-pass sections, with a
 * low-passed far end fed back to the input. A change of rate or pre-delay runs Setup, which turns
 * milliseconds into taps and line sizes and rebuilds the low-pass; EaseFeedback must follow,
 * because its limit depends on the new filter's peak gain. For each sample the sections run first,
 * then the lines take their new entries, and the output taps are read last. The small and large
 * rooms differ only in their tables, while the medium one loops through two lines.
 */
#include "effects/reverb/ReverbRooms.h"

#include "dsp/LoopFeedback.h"

#include <algorithm>
#include <cmath>

void TReverbVirtualRoom::SetSampleRate(int aRate)
{
    aRate = std::max(aRate, 1);
    // The rate starts at 0 and a request is at least 1, so the first call always lays the room
    // out.
    if (aRate == sampleRate)
        return;
    sampleRate = aRate;
    Setup();
    EaseFeedback();
}

void TReverbVirtualRoom::SetPreDelay(int aMilliseconds)
{
    if (aMilliseconds == preDelay)
        return;
    preDelay = aMilliseconds;
    Setup();
    EaseFeedback();
}

void TReverbVirtualRoom::SetFeedback(double aSetting) noexcept
{
    feedback = aSetting;
    EaseFeedback();
}

void TReverbVirtualRoom::EaseFeedback() noexcept
{
    // The loop's gain is the feedback (once per pass through it) times the low-pass's peak.
    const double top = std::pow(TopLoopGain / loPass.PeakGain(), 1.0 / FeedbacksPerTrip());
    loopFeedback = EasedFeedback(feedback, top);
}

int TReverbVirtualRoom::MsToFrames(double aMilliseconds) const noexcept
{
    return int(std::nearbyint(aMilliseconds / 1000.0 * sampleRate));
}

void TReverbVirtualRoom::Place(TReverbAllPass& aSection, double aOffsetMs, double aLengthMs, double aGain)
{
    // Offset and length are rounded separately. At 44.1 kHz, 48 ms and 8.3 ms give 2117 and 366
    // frames, so the section ends at tap 2482.
    aSection.SetOffset(MsToFrames(aOffsetMs));
    aSection.SetLength(MsToFrames(aLengthMs));
    aSection.Gain = aGain;
}

namespace {

// The layouts keep spans into these tables, so the tables must outlive the rooms. An enclosing
// section stands before those nested in it, as 24 to 59 ms does before 25 to 47 ms.
constexpr std::array<TReverbOneLineRoom::TSection, 5> SmallSections{
    {{24, 35, 0.3}, {25, 22, 0.4}, {48, 8.3, 0.6}, {61, 66, 0.1}, {70, 30, 0.4}}};
constexpr std::array<TReverbOneLineRoom::TOutTap, 2> SmallTaps{{{60, 0.75}, {0, 0.75}}};
constexpr std::array<TReverbOneLineRoom::TSection, 7> LargeSections{
    {{0.1, 8, 0.3}, {9, 12, 0.3}, {42, 87, 0.5}, {50, 62, 0.25}, {163, 120, 0.5}, {170, 76, 0.25}, {250, 30, 0.25}}};
// The first tap sounds at full gain.
constexpr std::array<TReverbOneLineRoom::TOutTap, 3> LargeTaps{{{160, 0.41}, {25, 1.0}, {0, 0.41}}};

}   // namespace

TReverbOneLineRoom::TReverbOneLineRoom(const TLayout& aLayout)
    : layout(aLayout), sections(aLayout.Sections.size(), TReverbAllPass(line)), outTaps(aLayout.Taps.size(), 0)
{
    // The virtual Setup can run from here because this class implements it and the layout, line
    // and sections are already constructed.
    Start();
}

void TReverbOneLineRoom::Setup()
{
    const double p = PreDelay();
    for (size_t i = 0; i < sections.size(); ++i)
        Place(sections[i], p + layout.Sections[i].OffsetMs, layout.Sections[i].LengthMs, layout.Sections[i].Gain);
    feedbackTap = MsToFrames(p + layout.LineMs) - 1;
    for (size_t i = 0; i < outTaps.size(); ++i)
        outTaps[i] = layout.Taps[i].Ms > 0 ? MsToFrames(p + layout.Taps[i].Ms) : feedbackTap;
    // A changed pre-delay changes the size and so empties the line: the small room grows from 5645
    // frames to 6527 at 44.1 kHz when 20 ms are added.
    line.SetSize(MsToFrames(p + layout.LineMs));
    loPass.SetCutoff(layout.CutoffHz / (SampleRate() / 2.0));
}

int TReverbOneLineRoom::GetDelay() const noexcept { return line.Size() - std::ranges::min(outTaps); }

void TReverbOneLineRoom::Reset() noexcept
{
    line.Clear();
    loPass.Reset();
}

double TReverbOneLineRoom::ProcessSample(double aX) noexcept
{
    for (TReverbAllPass& section : sections)
        section.Process();
    // The far end is read before the push moves every tap on by one; reading it afterwards would
    // shorten the loop by a frame.
    const double f = loPass.Process(line.Tap(feedbackTap));
    line.Push(aX + f * LoopFeedback());
    double out = 0.0;
    for (size_t i = 0; i < outTaps.size(); ++i)
        out += layout.Taps[i].Gain * line.Tap(outTaps[i]);
    return out;
}

TReverbSmallRoom::TReverbSmallRoom() : TReverbOneLineRoom({128, 4200, SmallSections, SmallTaps}) {}

TReverbLargeRoom::TReverbLargeRoom() : TReverbOneLineRoom({285, 2600, LargeSections, LargeTaps}) {}

TReverbMediumRoom::TReverbMediumRoom() { Start(); }

void TReverbMediumRoom::Setup()
{
    const double p = PreDelay();
    // The last two sections lie on LineB, which does not move with the pre-delay.
    constexpr std::array<std::array<double, 4>, 6> Layout{
        {{1, 0.1, 35, 0.3}, {1, 1, 8.3, 0.7}, {1, 10, 22, 0.5}, {1, 41, 30, 0.5}, {0, 0.1, 39, 0.3}, {0, 1, 9.8, 0.6}}};
    // The first number of a row switches the pre-delay on or off: with 20 ms the third section
    // starts at 30 ms, while the fifth stays at 0.1 ms.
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
    // The input enters both lines. Line A's end is read before A's own push, line B's end after
    // B's push, so this order fixes the length of the loop.
    lineB.Push(lineA.Tap(endTapA) * LoopFeedback() + aX);
    const double f = loPass.Process(lineB.Tap(feedbackTapB));
    lineA.Push(aX + f * LoopFeedback());
    return 0.75 * lineA.Tap(outTapA) + 0.75 * lineA.Tap(endTapA) + 0.75 * lineB.Tap(outTapB);
}
