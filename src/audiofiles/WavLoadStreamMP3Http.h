#pragma once
// Reads an MP3 stream from an http:// or https:// address.
#include "audiofiles/WavLoadStream.h"

class TWavLoadStreamMP3Http final : public TWavLoadStream {
public:
    TWavLoadStreamMP3Http();

    // A second reader of this stream's frames, those received and those still to come, with a
    // position of its own.
    std::unique_ptr<TWavLoad> Clone() override;

protected:
    std::unique_ptr<TWavLoadStreamDecoder> NewDecoder(std::string& aWhy) override;
};
