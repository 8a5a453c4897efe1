#pragma once
// Writes MP3 files through the bound MP3 encoder library: an ID3v2 tag in front, the frames the
// library makes of 16-bit chunks, an ID3v1 tag behind.
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavSave.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/MP3Encoder.h"

#include <array>
#include <cstdint>
#include <string>

enum class TWavSaveMP3Quality { mp3NormalQuality, mp3LowQuality, mp3HighQuality, mp3BestQuality };

// What the encoder is asked for.
struct TWavSaveMP3Settings {
    int32_t Bitrate = 192;   // kbit/s; with VBR the minimum
    bool CRC = false;        // frames carry a CRC
    bool VBR = false;
    int32_t VBRQuality = 4;        // 0 (best) .. 9
    int32_t VBRMaxBitrate = 320;   // kbit/s
    bool JointStereo = false;
    bool AutoFrequency = false;      // the encoder chooses the output rate
    int32_t ResampleFrequency = 0;   // the wanted output rate in Hz
    TWavSaveMP3Quality Quality = TWavSaveMP3Quality::mp3NormalQuality;
};

// The encoder settings of the program's settings, as they stand.
TWavSaveMP3Settings MP3SaverSettings(const TCfgMP3Encoder& aCfg);

using TMP3Config = std::array<uint8_t, MP3ConfigSize>;
// The configuration record for the library of Kind (as GetMP3EncoderDllType gives it) and a
// document of Frequency and Stereo; all zeros for kind 0.
TMP3Config MP3EncoderConfig(int aKind, const TWavSaveMP3Settings& aSettings, int32_t aFrequency, bool aStereo);

class TWavSaveMP3 : public TWavSave {
public:
    // The most a library may ask for: samples per chunk (both channels counted) and output bytes.
    static constexpr uint32_t SampleBufferSize = 4096;
    static constexpr uint32_t OutputBufferSize = 8192;
    static constexpr int32_t MP3FormatType = 85;

    TWavSaveMP3();
    ~TWavSaveMP3() override { Close(); }

    // Starts an encoder stream with the record for the bound library, then creates the file.
    bool Open(const std::string& aFileName) override;
    // Completes the last chunk with silence, lets the encoder finish and closes the file.
    void Close() override;
    // Puts the frames the encoder has made so far into the file, so that a killed recording
    // leaves a file that plays up to about then; the encoder's pending chunk stays with it.
    bool UpdateHeader() override { return IsOpen() && !Failed() && FlushBuffer() && SettleWrites(); }
    bool WriteHeadData() override;
    bool WriteTailData() override;
    bool FlushBlock() override;
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override;
    bool WriteSample(const TStereoSample& aFrame) override;

    TWavSaveMP3Settings& Settings() { return settings; }
    const TWavSaveMP3Settings& Settings() const { return settings; }
    TMP3ID3v1& ID3v1() { return id3v1; }
    TMP3ID3v2& ID3v2() { return id3v2; }

private:
    bool WriteOutput(uint32_t aCount);

    TWavSaveMP3Settings settings;
    TMP3ID3v1 id3v1;
    TMP3ID3v2 id3v2;
    TMP3EncoderEntryPoints entry;   // of the library the stream was started with
    THBEStream stream = 0;
    uint32_t chunkSize = 0;
    std::array<int16_t, SampleBufferSize> samples{};
    uint32_t filled = 0;
    std::array<uint8_t, OutputBufferSize> output{};
};
