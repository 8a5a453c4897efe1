#pragma once
// The recording branch of the device family.
#include "devices/WavIO.h"

#include <algorithm>
#include <cstdint>

class TWavInp : public TWavIO {
public:
    ~TWavInp() override;

    // Times since the start that captured sound was lost because it was not read in time, so
    // the record engine can warn that the recording has gaps.
    virtual int64_t GetOverruns() = 0;

    // How often the owner reads what was captured, in ms (0: not said); kept while closed. A
    // device may hand a reader that comes seldom its sound in larger pieces, which wakes the
    // system less often.
    int ReadEveryMs() const { return readEveryMs; }
    void SetReadEveryMs(int aMs) { readEveryMs = std::max(aMs, 0); }

protected:
    TWavInp() = default;

private:
    int readEveryMs = 0;
};
