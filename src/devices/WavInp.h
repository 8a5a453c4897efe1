#pragma once
// The recording branch of the device family.
#include "devices/WavIO.h"

class TWavInp : public TWavIO {
public:
    ~TWavInp() override;

protected:
    TWavInp() = default;
};
