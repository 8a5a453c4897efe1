/*
 * Maps between ID3 genre numbers and names over one fixed table, in which a name's position is its
 * number. GetGenreName indexes the table directly, while IndexOfGenre searches it from the front.
 * Both work on constant data and keep no state, so a temporary object serves as well as a kept
 * one. Reordering the names would change the meaning of numbers already stored in tags.
 */
#include "audiofiles/MP3ID3Genre.h"

#include "audiofiles/MP3ID3Text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// clang-format off
constexpr std::array<const char*, TMP3ID3Genre::Count> Names{
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta Rap",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka",
    "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk/Rock", "National Folk", "Swing",
    "Fast-Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
    "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
    "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo",
    "A Cappella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror",
    "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "Synthpop"};
// clang-format on

std::string LowerGenre(std::string s)
{
    // The parameter is unsigned because std::tolower has undefined behaviour for negative values
    // other than EOF, which a plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}   // namespace

std::string TMP3ID3Genre::GetGenreName(int aIndex) const
{
    // The range is checked before the cast to size_t, which would turn -1 into a huge index. 17
    // gives "Rock", while 148 and 255 give an empty string.
    return aIndex >= 0 && aIndex < Count ? Names[size_t(aIndex)] : "";
}

int TMP3ID3Genre::IndexOfGenre(const std::string& aName) const
{
    const std::string wanted = LowerGenre(id3text::Trim(aName));
    // The search stops at the first match. A blank name runs through the whole table, which has no
    // empty entry, and ends at -1.
    for (int i = 0; i < Count; ++i)
        if (LowerGenre(Names[size_t(i)]) == wanted)
            return i;
    return -1;
}
