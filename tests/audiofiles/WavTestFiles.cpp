/*
 * Builds WAVE files by hand, makes others with sox or ffmpeg, and reads files back through those
 * tools or the project's own loader. The builders nest: number writers feed the chunks and format
 * records, and these feed the whole file. Tool readings go through a raw scratch file that is then
 * turned into floats, so both sides of a comparison end up in the same form. A failed reading
 * comes back as an empty vector, which a caller notices by checking the size.
 */
#include "WavTestFiles.h"

#include "audiofiles/ArvLoadSave.h"

#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <cstring>
#include <filesystem>

TOpenedDocument::TOpenedDocument() { InitWav(&Tags, Wav, "", 44100, 16, true, FileTypeRiff, 1, true); }

int8_t TOpenedDocument::Open(const std::string& aFileName) { return OpenAudioFile(aFileName, Wav, Loader, &Why); }

// Shifts put the low byte first whatever the host's byte order: 0x7FF0 becomes F0 7F. The list
// form keeps zero bytes in the string.
std::string Le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The size field counts the body without the pad byte: a 3-byte body is stored as size 3 but takes
// 8 + 3 + 1 = 12 bytes. The id must have four characters, which is not checked.
std::string Chunk(const std::string& aId, const std::string& aBody)
{
    return aId + Le32(uint32_t(aBody.size())) + aBody + (aBody.size() % 2 ? std::string(1, '\0') : "");
}

std::string RiffFile(const TWaveFileParts& p)
{
    // The extra chunks are inserted as they stand, so they must come with their own header and pad
    // byte, as Chunk makes them. With a 16-byte format and 400 data bytes the body is 4 + 24 + 408
    // = 436 bytes, the number stored after RIFF.
    const std::string body =
        "WAVE" + Chunk("fmt ", p.Format) + p.ChunksBeforeData + Chunk("data", p.Data) + p.ChunksAfterData;
    return "RIFF" + Le32(uint32_t(body.size())) + body;
}

std::string PlainFormat(uint16_t aTag, uint16_t aChannels, uint32_t aRate, uint16_t aBlockAlign, uint16_t aBits)
{
    // The fourth field is bytes per second: 44,100 frames of 4 bytes give 176,400.
    return Le16(aTag) + Le16(aChannels) + Le32(aRate) + Le32(aRate * aBlockAlign) + Le16(aBlockAlign) + Le16(aBits);
}

std::string ExtensibleFormat(uint16_t aSubFormat, uint16_t aChannels, uint32_t aRate, uint16_t aContainer,
                             uint16_t aValid)
{
    const uint16_t align = uint16_t(aContainer / 8 * aChannels);
    // The 22 counts the bytes that follow it: 2 for the valid bits, 4 for the speaker mask and 16
    // for the sub-format, which brings the record to 16 + 2 + 22 = 40 bytes.
    return PlainFormat(0xFFFE, aChannels, aRate, align, aContainer) + Le16(22) + Le16(aValid) +
           Le32(aChannels == 2 ? 3 : 4) + Le16(aSubFormat) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// Reads in pieces of up to 10,000 frames and accepts shorter ones. When the loader stops early the
// result is cut to what arrived, so callers compare its size with the count they expect. The
// loader is left where the reading ended.
std::vector<TStereoSample> ReadAll(TWavLoad& aLoader)
{
    std::vector<TStereoSample> frames(size_t(aLoader.NumSamples()));
    aLoader.SetPosition(0);
    int64_t at = 0;
    while (at < aLoader.NumSamples()) {
        const int64_t n = aLoader.ReadSamples(frames.data() + at, std::min<int64_t>(10000, aLoader.NumSamples() - at));
        if (n <= 0)
            break;
        at += n;
    }
    frames.resize(size_t(at));
    return frames;
}

std::vector<float> Side(const std::vector<TStereoSample>& aFrames, bool aRight)
{
    std::vector<float> v;
    v.reserve(aFrames.size());
    for (const TStereoSample& f : aFrames)
        v.push_back(aRight ? f.Right : f.Left);
    return v;
}

// Gives the same values as NoiseFrames for the same arguments, here as bytes for a tool's input
// file.
std::string NoiseRaw(int64_t aFrames, float aAmplitude, uint32_t aSeed)
{
    const std::vector<float> noise = SeededNoise(aFrames * 2, aSeed, aAmplitude);
    return std::string(reinterpret_cast<const char*>(noise.data()), noise.size() * 4);
}

std::vector<TStereoSample> NoiseFrames(int64_t aFrames, float aAmplitude, uint32_t aSeed)
{
    const std::vector<float> noise = SeededNoise(aFrames * 2, aSeed, aAmplitude);
    std::vector<TStereoSample> frames(static_cast<size_t>(aFrames));
    // Relies on a TStereoSample being just two floats, left then right, which is the order of the
    // interleaved noise.
    std::memcpy(frames.data(), noise.data(), noise.size() * 4);
    return frames;
}

std::vector<float> FloatsOf(const std::string& aRaw)
{
    // A rest of fewer than 4 bytes is dropped. Copying the bytes avoids reading floats from a
    // string that may not be aligned for them.
    std::vector<float> v(aRaw.size() / 4);
    std::memcpy(v.data(), aRaw.data(), v.size() * 4);
    return v;
}

std::vector<float> Int16sOf(const std::string& aRaw)
{
    std::vector<float> v(aRaw.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) {
        int16_t s;
        std::memcpy(&s, aRaw.data() + 2 * i, 2);
        // Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5; the largest value stays just
        // below 1.0.
        v[i] = s / 32768.0f;
    }
    return v;
}

namespace {
// The error text is handed over after a success as well, so the return value alone tells whether
// the tool failed.
bool Run(const std::string& aProgram, const std::vector<std::string>& aArgs, std::string* aErr)
{
    const TToolResult r = RunTool(aProgram, aArgs, 300000);
    if (aErr)
        *aErr = r.Err;
    return r.ExitCode == 0;
}
}   // namespace

bool Sox(const std::vector<std::string>& aArgs, std::string* aErr) { return Run("sox", aArgs, aErr); }

bool Ffmpeg(const std::vector<std::string>& aArgs, std::string* aErr)
{
    // These options go in front of the caller's, and -y lets ffmpeg replace an existing output
    // file without asking.
    std::vector<std::string> all{"-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), aArgs.begin(), aArgs.end());
    return Run("ffmpeg", all, aErr);
}

std::vector<float> SoxReads(const std::string& aFile, const std::string& aScratch)
{
    if (!Sox({aFile, "-t", "f32", "-e", "floating-point", "-b", "32", aScratch}))
        return {};
    return FloatsOf(ReadFileBytes(aScratch));
}

std::vector<float> FfmpegReads16(const std::string& aFile, const std::string& aScratch)
{
    if (!Ffmpeg({"-i", aFile, "-f", "s16le", "-c:a", "pcm_s16le", aScratch}))
        return {};
    return Int16sOf(ReadFileBytes(aScratch));
}

std::vector<float> FfmpegReadsFloat(const std::string& aFile, const std::string& aScratch)
{
    if (!Ffmpeg({"-i", aFile, "-f", "f32le", "-c:a", "pcm_f32le", aScratch}))
        return {};
    return FloatsOf(ReadFileBytes(aScratch));
}

// Picks the known keys out of key=value lines in whatever order they come. A key that is absent,
// or a run that prints nothing, leaves the defaults of TProbe. In a WAVE file the stream's time
// unit is one sample frame, so duration_ts is the frame count.
TProbe Ffprobe(const std::string& aFile)
{
    const TToolResult r =
        RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                            "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts", "-of",
                            "default=noprint_wrappers=1", aFile});
    TProbe p;
    size_t at = 0;
    while (at < r.Out.size()) {
        const size_t end = r.Out.find('\n', at);
        const std::string line = r.Out.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            // ffprobe prints N/A for a value it does not know, which would make stoll throw; it
            // counts as 0.
            auto number = [&] { return value.empty() || value == "N/A" ? 0 : std::stoll(value); };
            if (key == "codec_name")
                p.Codec = value;
            else if (key == "sample_rate")
                p.Rate = int(number());
            else if (key == "channels")
                p.Channels = int(number());
            else if (key == "bits_per_sample")
                p.Bits = int(number());
            else if (key == "duration_ts")
                p.Frames = number();
        }
        // A last line without a line feed ends the loop; otherwise reading goes on behind the line
        // feed.
        at = end == std::string::npos ? r.Out.size() : end + 1;
    }
    return p;
}

std::string Soxi(const std::string& aSwitch, const std::string& aFile)
{
    std::string out = RunTool("soxi", {aSwitch, aFile}).Out;
    // Drops the line end so that callers can compare with plain text such as "48000".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

#include <gtest/gtest.h>

bool MakeWithTool(const std::string& aTool, const std::vector<std::string>& aOutputArgs, int64_t aFrames,
                  float aAmplitude, const std::string& aFile, std::string& aErr)
{
    // The raw input lies beside the output while the tool runs and is removed whether or not it
    // succeeds.
    const std::string raw = aFile + ".raw";
    WriteFileBytes(raw, NoiseRaw(aFrames, aAmplitude, 21));
    std::vector<std::string> args;
    // Raw floats carry no header, so rate, channels and encoding must be given ahead of the input
    // name. A tool name other than "sox" means ffmpeg.
    if (aTool == "sox")
        args = {"-t", "f32", "-r", "44100", "-c", "2", raw};
    else
        args = {"-f", "f32le", "-ar", "44100", "-ac", "2", "-i", raw};
    args.insert(args.end(), aOutputArgs.begin(), aOutputArgs.end());
    args.push_back(aFile);
    const bool ok = aTool == "sox" ? Sox(args, &aErr) : Ffmpeg(args, &aErr);
    std::filesystem::remove(raw);
    return ok;
}

void ExpectReadsAsSoxDoes(TWavLoad& aLoader, const TToolFile& c)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffmpeg");
    TTempDir dir;
    const std::string wav = dir.File("made.wav");
    std::string err;
    // A failed ASSERT leaves only this function; the calling test goes on after the call.
    ASSERT_TRUE(MakeWithTool(c.Tool, c.OutputArgs, 30000, 0.9f, wav, err)) << err;

    ASSERT_TRUE(aLoader.Open(wav));
    EXPECT_EQ(aLoader.Extensible(), c.Extensible);
    EXPECT_EQ(aLoader.BitsPerSample(), c.Bits);
    EXPECT_EQ(aLoader.Stereo(), c.Stereo);
    EXPECT_EQ(aLoader.Frequency(), 44100);
    const std::vector<float> theirs = SoxReads(wav, dir.File("sox.f32"));
    const std::vector<TStereoSample> ours = ReadAll(aLoader);
    const int channels = c.Stereo ? 2 : 1;
    ASSERT_EQ(ours.size() * size_t(channels), theirs.size());
    ASSERT_EQ(ours.size(), 30000u);
    double worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        worst = std::max(worst, double(std::abs(ours[i].Left - theirs[i * size_t(channels)])));
        // For a mono file the index offset is 0, so the right side must repeat the single channel
        // just as the left does.
        worst = std::max(worst, double(std::abs(ours[i].Right - theirs[i * size_t(channels) + size_t(channels - 1)])));
    }
    EXPECT_LT(worst, 1e-6);
    // Seeking lands on the same frames.
    aLoader.SetPosition(12345);
    // ReadAll left the loader at the end, so this really moves back. The values must be equal, not
    // just close, as both come from the same loader.
    TStereoSample f{};
    aLoader.ReadSample(f);
    EXPECT_EQ(f.Left, ours[12345].Left);
    EXPECT_EQ(f.Right, ours[12345].Right);
}

// Takes the bytes in the host's order, which matches the file on a little-endian machine. The
// caller makes sure that the bytes from aAt on exist.
uint16_t U16(const std::string& aBytes, size_t aAt)
{
    uint16_t v;
    std::memcpy(&v, aBytes.data() + aAt, 2);
    return v;
}

uint32_t U32(const std::string& aBytes, size_t aAt)
{
    uint32_t v;
    std::memcpy(&v, aBytes.data() + aAt, 4);
    return v;
}
