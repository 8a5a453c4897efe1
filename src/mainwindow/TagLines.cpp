/*
 * Joins a tag's fields into one line of text; both public functions only choose the fields and
 * their order and leave the joining to TagLine.
 */
#include "mainwindow/TagLines.h"

#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "foundation/ArvUtils.h"

#include <initializer_list>

namespace {

constexpr size_t MaxV1GenreLength = 31;

// A field left empty once its control characters are collapsed adds no separator: title "A", no
// artist and album "B" give " ID3v2 Tag - A - B".
std::string TagLine(const char* aHead, std::initializer_list<std::string> aFields)
{
    std::string line = aHead;
    for (const std::string& field : aFields)
        if (const std::string shown = CollapseControlChars(field); !shown.empty())
            line += " - " + shown;
    return line;
}

}   // namespace

std::string TagLineV2Text(const TMP3ID3v2& aTag)
{
    return TagLine(" ID3v2 Tag",
                   {aTag.Title(), aTag.Artist(), aTag.Album(), aTag.Year(), aTag.Track(), aTag.Genre(), aTag.Comment(),
                    aTag.Composer(), aTag.OriginalArtist(), aTag.Copyright(), aTag.URL()});
}

std::string TagLineV1Text(const TMP3ID3v1& aTag)
{
    // Track 0 becomes an empty string, which TagLine skips.
    const std::string track = aTag.Track() != 0 ? std::to_string(aTag.Track()) : std::string();
    const std::string genre = TMP3ID3Genre().GetGenreName(aTag.Genre()).substr(0, MaxV1GenreLength);
    return TagLine(" ID3v1 Tag",
                   {aTag.Title(), aTag.Artist(), aTag.Album(), aTag.Year(), track, genre, aTag.Comment()});
}
