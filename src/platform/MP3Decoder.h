#pragma once
// The MP3 decoder: our own MPEG audio frame-header parser, and decoder instances that turn
// single frames into 16-bit PCM through the system's decoder library, bound at run time by its
// system name. Without the library the parser still works; only decoding is refused.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// What one frame header describes.
struct TMP3FrameInfo {
    int32_t Version = 0;     // 10 for MPEG-1, 20 for MPEG-2, 25 for MPEG-2.5
    int32_t Layer = 0;       // 1, 2 or 3
    int32_t Bitrate = 0;     // kbit/s
    int32_t Frequency = 0;   // Hz
    int32_t Channels = 0;    // 1 or 2
    int32_t Length = 0;      // bytes of the frame behind its 4-byte header, padding included
    int32_t Samples = 0;     // samples per channel
};

// Parses a 32-bit frame header (first byte in the top byte). False for a header that describes
// no decodable frame: no sync, a reserved version, layer, rate or bit-rate index, or free format.
bool mp3decInfo(uint32_t aHeader, TMP3FrameInfo& aInfo);

// The system name the decoder library is bound by.
inline constexpr const char* MP3DecoderLibrary = "libmpg123.so.0";

// Binds the decoder library by a system name (never a path: a name holding '/' is refused) and
// initialises it once; any copy bound before is let go first. Decoder instances keep the copy
// they were opened with, so unloading never pulls the library from under one. Thread-safe.
bool LoadMP3DecoderDll(const std::string& aSystemName = MP3DecoderLibrary);
void UnloadMP3DecoderDll();

// One decoder instance. Frames are fed one at a time, in stream order; the instance keeps the
// bit reservoir and filter state between them. Used by one thread at a time.
class TMP3Decoder {
public:
    // A new instance whose output has Channels (1 or 2) channels, whatever a frame holds; null
    // with Why set when the library is not bound (a first call binds it) or refuses an instance.
    static std::unique_ptr<TMP3Decoder> Open(int aChannels, std::string& aWhy);
    ~TMP3Decoder();
    TMP3Decoder(const TMP3Decoder&) = delete;
    TMP3Decoder& operator=(const TMP3Decoder&) = delete;

    // Decodes one whole frame (header included) into interleaved 16-bit PCM of the stream's own
    // rate and channels; returns the bytes written, or -1 when the frame yields nothing (then
    // the instance's state is spoilt and it should be replaced).
    int64_t Process(std::span<const uint8_t> aFrame, std::span<int16_t> aOut);

private:
    struct THandle;
    explicit TMP3Decoder(std::unique_ptr<THandle> aHandle);
    std::unique_ptr<THandle> h;
};
