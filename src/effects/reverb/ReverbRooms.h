#pragma once
// The reverb's room models: nested all-pass sections laid into one or two delay lines, a
// low-pass in the feedback path back to the input and a few output taps. One sample in, one
// reverberated sample out; the reverb runs one room per channel.
#include "effects/reverb/ReverbFifo.h"

#include <array>
#include <span>
#include <vector>

class TReverbVirtualRoom {
public:
    virtual ~TReverbVirtualRoom() = default;

    // The delay from the input to the first output tap, in frames.
    virtual int GetDelay() const noexcept = 0;
    // Silence, every setting kept.
    virtual void Reset() noexcept = 0;
    virtual double ProcessSample(double aX) noexcept = 0;

    int SampleRate() const noexcept { return sampleRate; }
    // A new rate (below 1 counts as 1) or pre-delay lays the room out again; lines whose size
    // stays keep their contents.
    void SetSampleRate(int aRate);
    int PreDelay() const noexcept { return preDelay; }
    void SetPreDelay(int aMilliseconds);
    // The feedback setting, 0..1: the gain of the low-pass output fed back into the line. Near
    // the top it is eased so that the loop's gain stays below one at every frequency (a low-pass
    // may pass some a little above unity): the room then always dies away.
    double Feedback() const noexcept { return feedback; }
    void SetFeedback(double aSetting) noexcept;

    // Milliseconds as frames at the room's rate, ties to even.
    int MsToFrames(double aMilliseconds) const noexcept;
    const TReverbLoPass& LoPass() const noexcept { return loPass; }

protected:
    // The derived room's constructor lays it out once at 44.1 kHz.
    void Start() { SetSampleRate(44100); }
    virtual void Setup() = 0;
    // Offset and length in milliseconds, the section's gain.
    void Place(TReverbAllPass& aSection, double aOffsetMs, double aLengthMs, double aGain);
    // The gain the feedback paths are given for the setting.
    double LoopFeedback() const noexcept { return loopFeedback; }
    // How many times the feedback gain lies on one round trip of the room's loop.
    virtual int FeedbacksPerTrip() const noexcept { return 1; }

    TReverbLoPass loPass;

private:
    void EaseFeedback() noexcept;

    int sampleRate = 0;
    int preDelay = 0;
    double feedback = 0.5;
    double loopFeedback = 0.5;
};

// A room on one line: its sections, its output taps with their gains, and the feedback taken
// from the line's far end.
class TReverbOneLineRoom : public TReverbVirtualRoom {
public:
    struct TSection {
        double OffsetMs, LengthMs, Gain;   // the offset moves with the pre-delay
    };
    struct TOutTap {
        double Ms;   // moves with the pre-delay; 0 for the line's last entry
        double Gain;
    };
    struct TLayout {
        double LineMs;
        double CutoffHz;
        std::span<const TSection> Sections;
        std::span<const TOutTap> Taps;   // summed in this order
    };

    int GetDelay() const noexcept override;
    void Reset() noexcept override;
    double ProcessSample(double aX) noexcept override;
    const TReverbFifo& Line() const noexcept { return line; }

protected:
    explicit TReverbOneLineRoom(const TLayout& aLayout);

private:
    void Setup() override;

    TLayout layout;
    TReverbFifo line;
    std::vector<TReverbAllPass> sections;
    std::vector<int> outTaps;
    int feedbackTap = 0;
};

class TReverbSmallRoom final : public TReverbOneLineRoom {
public:
    TReverbSmallRoom();
};

class TReverbMediumRoom final : public TReverbVirtualRoom {
public:
    TReverbMediumRoom();
    int GetDelay() const noexcept override;
    void Reset() noexcept override;
    double ProcessSample(double aX) noexcept override;
    const TReverbFifo& LineA() const noexcept { return lineA; }
    const TReverbFifo& LineB() const noexcept { return lineB; }

private:
    void Setup() override;
    // From line A's end into line B and from line B's low-pass back into line A.
    int FeedbacksPerTrip() const noexcept override { return 2; }

    TReverbFifo lineA, lineB;
    std::array<TReverbAllPass, 6> sections{TReverbAllPass(lineA), TReverbAllPass(lineA), TReverbAllPass(lineA),
                                           TReverbAllPass(lineA), TReverbAllPass(lineB), TReverbAllPass(lineB)};
    int feedbackTapB = 0, outTapA = 0, endTapA = 0, outTapB = 0;
};

class TReverbLargeRoom final : public TReverbOneLineRoom {
public:
    TReverbLargeRoom();
};
