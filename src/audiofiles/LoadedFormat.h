#pragma once
// What kind of data an opened loader reads, for the places that show or compare a document's
// format (the open dialog's preview, the main window's format texts, the save's decisions).
#include "platform/AudioCodecs.h"

#include <cstdint>
#include <optional>
#include <vector>

class TWavLoad;

enum class TLoadedFormatKind {
    None,        // no loader
    RiffPcm,     // WAVE with integer samples
    RiffFloat,   // WAVE with float samples
    RiffCodec,   // WAVE compressed by a codec
    Avi,         // the sound of an AVI file
    MP3,
    Arv,         // ".arv" with PCM or ADPCM data
    ArvZOD,      // ".arv" with ZOD data
    ArvPlugin,   // a file of a codec plug-in
    Stream,      // a stream received over the network
    Other,
};

struct TLoadedFormat {
    TLoadedFormatKind Kind = TLoadedFormatKind::None;
    bool ExtensibleHeader = false;   // RIFF PCM and float: the header names a sub-format
    int32_t Bitrate = 0;             // kbit/s of MP3, ZOD and plug-in files; 0 for the others
    bool VBR = false;
    std::optional<TAudioCodecFormat> CodecFormat;   // compressed WAVE and AVI, when the codec layer knows it
    std::optional<TAudioCodecInfo> CodecDriver;     // the same, for the codec that decodes it
    std::vector<uint8_t> WaveFormat;                // compressed WAVE: the format record of its header
};

// The format Loader reads; Kind None without a loader.
TLoadedFormat DescribeLoadedFormat(const TWavLoad* aLoader);
