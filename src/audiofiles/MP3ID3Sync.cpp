/*
 * Copies ID3v1 and ID3v2 tags into each other and compares them. ID3CommonFields holds getter and
 * setter pointers for the shared text fields, so both copies and ID3TagsAgree loop over the same
 * list. Track and genre go through their own conversions, because ID3v1 holds each in one byte and
 * ID3v2 hands them out as text. Nothing is kept between calls.
 */
#include "audiofiles/MP3ID3Sync.h"

#include "audiofiles/MP3ID3Genre.h"
#include "audiofiles/MP3ID3Text.h"

#include <charconv>

namespace {
constexpr uint8_t NoGenre = 255;
}   // namespace

const std::array<TID3CommonField, 5> ID3CommonFields = {{
    {&TMP3ID3v1::Title, &TMP3ID3v1::SetTitle, &TMP3ID3v2::Title, &TMP3ID3v2::SetTitle},
    {&TMP3ID3v1::Artist, &TMP3ID3v1::SetArtist, &TMP3ID3v2::Artist, &TMP3ID3v2::SetArtist},
    {&TMP3ID3v1::Album, &TMP3ID3v1::SetAlbum, &TMP3ID3v2::Album, &TMP3ID3v2::SetAlbum},
    {&TMP3ID3v1::Year, &TMP3ID3v1::SetYear, &TMP3ID3v2::Year, &TMP3ID3v2::SetYear},
    {&TMP3ID3v1::Comment, &TMP3ID3v1::SetComment, &TMP3ID3v2::Comment, &TMP3ID3v2::SetComment},
}};

std::string ID3v1TrackText(uint8_t aTrack) { return aTrack == 0 ? std::string() : std::to_string(aTrack); }

std::optional<int64_t> ID3TrackNumber(const std::string& aText)
{
    std::string text = id3text::Trim(aText);
    // std::from_chars takes a minus sign but no plus, so a leading plus is dropped first.
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    int64_t number = 0;
    const char* end = text.data() + text.size();
    // The number must use up the whole text: "3/12" stops at the slash and gives none, as does a
    // number beyond 64 bits.
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return number;
}

uint8_t ID3v1TrackOfTyped(const std::string& aText)
{
    const std::optional<int64_t> n = ID3TrackNumber(aText);
    return n && *n >= 0 && *n <= 255 ? uint8_t(*n) : 0;
}

uint8_t ID3v1TrackOfCopied(const std::string& aText)
{
    const std::optional<int64_t> n = ID3TrackNumber(aText);
    if (!n || *n < 0)
        return 0;
    return *n > 255 ? 255 : uint8_t(*n);
}

uint8_t ID3v1GenreOf(const std::string& aName)
{
    const int index = TMP3ID3Genre().IndexOfGenre(aName);
    return index < 0 ? NoGenre : uint8_t(index);
}

std::string ID3v2GenreOf(uint8_t aGenre) { return TMP3ID3Genre().GetGenreName(aGenre); }

void CopyID3v1ToID3v2(const TMP3ID3v1& aSource, TMP3ID3v2& aTarget)
{
    for (const TID3CommonField& f : ID3CommonFields)
        (aTarget.*f.SetV2)((aSource.*f.GetV1)());
    aTarget.SetTrack(ID3v1TrackText(aSource.Track()));
    aTarget.SetGenre(ID3v2GenreOf(aSource.Genre()));
    aTarget.SetEnabled(aSource.Enabled());
}

void CopyID3v2ToID3v1(const TMP3ID3v2& aSource, TMP3ID3v1& aTarget)
{
    for (const TID3CommonField& f : ID3CommonFields)
        (aTarget.*f.SetV1)((aSource.*f.GetV2)());
    // SetTrack writes the zero marker byte even for track 0, so the copied comment holds at most
    // 28 characters.
    aTarget.SetTrack(ID3v1TrackOfCopied(aSource.Track()));
    aTarget.SetGenre(ID3v1GenreOf(aSource.Genre()));
    aTarget.SetEnabled(aSource.Enabled());
}

bool ID3FieldMatches(const std::string& aV1, const std::string& aV2)
{
    const std::string v1 = id3text::Trim(aV1);
    const std::string v2 = id3text::Trim(aV2);
    // The empty ID3v1 field needs its own test, since every text starts with an empty one: ""
    // against "Hits" fails, while "Greatest Hi" matches "Greatest Hits".
    return v1 == v2 || (!v1.empty() && v2.starts_with(v1));
}

bool ID3TagsAgree(const TMP3ID3v1& aV1, const TMP3ID3v2& aV2)
{
    if (aV1.Enabled() != aV2.Enabled())
        return false;
    if (aV1.IsEmpty() && aV2.IsEmpty())
        return true;
    const std::string track = id3text::Trim(aV2.Track());
    // A missing track text counts as 0, the ID3v1 value for no track. A text such as "3/12" gives
    // no value, which makes the tags disagree below.
    const std::optional<int64_t> v2Track = track.empty() ? std::optional<int64_t>(0) : ID3TrackNumber(track);
    for (const TID3CommonField& f : ID3CommonFields)
        if (!ID3FieldMatches((aV1.*f.GetV1)(), (aV2.*f.GetV2)()))
            return false;
    return v2Track && *v2Track == aV1.Track() && ID3v2GenreOf(aV1.Genre()) == aV2.Genre();
}
