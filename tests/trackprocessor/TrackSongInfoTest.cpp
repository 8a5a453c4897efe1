/*
 * Checks the rules for song information on tracks: when tags are supported, how a typed genre
 * reaches ID3v1 and ID3v2, how one track's tags are copied to the others, how tracks are numbered
 * and when output names count as used. The tests act on tracks in memory and compare both tags,
 * because ID3v1 holds numbers where ID3v2 holds text.
 */
#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackSongInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrackSongInfo, SupportedByFormatOrByTheSourceFilesKept)
{
    const std::vector<TTrackOutputFormat> formats = TrackOutputFormats(TArvPluginManager());
    struct TCase {
        const char* Name;
        int FileFormat;
        bool FileMode;
        int TrackFileMode;
        bool UseOutputFormat;
        bool Supported;
    };
    // Normally the output format decides, with index 0 for WAV and 1 for MP3. Overwriting source
    // files without UseOutputFormat makes it irrelevant, so format 0 is then supported. An index
    // outside the list counts as unsupported.
    const TCase cases[] = {
        {"WAV", 0, false, 0, false, false},
        {"MP3", 1, false, 0, false, true},
        {"format out of range", int(formats.size()), false, 0, false, false},
        {"negative format", -1, false, 0, false, false},
        {"files overwritten keep their format", 0, true, 1, false, true},
        {"files overwritten into the output format", 0, true, 1, true, false},
        {"new files from whole files", 0, true, 0, false, false},
    };
    for (const TCase& c : cases) {
        TTrackProcessorSettings settings;
        settings.FileFormat = c.FileFormat;
        settings.FileMode = c.FileMode;
        settings.TrackFileMode = c.TrackFileMode;
        settings.UseOutputFormat = c.UseOutputFormat;
        EXPECT_EQ(SongInfoSupported(settings, formats), c.Supported) << c.Name;
    }
}

TEST(TrackSongInfo, GenreGoesIntoEachEnabledTagInItsForm)
{
    struct TCase {
        const char* Typed;
        bool V1, V2;
        int V1Genre;           // the ID3v1 tag's number afterwards
        const char* V2Genre;   // the ID3v2 tag's text afterwards
    };
    const TCase cases[] = {
        {"Rock", true, true, 17, "Rock"},
        {" jazz ", true, true, 8, "Jazz"},
        {"---", true, true, 255, ""},
        {"-", true, true, 255, ""},
        {"Polka Noir", true, true, 255, "Polka Noir"},
        {"Rock", false, true, 255, "Rock"},
        {"Rock", true, false, 17, ""},
    };
    for (const TCase& c : cases) {
        std::unique_ptr<TTrackProcessorTrack> track;
        InitTrack(TTrackProcessorDefaults(), track, nullptr, true);
        track->ID3v1->SetEnabled(c.V1);
        track->ID3v2->SetEnabled(c.V2);
        // An old genre is set first, so "---" and "-" have to clear something and an unknown name
        // has to replace it.
        SetSongInfoField(*track, TSongInfoField::Genre, "Blues");
        SetSongInfoField(*track, TSongInfoField::Genre, c.Typed);
        // A disabled tag stays at 255: neither "Blues" nor the typed genre may reach it. "Polka
        // Noir" also gives 255, since ID3v1 has no number for it.
        EXPECT_EQ(track->ID3v1->Genre(), c.V1 ? c.V1Genre : 255) << c.Typed;
        EXPECT_EQ(track->ID3v2->Genre(), c.V2Genre) << c.Typed;
        // The text shown comes from ID3v2 when that is enabled; otherwise the ID3v1 number 17 is
        // turned back into "Rock".
        EXPECT_EQ(SongInfoFieldText(*track, TSongInfoField::Genre), c.V2 ? c.V2Genre : (c.V1 ? "Rock" : "")) << c.Typed;
    }
}

// Three tracks with tags of their own: title "T<n>", artist "A<n>", both tags on; track 1
// also holds an album and a year.
struct TTaggedTracks {
    TTrackProcessorTracks Tracks;

    TTaggedTracks()
    {
        Tracks.SetTrackCount(3, TTrackProcessorDefaults());
        for (int i = 1; i <= 3; ++i) {
            TTrackProcessorTrack& t = *Tracks.Track(i);
            t.ID3v1->SetEnabled(true);
            t.ID3v2->SetEnabled(true);
            for (TSongInfoField field : {TSongInfoField::Title, TSongInfoField::Artist})
                SetSongInfoField(t, field, (field == TSongInfoField::Title ? "T" : "A") + std::to_string(i));
        }
        SetSongInfoField(*Tracks.Track(1), TSongInfoField::Album, "Side A");
        // Switched off only after the fields are filled, since setting a field skips disabled
        // tags. Track 1 thus holds ID3v1 text in a disabled tag, and the copy must carry over both
        // the text and the disabled state.
        Tracks.Track(1)->ID3v1->SetEnabled(false);
    }
};

TEST(TrackSongInfo, CopyToAllKeepsTitlesAndArtistsUnlessAsked)
{
    for (const bool copyTitle : {false, true}) {
        for (const bool copyArtist : {false, true}) {
            TTaggedTracks t;
            // A name made of placeholders can serve every track, so it is copied along with the
            // tags.
            t.Tracks.Track(1)->OutputFileName = "%N %T";
            CopySongInfoToAllTracks(t.Tracks, 1, copyTitle, copyArtist);
            for (int i = 2; i <= 3; ++i) {
                const TTrackProcessorTrack& track = *t.Tracks.Track(i);
                const std::string own = std::to_string(i);
                const std::string title = copyTitle ? "T1" : "T" + own;
                const std::string artist = copyArtist ? "A1" : "A" + own;
                EXPECT_EQ(track.ID3v1->Title(), title);
                EXPECT_EQ(track.ID3v2->Title(), title);
                EXPECT_EQ(track.ID3v1->Artist(), artist);
                EXPECT_EQ(track.ID3v2->Artist(), artist);
                EXPECT_EQ(track.ID3v1->Album(), "Side A");
                EXPECT_EQ(track.ID3v2->Album(), "Side A");
                EXPECT_FALSE(track.ID3v1->Enabled());
                EXPECT_TRUE(track.ID3v2->Enabled());
                EXPECT_EQ(track.OutputFileName, "%N %T");
            }
            // The source track must keep its own title under all four combinations.
            EXPECT_EQ(t.Tracks.Track(1)->ID3v2->Title(), "T1");
        }
    }
}

TEST(TrackSongInfo, CopyTakesAPlainNameToNoOtherTrack)
{
    TTaggedTracks t;
    t.Tracks.Track(1)->OutputFileName = "Opening";
    t.Tracks.Track(2)->OutputFileName = "Second";
    // "Opening" would give several tracks the same file name, so track 2 keeps its own name and
    // track 3 stays without one.
    CopySongInfoToAllTracks(t.Tracks, 1, false, false);
    EXPECT_EQ(t.Tracks.Track(2)->OutputFileName, "Second");
    EXPECT_EQ(t.Tracks.Track(3)->OutputFileName, "");
}

TEST(TrackSongInfo, NumberingWritesOnlyTagsThatHoldSomething)
{
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(3, TTrackProcessorDefaults());
    tracks.Track(1)->ID3v1->SetTitle("One");
    tracks.Track(2)->ID3v2->SetTitle("Two");
    // Track n gets 5 + n - 1, so track 2 gets 6. Each tag is judged by itself: track 1 has only
    // ID3v1 text, track 2 only ID3v2 text, and track 3 must not gain a tag just by being numbered.
    NumberTracks(tracks, 5);
    EXPECT_EQ(tracks.Track(1)->ID3v1->Track(), 5);
    EXPECT_EQ(tracks.Track(1)->ID3v2->Track(), "");
    EXPECT_EQ(tracks.Track(2)->ID3v1->Track(), 0);
    EXPECT_EQ(tracks.Track(2)->ID3v2->Track(), "6");
    EXPECT_TRUE(tracks.Track(3)->ID3v1->IsEmpty());
    EXPECT_TRUE(tracks.Track(3)->ID3v2->IsEmpty());

    // Beyond what an ID3v1 tag holds its own number stays rather than wrapping round.
    NumberTracks(tracks, 255);
    EXPECT_EQ(tracks.Track(1)->ID3v1->Track(), 255);
    // Gives track 2 an ID3v1 tag that would accept a number, so the 0 below is due to the number's
    // size and not to an empty tag.
    tracks.Track(2)->ID3v1->SetTitle("Two");
    NumberTracks(tracks, 256);
    // Track 2 is now number 257. One byte would wrap that to 1, so ID3v1 keeps its 0 while the
    // ID3v2 text takes the full number.
    EXPECT_EQ(tracks.Track(2)->ID3v1->Track(), 0);
    EXPECT_EQ(tracks.Track(2)->ID3v2->Track(), "257");
}

TEST(TrackSongInfo, OutputNamesInUseWhileOneIsNotBlank)
{
    TTrackProcessorSettings settings;
    TTrackProcessorTracks tracks;
    tracks.SetTrackCount(2, TTrackProcessorDefaults());
    RecomputeUseOutputFileNames(settings, tracks);
    EXPECT_FALSE(settings.UseOutputFileNames);
    tracks.Track(2)->OutputFileName = "%T";
    RecomputeUseOutputFileNames(settings, tracks);
    EXPECT_TRUE(settings.UseOutputFileNames);
    // Spaces alone count as blank, and the flag is cleared again and not merely set once.
    tracks.Track(2)->OutputFileName = "  ";
    RecomputeUseOutputFileNames(settings, tracks);
    EXPECT_FALSE(settings.UseOutputFileNames);
}

}   // namespace
