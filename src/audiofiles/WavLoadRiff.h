#pragma once
// The chunk parser shared by the RIFF WAVE loaders: finds the format record and the audio data,
// checks every header field against the file before anything uses it, and sets the format
// fields and the length.
#include "platform/AudioCodecs.h"
#include "samplestore/WavLoad.h"

#include <array>
#include <string>

class TWavLoadRiff : public TWavLoad {
public:
    static constexpr size_t FormatRecordSize = 530;   // 18 bytes and up to 512 extra bytes

    // True when "fmt " and "data" were found and the file holds at least one frame; otherwise
    // the loader closes itself and ErrorText says why. A file cut off inside its audio data
    // opens with what it holds, and ErrorText says where it ends.
    bool Open(const std::string& aFileName) override;
    void Close() override;

    // The file's format record, zero-filled behind its extra bytes.
    const std::array<uint8_t, FormatRecordSize>& GetWaveFormat() const { return formatRecord; }
    const TWaveFormat& WaveFormat() const { return waveFormat; }
    // The record as the codec of the data knows it: for an extensible record, the sub-format's
    // tag with the codec's extra bytes behind the extensible part; otherwise the record itself.
    const TWaveFormat& CodecFormat() const { return codecFormat; }
    uint32_t ValidBitsMask() const { return validBitsMask; }
    int Channels() const { return waveFormat.Channels; }
    // The bytes of audio data the file really holds.
    int64_t DataSize() const { return dataSize; }
    // The sub-format tag of an extensible record (0 for other records).
    uint16_t SubFormat() const;

protected:
    // Adds what is wrong with a file that opened to ErrorText.
    void NoteDamage(const std::string& aWhy);

private:
    // Valid bits, channel mask and sub-format GUID of an extensible record.
    static constexpr size_t ExtensibleBytes = 22;

    bool Parse(const std::string& aFileName);

    std::array<uint8_t, FormatRecordSize> formatRecord{};
    TWaveFormat waveFormat;
    TWaveFormat codecFormat;
    uint32_t validBitsMask = 0;
    int64_t dataSize = 0;
    bool hasFact = false;
    uint32_t factCount = 0;
};
