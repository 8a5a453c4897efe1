#pragma once
// Common base of the audio-file loaders and savers: the format description and the open file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct TFileCloser {
    void operator()(std::FILE* aFile) const noexcept { std::fclose(aFile); }
};
using TFileStream = std::unique_ptr<std::FILE, TFileCloser>;

class TWavBase {
public:
    TWavBase() = default;
    // A descendant that overrides Close calls it from its own destructor; this one runs only
    // the base Close.
    virtual ~TWavBase();
    TWavBase(const TWavBase&) = delete;
    TWavBase& operator=(const TWavBase&) = delete;

    virtual int64_t GetFileSize() = 0;   // bytes
    virtual int64_t GetPosition() = 0;   // frames
    virtual void SetPosition(int64_t aFrame) = 0;
    virtual bool Open(const std::string& aFileName) = 0;
    virtual void Close();   // frees the stream, empties FileName

    bool IsOpen() const { return FStream != nullptr; }
    bool IsSaver() const { return FIsSaver; }
    const std::string& FileName() const { return FFileName; }
    bool Extensible() const { return FExtensible; }
    bool Float() const { return FFloat; }
    int32_t FormatType() const { return FFormatType; }
    int32_t Frequency() const { return FFrequency; }
    bool Stereo() const { return FStereo; }
    int32_t BitsPerSample() const { return FBitsPerSample; }
    int32_t BlockAlign() const { return FBlockAlign; }
    int32_t SamplesPerBlock() const { return FSamplesPerBlock; }
    int64_t NumSamples() const { return FNumSamples; }
    int64_t DataOffset() const { return FDataOffset; }

    // Only a saver with no open file takes a new format; loaders set the fields while opening.
    void SetExtensible(bool aValue);
    void SetFormatType(int32_t aValue);
    void SetFrequency(int32_t aValue);
    void SetStereo(bool aValue);
    void SetBitsPerSample(int32_t aValue);

protected:
    bool FormatWritable() const { return FIsSaver && !IsOpen(); }
    // Gives the stream just opened a buffer of Bytes in place of the library's few KB; it lives
    // until the stream is closed.
    void SetStreamBuffer(size_t aBytes);

    bool FIsSaver = false;
    std::unique_ptr<char[]> FStreamBuffer;   // before the stream, so that it outlives it
    TFileStream FStream;
    std::string FFileName;
    bool FExtensible = false;
    bool FFloat = false;
    int32_t FFormatType = 1;   // 1 PCM, 3 IEEE float, 0xFFFE extensible, other WAVE or own codes
    int32_t FFrequency = 44100;
    bool FStereo = false;
    int32_t FBitsPerSample = 8;
    int32_t FBlockAlign = 1;
    int32_t FSamplesPerBlock = 1;
    int64_t FNumSamples = 0;
    int64_t FDataOffset = 0;
};
