#pragma once
// Writes a file through a codec plug-in's encoder library, which creates and writes the file
// itself: the saver configures the encoder, hands it the song information and then blocks of
// 4096 samples.
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavSave.h"
#include "audiofiles/CodecPluginBinding.h"
#include "platform/CodecPlugin.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TWavSaveArvPlugin : public TWavSave {
public:
    static constexpr int32_t BlockSamples = 4096;

    TWavSaveArvPlugin();
    ~TWavSaveArvPlugin() override { Close(); }

    // The plug-in interface counts frames and bytes in 32 bits: why a save of Frames frames of
    // that layout cannot go through it (its PCM size bounds what the encoder writes), or empty.
    static std::string SizeLimitReason(int64_t aFrames, bool aStereo, int32_t aBitsPerSample);

    const std::string& InfoFile() const { return plugin.InfoFile(); }
    // The ".plu" file, made absolute; a new one loads its encoder library.
    void SetInfoFile(const std::string& aValue);
    const std::string& LibraryError() const { return plugin.Error(); }

    // Opens and configures the encoder on the file and starts it; false with ErrorText set
    // without an encoder library or when the encoder refuses the file or the start.
    bool Open(const std::string& aFileName) override;
    // Hands over what is buffered and lets the encoder finish the file, once; an encoder that
    // cannot finish it marks the saver Failed.
    void Close() override;
    int64_t GetFileSize() override;
    bool FlushBlock() override;
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override;
    bool WriteSample(const TStereoSample& aFrame) override;

    int32_t BitRate() const { return bitRate; }
    void SetBitRate(int32_t aValue) { bitRate = aValue; }
    void SetBitRateMin(int32_t aValue) { bitRateMin = aValue; }
    void SetBitRateMax(int32_t aValue) { bitRateMax = aValue; }
    bool VBR() const { return vbr; }
    void SetVBR(bool aValue) { vbr = aValue; }
    int32_t VBRQuality() const { return vbrQuality; }
    void SetVBRQuality(int32_t aValue) { vbrQuality = aValue; }
    // The encoder takes more than one sample width.
    bool BitsPerSampleSupported() const { return Encoder() && Encoder()->BitsEnumerated(); }
    void SetEncoderTag(const std::string& aValue) { encoderTag = aValue; }
    TMP3ID3v1& ID3v1() { return id3v1; }
    TMP3ID3v2& ID3v2() { return id3v2; }

private:
    // Offers BitsPerSample, then 24, 16 and 8 below each refused width; the accepted width, or
    // none when every one was refused.
    std::optional<int32_t> NegotiateBits();
    void SendTags();
    bool Append(const TStereoSample& aFrame);

    const TCodecEncoderLibrary* Encoder() const { return plugin.Library(); }

    TCodecPluginBinding<TCodecEncoderLibrary> plugin{"Encoder"};
    int32_t handle = 0;
    bool stereo = true;   // as the encoder was told at open
    int32_t bitRate = 128, bitRateMin = 128, bitRateMax = 128;
    bool vbr = false;
    int32_t vbrQuality = 0;
    std::string encoderTag;
    TMP3ID3v1 id3v1;
    TMP3ID3v2 id3v2;
    std::vector<float> samples = std::vector<float>(BlockSamples);
    int32_t filled = 0;
    int64_t framesHandedOver = 0;
    std::vector<int32_t> words = std::vector<int32_t>(BlockSamples);
    std::vector<int16_t> halfWords = std::vector<int16_t>(BlockSamples);
};
