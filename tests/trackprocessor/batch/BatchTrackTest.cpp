// The batch track form: the output name its pattern gives, the tags it keeps current, its
// session section, and the copy of fields from another track, through its real controls.
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEditTime.h"

#include "trackprocessor/batch/BatchTestTexts.h"
#include "foundation/CacheIniFile.h"
#include "support/Python.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// The constants exist for the calls in their initializers, which register the keys and the form
// during static initialization, before main runs the tests.
const bool batchTrackKeys =
    RegisterTxrKeys("arvtrackprocessorbatchwizard.txr",
                    {"HintFileName", "FileName", "Title", "Artist", "Album", "Comment", "Year", "Genre"});
const bool batchTrackForm = RegisterTxrWindow("TTrackProcessorBatchTrack", [] {
    auto form = std::make_unique<TTrackProcessorBatchTrack>(nullptr);
    form->Setup(BatchTestTexts(), 10423);
    return form;
});

// One row: the pattern and field texts as typed, the track number, and the replacement for
// characters a file name can't hold. Replace is a Latin-1 code, and 0 removes such characters
// instead.
struct TFileNameCase {
    const char* Name;
    const char* Pattern;
    const char* Title;
    const char* Artist;
    int Number;
    uint8_t Replace;
    const char* Expected;
};

class BatchTrackFileName : public testing::TestWithParam<TFileNameCase> {};

// Typed into the form's edits: the label above and the track data show the name.
TEST_P(BatchTrackFileName, FollowsThePatternAsTyped)
{
    const TFileNameCase& c = GetParam();
    TTrackProcessorBatchTrack form(nullptr);
    form.SetTrackFileNameReplaceChar(c.Replace);
    form.SetTrackNumber(c.Number);
    form.show();
    // A new form already carries a pattern, as the CopyFrom test shows by getting "02 A1 - T2"
    // without setting one. Without the clearing, the typed pattern would be mixed with it.
    for (QLineEdit* edit : {form.edFileName, form.edTitle, form.edArtist})
        edit->clear();
    QTest::keyClicks(form.edArtist, c.Artist);
    QTest::keyClicks(form.edTitle, c.Title);
    // Album and year are the same in every row, and the AnyCaseAndOrder row is the one whose
    // pattern uses them.
    QTest::keyClicks(form.edAlbum, "Album");
    QTest::keyClicks(form.edYear, "1977");
    // The pattern goes in last and key by key, so the name passes through half-typed placeholders.
    // The label and the track data must agree on the final state.
    QTest::keyClicks(form.edFileName, c.Pattern);
    EXPECT_EQ(form.TrackData().OutputName, c.Expected);
    EXPECT_EQ(form.FileNameLabel->text().toStdString(), c.Expected);
}

// An empty title turns "03 X - " into "03 X", and an empty artist at the start turns " - Intro"
// into "Intro". In the middle the dash stays and the doubled blank shrinks, giving "07 - Intro".
// The title "100%t" shows that inserted values are not expanded again: its "%" is merely replaced,
// giving "100_t". The code 0xE9 must arrive as the two-byte UTF-8 form of U+00E9, not as a raw
// byte.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchTrackFileName,
    testing::Values(TFileNameCase{"EmptyTitleLeavesNoDash", "%N %A - %T", "", "X", 3, '_', "03 X"},
                    TFileNameCase{"EmptyArtistKeepsTheDash", "%N %A - %T", "Intro", "", 7, '_', "07 - Intro"},
                    TFileNameCase{"EmptyArtistAtTheStart", "%A - %T", "Intro", "", 7, '_', "Intro"},
                    TFileNameCase{"BadCharactersReplaced", "%T", "Part 1/2: Intro?", "", 1, '_', "Part 1_2_ Intro_"},
                    TFileNameCase{"BadCharactersRemoved", "%T", "Part 1/2: Intro?", "", 1, 0, "Part 12 Intro"},
                    TFileNameCase{"Latin1ReplacementInUtf8", "%T", "Part 1/2", "", 1, 0xE9, "Part 1\u00e92"},
                    TFileNameCase{"PlaceholderInAValueStays", "%t", "100%t", "", 1, '_', "100_t"},
                    TFileNameCase{"AnyCaseAndOrder", "%y-%c-%n", "", "", 5, '_', "1977-Album-05"},
                    TFileNameCase{"ThreeDigitNumbersStayWhole", "%N", "", "", 123, '_', "123"},
                    TFileNameCase{"BlanksShrink", "%A   %T", "b", "a", 1, '_', "a b"}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(BatchTrackForm, FieldsGoIntoBothTagsAndAStrangeGenreOnlyIntoTheNewerOne)
{
    TTrackProcessorBatchTrack form(nullptr);
    form.show();
    form.SetTrackNumber(4);
    // The blanks around the title must be trimmed before it reaches either tag.
    QTest::keyClicks(form.edTitle, " Song ");
    QTest::keyClicks(form.edComment, "Live");
    QTest::keyClicks(form.coboxGenre->lineEdit(), "Rock");
    // Bound once and read again after the second genre is typed, so TrackData() has to return the
    // form's live object and not a snapshot.
    const TTrackProcessorTrackData& data = form.TrackData();
    EXPECT_EQ(data.ID3v1.Title(), "Song");
    EXPECT_EQ(data.ID3v2.Title(), "Song");
    EXPECT_EQ(data.ID3v1.Comment(), "Live");
    // ID3v1 stores a genre as a one-byte index, where 17 is Rock, while ID3v2 keeps the text. The
    // track number likewise is a number in the older tag and unpadded text in the newer one.
    EXPECT_EQ(data.ID3v1.Genre(), 17);
    EXPECT_EQ(data.ID3v2.Genre(), "Rock");
    EXPECT_EQ(data.ID3v1.Track(), 4);
    EXPECT_EQ(data.ID3v2.Track(), "4");
    form.coboxGenre->lineEdit()->clear();
    QTest::keyClicks(form.coboxGenre->lineEdit(), "Kraut Jazz");
    // A genre outside the ID3v1 list leaves 255 there, meaning none. The earlier 17 must not
    // survive the change.
    EXPECT_EQ(data.ID3v1.Genre(), 255);
    EXPECT_EQ(data.ID3v2.Genre(), "Kraut Jazz");
}

// The copy bits take exactly the fields they name, each through its change handling.
TEST(BatchTrackForm, CopyFromTakesTheFieldsOfItsBits)
{
    TTrackProcessorBatchTrack from(nullptr), to(nullptr);
    from.edFileName->setText("%T");
    from.edTitle->setText("T1");
    from.edArtist->setText("A1");
    from.edAlbum->setText("B1");
    from.edComment->setText("C1");
    from.edYear->setText("1999");
    from.coboxGenre->setEditText("Jazz");
    to.edTitle->setText("T2");
    to.SetTrackNumber(2);
    // Together these three bits name artist, album and genre. Title, comment and year differ
    // between the forms, so a field copied by mistake shows up below.
    to.CopyFrom(from, 4 | 8 | 64);
    EXPECT_EQ(to.edArtist->text(), "A1");
    EXPECT_EQ(to.edAlbum->text(), "B1");
    EXPECT_EQ(to.coboxGenre->currentText(), "Jazz");
    EXPECT_EQ(to.edTitle->text(), "T2");
    EXPECT_EQ(to.edComment->text(), "");
    EXPECT_EQ(to.edYear->text(), "");
    EXPECT_EQ(to.TrackData().ID3v2.Artist(), "A1");
    // The name is built anew from the copied artist with the target's own title, number and
    // pattern.
    EXPECT_EQ(to.TrackData().OutputName, "02 A1 - T2");
    // The remaining four bits bring pattern, title, comment and year. The copied pattern "%T" with
    // the copied title then gives plain "T1".
    to.CopyFrom(from, 1 | 2 | 16 | 32);
    EXPECT_EQ(to.TrackData().OutputName, "T1");
    EXPECT_EQ(to.TrackData().ID3v1.Year(), "1999");
    EXPECT_EQ(to.TrackData().ID3v1.Comment(), "C1");
}

// Start and Stop are texts so that a row can hold something that is no number, such as "x".
struct TRangeCase {
    const char* Start;
    const char* Stop;
    int64_t ExpectedStart, ExpectedStop;
};

// A section's range reads as set only when 0 <= Start <= Stop; texts arrive in the controls, and
// writing keeps the range and drops the keys of empty texts. Python reads what was written.
TEST(BatchTrackSession, RangeIsSetOnlyWhenInOrderAndTextsRoundTrip)
{
    const TTempDir dir;
    const std::string file = dir.File("session.ktb");
    for (const TRangeCase& c :
         {TRangeCase{"500", "400", -1, -1}, TRangeCase{"-5", "400", -1, -1}, TRangeCase{"5", "-1", -1, -1},
          TRangeCase{"x", "9", -1, -1}, TRangeCase{"0", "0", 0, 0}, TRangeCase{"100", "900", 100, 900}}) {
        // FileName is left out on purpose: the pattern expected below is then the form's default,
        // and the genre is one ID3v1 does not know.
        WriteFileBytes(file, std::string("[10423.3]\nStart=") + c.Start + "\nStop=" + c.Stop +
                                 "\nTitle=Song\nArtist=Band\nGenre=Kraut Jazz\nLabel=Lbl\n");
        const TCacheIniFile ini(file);
        TTrackProcessorBatchTrack form(nullptr);
        // The two numbers form the section name "10423.3", and the second also becomes the track
        // number, hence the "03" in the output name.
        form.ReadSession(ini, 10423, 3);
        EXPECT_EQ(form.TrackData().Start, c.ExpectedStart) << c.Start << ".." << c.Stop;
        EXPECT_EQ(form.TrackData().Stop, c.ExpectedStop) << c.Start << ".." << c.Stop;
        EXPECT_EQ(form.SectionName(), "10423.3");
        EXPECT_EQ(form.edFileName->text(), "%N %A - %T");
        EXPECT_EQ(form.TrackData().OutputName, "03 Band - Song");
        EXPECT_EQ(form.TrackData().ID3v1.Genre(), 255);
        EXPECT_EQ(form.edLabel->text(), "Lbl");
    }
    {
        TCacheIniFile ini(file);
        TTrackProcessorBatchTrack form(nullptr);
        form.ReadSession(ini, 10423, 3);
        // The range is set straight on the track data, so WriteSession must take it from there and
        // not repeat the one it read.
        form.TrackData().Start = 44100;
        form.TrackData().Stop = 88199;
        // The file already has an Artist key, so clearing the edit checks that writing deletes the
        // old key instead of leaving "Band" behind.
        form.edArtist->clear();
        form.edComment->setText("  spaced  ");
        form.WriteSession(ini);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // FileName is now written although the section had none. The comment has lost its outer
    // blanks, and Year is absent because it was empty throughout.
    EXPECT_EQ(
        PythonIniValues(file, {"10423.3/Start", "10423.3/Stop", "10423.3/FileName", "10423.3/Title", "10423.3/Artist",
                               "10423.3/Comment", "10423.3/Genre", "10423.3/Year"}),
        (std::vector<std::string>{"44100", "88199", "%N %A - %T", "Song", "<none>", "spaced", "Kraut Jazz", "<none>"}));
}

// The time entry takes digits, ":" and "." only; a time without minutes' colon is minutes, and a
// text that is no time gives nothing (the position stays).
TEST(BatchTimeEntry, TypedTimesAndTheirFrames)
{
    for (const char key : std::string("0123456789:."))
        EXPECT_TRUE(TimeEntryAccepts(key)) << key;
    // Backspace and delete are refused as characters too, which the editor's own test relies on
    // when it presses Backspace.
    for (const char key : std::string("a -,\b\x7f"))
        EXPECT_FALSE(TimeEntryAccepts(key)) << int(key);
    // " 2:03.010 " is 123.010 seconds, so 123 * 44100 + 441 = 5424741 frames, with the outer
    // blanks ignored. "0:60" fails because seconds end at 59, and "1.5" because a fraction needs
    // the colon form.
    const std::vector<std::pair<const char*, std::optional<int64_t>>> cases{
        {"12", 12 * 60 * 44100}, {"1:30", 90 * 44100},  {"0:00.500", 22050}, {" 2:03.010 ", 5424741},
        {"0:60", std::nullopt},  {"1.5", std::nullopt}, {"", std::nullopt},  {"::", std::nullopt}};
    for (const auto& [text, frame] : cases)
        EXPECT_EQ(TimeEntryFrame(text, 44100), frame) << text;
}

}   // namespace
