/*
 * Tests the AVI reader on files that ffmpeg makes on the spot, with ffprobe and ffmpeg as the
 * reference. Header values are compared with ffprobe's, and the chunks of one full reading then
 * serve as the measure for readings after a seek. Further tests check the reasons given for
 * refused files, and that MPEG audio fed to the decoder in arbitrary pieces gives the same samples
 * as ffmpeg.
 */
#include "platform/AviFile.h"

#include "support/TestEnv.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

namespace {

struct Chunk {
    int64_t Start;
    std::vector<uint8_t> Data;
};

// Reads on from the file's current position, so after a Seek it returns the chunks from there. The
// count is tested before Read, so no chunk beyond aMax is taken from the file.
std::vector<Chunk> ReadChunks(TAviFile& aFile, size_t aMax = SIZE_MAX)
{
    std::vector<Chunk> chunks;
    TAviChunk c;
    // The same TAviChunk is filled again by the next Read, so the bytes are copied out first.
    while (chunks.size() < aMax && aFile.Read(c))
        chunks.push_back({c.Start, {c.Data.begin(), c.Data.end()}});
    return chunks;
}

// ffprobe's "key=value" lines about the first sound.
std::map<std::string, std::string> Probe(const std::string& aFile)
{
    // The exit code is not looked at: if ffprobe fails, the map lacks the keys and at() throws in
    // the test.
    const TToolResult r = RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                              "stream=codec_tag,sample_rate,channels,time_base,nb_frames", "-of",
                                              "default=noprint_wrappers=1", aFile});
    std::map<std::string, std::string> values;
    std::istringstream lines(r.Out);
    // Splits at the first equals sign, so "time_base=1/44100" is stored as "1/44100" under
    // "time_base". Lines without one are passed over.
    for (std::string line; std::getline(lines, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

struct SoundCase {
    const char* Name;
    // Goes in after the input and before the output name, where ffmpeg reads options as belonging
    // to the output.
    std::vector<std::string> Codec;
};

class AviFileSound : public testing::TestWithParam<SoundCase> {};

TEST_P(AviFileSound, GivesTheHeaderAndTheChunksAsFfprobeSeesThem)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg", "ffprobe");
    TTempDir dir;
    const std::string file = dir.File("sound.avi");
    std::vector<std::string> args{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:duration=3", "-ac", "2"};
    args.insert(args.end(), GetParam().Codec.begin(), GetParam().Codec.end());
    args.push_back(file);
    ASSERT_EQ(RunTool("ffmpeg", args).ExitCode, 0);

    std::string why;
    auto avi = TAviFile::Open(file, why);
    ASSERT_TRUE(avi) << why;
    const std::map<std::string, std::string> probe = Probe(file);
    const TWaveFormat& f = avi->Format();
    // ffprobe prints the tag in hexadecimal with a 0x prefix, which std::stoul accepts in base 16.
    // The other values are decimal.
    EXPECT_EQ(f.FormatTag, std::stoul(probe.at("codec_tag"), nullptr, 16));
    EXPECT_EQ(f.SamplesPerSec, std::stoul(probe.at("sample_rate")));
    EXPECT_EQ(f.Channels, std::stoul(probe.at("channels")));
    const TAviStreamInfo& info = avi->StreamInfo();
    // Compared as text, so the fraction must be in the same terms as ffprobe's: 2/88200 would not
    // match 1/44100.
    EXPECT_EQ(std::to_string(info.Scale) + "/" + std::to_string(info.Rate), probe.at("time_base"));
    EXPECT_EQ(info.Length, std::stoll(probe.at("nb_frames")));

    const std::vector<Chunk> all = ReadChunks(*avi);
    ASSERT_GT(all.size(), 10u);
    // Strictly rising starts make Start unique to a chunk, and the search after each seek relies
    // on that.
    for (size_t i = 1; i < all.size(); ++i)
        ASSERT_GT(all[i].Start, all[i - 1].Start) << i;

    // From a chunk's start, from inside a chunk and from the start again: the chunks of the
    // reading in order, from one that starts at or before the position.
    for (const int64_t at : {all[all.size() / 2].Start, all[all.size() / 3].Start + 1, int64_t(0), all.back().Start}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(avi->Seek(at));
        // Near the end fewer than three chunks may be left, as after the seek to the last start,
        // so the loop below runs over what was read.
        const std::vector<Chunk> got = ReadChunks(*avi, 3);
        ASSERT_FALSE(got.empty());
        EXPECT_LE(got[0].Start, at);
        // Finds the place in the full reading where the seek landed; from there both readings must
        // run in step.
        size_t i = 0;
        while (all[i].Start != got[0].Start)
            ++i;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].Start, all[i + k].Start);
            EXPECT_EQ(got[k].Data, all[i + k].Data);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, AviFileSound,
                         testing::Values(SoundCase{"Pcm", {"-c:a", "pcm_s16le"}},
                                         SoundCase{"Mp3", {"-c:a", "libmp3lame"}},
                                         SoundCase{"BlockAdpcm", {"-c:a", "adpcm_ms"}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AviFile, RefusesFilesWithoutSoundAndOtherKinds)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    struct Row {
        const char* Name;
        std::vector<std::string> Args;
        const char* Why;
    };
    // Both rows are written to the same file.avi, so the WAVE file has to be told apart by its
    // content and not by its extension.
    const Row rows[] = {
        {"pictures only",
         {"-f", "lavfi", "-i", "testsrc=size=32x24:duration=1", "-c:v", "mjpeg", "-f", "avi"},
         "holds no sound"},
        {"a WAVE file", {"-f", "lavfi", "-i", "sine=duration=1", "-f", "wav"}, "is no AVI file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        const std::string file = dir.File("file.avi");
        std::vector<std::string> args{"-v", "error", "-y"};
        args.insert(args.end(), r.Args.begin(), r.Args.end());
        args.push_back(file);
        ASSERT_EQ(RunTool("ffmpeg", args).ExitCode, 0);
        std::string why;
        EXPECT_FALSE(TAviFile::Open(file, why));
        EXPECT_NE(why.find(r.Why), std::string::npos) << why;
    }
    std::string why;
    EXPECT_FALSE(TAviFile::Open(dir.File("missing.avi"), why));
    EXPECT_FALSE(why.empty());
}

// Muxers other than ffmpeg cut MPEG audio anywhere between chunks: the decoder of container sound
// finds the frames across the cuts and decodes what ffmpeg decodes from the whole stream.
TEST(AviFile, MpegAudioCutAnywhereDecodesWhole)
{
    ARV_SKIP_UNLESS_TOOLS("ffmpeg");
    TTempDir dir;
    const std::string mp3 = dir.File("tone.mp3");
    // Without the Xing frame and the ID3 tag the file holds bare MPEG frames, as the sound chunks
    // of a container do.
    ASSERT_EQ(RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=500:duration=1", "-ac", "2",
                                 "-c:a", "libmp3lame", "-b:a", "96k", "-write_xing", "0", "-id3v2_version", "0", mp3})
                  .ExitCode,
              0);
    const TToolResult theirs = RunTool("ffmpeg", {"-v", "error", "-i", mp3, "-f", "s16le", "-"});
    ASSERT_EQ(theirs.ExitCode, 0);
    const std::string bytes = ReadFileBytes(mp3);
    std::string why;
    auto decoder = TAudioDecoder::OpenAnyCodec({0x55, 2, 44100, 12000, 1, 0, {}}, why);
    ASSERT_TRUE(decoder) << why;
    std::vector<int16_t> pcm;
    // At 96 kbit/s and 44100 Hz a frame is 144 * 96000 / 44100, about 313 bytes, so steps of 333
    // cut the frames at a different place each time. The last piece is simply shorter.
    for (size_t at = 0; at < bytes.size(); at += 333) {
        const std::string piece = bytes.substr(at, 333);
        // Samples gather in pcm over all calls. A piece need not complete a frame, so only the
        // total is checked.
        decoder->Decode(std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()), pcm);
    }
    // A sample is two bytes. This has to be a fatal assertion, since memcmp reads the full length
    // from both buffers.
    ASSERT_EQ(pcm.size() * 2, theirs.Out.size());
    EXPECT_EQ(std::memcmp(pcm.data(), theirs.Out.data(), theirs.Out.size()), 0);
}

}   // namespace
