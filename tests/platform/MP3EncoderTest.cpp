/*
 * Drives the MP3 encoder binding through its table of entry points. A library is bound by kind, a
 * stream is opened from a byte record, fed in chunks, finished and closed, and the results and
 * output bytes are checked at each step. Record builds an accepted record and the tests overwrite
 * single fields in it with Put. The binding is shared by the whole process, so a test that needs
 * the library binds it first, and one that needs nothing bound first makes a request that fails.
 */
#include "platform/MP3Encoder.h"

#include "support/Tools.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using TConfig = std::array<uint8_t, MP3ConfigSize>;

// Writes the value's four bytes in the machine's own byte order. The offset must leave four bytes
// before the end of the record, as nothing here checks it.
void Put(TConfig& aConfig, uint32_t aOffset, uint32_t aValue) { std::memcpy(aConfig.data() + aOffset, &aValue, 4); }

// A record of our layout: 44,100 Hz in and out, stereo, 128 kbit/s, normal quality.
TConfig Record()
{
    // Zeroed first, so every field not put below reads as zero; the tests set offsets 20, 32, 52
    // and 64 on top of that.
    TConfig c{};
    // The first three fields identify the layout: changing any one of them makes beInitStream
    // answer BeErrInvalidFormat instead of BeErrInvalidFormatParameters.
    Put(c, 0, 256);
    Put(c, 4, 1);
    Put(c, 8, 332);
    Put(c, 12, 44100);
    Put(c, 16, 44100);
    Put(c, 24, 128);
    Put(c, 36, 1);
    Put(c, 60, 0xFFFFFFFF);
    return c;
}

// Binds our layer, or skips: the encoder library is a system package.
#define BIND_OR_SKIP()                                                                                                 \
    if (LoadMP3EncoderDll(1)) {                                                                                        \
    } else                                                                                                             \
        GTEST_SKIP() << "the MP3 encoder library cannot be bound: " << MP3EncoderDllError()

// Interleaved 16-bit samples of a tone.
std::vector<int16_t> Tone(uint32_t aSamples)
{
    std::vector<int16_t> pcm(aSamples);
    // The integer division i / 2 gives both channels of a stereo frame the same value: samples 0
    // and 1 take sin(0), samples 2 and 3 take sin(0.05).
    for (uint32_t i = 0; i < aSamples; ++i)
        pcm[i] = int16_t(std::lrint(8000 * std::sin(0.05 * double(i / 2))));
    return pcm;
}

// Opens a stream, encodes Chunks chunks of a tone and finishes; the MP3 bytes, or empty on error.
std::vector<uint8_t> Encode(const TMP3EncoderEntryPoints& aEntry, const TConfig& aConfig, int aChunks)
{
    uint32_t chunk = 0, size = 0;
    THBEStream s = 0;
    // EXPECT, not ASSERT: googletest's fatal assertions return without a value, so they do not
    // compile in a function that returns a vector.
    EXPECT_EQ(aEntry.beInitStream(aConfig.data(), &chunk, &size, &s), BeErrSuccessful);
    std::vector<uint8_t> out, buffer(size);
    const std::vector<int16_t> pcm = Tone(chunk);
    uint32_t n = 0;
    for (int i = 0; i < aChunks; ++i) {
        EXPECT_EQ(aEntry.beEncodeChunk(s, chunk, pcm.data(), buffer.data(), &n), BeErrSuccessful);
        // The buffer is reused by each call, so only its first n bytes belong to this chunk; n may
        // differ from call to call.
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    // Finishing hands out what the encoder still holds, so these bytes must be appended before the
    // stream is closed or the end of the sound is missing.
    EXPECT_EQ(aEntry.beDeinitStream(s, buffer.data(), &n), BeErrSuccessful);
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    EXPECT_EQ(aEntry.beCloseStream(s), BeErrSuccessful);
    return out;
}

TEST(MP3Encoder, BindsByKindAndRemembersTheLastRequest)
{
    // A request that fails also drops an earlier binding: the type goes back to 0 and the entry
    // points become null, whichever test ran before.
    EXPECT_FALSE(LoadMP3EncoderDll(2));   // the other library kind has no library here
    EXPECT_EQ(GetMP3EncoderDllType(), 0);
    EXPECT_FALSE(MP3EncoderDllError().empty());
    EXPECT_EQ(MP3EncoderEntryPoints().beInitStream, nullptr);
    // Asking again for the kind that just failed must fail again, not pass as already bound.
    EXPECT_FALSE(LoadMP3EncoderDll(2));
    EXPECT_FALSE(LoadMP3EncoderDll(9));
    EXPECT_EQ(GetMP3EncoderDllType(), 0);

    BIND_OR_SKIP();
    EXPECT_EQ(GetMP3EncoderDllType(), 1);
    EXPECT_TRUE(LoadMP3EncoderDll(1));
    EXPECT_TRUE(LoadMP3EncoderDll(0));   // any kind finds ours
    EXPECT_EQ(GetMP3EncoderDllType(), 1);
    const TMP3EncoderEntryPoints e = MP3EncoderEntryPoints();
    ASSERT_TRUE(e.beInitStream && e.beEncodeChunk && e.beDeinitStream && e.beCloseStream && e.beVersion);
    TBeVersion v;
    e.beVersion(&v);
    EXPECT_EQ(v.DLLMajorVersion, 1);
    EXPECT_GE(v.MajorVersion, 3);
}

// The texts the settings page shows of the library, as the encoder program on the same library
// prints them.
TEST(MP3Encoder, TellsTheBoundLibrarysVersionAndHomePage)
{
    // Unbinds first, so that the empty texts are checked even when an earlier test left the
    // library bound.
    EXPECT_FALSE(LoadMP3EncoderDll(2));
    EXPECT_EQ(MP3EncoderLibraryInfo().Library, "");
    EXPECT_EQ(MP3EncoderLibraryInfo().Version, "");
    BIND_OR_SKIP();
    const TMP3EncoderLibraryInfo info = MP3EncoderLibraryInfo();
    EXPECT_EQ(info.Library, "libmp3lame.so.0");
    ASSERT_FALSE(info.Version.empty());
    ASSERT_FALSE(info.HomePage.empty());
    ARV_SKIP_UNLESS_TOOLS("lame");
    const TToolResult lame = RunTool("lame", {"--version"});
    // The trailing space makes the whole version match: without it, 3.10 would also be found in a
    // text that says 3.100.
    EXPECT_NE(lame.Out.find("version " + info.Version + " "), std::string::npos) << lame.Out;
    EXPECT_NE(lame.Out.find(info.HomePage), std::string::npos) << lame.Out;
}

TEST(MP3Encoder, RefusesRecordsItDoesNotKnow)
{
    BIND_OR_SKIP();
    struct Row {
        const char* Name;
        uint32_t Offset, Value, Result;
    };
    const Row rows[] = {
        {"other config", 0, 0, BeErrInvalidFormat},
        {"other version", 4, 2, BeErrInvalidFormat},
        {"other size", 8, 331, BeErrInvalidFormat},
        {"unknown mode", 20, 2, BeErrInvalidFormatParameters},
        {"unknown preset", 32, 3, BeErrInvalidFormatParameters},
        {"VBR header asked for", 64, 1, BeErrInvalidFormatParameters},
    };
    const TMP3EncoderEntryPoints e = MP3EncoderEntryPoints();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TConfig c = Record();
        Put(c, r.Offset, r.Value);
        // The handle starts at 99, so finding 0 afterwards shows that the refused call itself
        // cleared it.
        uint32_t chunk = 7, size = 7;
        THBEStream s = 99;
        EXPECT_EQ(e.beInitStream(c.data(), &chunk, &size, &s), r.Result);
        EXPECT_EQ(s, 0u);
    }
}

TEST(MP3Encoder, StreamsFitTheSaversBuffersAndCheckTheirCalls)
{
    BIND_OR_SKIP();
    const TMP3EncoderEntryPoints e = MP3EncoderEntryPoints();
    for (const uint32_t mode : {MP3ModeStereo, MP3ModeMono}) {
        SCOPED_TRACE(mode);
        TConfig c = Record();
        Put(c, 20, mode);
        uint32_t chunk = 0, size = 0;
        THBEStream s = 0;
        ASSERT_EQ(e.beInitStream(c.data(), &chunk, &size, &s), BeErrSuccessful);
        EXPECT_NE(s, 0u);
        // The chunk counts samples over all channels: 1152 for each channel, so 2 x 1152 = 2304 in
        // stereo.
        EXPECT_EQ(chunk, mode == MP3ModeMono ? 1152u : 2304u);
        EXPECT_LE(size, 8192u);
        std::vector<uint8_t> out(size);
        // Two samples more than a chunk, so the oversized call below has real data behind it and
        // still holds whole stereo frames; only its length can be the reason for the refusal.
        const std::vector<int16_t> pcm = Tone(chunk + 2);
        uint32_t n = 0;
        EXPECT_EQ(e.beEncodeChunk(s, chunk + 2, pcm.data(), out.data(), &n), BeErrInvalidFormatParameters);
        // Three samples end in the middle of a stereo frame. In mono each sample is a frame of its
        // own, so the check does not apply there.
        if (mode == MP3ModeStereo) {
            EXPECT_EQ(e.beEncodeChunk(s, 3, pcm.data(), out.data(), &n), BeErrInvalidFormatParameters);
        }
        EXPECT_EQ(e.beEncodeChunk(s, chunk, pcm.data(), out.data(), &n), BeErrSuccessful);
        EXPECT_EQ(e.beDeinitStream(s, out.data(), &n), BeErrSuccessful);
        EXPECT_GT(n, 0u);   // the encoder's delay comes out at the end
        // A finished stream takes no more data and cannot be finished twice, but its handle still
        // has to be closed; closing works once.
        EXPECT_EQ(e.beDeinitStream(s, out.data(), &n), BeErrInvalidHandle);
        EXPECT_EQ(e.beEncodeChunk(s, chunk, pcm.data(), out.data(), &n), BeErrInvalidHandle);
        EXPECT_EQ(e.beCloseStream(s), BeErrSuccessful);
        EXPECT_EQ(e.beCloseStream(s), BeErrInvalidHandle);
    }
}

TEST(MP3Encoder, FramesCarryTheModeAndTheCRCFlagOfTheRecord)
{
    BIND_OR_SKIP();
    struct Row {
        const char* Name;
        uint32_t Mode;
        bool CRC;
        uint8_t Second, Fourth;   // header bytes 1 and 3 (protection bit; mode in the top two bits)
    };
    // The protection bit is the lowest bit of byte 1 and is clear when a CRC follows, hence 0xFA
    // with CRC and 0xFB without. The top two bits of byte 3 are 00 for stereo, 01 for joint stereo
    // (0x40) and 11 for mono (0xC0).
    const Row rows[] = {
        {"stereo", MP3ModeStereo, false, 0xFB, 0x00},
        {"joint stereo with CRC", MP3ModeJointStereo, true, 0xFA, 0x40},
        {"mono", MP3ModeMono, false, 0xFB, 0xC0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TConfig c = Record();
        Put(c, 20, r.Mode);
        Put(c, 52, r.CRC ? 0xFFFFFFFF : 0);
        const std::vector<uint8_t> mp3 = Encode(MP3EncoderEntryPoints(), c, 40);
        // Fatal, because the checks below index the first four bytes.
        ASSERT_GT(mp3.size(), 4u);
        EXPECT_EQ(mp3[0], 0xFF);
        EXPECT_EQ(mp3[1], r.Second);
        EXPECT_EQ(mp3[2] >> 4, 9);   // 128 kbit/s
        EXPECT_EQ(mp3[3] & 0xC0, r.Fourth);
    }
}

// A stream keeps the library it was started with, whatever is bound while it runs.
TEST(MP3Encoder, AStreamOutlivesAChangeOfBinding)
{
    BIND_OR_SKIP();
    const TMP3EncoderEntryPoints e = MP3EncoderEntryPoints();
    const TConfig c = Record();
    uint32_t chunk = 0, size = 0;
    THBEStream s = 0;
    ASSERT_EQ(e.beInitStream(c.data(), &chunk, &size, &s), BeErrSuccessful);
    // The failing request takes the binding away while the stream is open. The calls below go
    // through the copy of the entry points made before it.
    EXPECT_FALSE(LoadMP3EncoderDll(2));
    std::vector<uint8_t> out(size);
    const std::vector<int16_t> pcm = Tone(chunk);
    uint32_t n = 0;
    EXPECT_EQ(e.beEncodeChunk(s, chunk, pcm.data(), out.data(), &n), BeErrSuccessful);
    EXPECT_EQ(e.beDeinitStream(s, out.data(), &n), BeErrSuccessful);
    EXPECT_EQ(e.beCloseStream(s), BeErrSuccessful);
    uint32_t chunk2 = 0;
    THBEStream s2 = 0;
    EXPECT_EQ(e.beInitStream(c.data(), &chunk2, &size, &s2), BeErrNoMoreHandles);   // nothing bound now
    // Binds the library again, so this test does not leave the process unbound.
    EXPECT_TRUE(LoadMP3EncoderDll(1));
}

}   // namespace
