#include "FuzzInput.h"

#include "audiofiles/MP3ID3Text.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "trackprocessor/ArvTrackProcessorText.h"
#include "trackprocessor/TrackProcessorPageRules.h"
#include "trackprocessor/TrackProcessorSession.h"

#include <string_view>

namespace {

constexpr int FuzzSessionFormats = 6;

// What a session keeps of one track, to compare a read session with what its writer made of it.
// The escaped texts are written trimmed. A track of its own file is the whole file: a session
// keeps no range for it, whatever range a hand-made file gave it.
std::string TrackText(const TTrackProcessorTrack& aTrack)
{
    using id3text::Trim;
    const std::string range =
        aTrack.FileName.empty() ? std::to_string(aTrack.Start) + "|" + std::to_string(aTrack.Stop) : "whole file";
    std::string text = aTrack.FileName + "|" + aTrack.OutputFileName + "|" + range + "|" + Trim(aTrack.ID3v1->Title()) +
                       "|" + Trim(aTrack.ID3v2->Title()) + "|" + Trim(aTrack.ID3v2->Comment());
    for (const TTrackProcessorChainEntry& e : aTrack.Filters)
        text += "|" + Trim(e.FilterName) + "/" + Trim(e.UserProfile) + "/" + std::to_string(e.RepeatCount);
    return text;
}

}   // namespace

// Reads the input as a ".ktp" session: counts and indices stay in their ranges, a CD source text
// parses without harm, texts decode into what encodes back to them, and what the writer makes of
// the session reads back as the same session.
TFuzzResult FuzzSession(std::span<const uint8_t> aData)
{
    const std::string_view input(reinterpret_cast<const char*>(aData.data()), aData.size());
    const std::string decoded = DecodeControlChars(input);
    if (DecodeControlChars(EncodeControlChars(decoded)) != decoded)
        return FuzzBroken("a decoded text does not survive its encoding");

    const std::string file = WriteFuzzInput(aData, "session.ktp");
    const TTrackProcessorDefaults defaults;
    TTrackProcessorSessionContents read;
    switch (ReadSessionFile(file, defaults, "/save/", FuzzSessionFormats, read)) {
    case TSessionReadResult::Read:
        break;
    case TSessionReadResult::InvalidId:
        return FuzzRefused("no session: its ID is not KTP");
    case TSessionReadResult::TooLarge:
        return FuzzRefused("larger than a session may be");
    case TSessionReadResult::Unreadable:
        return FuzzRefused("unreadable");
    }
    const TTrackProcessorSettings& s = read.Settings;
    if (read.Tracks.Count() < 0 || read.Tracks.Count() > MaxSessionTracks)
        return FuzzBroken("a track count outside 0..9999");
    if (s.FileFormat < 0 || s.FileFormat >= FuzzSessionFormats || s.TrackFileMode < 0 ||
        s.TrackFileMode >= SessionFileModeCount)
        return FuzzBroken("an output format or mode outside its list");
    if (s.FileMode != read.Source.SampleFiles.empty())
        return FuzzBroken("a recording's source is missing, or whole files have one");
    for (const std::string& source : read.Source.SampleFiles)
        if (IsCDSource(source))
            ParseCDSourceText(source);
        else if (!source.empty() && source.find('/') == std::string::npos)
            return FuzzBroken("a source without a folder: " + source);

    const std::string again = FuzzScratchFile("again.ktp");
    if (const std::string reason = WriteSessionFile(again, s, read.Tracks, read.Source); !reason.empty())
        return FuzzRefused("not written: " + reason);
    TTrackProcessorSessionContents reread;
    if (ReadSessionFile(again, defaults, "/save/", FuzzSessionFormats, reread) != TSessionReadResult::Read)
        return FuzzBroken("the written session is refused");
    if (reread.Tracks.Count() != read.Tracks.Count() || reread.Settings.FileMode != s.FileMode ||
        reread.Settings.TargetFolder != s.TargetFolder || reread.Source.SampleFiles != read.Source.SampleFiles)
        return FuzzBroken("the written session reads back with other settings");
    for (int n = 1; n <= read.Tracks.Count(); ++n)
        if (TrackText(*reread.Tracks.Track(n)) != TrackText(*read.Tracks.Track(n)))
            return FuzzBroken("track " + std::to_string(n) + " reads back differently");
    return FuzzAccepted(std::to_string(read.Tracks.Count()) + " tracks");
}
