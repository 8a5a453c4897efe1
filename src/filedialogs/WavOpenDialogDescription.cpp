/*
 * Turns a file name and its loader, if there is one, into the text lines and the length in
 * milliseconds that the preview shows. DescribeAudioFile builds the text from top to bottom: file
 * name, then format and length from the loader or an error text, then the song tags read from the
 * file itself. The helpers append to the one vector handed down to them, so the order of the calls
 * is the order on screen. No state is kept between calls.
 */
#include "filedialogs/WavOpenDialogDescription.h"

#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/LoadedFormat.h"
#include "foundation/ArvUtils.h"
#include "foundation/TxtRscAbstract.h"
#include "platform/AudioCodecs.h"
#include "samplestore/WavLoad.h"

#include <cmath>
#include <filesystem>

namespace {

using TLines = std::vector<std::string>;

// Keeps an absent tag field from leaving a gap; where a blank line is wanted, callers push an
// empty string directly.
void AddIfNotEmpty(TLines& aLines, const std::string& aText)
{
    if (!aText.empty())
        aLines.push_back(aText);
}

std::string Bits(const TWavLoad& aLoader) { return std::to_string(aLoader.BitsPerSample()) + " Bit"; }

// The line that names the loader's kind of data.
void AddKindLine(TLines& aLines, TWavLoad& aLoader, const TLoadedFormat& aFormat, const std::string& aFileName)
{
    // The kind is asked before the format number, because the same number reads differently per
    // kind: type 1 with 16 bits becomes "ARV PCM 16 Bit" for an Arv file but "PCM 16 Bit" in the
    // later branch.
    if (aFormat.Kind == TLoadedFormatKind::MP3) {
        aLines.push_back((aFormat.VBR ? "MP3 VBR " : "MP3 CBR ") + std::to_string(aFormat.Bitrate) + " kbps");
    } else if (aFormat.Kind == TLoadedFormatKind::Arv || aFormat.Kind == TLoadedFormatKind::ArvZOD) {
        switch (aLoader.FormatType()) {
        case 1:
            aLines.push_back("ARV PCM " + Bits(aLoader));
            break;
        case 2:
            aLines.push_back("ARV ADPCM " + Bits(aLoader));
            break;
        case 3:
            if (aFormat.Kind == TLoadedFormatKind::ArvZOD)
                aLines.push_back("ARV ZOD " + std::to_string(aFormat.Bitrate) + " kbps");
            else
                aLines.push_back("ARV ZOD");
            break;
        // Any other type adds no line, so the description then ends with the frequency line.
        default:
            break;
        }
    } else if (aFormat.Kind == TLoadedFormatKind::ArvPlugin) {
        aLines.push_back("ARV Plugin " + std::filesystem::path(aFileName).extension().string());
        aLines.push_back(std::to_string(aFormat.Bitrate) + " kbps");
    } else if (aLoader.FormatType() == 1) {
        aLines.push_back("PCM " + Bits(aLoader));
    } else if (aLoader.FormatType() == 0xFFFE) {
        aLines.push_back("WAV Extensible " + Bits(aLoader));
    } else {
        aLines.push_back(Bits(aLoader));
    }
}

void AddFormat(TLines& aLines, TWavLoad& aLoader, const std::string& aFileName, const TTxtRscAbstract& aTable)
{
    aLines.push_back(aTable.GetText("AudioFormat") + ":");
    const TLoadedFormat format = DescribeLoadedFormat(&aLoader);
    // Codec data is described by names alone, without a frequency line. Either pointer may be
    // null; with both null only the heading remains.
    if (format.Kind == TLoadedFormatKind::RiffCodec) {
        if (format.CodecFormat)
            aLines.push_back(format.CodecFormat->Name);
        if (format.CodecDriver)
            aLines.push_back(format.CodecDriver->Name);
    } else {
        aLines.push_back(std::to_string(aLoader.Frequency()) + " Hz; " + (aLoader.Stereo() ? "Stereo" : "Mono"));
        AddKindLine(aLines, aLoader, format, aFileName);
    }
}

// The fields both kinds of tag begin with.
template <class TTag>
void AddTitleToYear(TLines& aLines, const TTag& aTag)
{
    AddIfNotEmpty(aLines, aTag.Title());
    AddIfNotEmpty(aLines, aTag.Artist());
    AddIfNotEmpty(aLines, aTag.Album());
    AddIfNotEmpty(aLines, aTag.Year());
}

void AddID3v2(TLines& aLines, const TMP3ID3v2& aTag, const TTxtRscAbstract& aTable)
{
    aLines.push_back("");
    aLines.push_back(aTable.GetText("ID3v2Info") + ":");
    AddTitleToYear(aLines, aTag);
    AddIfNotEmpty(aLines, aTag.Genre());
    // Tested here and not in AddIfNotEmpty, because the caption in front would make the text
    // non-empty even without a track.
    if (const std::string track = aTag.Track(); !track.empty())
        aLines.push_back(aTable.GetText("Track") + " " + track);
    AddIfNotEmpty(aLines, aTag.Composer());
    AddIfNotEmpty(aLines, aTag.OriginalArtist());
    AddIfNotEmpty(aLines, aTag.Comment());
    AddIfNotEmpty(aLines, aTag.Copyright());
    AddIfNotEmpty(aLines, aTag.EncodedBy());
    AddIfNotEmpty(aLines, aTag.URL());
}

void AddID3v1(TLines& aLines, const TMP3ID3v1& aTag, const TTxtRscAbstract& aTable)
{
    aLines.push_back("");
    aLines.push_back(aTable.GetText("ID3v1Info") + ":");
    AddTitleToYear(aLines, aTag);
    if (aTag.Genre() != 0)
        AddIfNotEmpty(aLines, TMP3ID3Genre().GetGenreName(aTag.Genre()));
    // The track is a number here, so zero plays the part that the empty string has in the newer
    // tag.
    if (aTag.Track() != 0)
        aLines.push_back(aTable.GetText("Track") + " " + std::to_string(aTag.Track()));
    AddIfNotEmpty(aLines, aTag.Comment());
}

}   // namespace

TPreviewDescription DescribeAudioFile(const std::string& aFileName, TWavLoad* aLoader, const std::string& aWhy,
                                      const TTxtRscAbstract& aTable)
{
    TPreviewDescription d;
    d.Lines = {std::filesystem::path(aFileName).filename().string(), ""};
    // The null test comes first, so a missing loader is never asked for its frames. A loader
    // without frames takes the error branch as well.
    const bool usable = aLoader && aLoader->NumSamples() >= 1;
    if (usable) {
        AddFormat(d.Lines, *aLoader, aFileName, aTable);
        // Guards the division below. With no frequency the length stays at NoPreviewLength and no
        // length lines are added.
        if (aLoader->Frequency() > 0) {
            // The division is done in double, so fractions of a second survive: 66150 frames at
            // 44100 Hz give 1.5 s, hence 1500 ms.
            d.Length = int64_t(std::nearbyint(double(aLoader->NumSamples()) / aLoader->Frequency() * 1000.0));
            d.Lines.push_back("");
            d.Lines.push_back(aTable.GetText("Length") + ":");
            d.Lines.push_back(FormatMinSec(d.Length));
            d.Lines.push_back(std::to_string(aLoader->NumSamples()) + " " + aTable.GetText("Samples"));
        }
    } else {
        d.Lines.push_back(aTable.GetText("ErrLoadFile"));
        // The reason, so a damaged file says what is wrong with it.
        AddIfNotEmpty(d.Lines, aWhy);
    }

    // The older tag is read only when the file has no newer one.
    if (TMP3ID3v2 v2; v2.LoadFromFile(aFileName))
        AddID3v2(d.Lines, v2, aTable);
    else if (TMP3ID3v1 v1; v1.LoadFromFile(aFileName))
        AddID3v1(d.Lines, v1, aTable);
    return d;
}
