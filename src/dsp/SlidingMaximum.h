#pragma once
// The largest of the last Width values of a stream, kept up to date on every push at a cost that
// does not grow with the width: the values that can still become the largest, in the order they
// came, each smaller than the one before it.
#include <cstdint>
#include <vector>

class TSlidingMaximum {
public:
    // A new width forgets every value.
    void SetWidth(int32_t aWidth);
    int32_t Width() const { return width; }
    void Clear();
    // Width 0 keeps nothing.
    void Push(float aValue);
    // The largest of the last Width values pushed and 0: no value counts below 0, as in a
    // window that starts out full of zeros.
    float Maximum() const { return count > 0 && entries[size_t(head)].Value > 0 ? entries[size_t(head)].Value : 0.0f; }

private:
    struct TEntry {
        int64_t Index = 0;
        float Value = 0;
    };

    int32_t width = 0;
    std::vector<TEntry> entries;   // a ring of Width places: count entries from head on
    int32_t head = 0, count = 0;
    int64_t pushed = 0;
};
