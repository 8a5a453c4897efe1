#pragma once
// The frames of an MP3 stream.
#include "audiofiles/MP3StreamDecoder.h"
#include "audiofiles/WavLoadStreamDecoder.h"

#include <memory>
#include <string>

class TWavLoadStreamDecoderMP3Http final : public TWavLoadStreamDecoder {
public:
    // A decoder ready for the first bytes; null, with Why set, when the MP3 decoder library is missing.
    static std::unique_ptr<TWavLoadStreamDecoder> Create(std::string& aWhy);

    void Write(std::span<const uint8_t> aBytes) override;
    void Finish() override;
    const std::string& ErrorText() const override { return mp3.ErrorText(); }
    std::string Damage() const override { return mp3.Damage(); }

private:
    // Appends the values the MP3 decoder gave as frames.
    void TakeValues();

    TMP3StreamDecoder mp3;
};
