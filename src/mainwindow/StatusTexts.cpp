/*
 * Builds short texts about a document's type, format and size and about free disk space. The
 * functions keep no state and work only from their arguments, so the caller must ask again when
 * the document changes. Words that depend on the language are passed in; units and format names
 * are fixed here.
 */
#include "mainwindow/StatusTexts.h"

#include "mainwindow/DocumentSlots.h"
#include "platform/WaveFormatTags.h"
#include "samplestore/WavTmpDocument.h"

#include <cstdio>

namespace {

std::string WithShortText(const std::string& aName, const std::string& aShortText)
{
    return aShortText.empty() ? aName : aName + " " + aShortText;
}

std::string Number(double aValue, int aDecimals)
{
    char text[32];
    // The length limit cuts an overlong number instead of writing past the buffer.
    std::snprintf(text, sizeof text, "%.*f", aDecimals, aValue);
    return text;
}

}   // namespace

std::string FileTypeText(const TWav& aWav, const std::string& aShortText, const std::string& aPluginExtension)
{
    switch (aWav.FileType) {
    case 1:
        if (aWav.FileFormat == WaveFormatPcm)
            return WithShortText("PCM", aShortText);
        if (aWav.FileFormat == WaveFormatIeeeFloat)
            return WithShortText("FLOAT", aShortText);
        // The extensible tag does not say which sample kind it holds, so the Float flag decides.
        if (aWav.FileFormat == WaveFormatExtensible)
            return WithShortText(aWav.Float ? "FLOAT" : "PCM", aShortText);
        return WithShortText("ACM", aShortText);
    case 2:
        return aWav.FileFormat == 1 ? "PCM" : aWav.FileFormat == 2 ? "ADPCM" : aWav.FileFormat == 3 ? "ZOD" : "";
    case 3:
        return "MP3";
    case 5:
        return aShortText.empty() ? "AVI PCM" : "AVI " + aShortText;
    default: {
        std::string upper = aPluginExtension;
        // Only a to z are raised, independent of the locale; other bytes stay unchanged.
        for (char& c : upper)
            c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return upper;
    }
    }
}

std::string FormatText(const TWav& aWav, const TSlotFormatTexts& aTexts)
{
    // The ready-made text is used only while nothing needs saving; after a change the text is
    // built from the document's current fields.
    if (!aWav.NeedsSaving() && !aTexts.Long.empty())
        return aTexts.Long;
    // Whole-number division drops the rest: 44100 gives "44 kHz" and 22050 gives "22 kHz".
    std::string text = std::to_string(aWav.Frequency / 1000) + " kHz ";
    if (aWav.FileFormat == 1 || aWav.FileFormat == 2 || aWav.FileFormat == 3 || aWav.FileFormat == WaveFormatExtensible)
        text += std::to_string(aWav.BitsPerSample) + " bit ";
    return text + (aWav.Stereo ? "stereo" : "mono");
}

std::string SizeText(int64_t aBytes, int32_t aBitrate, bool aVbr)
{
    std::string text = Number(double(aBytes) / 1048576.0, 2) + " MB";
    // A variable rate takes precedence, so the bit rate is then not shown. 5,242,880 bytes at 128
    // give "5.00 MB   128 kbps".
    if (aVbr)
        text += "   VBR";
    else if (aBitrate > 0)
        text += "   " + std::to_string(aBitrate) + " kbps";
    return text;
}

std::string FreeSpaceText(const std::string& aWhere, uint64_t aFreeBytes, const std::string& aFreeWord)
{
    // Must run from the largest unit to the smallest, because the first one that reaches 1 is
    // taken.
    static constexpr struct {
        double Size;
        const char* Unit;
    } Units[] = {{1073741824.0, " GB "}, {1048576.0, " MB "}, {1024.0, " kB "}};
    for (const auto& unit : Units) {
        const double amount = double(aFreeBytes) / unit.Size;
        // The kB entry accepts any amount, so 0 bytes give "0.00 kB" and the loop always returns.
        if (amount >= 1.0 || unit.Size == 1024.0) {
            // Keeps about three digits: 1,610,612,736 bytes give "1.50 GB", 13,107,200 give "12.5
            // MB" and 157,286,400 give "150 MB".
            const int decimals = amount >= 100 ? 0 : amount >= 10 ? 1 : 2;
            return aWhere + ": " + Number(amount, decimals) + unit.Unit + aFreeWord;
        }
    }
    return {};
}
