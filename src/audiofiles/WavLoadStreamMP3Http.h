#pragma once
// Reads an MP3 stream from an http:// or https:// address.
#include "audiofiles/WavLoadStream.h"

class TWavLoadStreamMP3Http final : public TWavLoadStream {
public:
    TWavLoadStreamMP3Http();

    // A second loader with the same reader and folder, reading the same address anew.
    std::unique_ptr<TWavLoad> Clone() override;

protected:
    std::unique_ptr<TWavLoadStreamDecoder> NewDecoder(std::string& aWhy) override;
};
