#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The motion of the busy animation: a crank swinging between 0 and 15 and a tape reel that
// turns one frame on every odd crank position. Frames come at most every 30 ms of the
// caller's clock.
class THandManCrank {
public:
    using TPoint = std::pair<int, int>;

    int Position() const { return p; }        // 12 at rest
    int Direction() const { return d; }       // +1 or -1, +1 at rest
    int TapeFrame() const { return frame; }   // 0 .. 3, 0 at rest

    // Back to rest.
    void Reset();
    // One step of the crank.
    void Advance();

    // Whether more than 30 ms have passed since the last frame noted.
    bool FrameDue(int64_t aNow) const { return aNow - lastFrame > 30; }
    void NoteFrame(int64_t aNow) { lastFrame = aNow; }

    // Drops flung off the crank while it winds up (empty otherwise).
    std::vector<TPoint> Drops() const;
    // The crank drawn as one line through these points.
    std::array<TPoint, 10> CrankLine() const;

private:
    int p = 12, d = 1, frame = 0;
    int64_t lastFrame = 0;
};
