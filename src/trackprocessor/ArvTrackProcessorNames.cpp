/*
 * Derives texts and file names from the settings, a track and its position in the list, without
 * changing any of them. BuildOutputName is the hub: it fills the track's pattern from the tags,
 * and an empty result sends TrackListLine and TrackTargetFile on to their own fallbacks, the
 * source file or the prefix and number. The format functions combine a fixed list with the usable
 * plug-ins, and the settings refer to an entry by its index there.
 */
#include "trackprocessor/ArvTrackProcessorNames.h"

#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/MP3ID3Text.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackSongInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

// Pads to at least four digits: 7 gives "0007", while 12345 keeps its five digits.
std::string FourDigits(int aNumber)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d", aNumber);
    return text;
}

// The enabled ID3v2 tag's value when not empty, else the enabled ID3v1 tag's.
std::string TagValue(const TTrackProcessorTrack& aTrack, TSongInfoField aField)
{
    // The choice is made per field, so an empty ID3v2 field falls through and one file name can
    // mix values from both tags.
    if (aTrack.ID3v2 && aTrack.ID3v2->Enabled()) {
        std::string value = TagFieldText(*aTrack.ID3v2, aField);
        if (!value.empty())
            return value;
    }
    if (aTrack.ID3v1 && aTrack.ID3v1->Enabled())
        return TagFieldText(*aTrack.ID3v1, aField);
    return {};
}

// With SongInfoTrackEnum set, the list position wins over the tags. Otherwise the ID3v2 track text
// comes first, then the ID3v1 number.
std::string NumberValue(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition)
{
    if (aSettings.SongInfoTrackEnum)
        return FourDigits(aPosition);
    const std::string v2 = aTrack.ID3v2 ? id3text::Trim(aTrack.ID3v2->Track()) : std::string();
    if (!v2.empty()) {
        const bool number = std::all_of(v2.begin(), v2.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Nine digits still fit an int, so std::stoi cannot overflow. "7" becomes "0007", while a
        // text such as "3/12" is not all digits and is returned as it is.
        return number && v2.size() <= 9 ? FourDigits(std::stoi(v2)) : v2;
    }
    // A zero in the ID3v1 tag counts as no track number.
    if (aTrack.ID3v1 && aTrack.ID3v1->Track() != 0)
        return FourDigits(aTrack.ID3v1->Track());
    return {};
}

std::string LeftTrimmed(const std::string& aText)
{
    const size_t first = aText.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : aText.substr(first);
}

}   // namespace

std::vector<TTrackOutputFormat> TrackOutputFormats(const TArvPluginManager& aPlugins)
{
    // The settings store an index into this list, so reordering these entries would change what a
    // stored index selects. Plug-ins come behind them, and their indexes shift when an earlier one
    // drops out.
    std::vector<TTrackOutputFormat> formats = {
        {"WAV PCM RIFF", false, 1, 1, ".wav"},       {"MP3 Encoder intern", true, 3, 85, ".mp3"},
        {"MP3 Encoder extern", true, 4, 85, ".mp3"}, {"ARV Audio Compressor", true, 2, 3, ".arv"},
        {"ARV ADPCM", true, 2, 2, ".arv"},           {"ARV PCM", true, 2, 1, ".arv"},
    };
    for (int i = 0; i < aPlugins.GetCount(); ++i) {
        const TArvPluginManagerInfo& plugin = aPlugins.GetInfo(i);
        if (!plugin.GetEnabled() || plugin.Encoder.empty() || !plugin.UnavailableReason.empty())
            continue;
        std::string extension = plugin.FileExtension;
        for (char& c : extension)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        formats.push_back({extension + " " + plugin.Description, true, plugin.FileType, 1, "." + plugin.FileExtension});
    }
    return formats;
}

TTrackOutputFormat SelectedOutputFormat(const TTrackProcessorSettings& aSettings, const TArvPluginManager& aPlugins)
{
    const std::vector<TTrackOutputFormat> formats = TrackOutputFormats(aPlugins);
    // The fixed entries keep the list from ever being empty, so front() has an element to return.
    return aSettings.FileFormat >= 0 && aSettings.FileFormat < int(formats.size())
               ? formats[size_t(aSettings.FileFormat)]
               : formats.front();
}

std::string FillOutputPattern(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack,
                              int aPosition)
{
    // Works on a copy of the pattern. Each replacement also runs over text that earlier ones
    // inserted, so changing the order can change the result.
    std::string name = aTrack.OutputFileName;
    ReplaceText(name, "%C", TagValue(aTrack, TSongInfoField::Album));
    ReplaceText(name, "%A", TagValue(aTrack, TSongInfoField::Artist));
    ReplaceText(name, "%Y", TagValue(aTrack, TSongInfoField::Year));
    ReplaceText(name, "%G", TagValue(aTrack, TSongInfoField::Genre));
    ReplaceText(name, "%T", TagValue(aTrack, TSongInfoField::Title));
    ReplaceText(name, "%N", NumberValue(aSettings, aTrack, aPosition));
    ReplaceText(name, "%P", aSettings.TrackPrefix);
    // Cleaning comes last so that it also covers characters brought in by tag values and the
    // prefix.
    return CleanFileName(name, aSettings.ReplaceChar);
}

std::string BuildOutputName(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition)
{
    if (!aSettings.UseOutputFileNames || id3text::Trim(aTrack.OutputFileName).empty())
        return {};
    return FillOutputPattern(aSettings, aTrack, aPosition);
}

std::string TrackNumberText(const TTrackProcessorSettings& aSettings, int aPosition)
{
    // With a start number of 10, position 3 gives 3 + 10 - 1 = 12, so "0012".
    return FourDigits(aPosition + aSettings.TrackStartNr - 1);
}

std::string TrackListLine(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition)
{
    if (std::string name = BuildOutputName(aSettings, aTrack, aPosition); !name.empty())
        return name;
    if (aSettings.FileMode)
        return TrackNumberText(aSettings, aPosition) + " " + aTrack.FileName;
    return aSettings.TrackPrefix + TrackNumberText(aSettings, aPosition);
}

std::string TrackTargetFile(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition,
                            const std::string& aExtension)
{
    // TargetFolder is joined without a separator, so it must already end in one.
    if (std::string name = BuildOutputName(aSettings, aTrack, aPosition); !name.empty())
        return aSettings.TargetFolder + name + aExtension;
    if (aSettings.FileMode && aSettings.TrackFileMode > 0) {
        std::filesystem::path file(aTrack.FileName);
        if (aSettings.UseOutputFormat)
            file.replace_extension(aExtension);
        // For the source "/in/a.mp3" and ".wav" with UseOutputFormat set, mode 3 gives
        // TargetFolder + "a.wav", and another positive mode gives "/in/a.wav" beside the source.
        if (aSettings.TrackFileMode == 3)
            return aSettings.TargetFolder + file.filename().string();
        return file.string();
    }
    // Leading spaces of the prefix are dropped for the file name, though TrackListLine keeps them
    // on display.
    return aSettings.TargetFolder + LeftTrimmed(aSettings.TrackPrefix) + TrackNumberText(aSettings, aPosition) +
           aExtension;
}

std::string TrackLogPrefix(const TTrackProcessorSettings& aSettings, const TTrackProcessorTrack& aTrack, int aPosition)
{
    if (!aTrack.FileName.empty())
        return aTrack.FileName + " : ";
    return LeftTrimmed(aSettings.TrackPrefix) + TrackNumberText(aSettings, aPosition) + " : ";
}

std::string NumberRanges(const std::vector<int>& aNumbers)
{
    std::string text;
    for (size_t i = 0; i < aNumbers.size();) {
        size_t last = i;
        // Extends the run while the next number is exactly one higher. A repeated number ends the
        // run, so 5, 5 gives "5, 5", and two neighbours already form a range, "5-6".
        while (last + 1 < aNumbers.size() && aNumbers[last + 1] == aNumbers[last] + 1)
            ++last;
        if (!text.empty())
            text += ", ";
        text += std::to_string(aNumbers[i]);
        if (last > i)
            text += "-" + std::to_string(aNumbers[last]);
        i = last + 1;
    }
    return text;
}

bool AnyOutputFileName(const TTrackProcessorTracks& aTracks)
{
    // Tracks are numbered from 1, so the loop includes Count().
    for (int i = 1; i <= aTracks.Count(); ++i)
        if (!id3text::Trim(aTracks.Track(i)->OutputFileName).empty())
            return true;
    return false;
}

std::vector<std::string> TrackTargetFiles(const TTrackProcessorSettings& aSettings,
                                          const TTrackProcessorTracks& aTracks, const std::string& aExtension)
{
    std::vector<std::string> files;
    // The entry at index i - 1 belongs to track i; no tracks give an empty vector.
    for (int i = 1; i <= aTracks.Count(); ++i)
        files.push_back(TrackTargetFile(aSettings, *aTracks.Track(i), i, aExtension));
    return files;
}
