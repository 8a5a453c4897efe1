/*
 * Tests replacing, writing and reading ID3 tags without encoding the audio again. The MP3 tests
 * start from a file the real encoder made with both tags, let the code under test copy or change
 * it, and compare the bytes between the tags with the original, so a change to the audio shows up.
 * Two tables check which kinds of file the tag-only paths accept, using made-up content. The final
 * test builds a file of the own container whose audio imitates a tag and decodes it before and
 * after each write.
 */
#include "audiofiles/ArvLoadSaveTags.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "audiofiles/WavLoadArv.h"

#include "support/TaskResultPrinter.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The bytes between a leading ID3v2 tag and a trailing ID3v1 tag, found by the tags' own
// headers: "ID3", version, flags and a syncsafe size (plus a 10-byte footer when flagged), and
// "TAG" 128 bytes before the end.
std::string AudioBytes(const std::string& aBytes)
{
    // The declared size of a leading tag has to lie within the bytes given, as it sets where the
    // audio starts.
    size_t start = 0, end = aBytes.size();
    if (aBytes.size() >= 10 && aBytes.compare(0, 3, "ID3") == 0) {
        // Goes through uint8_t because a plain char may be signed, and a byte above 127 would then
        // turn into a huge number.
        const auto b = [&](size_t i) { return size_t(uint8_t(aBytes[i])); };
        // A syncsafe size holds seven bits in each byte. Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 =
        // 257, so the audio starts at 267, or at 277 with a footer.
        start = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)) + ((b(5) & 0x10) ? 10 : 0);
    }
    // The comparison with start keeps the last 128 bytes from reaching into the leading tag, and
    // keeps end - 128 from wrapping round on short input.
    if (end >= start + 128 && aBytes.compare(end - 128, 3, "TAG") == 0)
        end -= 128;
    return aBytes.substr(start, end - start);
}

// An own file of 8-bit mono PCM holding Payload, finished by its saver.
std::string ArvPcmFile(const std::string& aPayload)
{
    // At one channel of 8 bits each payload byte is one frame, so the block is one byte and
    // NumSamples equals the payload's size. The header has to agree with the payload for the
    // loader to take the file.
    TWavArvHeader h;
    h.FormatType = uint16_t(ArvFormatPcm);
    h.Channels = 1;
    h.Frequency = 8000;
    h.BitsPerSample = 8;
    h.BlockAlign = 1;
    h.SamplesPerBlock = 1;
    h.NumSamples = int32_t(aPayload.size());
    h.Version = TWavArvHeader::SaverVersion;
    const auto head = h.ToBytes();
    return std::string(head.begin(), head.end()) + aPayload;
}

// The sample frames an own file decodes to.
std::vector<float> ArvFrames(const std::string& aFile)
{
    std::string why;
    // A file that cannot be opened gives an empty list, so a caller that compares two results must
    // first check that one is not empty.
    const std::unique_ptr<TWavLoadArv> loader = OpenArvFile(aFile, why);
    if (!loader)
        return {};
    std::vector<TStereoSample> frames(size_t(loader->NumSamples()));
    // The second resize cuts the list to the frames really read; a short read then shows as a
    // shorter list and not as zeros at the end.
    frames.resize(size_t(loader->ReadSamples(frames.data(), int64_t(frames.size()))));
    std::vector<float> left;
    // One channel is enough, as the files made here are mono.
    for (const TStereoSample& f : frames)
        left.push_back(f.Left);
    return left;
}

int CountOf(const std::string& aText, const std::string& aPart)
{
    int n = 0;
    // Moves on by one character after a hit, so overlapping hits count separately: "aa" is found
    // twice in "aaa".
    for (size_t at = aText.find(aPart); at != std::string::npos; at = aText.find(aPart, at + 1))
        ++n;
    return n;
}

class TRecordingSink final : public TProgressSink {
public:
    explicit TRecordingSink(bool aStop = false) : stop(aStop) {}
    bool Report(const TTaskProgress& aProgress) override
    {
        // The percentage is stored before the answer is given, so a sink that stops still holds
        // the report it stopped at.
        Percents.push_back(aProgress.Percent);
        return !stop;
    }
    std::vector<int> Percents;

private:
    bool stop;
};

// An MP3 made by the real encoder, with an ID3v2 tag in front and an ID3v1 tag behind.
class TaggedMP3Test : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the bodies
        // can rely on a complete source file.
        ARV_SKIP_UNLESS_TOOLS("lame", "sox", "id3v2");
        const std::string wav = dir.File("tone.wav");
        ASSERT_EQ(
            RunTool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"}).ExitCode, 0);
        // The titles are short enough for ID3v1 alone, so --add-id3v2 is needed to make the
        // encoder write the second kind of tag too.
        ASSERT_EQ(RunTool("lame",
                          {"--quiet", "-b", "128", "--tt", "OldTitle", "--ta", "OldArtist", "--add-id3v2", wav, source})
                      .ExitCode,
                  0);
        sourceBytes = ReadFileBytes(source);
        // The tests compute offsets from both tags, so their presence is checked here once.
        ASSERT_EQ(sourceBytes.compare(0, 3, "ID3"), 0);
        ASSERT_EQ(sourceBytes.compare(sourceBytes.size() - 128, 3, "TAG"), 0);
        // Leaves the source as the only file, which the folder listings in the tests count on.
        fs::remove(wav);
    }
    std::string Listing(const std::string& aFile) const { return RunTool("id3v2", {"-l", aFile}).Out; }
    std::set<std::string> FilesInDir() const { return FileNamesIn(dir.Path()); }
    TTempDir dir;
    // Initialised from dir and so has to stay below it, because members are set up in the order of
    // their declaration.
    const std::string source = dir.File("old.mp3");
    std::string sourceBytes;
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
};

struct CopyCase {
    const char* Name;
    // A tag that is not enabled leaves the source's tag alone, even if it holds a title; an
    // enabled one without content removes it.
    bool V2Enabled;
    const char* V2Title;   // empty: the tag holds nothing
    bool V1Enabled;
    const char* V1Title;
    std::vector<std::string> Present, Absent;   // in id3v2 -l's listing
    bool OldID3v2Kept;                          // the source's ID3v2 bytes unchanged at the start
    int ID3v1Count;                             // "TAG" blocks behind the audio
};

class CopyMP3WithNewTagsTable : public TaggedMP3Test, public testing::WithParamInterface<CopyCase> {};

TEST_P(CopyMP3WithNewTagsTable, ReplacesOnlyTheEnabledTagsAndKeepsTheAudio)
{
    const CopyCase& c = GetParam();
    v2.SetEnabled(c.V2Enabled);
    v2.SetTitle(c.V2Title);
    v1.SetEnabled(c.V1Enabled);
    v1.SetTitle(c.V1Title);
    const std::string target = dir.File("new.mp3");
    TRecordingSink sink;
    const TTaskResult result = CopyMP3WithNewTagsRun(source, target, v1, v2, sink);
    ASSERT_EQ(result.Outcome(), TTaskOutcome::Done) << result.Reason();

    const std::string bytes = ReadFileBytes(target);
    EXPECT_EQ(AudioBytes(bytes), AudioBytes(sourceBytes));
    // Everything in front of the audio. The 128 bytes taken off are the ID3v1 tag that SetUp has
    // made sure of.
    const std::string oldID3v2 = sourceBytes.substr(0, sourceBytes.size() - AudioBytes(sourceBytes).size() - 128);
    EXPECT_EQ(bytes.compare(0, oldID3v2.size(), oldID3v2) == 0, c.OldID3v2Kept);
    // Counting starts behind the audio, because the three letters could also turn up by chance
    // inside it.
    const size_t audioEnd = bytes.find(AudioBytes(sourceBytes)) + AudioBytes(sourceBytes).size();
    EXPECT_EQ(CountOf(bytes.substr(audioEnd), "TAG"), c.ID3v1Count);
    const std::string listing = Listing(target);
    for (const std::string& text : c.Present)
        EXPECT_NE(listing.find(text), std::string::npos) << text << " missing in\n" << listing;
    for (const std::string& text : c.Absent)
        EXPECT_EQ(listing.find(text), std::string::npos) << text << " still in\n" << listing;
    // back() needs at least one entry, so an empty list ends the test here.
    ASSERT_FALSE(sink.Percents.empty());
    // Progress may repeat a value but must not fall, and it has to finish at 100.
    EXPECT_TRUE(std::is_sorted(sink.Percents.begin(), sink.Percents.end()));
    EXPECT_EQ(sink.Percents.back(), 100);
    EXPECT_EQ(FilesInDir(), (std::set<std::string>{"old.mp3", "new.mp3"}));
}

// TSSE is a frame of the encoder's own tag which the new tag does not carry, so its absence shows
// that the old ID3v2 tag was replaced whole and not merged. In the last row the ID3v1 title stays
// "OldTitle", as only the ID3v2 tag is enabled.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyMP3WithNewTagsTable,
    testing::Values(
        CopyCase{"NewTagsReplaceBothOldOnes",
                 true,
                 "NewTitle",
                 true,
                 "NewV1",
                 {"TIT2 (Title/songname/content description): NewTitle", "Title  : NewV1"},
                 {"OldTitle", "OldArtist", "TSSE"},
                 false,
                 1},
        CopyCase{"DisabledTagsKeepTheOldOnes",
                 false,
                 "NewTitle",
                 false,
                 "NewV1",
                 {"TIT2 (Title/songname/content description): OldTitle", "Title  : OldTitle"},
                 {"NewTitle", "NewV1"},
                 true,
                 1},
        CopyCase{"EnabledButEmptyTagsRemoveTheOldOnes", true, "", true, "", {"No ID3 tag"}, {"OldTitle"}, false, 0},
        CopyCase{"NewID3v2WithTheOldID3v1",
                 true,
                 "NewTitle",
                 false,
                 "",
                 {"TIT2 (Title/songname/content description): NewTitle", "Title  : OldTitle"},
                 {"TSSE"},
                 false,
                 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TaggedMP3Test, CopyOntoItselfReplacesTheTagsInPlace)
{
    v2.SetEnabled(true);
    v2.SetTitle("Renamed");
    v1.SetEnabled(true);
    v1.SetTitle("Renamed");
    TRecordingSink sink;
    ASSERT_EQ(CopyMP3WithNewTagsRun(source, source, v1, v2, sink).Outcome(), TTaskOutcome::Done);
    EXPECT_EQ(AudioBytes(ReadFileBytes(source)), AudioBytes(sourceBytes));
    // Once as the title of the ID3v2 tag and once as that of the ID3v1 tag.
    EXPECT_EQ(CountOf(Listing(source), "Renamed"), 2);
    EXPECT_EQ(FilesInDir(), std::set<std::string>{"old.mp3"});
}

// A cancelled or failed copy leaves the target as it was and nothing beside it.
TEST_F(TaggedMP3Test, ACancelledOrFailedCopyKeepsTheTarget)
{
    v2.SetEnabled(true);
    v2.SetTitle("New");
    const std::string target = dir.File("target.mp3");
    WriteFileBytes(target, "OLD");
    // Answers the first report with a stop, so the copy is cancelled however short the file is.
    TRecordingSink stop(true);
    EXPECT_EQ(CopyMP3WithNewTagsRun(source, target, v1, v2, stop).Outcome(), TTaskOutcome::Cancelled);
    EXPECT_EQ(ReadFileBytes(target), "OLD");

    TRecordingSink sink;
    const TTaskResult missing = CopyMP3WithNewTagsRun(dir.File("missing.mp3"), target, v1, v2, sink);
    EXPECT_EQ(missing.Outcome(), TTaskOutcome::Failed);
    EXPECT_NE(missing.Reason().find("missing.mp3"), std::string::npos) << missing.Reason();
    EXPECT_EQ(ReadFileBytes(target), "OLD");

    // A folder in the target's place cannot be replaced: the last step fails.
    const std::string folder = dir.File("folder.mp3");
    fs::create_directory(folder);
    // The file inside keeps the folder from being removed as an empty one, and shows below that
    // its content was left alone.
    WriteFileBytes(folder + "/inside", "x");
    const TTaskResult blocked = CopyMP3WithNewTagsRun(source, folder, v1, v2, sink);
    EXPECT_EQ(blocked.Outcome(), TTaskOutcome::Failed);
    EXPECT_FALSE(blocked.Reason().empty());
    EXPECT_EQ(ReadFileBytes(folder + "/inside"), "x");
    EXPECT_EQ(FilesInDir(), (std::set<std::string>{"old.mp3", "target.mp3", "folder.mp3"}));
}

// Tags written into a file read back the same, by our reader and by id3v2's.
TEST_F(TaggedMP3Test, WrittenTagsReadBack)
{
    v2.SetEnabled(true);
    v2.SetTitle("Written");
    v2.SetArtist("Someone");
    v1.SetEnabled(true);
    v1.SetTitle("WrittenV1");
    ASSERT_TRUE(WriteFileTags(source, FileTypeMP3, v1, v2));
    EXPECT_EQ(AudioBytes(ReadFileBytes(source)), AudioBytes(sourceBytes));
    const std::string listing = Listing(source);
    EXPECT_NE(listing.find("TPE1 (Lead performer(s)/Soloist(s)): Someone"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Title  : WrittenV1"), std::string::npos) << listing;

    // Fresh objects, so a title found in them can only have come from the file.
    TMP3ID3v1 read1;
    TMP3ID3v2 read2;
    ASSERT_TRUE(ReadFileTags(source, read1, read2));
    EXPECT_TRUE(read1.Enabled() && read2.Enabled());
    EXPECT_EQ(read2.Title(), "Written");
    EXPECT_EQ(read1.Title(), "WrittenV1");
}

struct WriteCase {
    const char* Name;
    int32_t FileType;
    bool Exists;
    bool Expected;
    bool OwnFile = false;   // a file of the own container rather than 1,000 bytes of nothing
};

class WriteFileTagsTable : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteFileTagsTable, WritesOnlyIntoExistingFilesOfItsTypes)
{
    const WriteCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.File("f.bin");
    if (c.Exists)
        WriteFileBytes(file,
                       c.OwnFile ? ArvPcmFile(std::string(1000 - TWavArvHeader::Size, 'a')) : std::string(1000, 'a'));
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    v1.SetEnabled(true);
    v1.SetTitle("T");
    v2.SetEnabled(true);
    v2.SetTitle("T");
    EXPECT_EQ(WriteFileTags(file, c.FileType, v1, v2), c.Expected);
    // A missing file has to stay missing: writing tags must not create one.
    EXPECT_EQ(fs::exists(file), c.Exists);
    if (c.Exists) {
        // Growth stands for a written tag. For a refused file the same line demands that it did
        // not grow.
        EXPECT_EQ(fs::file_size(file) > 1000, c.Expected);
    }
}

// For MP3 the type passed in is enough and the content may be anything, while the own container
// also needs a valid header, as the second and third rows show.
INSTANTIATE_TEST_SUITE_P(Table, WriteFileTagsTable,
                         testing::Values(WriteCase{"MP3", FileTypeMP3, true, true},
                                         WriteCase{"OwnContainer", FileTypeArv, true, true, true},
                                         WriteCase{"NotAnOwnFile", FileTypeArv, true, false},
                                         WriteCase{"RiffHasNoSuchTags", FileTypeRiff, true, false},
                                         WriteCase{"MissingFileIsNotMade", FileTypeMP3, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct ReadCase {
    const char* Name;
    // The ending selects the kind of file, in upper or lower case, since ReadFileTags is given no
    // type.
    const char* FileName;
    bool Tagged;
    bool Expected;
    bool OwnFile = false;
};

class ReadFileTagsTable : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFileTagsTable, ReadsTheTagsOfItsKindsOfFile)
{
    const ReadCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.File(c.FileName);
    WriteFileBytes(file, c.OwnFile ? ArvPcmFile(std::string(1000, 'a')) : std::string(1000, 'a'));
    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    if (c.Tagged) {
        v1.SetTitle("T1");
        v2.SetTitle("T2");
        // The tag classes write here directly and not through WriteFileTags, which refuses some of
        // these files. The refused rows thus do contain tags that the reader has to pass over.
        ASSERT_TRUE(v2.SaveToFile(file) && v1.SaveToFile(file));
    }
    TMP3ID3v1 read1;
    TMP3ID3v2 read2;
    // A title left from an earlier file must be gone after the call, even when nothing is read.
    read1.SetTitle("stale");
    EXPECT_EQ(ReadFileTags(file, read1, read2), c.Expected);
    EXPECT_EQ(read1.Enabled(), c.Expected);
    EXPECT_EQ(read2.Enabled(), c.Expected);
    EXPECT_EQ(read1.Title(), c.Expected ? "T1" : "");
    EXPECT_EQ(read2.Title(), c.Expected ? "T2" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadFileTagsTable,
    testing::Values(ReadCase{"MP3", "a.mp3", true, true}, ReadCase{"UpperCaseMP2", "a.MP2", true, true},
                    ReadCase{"MP1", "a.mp1", true, true}, ReadCase{"OwnContainer", "a.arv", true, true, true},
                    ReadCase{"NotAnOwnFile", "a.arv", true, false}, ReadCase{"Untagged", "a.mp3", false, false},
                    ReadCase{"NoTagsOfOursInWave", "a.wav", true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The last 128 bytes of an own file's audio that begin with "TAG" are audio to its loader: the
// tag-only paths read no tag there and write a new one behind them, leaving every frame as it was.
TEST(ArvTagsOnly, AudioThatLooksLikeAnID3v1TagStaysAudio)
{
    TTempDir dir;
    const std::string file = dir.File("look.arv");
    // 0x80 is the middle level of unsigned 8-bit PCM, so the audio is silent up to the imitated
    // tag.
    std::string payload(4000, '\x80');
    payload.replace(payload.size() - TMP3ID3v1::Size, 3, "TAG");
    // The nine letters stand where an ID3v1 title begins, so a reader that took the block for a
    // tag would return them as the title.
    payload.replace(payload.size() - TMP3ID3v1::Size + 3, 9, "AudioAudi");
    WriteFileBytes(file, ArvPcmFile(payload));
    const std::vector<float> before = ArvFrames(file);
    // One frame for each of the 4000 bytes, the last 128 included. This also rules out the empty
    // list of a failed open, which would make the later comparisons pass.
    ASSERT_EQ(before.size(), payload.size());

    TMP3ID3v1 v1;
    TMP3ID3v2 v2;
    EXPECT_FALSE(ReadFileTags(file, v1, v2));
    EXPECT_FALSE(v1.Enabled());
    EXPECT_EQ(v1.Title(), "");

    for (const char* title : {"New", "Newer"}) {   // appended, then replaced in place
        v1.SetEnabled(true);
        v1.SetTitle(title);
        v2.SetEnabled(false);
        ASSERT_TRUE(WriteFileTags(file, FileTypeArv, v1, v2));
        // The size is the same in both rounds. Were "Newer" appended behind "New", the file would
        // be 128 bytes longer; were the audio's last block taken for a tag, it would be 128 bytes
        // shorter after the first round.
        EXPECT_EQ(fs::file_size(file), TWavArvHeader::Size + payload.size() + TMP3ID3v1::Size);
        EXPECT_EQ(ArvFrames(file), before) << title;
        TMP3ID3v1 read1;
        TMP3ID3v2 read2;
        // One tag is enough for a true result, as no ID3v2 tag was written.
        ASSERT_TRUE(ReadFileTags(file, read1, read2));
        EXPECT_EQ(read1.Title(), title);
    }
}

}   // namespace
