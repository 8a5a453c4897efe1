#include "FuzzInput.h"

#include "trackprocessor/ArvTrkProCDDBInfo.h"
#include "trackprocessor/ArvTrackProcessorText.h"

#include <algorithm>

// Reads the input as the track identifier's result file, as a module leaves it, and builds the
// names from it: at most 99 titles, the last of them not empty, a genre number of -1..255,
// lengths in whole seconds below a minute's end, and names that hold no character a file name
// cannot hold.
TFuzzResult FuzzTrackIdentifier(std::span<const uint8_t> aData)
{
    const std::optional<std::string> text =
        ReadResultText(WriteFuzzInput(aData, std::string(TrackIdentifierName) + ".out"));
    if (!text)
        return FuzzRefused("the result file cannot be read");
    if (text->size() > TrackIdentifierMaxResultBytes)
        return FuzzBroken("more than the limit was read");
    TArvTrkProCDDBInfo info;
    ParseInfoText(*text, info);
    if (info.Count < 0 || info.Count > TrackIdentifierMaxTitles)
        return FuzzBroken("count " + std::to_string(info.Count) + " outside 0..99");
    if (info.Count > 0 && info.Record(info.Count).Title.empty())
        return FuzzBroken("the last title counted is empty");
    if (info.Id3Genre < -1 || info.Id3Genre > 255)
        return FuzzBroken("genre number " + std::to_string(info.Id3Genre));
    for (int i = 1; i <= TrackIdentifierMaxTitles; ++i) {
        const int32_t length = info.Record(i).Length;
        if (length < 0 || length % 1000 != 0)
            return FuzzBroken("record " + std::to_string(i) + " has length " + std::to_string(length));
        if (i > info.Count && !info.Record(i).Title.empty())
            return FuzzBroken("a title beyond the count");
    }
    for (int i = 1; i <= info.Count; ++i)
        info.Record(i).Selected = i % 2 == 1;
    TArvTrkProCDDBNaming naming;
    naming.Conversion = TCaseConversion::Upper;
    PrepareInfo(info, naming);
    for (int i = 1; i <= info.Count; ++i) {
        const std::string& name = info.Record(i).FileName;
        if (std::any_of(name.begin(), name.end(),
                        [](char c) { return uint8_t(c) < 32 || c == 127 || ForbiddenFileNameChar(c); }))
            return FuzzBroken("the name of record " + std::to_string(i) + " holds an invalid character");
        if (std::any_of(info.Record(i).Title.begin(), info.Record(i).Title.end(),
                        [](char c) { return c >= 'a' && c <= 'z'; }))
            return FuzzBroken("title " + std::to_string(i) + " kept a lower-case letter");
    }
    return FuzzAccepted(std::to_string(info.Count) + " titles");
}
