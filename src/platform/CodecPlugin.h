#pragma once
// Codec plug-in libraries: finding a plug-in's file inside its folder, loading the library by
// that absolute path and calling its exports (CodecPluginExports.h). Every call into one
// library holds that library's lock, so loaders and savers on any thread never enter one
// library at the same time. Nothing here changes the working folder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The canonical path of Name below Folder, or empty with Why set. Name must be relative and
// free of ".."; the file it names, links followed, must exist and lie inside Folder (itself
// taken canonical). Executable also asks that the file may be run.
std::string ResolveInsideFolder(const std::string& aFolder, const std::string& aName, std::string& aWhy,
                                bool aExecutable = false);
// Whether the canonical form of Path lies inside the canonical form of Folder.
bool IsInsideFolder(const std::string& aPath, const std::string& aFolder);

class TCodecPluginLibrary;

// How a decoder delivers samples: the first read it exports of float, 32-bit and 16-bit.
enum class TCodecSampleKind { Float, Int32, Int16 };

// A loaded decoder library with its exports bound.
class TCodecDecoderLibrary {
public:
    // Loads the library at an absolute path (as ResolveInsideFolder gives it); null with Why
    // when it cannot be loaded or lacks a required export. Loaders of one path share the library.
    static std::unique_ptr<TCodecDecoderLibrary> Load(const std::string& aPath, std::string& aWhy);
    ~TCodecDecoderLibrary();
    TCodecDecoderLibrary(const TCodecDecoderLibrary&) = delete;
    TCodecDecoderLibrary& operator=(const TCodecDecoderLibrary&) = delete;

    int32_t Open(const std::string& aFileName) const;
    void Close(int32_t aHandle) const;
    int32_t FileSize(int32_t aHandle) const;
    int32_t NumSamples(int32_t aHandle) const;
    int32_t Frequency(int32_t aHandle) const;
    int32_t Channels(int32_t aHandle) const;
    std::optional<int32_t> Bitrate(int32_t aHandle) const;   // none without the export
    std::optional<int32_t> BitrateMin(int32_t aHandle) const;
    std::optional<int32_t> BitrateMax(int32_t aHandle) const;
    std::optional<int32_t> Bits(int32_t aHandle) const;
    void Seek(int32_t aHandle, int32_t aFrame) const;   // nothing without the export
    TCodecSampleKind SampleKind() const;
    // The preferred read into Buffer (Bytes of room, of the sample kind); the bytes delivered,
    // below 0 on an error.
    int32_t Read(int32_t aHandle, void* aBuffer, int32_t aBytes) const;
    bool HasTags() const;
    // The value of a tag, at most Room - 1 bytes; none when the plug-in has no such tag.
    std::optional<std::string> Tag(int32_t aHandle, const char* aName, int32_t aRoom) const;
    // What the plug-in says is wrong with an open file, or (handle 0) why this thread's last Open
    // failed; none when it says nothing or lacks the export.
    std::optional<std::string> Error(int32_t aHandle, int32_t aRoom) const;

private:
    struct TExports;
    // A text the plug-in writes into a zeroed buffer of Room bytes by Call(buffer, size); none
    // unless Call returns 0.
    template <class F>
    std::optional<std::string> TextOf(int32_t aRoom, F aCall) const;
    TCodecDecoderLibrary(std::shared_ptr<TCodecPluginLibrary> aLibrary, std::unique_ptr<TExports> aExports);
    std::shared_ptr<TCodecPluginLibrary> library;
    std::unique_ptr<TExports> x;
};

// A loaded encoder library with its exports bound.
class TCodecEncoderLibrary {
public:
    static std::unique_ptr<TCodecEncoderLibrary> Load(const std::string& aPath, std::string& aWhy);
    ~TCodecEncoderLibrary();
    TCodecEncoderLibrary(const TCodecEncoderLibrary&) = delete;
    TCodecEncoderLibrary& operator=(const TCodecEncoderLibrary&) = delete;

    int32_t Open(const std::string& aFileName) const;
    int32_t Close(int32_t aHandle) const;   // below 0: the file could not be finished
    int32_t Start(int32_t aHandle) const;
    void SetFrequency(int32_t aHandle, int32_t aHz) const;
    void SetChannels(int32_t aHandle, int32_t aChannels) const;
    // The optional settings; each does nothing without its export.
    void SetBitrate(int32_t aHandle, int32_t aKbps) const;
    void SetBitrateMin(int32_t aHandle, int32_t aKbps) const;
    void SetBitrateMax(int32_t aHandle, int32_t aKbps) const;
    void SetVBRQuality(int32_t aHandle, int32_t aQuality) const;
    bool HasBits() const;
    bool BitsEnumerated() const;                               // the encoder takes several sample widths
    int32_t OfferBits(int32_t aHandle, int32_t aBits) const;   // 0 = accepted
    bool HasTags() const;
    void Tag(int32_t aHandle, const char* aName, const std::string& aValue) const;
    std::optional<int32_t> FileSize(int32_t aHandle) const;
    std::optional<int32_t> NumSamples(int32_t aHandle) const;
    TCodecSampleKind SampleKind() const;
    // The preferred write of Bytes from Buffer (of the sample kind); 0 or more = success.
    int32_t Write(int32_t aHandle, const void* aBuffer, int32_t aBytes) const;

private:
    struct TExports;
    TCodecEncoderLibrary(std::shared_ptr<TCodecPluginLibrary> aLibrary, std::unique_ptr<TExports> aExports);
    std::shared_ptr<TCodecPluginLibrary> library;
    std::unique_ptr<TExports> x;
};
