#include "audiofiles/WavLoadStreamMP3Http.h"

#include "MP3TestFiles.h"
#include "WavTestFiles.h"
#include "audiofiles/ArvLoadSave.h"
#include "support/StreamTestServer.h"
#include "support/Tools.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int WaitMs = 30000;

template <class F>
bool WaitFor(F aDone)
{
    return QTest::qWaitFor(aDone, WaitMs);
}

// Every frame from the position to the current end of the stream.
std::vector<TStereoSample> ReadToEnd(TWavLoad& aLoader)
{
    std::vector<TStereoSample> all, piece(4096);
    for (int64_t n; (n = aLoader.ReadSamples(piece.data(), int64_t(piece.size()))) > 0;)
        all.insert(all.end(), piece.begin(), piece.begin() + n);
    return all;
}

// The frames that differ from mpg123's samples, whose mono samples stand for both sides; all of
// them when the lengths differ.
size_t Mismatches(const std::vector<TStereoSample>& aOurs, const std::vector<int16_t>& aTheirs, int aChannels)
{
    if (aOurs.size() * size_t(aChannels) != aTheirs.size())
        return std::max(aOurs.size(), aTheirs.size() / size_t(aChannels));
    size_t wrong = 0;
    for (size_t i = 0; i < aOurs.size(); ++i) {
        const int16_t left = aTheirs[i * size_t(aChannels)],
                      right = aTheirs[i * size_t(aChannels) + size_t(aChannels - 1)];
        wrong += aOurs[i].Left != SmallIntToSample(left) || aOurs[i].Right != SmallIntToSample(right);
    }
    return wrong;
}

// An MP3 made by lame, its bytes as served and mpg123's decoding of it.
class StreamFixture : public testing::Test {
protected:
    void SetUp() override
    {
        temp = dir.Path() / "temp";
        fs::create_directory(temp);
        loader.StreamTempPath = temp.string();
    }

    // The tests that call it skip first unless lame and mpg123 are there.
    bool Make(const TMP3Source& aSource)
    {
        std::string why;
        const std::string file = MakeMP3(dir, "in.mp3", aSource, why);
        if (!file.empty())
            pcm = Mpg123Samples(file, why);
        EXPECT_TRUE(why.empty()) << why;
        body = QByteArray::fromStdString(FileBytes(file));
        return why.empty();
    }

    // The bytes read by the file loader (opened in Doc, its frames in FromFile) and served as a
    // stream that is read to its end (Streamed).
    void ReadAsFileAndStream(const QByteArray& aBytes, bool aAnnounceLength, TOpenedDocument& aDoc,
                             std::vector<TStereoSample>& aFromFile, std::vector<TStereoSample>& aStreamed)
    {
        const std::string file = dir.File("served.mp3");
        WriteFileBytes(file, aBytes.toStdString());
        ASSERT_EQ(aDoc.Open(file), 0) << aDoc.Why;
        aFromFile = ReadAll(*aDoc.Loader);
        TStreamTestServer server({aBytes, aAnnounceLength, 200, -1, -1});
        ASSERT_TRUE(loader.Open(server.Url().toStdString())) << loader.ErrorText();
        ASSERT_TRUE(WaitFor([&] { return !loader.StreamLoading(); }));
        loader.SetPosition(0);
        aStreamed = ReadToEnd(loader);
    }

    TTempDir dir;
    fs::path temp;   // the loader's; empty again once it closed
    QByteArray body;
    std::vector<int16_t> pcm;
    TWavLoadStreamMP3Http loader;
};

// ---- whole streams

struct WholeCase {
    const char* Name;
    TMP3Source Source;
    bool AnnounceLength;
    QByteArray StatusLine = {};   // a stream server's own, in place of the HTTP one
};

void PrintTo(const WholeCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class WavLoadStreamWhole : public StreamFixture, public testing::WithParamInterface<WholeCase> {};

// Half the stream arrives and is read to its end; only then the rest comes. A reader that is
// ahead of the stream gets nothing instead of skipping what comes later, and the whole
// document is what mpg123 decodes from the file.
TEST_P(WavLoadStreamWhole, GrowsAsItArrivesAndEndsAsMpg123Decodes)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    const WholeCase& c = GetParam();
    ASSERT_TRUE(Make(c.Source));
    const int64_t half = body.size() / 2;
    TStreamServe serve{body, c.AnnounceLength, 200, half, -1};
    serve.StatusLine = c.StatusLine;
    TStreamTestServer server(serve);
    ASSERT_TRUE(loader.Open(server.Url().toStdString())) << loader.ErrorText();
    EXPECT_TRUE(loader.StreamLoading());
    ASSERT_TRUE(WaitFor([&] { return loader.BytesReceived() == half; }));

    std::vector<TStereoSample> frames = ReadToEnd(loader);
    EXPECT_GT(frames.size(), 0u);
    EXPECT_LT(frames.size() * size_t(c.Source.Channels), pcm.size());
    TStereoSample frame{1, 1};
    loader.ReadSample(frame);
    EXPECT_EQ(frame.Left, 0.0f);
    loader.SetPosition(int64_t(pcm.size()));
    EXPECT_EQ(loader.GetPosition(), loader.NumSamples()) << "a position past the frames received is clamped";
    loader.SetPosition(int64_t(frames.size()));
    EXPECT_TRUE(loader.StreamLoading());
    EXPECT_EQ(loader.StreamLoadingProgress(), c.AnnounceLength ? 50 : 0);

    server.Release();
    ASSERT_TRUE(WaitFor([&] { return !loader.StreamLoading(); }));
    const std::vector<TStereoSample> rest = ReadToEnd(loader);
    frames.insert(frames.end(), rest.begin(), rest.end());
    EXPECT_EQ(Mismatches(frames, pcm, c.Source.Channels), 0u);
    EXPECT_EQ(loader.NumSamples(), int64_t(frames.size()));
    EXPECT_EQ(loader.Frequency(), c.Source.Rate);
    EXPECT_EQ(loader.Stereo(), c.Source.Channels == 2);
    EXPECT_EQ(loader.BytesReceived(), body.size());
    EXPECT_EQ(loader.GetFileSize(), c.AnnounceLength ? body.size() : 0);
    EXPECT_EQ(loader.StreamLoadingProgress(), c.AnnounceLength ? 100 : 0);
    EXPECT_FALSE(loader.StreamAborted());
    EXPECT_EQ(loader.ErrorText(), "");

    EXPECT_EQ(FileNamesIn(temp).size(), 1u) << "the stream's private folder";
    loader.Close();
    EXPECT_TRUE(FileNamesIn(temp).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, WavLoadStreamWhole,
                         testing::Values(WholeCase{"StereoWithLength", {44100, 2, 2.0, {"-b", "128"}}, true},
                                         WholeCase{"MonoInChunks", {22050, 1, 2.0, {"-b", "32"}}, false},
                                         WholeCase{"IcyAnswer", {44100, 2, 2.0, {"-b", "128"}}, false, "ICY 200 OK"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A clone of a live stream reads the frames the stream has buffered, and those that come later,
// without fetching the address again.
TEST_F(StreamFixture, ACloneReadsTheSameBufferedFrames)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    ASSERT_TRUE(Make({44100, 2, 2.0, {"-b", "128"}}));
    const int64_t half = body.size() / 2;
    TStreamTestServer server({body, true, 200, half, -1});
    ASSERT_TRUE(loader.Open(server.Url().toStdString())) << loader.ErrorText();
    ASSERT_TRUE(WaitFor([&] { return loader.BytesReceived() == half; }));
    const std::vector<TStereoSample> first = ReadToEnd(loader);
    const std::unique_ptr<TWavLoad> clone = loader.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(FileNamesIn(temp).size(), 1u) << "no second stream";
    std::vector<TStereoSample> cloned = ReadToEnd(*clone);
    ASSERT_EQ(cloned.size(), first.size());
    EXPECT_EQ(Mismatches(cloned, {pcm.begin(), pcm.begin() + ptrdiff_t(cloned.size() * 2)}, 2), 0u);

    server.Release();
    ASSERT_TRUE(WaitFor([&] { return !loader.StreamLoading(); }));
    const std::vector<TStereoSample> rest = ReadToEnd(*clone);
    cloned.insert(cloned.end(), rest.begin(), rest.end());
    EXPECT_EQ(Mismatches(cloned, pcm, 2), 0u);
    EXPECT_EQ(clone->Frequency(), 44100);
    // The clone keeps what arrived after the stream is closed.
    loader.Close();
    clone->SetPosition(0);
    EXPECT_EQ(ReadToEnd(*clone).size(), cloned.size());
}

// ---- streams that end early

struct EarlyEndCase {
    const char* Name;
    bool UserAborts;   // else the server drops the connection
};

void PrintTo(const EarlyEndCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class WavLoadStreamEarlyEnd : public StreamFixture, public testing::WithParamInterface<EarlyEndCase> {};

TEST_P(WavLoadStreamEarlyEnd, StopsAndKeepsWhatArrived)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    const EarlyEndCase& c = GetParam();
    ASSERT_TRUE(Make({44100, 2, 2.0, {"-b", "128"}}));
    const int64_t half = body.size() / 2;
    TStreamTestServer server({body, true, 200, c.UserAborts ? half : -1, c.UserAborts ? -1 : half});
    ASSERT_TRUE(loader.Open(server.Url().toStdString())) << loader.ErrorText();
    ASSERT_TRUE(WaitFor([&] { return loader.BytesReceived() == half; }));
    if (c.UserAborts)
        loader.AbortStream();
    ASSERT_TRUE(WaitFor([&] { return loader.StreamAborted() && !loader.StreamLoading(); }));
    // The user's abort is no error; a stream the server cut is.
    EXPECT_EQ(loader.ErrorText().empty(), c.UserAborts) << loader.ErrorText();
    const std::vector<TStereoSample> frames = ReadToEnd(loader);
    EXPECT_GT(frames.size(), 0u);
    EXPECT_EQ(Mismatches(frames, {pcm.begin(), pcm.begin() + ptrdiff_t(frames.size() * 2)}, 2), 0u);
}

// A server that stops sending without closing the connection ends the stream after the
// time-out, with what arrived and the reason.
TEST_F(StreamFixture, AStalledServerEndsTheStreamAfterTheTimeOut)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    ASSERT_TRUE(Make({44100, 2, 2.0, {"-b", "128"}}));
    const int64_t half = body.size() / 2;
    TStreamTestServer server({body, true, 200, half, -1});
    loader.StreamTimeoutMs = 1000;
    ASSERT_TRUE(loader.Open(server.Url().toStdString())) << loader.ErrorText();
    ASSERT_TRUE(WaitFor([&] { return loader.StreamAborted() && !loader.StreamLoading(); }));
    EXPECT_NE(loader.ErrorText().find("the server sent nothing for 1 s"), std::string::npos) << loader.ErrorText();
    const std::vector<TStereoSample> frames = ReadToEnd(loader);
    EXPECT_GT(frames.size(), 0u);
    EXPECT_EQ(Mismatches(frames, {pcm.begin(), pcm.begin() + ptrdiff_t(frames.size() * 2)}, 2), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, WavLoadStreamEarlyEnd,
                         testing::Values(EarlyEndCase{"ServerDropsTheConnection", false},
                                         EarlyEndCase{"UserAborts", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- streams that never start

TEST_F(StreamFixture, ServerThatRefusesOrHasNoStreamGivesTheReason)
{
    TStreamTestServer missing({"gone", true, 404, -1, -1});
    const std::pair<QString, std::string> cases[] = {{TStreamTestServer::RefusingUrl(), "refused"},
                                                     {missing.Url(), "404"}};
    for (const auto& [url, reason] : cases) {
        SCOPED_TRACE(reason);
        ASSERT_TRUE(loader.Open(url.toStdString())) << loader.ErrorText();
        ASSERT_TRUE(WaitFor([&] { return loader.StreamAborted() && !loader.StreamLoading(); }));
        EXPECT_NE(loader.ErrorText().find(reason), std::string::npos) << loader.ErrorText();
        EXPECT_EQ(ReadToEnd(loader).size(), 0u);
    }
}

// A whole answer without a single MPEG frame is no stream, and says so.
TEST_F(StreamFixture, AnAnswerThatHoldsNoAudioEndsWithTheReason)
{
    ARV_SKIP_UNLESS_TOOLS("gzip");
    TTempDir scratch;
    const std::string text = scratch.File("page.html");
    WriteFileBytes(text, std::string(20000, 'x'));
    ASSERT_EQ(RunTool("gzip", {"-k", text}).ExitCode, 0);
    QByteArray noise(30000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + (i >> 5) * 104729) % 251);
    struct Row {
        const char* Name;
        QByteArray Body;
        QByteArray StatusLine;
        const char* Reason;
    };
    const Row rows[] = {
        {"web page", "<html><body><p>Nothing to hear here.</p></body></html>", {}, "holds no audio"},
        {"random bytes", noise, {}, "holds no audio"},
        {"empty", {}, {}, "answer is empty"},
        {"gzip body", QByteArray::fromStdString(ReadFileBytes(text + ".gz")),
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip", "holds no audio"},
        {"broken chunks", "zz\r\nnot a chunk\r\n", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TStreamServe serve{r.Body, true, 200, -1, -1};
        serve.StatusLine = r.StatusLine;
        TStreamTestServer server(serve);
        ASSERT_TRUE(loader.Open(server.Url().toStdString())) << loader.ErrorText();
        ASSERT_TRUE(WaitFor([&] { return !loader.StreamLoading(); }));
        loader.GetPosition();
        EXPECT_EQ(loader.NumSamples(), 0);
        EXPECT_NE(loader.ErrorText(), "");
        EXPECT_NE(loader.ErrorText().find(r.Reason), std::string::npos) << loader.ErrorText();
        loader.Close();
    }
}

// A hole of garbage in the middle costs the stream no more than it costs the file's loader, the
// frames after it are those of the file, and the stream names the place of the hole as the file does.
TEST_F(StreamFixture, AHoleOfGarbageCostsNoMoreThanInTheFile)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    ASSERT_TRUE(Make({44100, 2, 3.0, {"-b", "128", "-t"}}));
    // Frames of garbage behind headers that look right: decoders take them for frames.
    QByteArray garbage;
    for (int f = 0; f < 6; ++f) {
        QByteArray frame(418, '\0');
        for (qsizetype i = 0; i < frame.size(); ++i)
            frame[i] = char((i * 7919 + f * 104729 + 13) % 251);
        frame.replace(0, 4, "\xFF\xFB\x92\x64");
        garbage += frame;
    }
    TOpenedDocument doc;
    std::vector<TStereoSample> fromFile, streamed;
    ASSERT_NO_FATAL_FAILURE(
        ReadAsFileAndStream(body.left(41900) + garbage + body.mid(41900), true, doc, fromFile, streamed));
    EXPECT_EQ(streamed.size(), fromFile.size());
    // The frames well behind the hole are the same sound in both, in the same place (each
    // decoder needs a frame or two to settle after the hole).
    const size_t tail = 10000;
    ASSERT_GE(std::min(streamed.size(), fromFile.size()), tail);
    float most = 0;
    for (size_t i = 1; i <= tail; ++i)
        most = std::max(most, std::fabs(streamed[streamed.size() - i].Left - fromFile[fromFile.size() - i].Left));
    EXPECT_LE(most, 2.0f / 32768);
    const std::string note = doc.Loader->ErrorText();
    const size_t place = note.find("at byte ");
    ASSERT_NE(place, std::string::npos) << note;
    EXPECT_NE(loader.Damage().find(note.substr(place)), std::string::npos) << loader.Damage();
    EXPECT_EQ(loader.ErrorText(), "") << "a damaged stream that arrived whole did not end early";
}

// A stream that ends inside a frame says so as the file's loader does; the frames before it are
// the file's, and the cut frame, which the file fills with silence, gives the stream nothing.
TEST_F(StreamFixture, ALastFrameCutOffIsNamedAsInTheFile)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    ASSERT_TRUE(Make({44100, 2, 1.0, {"-b", "128", "-t"}}));
    TOpenedDocument doc;
    std::vector<TStereoSample> fromFile, streamed;
    ASSERT_NO_FATAL_FAILURE(ReadAsFileAndStream(body.left(body.size() - 200), false, doc, fromFile, streamed));
    ASSERT_EQ(streamed.size() + 1152, fromFile.size());
    EXPECT_TRUE(std::equal(
        streamed.begin(), streamed.end(), fromFile.begin(),
        [](const TStereoSample& a, const TStereoSample& b) { return a.Left == b.Left && a.Right == b.Right; }));
    const std::string note = doc.Loader->ErrorText();
    const size_t what = note.find("is cut off inside its last MPEG frame (sample frame ");
    ASSERT_NE(what, std::string::npos) << note;
    EXPECT_TRUE(loader.Damage().ends_with(": " + note.substr(what))) << loader.Damage();
    EXPECT_EQ(loader.ErrorText(), "") << "a stream that arrived whole did not end early";
}

// A stream that changes its rate in the middle keeps the frames of the second rate where the file's
// loader keeps them, plays them at the first rate, and names the change as the file does.
TEST_F(StreamFixture, ARateChangeKeepsItsFramesAndIsNamedAsInTheFile)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    std::string why;
    const std::string first = MakeMP3(dir, "first.mp3", {44100, 2, 1.0, {"-b", "128", "-t"}}, why);
    const std::string second =
        first.empty() ? "" : MakeMP3(dir, "second.mp3", {48000, 2, 1.0, {"-b", "128", "-t"}}, why);
    ASSERT_FALSE(second.empty()) << why;
    const std::vector<int16_t> secondPcm = Mpg123Samples(second, why);
    ASSERT_FALSE(secondPcm.empty()) << why;
    TOpenedDocument doc;
    std::vector<TStereoSample> fromFile, streamed;
    ASSERT_NO_FATAL_FAILURE(ReadAsFileAndStream(QByteArray::fromStdString(FileBytes(first) + FileBytes(second)), true,
                                                doc, fromFile, streamed));
    EXPECT_EQ(loader.Frequency(), 44100);
    ASSERT_EQ(streamed.size(), fromFile.size());
    EXPECT_TRUE(std::equal(
        streamed.begin(), streamed.end(), fromFile.begin(),
        [](const TStereoSample& a, const TStereoSample& b) { return a.Left == b.Left && a.Right == b.Right; }));
    // The second file's frames end the stream, each in its place.
    const size_t tail = 10000;
    ASSERT_GE(secondPcm.size() / 2, tail);
    float most = 0;
    for (size_t i = 1; i <= tail; ++i)
        most = std::max(most, std::fabs(streamed[streamed.size() - i].Left -
                                        SmallIntToSample(secondPcm[secondPcm.size() - 2 * i])));
    EXPECT_LE(most, 2.0f / 32768);
    const std::string note = doc.Loader->ErrorText();
    const size_t what = note.find("changes its sample rate from 44100 Hz to 48000 Hz at byte ");
    ASSERT_NE(what, std::string::npos) << note;
    EXPECT_TRUE(loader.Damage().ends_with(": " + note.substr(what))) << loader.Damage();
    EXPECT_EQ(loader.ErrorText(), "") << "a stream that arrived whole did not end early";
}

TEST_F(StreamFixture, RefusedAddressOrMissingReaderStartsNothing)
{
    EXPECT_FALSE(loader.Open("http://127.0.0.1:1/a.mp3\"; touch injected; \""));
    EXPECT_NE(loader.ErrorText().find("character"), std::string::npos) << loader.ErrorText();
    loader.StreamReader = dir.File("no-reader");
    EXPECT_FALSE(loader.Open("http://127.0.0.1:1/a.mp3"));
    EXPECT_NE(loader.ErrorText().find("missing"), std::string::npos) << loader.ErrorText();
    EXPECT_TRUE(FileNamesIn(temp).empty());
    EXPECT_FALSE(loader.StreamLoading());
}

// ---- the file contract, with the test in the reader's place

// The reader here waits and writes nothing; the test appends the data and writes the size file
// only after all data has been read.
TEST_F(StreamFixture, SizeFileThatComesAfterTheDataStillEndsThePolling)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    ASSERT_TRUE(Make({44100, 2, 1.0, {"-b", "128"}}));
    loader.StreamReader = dir.File("waiting-reader");
    WriteFileBytes(loader.StreamReader, "#!/bin/sh\nexec sleep 600\n");
    fs::permissions(loader.StreamReader, fs::perms::owner_all);
    ASSERT_TRUE(loader.Open("http://127.0.0.1:1/never-fetched.mp3")) << loader.ErrorText();
    WriteFileBytes(loader.DataFileName(), body.toStdString());
    ASSERT_TRUE(WaitFor([&] { return loader.BytesReceived() == body.size(); }));
    EXPECT_TRUE(loader.StreamLoading()) << "without a size the polling goes on";
    EXPECT_EQ(loader.StreamLoadingProgress(), 0);

    const std::string part = loader.SizeFileName() + ".part";
    WriteFileBytes(part, std::to_string(body.size()) + "\r\n");
    fs::rename(part, loader.SizeFileName());
    ASSERT_TRUE(WaitFor([&] { return !loader.StreamLoading(); }));
    EXPECT_EQ(loader.GetFileSize(), body.size());
    EXPECT_EQ(loader.StreamLoadingProgress(), 100);
    EXPECT_EQ(Mismatches(ReadToEnd(loader), pcm, 2), 0u);
    EXPECT_FALSE(loader.StreamAborted()) << "the reader still runs";
}

TEST(MakeStreamTempBase, StemsOfOneMomentDiffer)
{
    const TTempDir dir;
    const std::string first = MakeStreamTempBase(dir.Path().string());
    const std::string second = MakeStreamTempBase(dir.Path().string());
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), dir.Path());
    EXPECT_EQ(fs::path(first).filename().string().rfind("~WavLoadStream~", 0), 0u) << first;
    EXPECT_EQ(fs::path(first).filename().string().size(), 15u + 16u + 1u) << first;
}

// ---- the bit rate

TEST(StreamRate, MeasuresEveryThreeSecondsAndAveragesAfterTwoFindings)
{
    struct Step {
        int64_t Bytes, Tick;
        int32_t Kbps;
    };
    const Step steps[] = {
        {16000, 2000, 0},      // too soon
        {48000, 3000, 128},    // 48,000 bytes in 3 s
        {96000, 6000, 128},    // the second finding is taken as it is
        {120000, 9000, 96},    // from the third on, the mean with the last value: (64 + 128) / 2
        {120000, 12000, 48},   // nothing arrived: (0 + 96) / 2
        {120001, 14999, 48},   // too soon again
    };
    TStreamRate rate;
    rate.Start(0);
    for (const Step& s : steps) {
        rate.Measure(s.Bytes, s.Tick);
        EXPECT_EQ(rate.Bitrate(), s.Kbps) << "at " << s.Tick << " ms";
    }
}

// ---- opening by name

TEST_F(StreamFixture, OpenAudioFileOpensAnAddressAsAStream)
{
    ARV_SKIP_UNLESS_TOOLS("lame", "mpg123");
    ASSERT_TRUE(Make({44100, 2, 1.0, {"-b", "128"}}));
    TStreamTestServer server({body, true, 200, -1, -1});
    TWav wav;
    std::unique_ptr<TWavLoad> opened;
    std::string why;
    ASSERT_EQ(OpenAudioFile(server.Url(QStringLiteral("HTTP")).toStdString(), wav, opened, &why), OpenOk) << why;
    auto* stream = dynamic_cast<TWavLoadStream*>(opened.get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(wav.FileType, 0);
    EXPECT_EQ(wav.FileFormat, 85);
    ASSERT_TRUE(WaitFor([&] { return !stream->StreamLoading(); }));
    EXPECT_EQ(Mismatches(ReadToEnd(*stream), pcm, 2), 0u);
}

}   // namespace
