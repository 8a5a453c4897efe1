/*
 * Checks the one-line summaries of ID3 tags: a fixed label, then the filled fields joined by " -
 * ", with empty ones left out.
 */
#include "mainwindow/TagLines.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"

#include <gtest/gtest.h>

namespace {

TEST(TagLineV2Text, NamesTheTagAndItsFilledFieldsInTheirOrder)
{
    TMP3ID3v2 tag;
    EXPECT_EQ(TagLineV2Text(tag), " ID3v2 Tag");
    tag.SetArtist("Artist");
    tag.SetTitle("Title");
    EXPECT_EQ(TagLineV2Text(tag), " ID3v2 Tag - Title - Artist");
    tag.SetURL("http://x");
    tag.SetYear("1999");
    // The pair CR LF comes out as one space, and the album stands before the year although it is
    // set after it.
    tag.SetAlbum("Line\r\nbreak");
    EXPECT_EQ(TagLineV2Text(tag), " ID3v2 Tag - Title - Artist - Line break - 1999 - http://x");
}

TEST(TagLineV1Text, ShowsTheTrackAndTheGenreByNameOnlyWhenSet)
{
    TMP3ID3v1 tag;
    tag.SetTitle("Title");
    tag.SetComment("Note");
    EXPECT_EQ(TagLineV1Text(tag), " ID3v1 Tag - Title - Note") << "no track, genre 255";
    tag.SetTrack(7);
    // Genre 17 is Rock in the ID3v1 list.
    tag.SetGenre(17);
    EXPECT_EQ(TagLineV1Text(tag), " ID3v1 Tag - Title - 7 - Rock - Note");
}

}   // namespace
