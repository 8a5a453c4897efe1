#pragma once
// The reading side of every audio file: a position in frames and blocks of stereo float frames.
// The loaders of the file layer derive from it; the sample store reads documents through it.
#include "dsp/StereoSample.h"
#include "samplestore/WavBase.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

class TWavLoad : public TWavBase {
public:
    // An independent loader of the same class on the same file, already open, for a second reader.
    virtual std::unique_ptr<TWavLoad> Clone() = 0;
    // Reads up to Count frames from Position (a mono file gives each value twice); returns the
    // frames read, 0 or less at the end or on an error. Never throws.
    virtual int64_t ReadSamples(TStereoSample* aBuffer, int64_t aCount) = 0;
    virtual void ReadSample(TStereoSample& aFrame) = 0;
    // Whether ReadPcm16 gives, from here on, the very samples ReadSamples would give as floats:
    // a 16-bit stereo source with nothing applied on the way. A save into 16-bit stereo PCM then
    // needs no conversion either way.
    virtual bool HasPcm16() const { return false; }
    // Up to Count frames from Position as the source holds them, left and right in turn, without
    // a copy: the samples stay valid until the next read or seek. Empty at the end, on an error
    // or without HasPcm16.
    virtual std::span<const int16_t> ReadPcm16(int64_t /*aCount*/) { return {}; }

    int64_t GetFileSize() override;   // the stream size, read once
    void Close() override;

    // Helpers for the loader families; offsets are relative to the audio data.
    void SeekData(int64_t aByteOffset);
    // Reads whole blocks of BlockAlign bytes, at most Bytes; returns the bytes read.
    int64_t ReadRaw(void* aBuffer, int64_t aBytes);

    // Why the last open or read failed, after the file's name; empty when nothing did.
    const std::string& ErrorText() const { return errorText; }
    // The last file was refused only because it is not of this loader's kind.
    bool WrongKind() const { return wrongKind; }

protected:
    // Closes the loader and keeps Why after the file's name; false, so that an open can end with it.
    bool Fail(const std::string& aWhy);
    // As Fail, for a file of another kind than this loader reads.
    bool RefuseKind(const std::string& aWhy);
    void ClearError()
    {
        errorText.clear();
        wrongKind = false;
    }
    void SetErrorText(std::string aText) { errorText = std::move(aText); }

    // A loader of class T opened on the same file, for Clone; none when that open fails (a loader
    // with no file gives a new, unopened one).
    template <class T>
    std::unique_ptr<TWavLoad> CloneAs() const
    {
        auto copy = std::make_unique<T>();
        return FileName().empty() || copy->Open(FileName()) ? std::move(copy) : nullptr;
    }

    int64_t FFileSizeCache = 0;

private:
    std::string errorText;
    bool wrongKind = false;
};
