#pragma once
// The texts of the status line's fields: a document's type, its format and size, and the free
// space where recordings and temporary files go.

#include <cstdint>
#include <string>

struct TSlotFormatTexts;
struct TWav;

// "PCM", "FLOAT", "ACM", "ADPCM", "ZOD", "MP3", "AVI ..." by file type and format, each with the
// short format text where one is known; a codec plug-in's type gives its extension in capitals.
std::string FileTypeText(const TWav& aWav, const std::string& aShortText, const std::string& aPluginExtension);
// The long format text, or "44 kHz 16 bit stereo" for a document that is modified or has none.
std::string FormatText(const TWav& aWav, const TSlotFormatTexts& aTexts);
// Megabytes with two decimals; a bit rate is appended when there is one ("   192 kbps", "   VBR").
std::string SizeText(int64_t aBytes, int32_t aBitrate, bool aVbr);
// "<where>: 12.3 GB free": gigabytes from 1 GB, else megabytes from 1 MB, else kilobytes, with 0
// decimals from 100, 1 from 10 and 2 below.
std::string FreeSpaceText(const std::string& aWhere, uint64_t aFreeBytes, const std::string& aFreeWord);
