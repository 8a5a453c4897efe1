#pragma once
// The MP3 encoder library as the savers see it: five C entry points around a 332-byte
// configuration record (open a stream, encode a chunk of 16-bit samples, finish, close, version),
// bound at run time by library kind. Kinds 0 and 1 bind our own layer over the system's MP3
// encoding library, which is opened by its system name only; the library stays loaded while the
// binding or any stream needs it. Nothing of that library shows in this header.
//
// The binding may be changed from one thread while another encodes: a stream keeps what it was
// opened with. Each stream belongs to one thread at a time.
#include <cstdint>
#include <string>

// The configuration record: 332 bytes, zero-filled, little-endian 32-bit fields unless noted.
inline constexpr uint32_t MP3ConfigSize = 332;

// Its layout for our layer (kind 1).
inline constexpr uint32_t MP3ConfigLameType = 256;   // at MP3CfgConfig: this layout
inline constexpr uint32_t MP3ConfigLameVersion = 1;
inline constexpr uint32_t MP3CfgConfig = 0;
inline constexpr uint32_t MP3CfgVersion = 4;
inline constexpr uint32_t MP3CfgSize = 8;              // the record's size
inline constexpr uint32_t MP3CfgInRate = 12;           // Hz
inline constexpr uint32_t MP3CfgOutRate = 16;          // Hz; 0: the encoder decides
inline constexpr uint32_t MP3CfgMode = 20;             // MP3ModeStereo, ...
inline constexpr uint32_t MP3CfgBitrate = 24;          // kbit/s; the minimum with VBR
inline constexpr uint32_t MP3CfgMaxBitrate = 28;       // kbit/s, with VBR
inline constexpr uint32_t MP3CfgPreset = 32;           // MP3PresetNormal, ...
inline constexpr uint32_t MP3CfgMpegVersion = 36;      // 1; the output rate decides in the end
inline constexpr uint32_t MP3CfgPrivate = 48;          // the private bit of every frame
inline constexpr uint32_t MP3CfgCRC = 52;              // non-zero: frames carry a CRC
inline constexpr uint32_t MP3CfgOriginal = 60;         // the original bit
inline constexpr uint32_t MP3CfgWriteVbrHeader = 64;   // must be 0: a stream cannot go back to its start
inline constexpr uint32_t MP3CfgVbrEnable = 68;        // non-zero: variable bit rate
inline constexpr uint32_t MP3CfgVbrQuality = 72;       // 0 (best) .. 9

// Its layout for kind 2, a library that cannot exist here; the savers still fill it.
inline constexpr uint32_t MP3CfgK2InRate = 4;
inline constexpr uint32_t MP3CfgK2Mode = 8;      // 1 byte
inline constexpr uint32_t MP3CfgK2Bitrate = 9;   // 2 bytes, kbit/s
inline constexpr uint32_t MP3CfgK2Flags = 15;    // 1: CRC; bits 12..15: VBR quality

inline constexpr uint32_t MP3ModeStereo = 0;
inline constexpr uint32_t MP3ModeJointStereo = 1;
inline constexpr uint32_t MP3ModeMono = 3;

inline constexpr uint32_t MP3PresetNormal = 0;
inline constexpr uint32_t MP3PresetLow = 1;
inline constexpr uint32_t MP3PresetHigh = 2;
inline constexpr uint32_t MP3PresetBest = 5;

// The encoder's quality level (0 best .. 9 fastest) a preset stands for; -1 for other values.
int MP3EncoderQualityLevel(uint32_t aPreset);

// Results of the entry points.
inline constexpr uint32_t BeErrSuccessful = 0;
inline constexpr uint32_t BeErrInvalidFormat = 1;             // an unknown record
inline constexpr uint32_t BeErrInvalidFormatParameters = 2;   // a value the encoder refuses
inline constexpr uint32_t BeErrNoMoreHandles = 3;             // no library, or no encoder to be had
inline constexpr uint32_t BeErrInvalidHandle = 4;
inline constexpr uint32_t BeErrBufferTooSmall = 5;   // the output does not fit the buffer

using THBEStream = uint32_t;   // 0: none

struct TBeVersion {
    uint8_t DLLMajorVersion = 0, DLLMinorVersion = 0;   // the interface layer
    uint8_t MajorVersion = 0, MinorVersion = 0;         // the encoder
};

extern "C" {
// Opens a stream: Samples receives how many 16-bit samples (both channels counted) each chunk
// must hold, BufferSize the size of the output buffer every call below writes into.
using TbeInitStream = uint32_t (*)(const uint8_t* aConfig, uint32_t* aSamples, uint32_t* aBufferSize,
                                   THBEStream* aStream);
// Encodes Samples interleaved 16-bit samples (at most the chunk size); Output receives the MP3
// bytes that are ready and OutputCount their number.
using TbeEncodeChunk = uint32_t (*)(THBEStream aStream, uint32_t aSamples, const int16_t* aPcm, uint8_t* aOutput,
                                    uint32_t* aOutputCount);
// Encodes what the encoder still holds; once per stream.
using TbeDeinitStream = uint32_t (*)(THBEStream aStream, uint8_t* aOutput, uint32_t* aOutputCount);
using TbeCloseStream = uint32_t (*)(THBEStream aStream);
using TbeVersion = void (*)(TBeVersion* aVersion);
}

struct TMP3EncoderEntryPoints {
    TbeInitStream beInitStream = nullptr;
    TbeEncodeChunk beEncodeChunk = nullptr;
    TbeDeinitStream beDeinitStream = nullptr;
    TbeCloseStream beCloseStream = nullptr;
    TbeVersion beVersion = nullptr;
};

// Binds the library of Kind (0 any, 1 ours over the system's encoder, 2 the other kind, which
// has no library here; other kinds bind nothing); true when one was bound. Asking again for the
// kind asked last gives the remembered result without binding anew.
bool LoadMP3EncoderDll(int aKind);
// The kind bound: 0 none, 1 or 2.
int GetMP3EncoderDllType();
// Why the last binding bound nothing; empty after one that succeeded.
std::string MP3EncoderDllError();
// What the bound library says of itself, for the settings page; all empty when nothing is bound.
struct TMP3EncoderLibraryInfo {
    std::string Library;    // its system name
    std::string Version;    // the encoder's own version text
    std::string HomePage;   // the address it names as its home
};
TMP3EncoderLibraryInfo MP3EncoderLibraryInfo();
// The bound entry points, all empty when nothing is bound.
TMP3EncoderEntryPoints MP3EncoderEntryPoints();
