#include "dsp/SlidingMaximum.h"

#include <algorithm>

void TSlidingMaximum::SetWidth(int32_t aWidth)
{
    width = std::max(aWidth, 0);
    entries.assign(size_t(width), TEntry{});
    Clear();
}

void TSlidingMaximum::Clear()
{
    head = count = 0;
    pushed = 0;
}

void TSlidingMaximum::Push(float aValue)
{
    if (width == 0)
        return;
    // One value leaves the window per push: at most the oldest entry has run out.
    if (count > 0 && entries[size_t(head)].Index <= pushed - width) {
        head = head + 1 == width ? 0 : head + 1;
        --count;
    }
    // A value no larger than the new one can never be the largest again.
    while (count > 0) {
        const int32_t last = head + count - 1 < width ? head + count - 1 : head + count - 1 - width;
        if (entries[size_t(last)].Value > aValue)
            break;
        --count;
    }
    const int32_t at = head + count < width ? head + count : head + count - width;
    entries[size_t(at)] = {pushed, aValue};
    ++count;
    ++pushed;
}
