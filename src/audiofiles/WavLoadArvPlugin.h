#pragma once
// Reads a file through a codec plug-in's decoder library: blocks of up to 4096 samples, of
// which the last three stay decoded, and the song information the decoder reports.
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/CodecPluginBinding.h"
#include "platform/CodecPlugin.h"
#include "samplestore/WavLoad.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TWavLoadArvPlugin : public TWavLoad {
public:
    static constexpr int32_t BlockSamples = 4096;
    static constexpr int32_t TagRoom = 512;

    TWavLoadArvPlugin();
    ~TWavLoadArvPlugin() override { Close(); }

    const std::string& InfoFile() const { return plugin.InfoFile(); }
    // The ".plu" file, made absolute; a new one loads its decoder library (see
    // CodecPluginLibraryPath for the files it may name).
    void SetInfoFile(const std::string& aValue);
    // Why no decoder library is loaded; empty when one is.
    const std::string& LibraryError() const { return plugin.Error(); }

    // False, with ErrorText set, without a decoder library or when the decoder refuses the file.
    bool Open(const std::string& aFileName) override;
    void Close() override;
    std::unique_ptr<TWavLoad> Clone() override;
    int64_t GetFileSize() override { return fileSize; }
    int64_t GetPosition() override { return position; }
    void SetPosition(int64_t aFrame) override;
    // Frames past what the decoder delivers read as silence, up to NumSamples.
    int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) override;
    void ReadSample(TStereoSample& aFrame) override;

    int32_t BitRate() const { return bitRate; }
    bool VBR() const { return bitRateMax > bitRateMin; }
    TMP3ID3v1& ID3v1() { return id3v1; }
    TMP3ID3v2& ID3v2() { return id3v2; }

private:
    struct TBlock {
        uint32_t Stamp = 0;
        int64_t First = -1, Last = -1;   // frames held; -1 when empty
        std::vector<float> Samples = std::vector<float>(BlockSamples);
    };

    // Makes a kept block holding the position current; false (none current) when none holds it.
    bool SelectHeldBlock();
    // Makes the block holding the position current; false when the decoder gives no whole frame.
    bool Fetch();
    // The current block when it holds the position, else the one a fetch makes current; null
    // when the fetch fails.
    const TBlock* BlockAtPosition();
    void EmptyBlocks();
    void ReadTags();

    const TCodecDecoderLibrary* Decoder() const { return plugin.Library(); }

    TCodecPluginBinding<TCodecDecoderLibrary> plugin{"Decoder"};
    int32_t handle = 0;
    int64_t fileSize = 0;
    int64_t position = 0;
    int32_t bitRate = 0, bitRateMin = 0, bitRateMax = 0;
    std::array<TBlock, 3> blocks;
    int current = -1;
    uint32_t stampCounter = 0;
    std::vector<int32_t> readBuffer = std::vector<int32_t>(BlockSamples);   // 16384 bytes
    TMP3ID3v1 id3v1;
    TMP3ID3v2 id3v2;
};
