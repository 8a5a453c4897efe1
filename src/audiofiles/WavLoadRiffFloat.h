#pragma once
// Reads 32-bit IEEE float RIFF WAVE files, plain or WAVE_FORMAT_EXTENSIBLE with the float
// sub-format.
#include "audiofiles/WavLoadRiffUncompressed.h"

class TWavLoadRiffFloat : public TWavLoadRiffUncompressed {
public:
    ~TWavLoadRiffFloat() override { Close(); }
    std::unique_ptr<TWavLoad> Clone() override;

protected:
    TWavLoadRiffReadBlocks::TConverter Accept() override;
};
