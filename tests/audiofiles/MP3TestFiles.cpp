/*
 * Synthesizes MP3 inputs for the decoder tests and supplies a reference decoding to hold against.
 * MakeMP3 builds 16-bit PCM in memory, writes it to the caller's temporary folder and runs lame on
 * it; Mpg123Samples runs mpg123 on a file and copies the raw output into samples. Both report a
 * failed tool by an empty result with the reason in aWhy, which they leave untouched on success.
 */
#include "MP3TestFiles.h"

#include "support/Signals.h"
#include "support/Tools.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

std::string MakeMP3(const TTempDir& aFolder, const std::string& aName, const TMP3Source& aSource, std::string& aWhy)
{
    const auto frames = int64_t(aSource.Seconds * aSource.Rate);
    const std::vector<float> noise = SeededNoise(frames * aSource.Channels, 7, 0.02f);
    std::string raw(size_t(frames * aSource.Channels * 2), '\0');
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < aSource.Channels; ++c) {
            const double t = double(i) / aSource.Rate;
            // The second tone follows the rate, about 6041 Hz at 44100 and 1096 Hz at 8000, so it
            // stays below half the rate in every file.
            const double v = 0.4 * std::sin(2 * M_PI * (220.0 + 110 * c) * t) +
                             0.2 * std::sin(2 * M_PI * aSource.Rate / 7.3 * t) +
                             noise[size_t(i * aSource.Channels + c)];
            const auto s = int16_t(std::lrint(v * 32767));
            std::memcpy(raw.data() + (i * aSource.Channels + c) * 2, &s, 2);
        }
    const std::string pcm = aFolder.File(aName + ".raw"), out = aFolder.File(aName);
    WriteFileBytes(pcm, raw);
    std::ostringstream kHz;
    // lame takes the rate in kHz: 11025 becomes "11.025". Giving the same number to --resample
    // keeps lame from picking another output rate at low bit rates.
    kHz << std::setprecision(6) << aSource.Rate / 1000.0;
    std::vector<std::string> args{"--quiet",         "-r",         "-s",     kHz.str(), "--bitwidth", "16", "--signed",
                                  "--little-endian", "--resample", kHz.str()};
    if (aSource.Channels == 1)
        args.insert(args.end(), {"-m", "m"});
    args.insert(args.end(), aSource.LameArgs.begin(), aSource.LameArgs.end());
    args.insert(args.end(), {pcm, out});
    const TToolResult r = RunTool("lame", args);
    if (r.ExitCode != 0) {
        aWhy = "lame failed: " + r.Err;
        return {};
    }
    return out;
}

std::vector<int16_t> Mpg123Samples(const std::string& aFile, std::string& aWhy)
{
    const TToolResult r = RunTool("mpg123", {"-q", "--no-gapless", "--no-infoframe", "-s", aFile});
    if (r.ExitCode != 0) {
        aWhy = "mpg123 failed: " + r.Err;
        return {};
    }
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}

std::string FileBytes(const std::string& aFile, int64_t aOffset, int64_t aCount)
{
    const std::string all = ReadFileBytes(aFile);
    return all.substr(size_t(aOffset), aCount < 0 ? std::string::npos : size_t(aCount));
}
