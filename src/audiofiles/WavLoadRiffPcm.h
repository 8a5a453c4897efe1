#pragma once
// Reads integer PCM RIFF WAVE files of 1 to 32 bits, plain or WAVE_FORMAT_EXTENSIBLE with the PCM
// sub-format; widths between whole bytes sit in the next larger container.
#include "audiofiles/WavLoadRiffUncompressed.h"

class TWavLoadRiffPCM : public TWavLoadRiffUncompressed {
public:
    ~TWavLoadRiffPCM() override { Close(); }
    std::unique_ptr<TWavLoad> Clone() override;

protected:
    TWavLoadRiffReadBlocks::TConverter Accept() override;
};
