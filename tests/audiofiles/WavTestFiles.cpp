#include "WavTestFiles.h"

#include "support/Signals.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <cstring>
#include <filesystem>

std::string Le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

std::string Chunk(const std::string& Id, const std::string& Body)
{
    return Id + Le32(uint32_t(Body.size())) + Body + (Body.size() % 2 ? std::string(1, '\0') : "");
}

std::string RiffFile(const TWaveFileParts& p)
{
    const std::string body =
        "WAVE" + Chunk("fmt ", p.Format) + p.ChunksBeforeData + Chunk("data", p.Data) + p.ChunksAfterData;
    return "RIFF" + Le32(uint32_t(body.size())) + body;
}

std::string PlainFormat(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t BlockAlign, uint16_t Bits)
{
    return Le16(Tag) + Le16(Channels) + Le32(Rate) + Le32(Rate * BlockAlign) + Le16(BlockAlign) + Le16(Bits);
}

std::string ExtensibleFormat(uint16_t SubFormat, uint16_t Channels, uint32_t Rate, uint16_t Container, uint16_t Valid)
{
    const uint16_t align = uint16_t(Container / 8 * Channels);
    return PlainFormat(0xFFFE, Channels, Rate, align, Container) + Le16(22) + Le16(Valid) +
           Le32(Channels == 2 ? 3 : 4) + Le16(SubFormat) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

std::vector<TStereoSample> ReadAll(TWavLoad& Loader)
{
    std::vector<TStereoSample> frames(size_t(Loader.NumSamples()));
    Loader.SetPosition(0);
    int64_t at = 0;
    while (at < Loader.NumSamples()) {
        const int64_t n = Loader.ReadSamples(frames.data() + at, std::min<int64_t>(10000, Loader.NumSamples() - at));
        if (n <= 0)
            break;
        at += n;
    }
    frames.resize(size_t(at));
    return frames;
}

std::vector<float> Side(const std::vector<TStereoSample>& Frames, bool Right)
{
    std::vector<float> v;
    v.reserve(Frames.size());
    for (const TStereoSample& f : Frames)
        v.push_back(Right ? f.Right : f.Left);
    return v;
}

std::string NoiseRaw(int64_t Frames, float Amplitude, uint32_t Seed)
{
    const std::vector<float> noise = SeededNoise(Frames * 2, Seed, Amplitude);
    return std::string(reinterpret_cast<const char*>(noise.data()), noise.size() * 4);
}

std::vector<TStereoSample> NoiseFrames(int64_t Frames, float Amplitude, uint32_t Seed)
{
    const std::vector<float> noise = SeededNoise(Frames * 2, Seed, Amplitude);
    std::vector<TStereoSample> frames(static_cast<size_t>(Frames));
    std::memcpy(frames.data(), noise.data(), noise.size() * 4);
    return frames;
}

std::vector<float> FloatsOf(const std::string& Raw)
{
    std::vector<float> v(Raw.size() / 4);
    std::memcpy(v.data(), Raw.data(), v.size() * 4);
    return v;
}

std::vector<float> Int16sOf(const std::string& Raw)
{
    std::vector<float> v(Raw.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) {
        int16_t s;
        std::memcpy(&s, Raw.data() + 2 * i, 2);
        v[i] = s / 32768.0f;
    }
    return v;
}

namespace {
bool Run(const std::string& program, const std::vector<std::string>& args, std::string* err)
{
    const TToolResult r = RunTool(program, args, 300000);
    if (err)
        *err = r.Err;
    return r.ExitCode == 0;
}
}   // namespace

bool Sox(const std::vector<std::string>& Args, std::string* Err) { return Run("sox", Args, Err); }

bool Ffmpeg(const std::vector<std::string>& Args, std::string* Err)
{
    std::vector<std::string> all{"-hide_banner", "-loglevel", "error", "-y"};
    all.insert(all.end(), Args.begin(), Args.end());
    return Run("ffmpeg", all, Err);
}

std::vector<float> SoxReads(const std::string& File, const std::string& Scratch)
{
    if (!Sox({File, "-t", "f32", "-e", "floating-point", "-b", "32", Scratch}))
        return {};
    return FloatsOf(ReadFileBytes(Scratch));
}

std::vector<float> FfmpegReads16(const std::string& File, const std::string& Scratch)
{
    if (!Ffmpeg({"-i", File, "-f", "s16le", "-c:a", "pcm_s16le", Scratch}))
        return {};
    return Int16sOf(ReadFileBytes(Scratch));
}

std::vector<float> FfmpegReadsFloat(const std::string& File, const std::string& Scratch)
{
    if (!Ffmpeg({"-i", File, "-f", "f32le", "-c:a", "pcm_f32le", Scratch}))
        return {};
    return FloatsOf(ReadFileBytes(Scratch));
}

TProbe Ffprobe(const std::string& File)
{
    const TToolResult r =
        RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                            "stream=codec_name,sample_rate,channels,bits_per_sample,duration_ts", "-of",
                            "default=noprint_wrappers=1", File});
    TProbe p;
    size_t at = 0;
    while (at < r.Out.size()) {
        const size_t end = r.Out.find('\n', at);
        const std::string line = r.Out.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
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
        at = end == std::string::npos ? r.Out.size() : end + 1;
    }
    return p;
}

std::string Soxi(const std::string& Switch, const std::string& File)
{
    std::string out = RunTool("soxi", {Switch, File}).Out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

#include <gtest/gtest.h>

bool MakeWithTool(const std::string& Tool, const std::vector<std::string>& OutputArgs, int64_t Frames, float Amplitude,
                  const std::string& File, std::string& Err)
{
    const std::string raw = File + ".raw";
    WriteFileBytes(raw, NoiseRaw(Frames, Amplitude, 21));
    std::vector<std::string> args;
    if (Tool == "sox")
        args = {"-t", "f32", "-r", "44100", "-c", "2", raw};
    else
        args = {"-f", "f32le", "-ar", "44100", "-ac", "2", "-i", raw};
    args.insert(args.end(), OutputArgs.begin(), OutputArgs.end());
    args.push_back(File);
    const bool ok = Tool == "sox" ? Sox(args, &Err) : Ffmpeg(args, &Err);
    std::filesystem::remove(raw);
    return ok;
}

void ExpectReadsAsSoxDoes(TWavLoad& Loader, const TToolFile& c)
{
    ARV_SKIP_UNLESS_TOOLS("sox", "ffmpeg");
    TTempDir dir;
    const std::string wav = dir.File("made.wav");
    std::string err;
    ASSERT_TRUE(MakeWithTool(c.Tool, c.OutputArgs, 30000, 0.9f, wav, err)) << err;

    ASSERT_TRUE(Loader.Open(wav));
    EXPECT_EQ(Loader.Extensible(), c.Extensible);
    EXPECT_EQ(Loader.BitsPerSample(), c.Bits);
    EXPECT_EQ(Loader.Stereo(), c.Stereo);
    EXPECT_EQ(Loader.Frequency(), 44100);
    const std::vector<float> theirs = SoxReads(wav, dir.File("sox.f32"));
    const std::vector<TStereoSample> ours = ReadAll(Loader);
    const int channels = c.Stereo ? 2 : 1;
    ASSERT_EQ(ours.size() * size_t(channels), theirs.size());
    ASSERT_EQ(ours.size(), 30000u);
    double worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        worst = std::max(worst, double(std::abs(ours[i].Left - theirs[i * size_t(channels)])));
        worst = std::max(worst, double(std::abs(ours[i].Right - theirs[i * size_t(channels) + size_t(channels - 1)])));
    }
    EXPECT_LT(worst, 1e-6);
    // Seeking lands on the same frames.
    Loader.SetPosition(12345);
    TStereoSample f{};
    Loader.ReadSample(f);
    EXPECT_EQ(f.Left, ours[12345].Left);
    EXPECT_EQ(f.Right, ours[12345].Right);
}
