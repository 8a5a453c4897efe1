#pragma once
// Fixed-size rings of the last Size values pushed, read by age (entry 0 the oldest, Size - 1
// the newest): delay lines and sliding windows for detectors and effects.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

template <typename T>
class TFifo {
public:
    int32_t Size() const { return size; }

    // Only a new size resizes; then the ring starts over with zeros.
    void SetSize(int32_t n)
    {
        if (n == size)
            return;
        size = n > 0 ? n : 0;
        buffer.assign(size_t(size), T{});
        position = 0;
    }
    void Clear()
    {
        position = 0;
        buffer.assign(buffer.size(), T{});
    }
    // The value becomes the newest entry; the oldest is gone.
    void Push(T v)
    {
        if (size == 0)
            return;
        buffer[position] = v;
        if (++position == size)
            position = 0;
    }
    // Each value pushed in turn and replaced by the oldest entry after its push (Push then
    // GetItem(0)): a delay of Size - 1 over a block. An empty ring gives zeros.
    void Delay(std::span<T> aValues)
    {
        if (size == 0) {
            std::fill(aValues.begin(), aValues.end(), T{});
            return;
        }
        if (size == 1) {
            if (!aValues.empty())
                buffer[0] = aValues.back();
            return;
        }
        // Up to Size - 1 values at a time, each comes out as the entry one older than the one its
        // push replaces; none of those is replaced within the run. Whole runs of copies cost a
        // fraction of a ring step per value.
        const size_t ringSize = size_t(size);
        T* const ring = buffer.data();
        for (size_t at = 0; at < aValues.size();) {
            const size_t run = std::min(aValues.size() - at, ringSize - 1);
            T* const values = aValues.data() + at;
            const size_t start = size_t(position), direct = std::min(run, ringSize - start);
            std::swap_ranges(values, values + direct, ring + start);
            std::swap_ranges(values + direct, values + run, ring);
            const size_t end = start + run >= ringSize ? start + run - ringSize : start + run;
            std::copy(values + 1, values + run, values);
            values[run - 1] = ring[end];
            position = int32_t(end);
            at += run;
        }
    }
    // An index of Size or more reads the newest entry; an empty ring reads 0.
    T GetItem(int32_t i) const
    {
        if (size == 0)
            return T{};
        return buffer[Index(i < size ? i : size - 1)];
    }
    void SetItem(int32_t i, T v) requires std::is_same_v<T, float>
    {
        if (i >= 0 && i < size)
            buffer[Index(i)] = v;
    }

private:
    size_t Index(int32_t i) const
    {
        int32_t k = (i > 0 ? i : 0) + position;
        if (k >= size)
            k -= size;
        return size_t(k);
    }

    std::vector<T> buffer;
    int32_t size = 0;
    int32_t position = 0;   // the oldest entry, where the next value goes
};

using TSingleFifo = TFifo<float>;
using TIntegerFifo = TFifo<int32_t>;
