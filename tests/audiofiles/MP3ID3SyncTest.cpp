/*
 * Checks the exchange between the two MP3 tag formats: reading track texts, copying a tag either
 * way, and deciding whether both tags say the same. ID3v1 has short fixed fields and numbers where
 * ID3v2 has free text, so most cases concern what is cut, limited or mapped on the way. The
 * agreement table starts from two matching tags, lets a row change them and compares the verdict.
 */
#include "audiofiles/MP3ID3Sync.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(MP3ID3Sync, TrackTextsWhileTypingAndWhenCopied)
{
    struct TCase {
        const char* Text;
        int Typed;
        int Copied;
    };
    // The two readings part only at numbers above 255: "300" is 0 while typed but 255 when copied.
    // Text that is not wholly a number gives 0 in both, so "3/12" does not count as 3.
    const TCase cases[] = {
        {"", 0, 0},      {"7", 7, 7},  {" 12 ", 12, 12}, {"+4", 4, 4},    {"255", 255, 255},
        {"300", 0, 255}, {"-5", 0, 0}, {"3/12", 0, 0},   {"seven", 0, 0}, {"99999999999999999999", 0, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ID3v1TrackOfTyped(c.Text), c.Typed) << '"' << c.Text << '"';
        EXPECT_EQ(ID3v1TrackOfCopied(c.Text), c.Copied) << '"' << c.Text << '"';
    }
    EXPECT_EQ(ID3v1TrackText(0), "");
    EXPECT_EQ(ID3v1TrackText(9), "9");
}

TEST(MP3ID3Sync, CopiesCarryTrackGenreAndEnabled)
{
    TMP3ID3v1 v1;
    v1.SetEnabled(true);
    v1.SetTitle("Title");
    v1.SetTrack(0);
    v1.SetGenre(17);
    TMP3ID3v2 v2;
    // Set beforehand so that the copy has to remove an existing track frame, not merely refrain
    // from adding one.
    v2.SetTrack("5");
    CopyID3v1ToID3v2(v1, v2);
    EXPECT_EQ(v2.Title(), "Title");
    EXPECT_EQ(v2.FindFrame("TRCK"), nullptr);   // track 0 is no track
    // The text carries both the ID3v1 number and its name.
    EXPECT_EQ(v2.GetFrameText("TCON"), "(17)Rock");
    EXPECT_TRUE(v2.Enabled());

    TMP3ID3v2 source;
    // Ten characters more than the 30 an ID3v1 title holds.
    source.SetTitle(std::string(40, 'x'));
    source.SetTrack("300");
    // A name outside the genre list becomes 255, the value for no genre.
    source.SetGenre("Nonsense");
    TMP3ID3v1 target;
    target.SetEnabled(true);
    CopyID3v2ToID3v1(source, target);
    EXPECT_EQ(target.Title(), std::string(30, 'x'));
    EXPECT_EQ(target.Track(), 255);
    EXPECT_EQ(target.Genre(), 255);
    // The target was enabled before, so this shows that the source's state is copied over it.
    EXPECT_FALSE(target.Enabled());
}

// Two tags filled alike, then changed by one row.
struct TAgreeCase {
    const char* Name;
    // Receives both tags after the common filling and may alter either one.
    std::function<void(TMP3ID3v1&, TMP3ID3v2&)> Change;
    bool Agree;
};

// Needs no state of its own; each test builds its two tags afresh.
class MP3ID3TagsAgree : public testing::TestWithParam<TAgreeCase> {};

TEST_P(MP3ID3TagsAgree, OnlyWhenEveryFieldShowsTheSame)
{
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    v1.SetEnabled(true);
    v2.SetEnabled(true);
    v1.SetArtist("Artist");
    v2.SetArtist("Artist");
    v1.SetTrack(3);
    v2.SetTrack("3");
    // Genre 8 is Jazz in the ID3v1 list, so number and name match.
    v1.SetGenre(8);
    v2.SetGenre("Jazz");
    GetParam().Change(v1, v2);
    EXPECT_EQ(ID3TagsAgree(v1, v2), GetParam().Agree);
}

// 45 characters, so ID3v1 keeps only "A title that runs well past th".
const std::string LongTitle = "A title that runs well past thirty characters";

INSTANTIATE_TEST_SUITE_P(
    Table, MP3ID3TagsAgree,
    testing::Values(
        TAgreeCase{"Alike", [](TMP3ID3v1&, TMP3ID3v2&) {}, true},
        TAgreeCase{"ID3v1TitleIsTheCutID3v2Title",
                   [](TMP3ID3v1& a, TMP3ID3v2& b) {
                       a.SetTitle(LongTitle);
                       b.SetTitle(LongTitle);
                   },
                   true},
        TAgreeCase{"CutYearAndComment",
                   [](TMP3ID3v1& a, TMP3ID3v2& b) {
                       // ID3v1 keeps four characters of the year, "2024", which still agrees with
                       // the full date.
                       a.SetYear("2024-05-01");
                       b.SetYear("2024-05-01");
                       a.SetComment(LongTitle);
                       b.SetComment(LongTitle);
                   },
                   true},
        TAgreeCase{"ID3v1TitleLongerThanID3v2",
                   [](TMP3ID3v1& a, TMP3ID3v2& b) {
                       // "Shorter" starts with "Short", but only the ID3v2 text may be the longer
                       // of the two.
                       a.SetTitle("Shorter");
                       b.SetTitle("Short");
                   },
                   false},
        TAgreeCase{"EmptyID3v1FieldIsNoBeginning", [](TMP3ID3v1&, TMP3ID3v2& b) { b.SetAlbum("Album"); }, false},
        TAgreeCase{"EnabledDiffers", [](TMP3ID3v1& a, TMP3ID3v2&) { a.SetEnabled(false); }, false},
        TAgreeCase{"EmptyTrackIsZero",
                   [](TMP3ID3v1& a, TMP3ID3v2& b) {
                       a.SetTrack(0);
                       b.SetTrack("");
                   },
                   true},
        TAgreeCase{"TrackWithTotal", [](TMP3ID3v1&, TMP3ID3v2& b) { b.SetTrack("3/12"); }, false},
        TAgreeCase{"GenreByNumberInBrackets", [](TMP3ID3v1&, TMP3ID3v2& b) { b.SetFrameText("TCON", "(8)"); }, true},
        TAgreeCase{"GenreNameDiffers", [](TMP3ID3v1&, TMP3ID3v2& b) { b.SetGenre("Jazzy"); }, false},
        TAgreeCase{"NoGenreOnEitherSide",
                   [](TMP3ID3v1& a, TMP3ID3v2& b) {
                       // 255 and an empty text both mean no genre.
                       a.SetGenre(255);
                       b.SetGenre("");
                   },
                   true},
        TAgreeCase{"BothEmptyWhateverTrackAndGenre",
                   [](TMP3ID3v1& a, TMP3ID3v2& b) {
                       // With no text left in either tag, the track 9 and genre 8 remaining in
                       // ID3v1 do not count as a difference.
                       a.SetArtist("");
                       b.Clear();
                       a.SetTrack(9);
                   },
                   true},
        TAgreeCase{"BothEmptyButEnabledDiffers",
                   [](TMP3ID3v1& a, TMP3ID3v2& b) {
                       a.SetArtist("");
                       b.Clear();
                       // The enabled state still counts when both tags are empty.
                       b.SetEnabled(false);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
