#pragma once
// The hold of a level follower: the frames it has held its level since the input last rose
// above it. The count stops once the hold is over, so that hours of a level that does not rise
// cannot run it over.
#include <cstdint>

class THoldCounter {
public:
    int32_t Count() const noexcept { return count; }
    // The level rose: the hold starts again.
    void Restart() noexcept { count = 0; }
    // Sets the count as a caller carries the follower over.
    void SetCount(int32_t aCount) noexcept { count = aCount; }
    // Counts one frame of holding; true once more than Frames frames were held.
    bool Over(int32_t aFrames) noexcept
    {
        if (count <= aFrames)
            ++count;
        return count > aFrames;
    }

private:
    int32_t count = 0;
};
