#pragma once
// The sound of AVI files: the first audio stream of a file, the timing of its stream header, its
// format record, and its data in the file's own chunks, read in order or from a stream position.
// An object belongs to one thread at a time. The container library prints nothing: what it says
// about a refusal goes into the reason (Why).
#include "platform/AudioCodecs.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The stream header's timing: a stream sample lasts Scale / Rate seconds (one frame of PCM, one
// block or one chunk of compressed sound).
struct TAviStreamInfo {
    int64_t Scale = 0;
    int64_t Rate = 0;
    int64_t Length = 0;   // in stream samples
    // The header gives a scale or rate of 0: Scale and Rate are 0 then, and only the data can
    // tell how long a stream sample lasts. The stream samples themselves count as ever.
    bool TimingMissing = false;
};

// A chunk of the sound: the stream sample it starts at, and its bytes, valid until the next
// Read or Seek.
struct TAviChunk {
    int64_t Start = 0;
    std::span<const uint8_t> Data;
};

class TAviFile {
public:
    // Null with Why set when the file is no AVI file, holds no sound, or its sound has no format.
    static std::unique_ptr<TAviFile> Open(const std::string& aFileName, std::string& aWhy);
    ~TAviFile();
    TAviFile(const TAviFile&) = delete;
    TAviFile& operator=(const TAviFile&) = delete;

    const TAviStreamInfo& StreamInfo() const;
    // Why the file's index cannot lead to the sound's chunks (it points outside the file, or
    // lists them out of their order), so that the chunks are read in their order without it;
    // empty for a usable index or none.
    const std::string& IndexFault() const;
    // The format record of the sound; an extensible record gives its sub-format's tag.
    const TWaveFormat& Format() const;

    // The next chunk of the sound; false at its end or when the file cannot be read.
    bool Read(TAviChunk& aChunk);
    // Makes the next chunk one that starts at or before stream sample Start (the first chunk when
    // the file's index does not lead there); false when the file cannot be read again.
    bool Seek(int64_t aStart);

private:
    struct THandle;
    explicit TAviFile(std::unique_ptr<THandle> aHandle);
    std::unique_ptr<THandle> h;
};
