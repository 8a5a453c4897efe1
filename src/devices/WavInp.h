#pragma once
// The recording branch of the device family.
#include "devices/WavIO.h"

#include <cstdint>

class TWavInp : public TWavIO {
public:
    ~TWavInp() override;

    // Times since the start that captured sound was lost because it was not read in time, so
    // the record engine can warn that the recording has gaps.
    virtual int64_t GetOverruns() = 0;

protected:
    TWavInp() = default;
};
