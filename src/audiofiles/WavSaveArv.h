#pragma once
// Writes the program's own ".arv" container: an ID3v2 tag padded to 512 bytes in front, the
// 128-byte header (with 0 frames until the file is finished, so that a save cut short leaves a
// file no loader opens), the payload and an ID3v1 tag behind. TWavSaveArvPcm writes PCM payloads.
// A recording updates the header as it goes, with version 0, so that loaders open a file whose
// program was killed and say that it is cut off.
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavLoadArv.h"
#include "audiofiles/WavSave.h"

#include <vector>

class TWavSaveArv : public TWavSave {
public:
    // The header holds the rate in 16 bits.
    static constexpr int32_t MaxFrequency = 65535;

    // Refuses a rate the header cannot hold rather than writing a file that plays at another speed.
    bool Open(const std::string& aFileName) override;
    // Writes what is pending, the final header and the ID3v1 tag; a failure sets Failed.
    void Close() override;
    // Puts the payload's whole blocks into the file and the frames they hold into the header,
    // whose version stays 0: the save has not finished.
    bool UpdateHeader() override;
    bool WriteHeadData() override { return WriteTag(id3v2); }
    bool WriteTailData() override { return WriteTag(id3v1); }

    uint32_t Version() const { return version; }
    TMP3ID3v1& ID3v1() { return id3v1; }
    TMP3ID3v2& ID3v2() { return id3v2; }
    // Where the header lies: behind the ID3v2 tag.
    int64_t TagOffset() const { return tagOffset; }

protected:
    // False, with the reason, when Count more frames would pass what the header can count.
    bool RoomForFrames(int64_t aCount);
    // Frames wait in a buffer of Capacity frames until FlushBlock takes them.
    void SetBufferCapacity(int64_t aCapacity);
    // Counts the frame and keeps it; a full buffer is flushed. False when that flush failed.
    bool BufferFrame(const TStereoSample& aFrame);
    // BufferFrame for each frame; stops at the first failure.
    bool BufferFrames(const TStereoSample* aFrames, int64_t aCount);
    // What Close writes into the header's frame count: the payload's own frames, if it has any.
    virtual int32_t NumFrames() const { return 0; }
    int64_t BufferCapacity() const { return int64_t(pending.size()); }

    std::vector<TStereoSample> pending;
    int64_t filled = 0;   // frames waiting in pending

private:
    // Flushes what is buffered and writes the header with Frames and Version over the one in
    // the file; the file position stays at its end.
    bool RewriteHeader(int32_t aFrames, uint32_t aVersion);

    uint32_t version = TWavArvHeader::SaverVersion;
    TMP3ID3v1 id3v1;
    TMP3ID3v2 id3v2;
    TWavArvHeader header;
    int64_t tagOffset = 0;
};

class TWavSaveArvPcm : public TWavSaveArv {
public:
    static constexpr int64_t BufferFrames = 32768;

    TWavSaveArvPcm();
    ~TWavSaveArvPcm() override { Close(); }

    // 8, 16, 24 or 32 bits; other widths are refused.
    bool Open(const std::string& aFileName) override;
    bool FlushBlock() override;
    // PCM has no blocks to wait for: every frame written goes into the file and the header.
    bool UpdateHeader() override { return IsOpen() && FlushBlock() && TWavSaveArv::UpdateHeader(); }
    bool WriteSamples(const TStereoSample* aBuffer, int64_t aCount) override;
    bool WriteSample(const TStereoSample& aFrame) override { return BufferFrame(aFrame); }

private:
    // Converts and writes Count frames that are already counted.
    bool Put(const TStereoSample* aFrames, int64_t aCount);

    std::vector<uint8_t> bytes;
};
