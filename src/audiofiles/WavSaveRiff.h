#pragma once
// The shared part of the RIFF WAVE savers: the header with its format record, "fact" and "data"
// chunk headers, written with sizes 0 when the file is created and with the real sizes at close.
#include "audiofiles/WavSave.h"

#include <cstdint>
#include <vector>

class TWavSaveRiff : public TWavSave {
public:
    // The largest file a RIFF header can describe: its 32-bit size counts all bytes but 8.
    static constexpr int64_t MaxRiffSize = 0xFFFFFFFFLL;

    TWavSaveRiff() = default;

    bool Open(const std::string& aFileName) override;
    // Flushes the samples, writes the header with the real sizes and closes the file.
    void Close() override;
    // Flushes the samples and rewrites the header with the sizes written so far.
    bool UpdateHeader() override;

    // The format record the header carries (16 bytes for PCM and float, 40 for extensible).
    virtual std::vector<uint8_t> FormatRecord() const;
    // Bytes of audio data written so far.
    int64_t DataBytes() const { return dataBytes; }

protected:
    // Only an extensible record can tell valid bits narrower than their container.
    bool UseExtensible() const { return (FBitsPerSample > 16 && FExtensible) || FBitsPerSample % 8 != 0; }
    // Whether the header carries a "fact" chunk with the frame count (compressed data).
    virtual bool HasFact() const { return false; }
    // The header: "RIFF", "WAVE", the format chunk, the "fact" chunk, the "data" header; the
    // sizes are 0 until the file is finished.
    std::vector<uint8_t> Header(bool aFinished) const;
    // False, with the reason, when Count more data bytes would push the file past what its
    // 32-bit sizes can describe.
    bool RoomFor(int64_t aCount);
    // Writes data bytes and counts them.
    bool WriteData(const void* aData, int64_t aCount);
    // Rewrites the header with the final sizes, adds the pad byte of an odd data chunk, closes.
    bool FinishFile();
    // After a failed write: the sizes and the file's end come back to the whole frames on disk.
    void KeepWhatReachedTheFile();

    int64_t dataBytes = 0;
};
