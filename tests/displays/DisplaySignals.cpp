/*
 * Makes test signals by running sox into a raw file in a temporary directory and unpacking its
 * bytes into stereo frames, and rewrites one field of the stored settings. A failed run or too
 * little output gives an empty vector, so callers check for that first.
 */
#include "DisplaySignals.h"

#include "foundation/ArvCfgRecord.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <cstring>

std::vector<TStereoSample> SoxSynth(int aRate, int aChannels, int aFrames, const std::vector<std::string>& aEffects)
{
    const TTempDir dir;
    const std::string file = dir.File("synth.f32");
    // The length goes to sox in seconds with 0.01 s added, so that rounding can't leave the file
    // short: 4410 frames at 44100 Hz ask for 0.11 s.
    std::vector<std::string> args{"-n",
                                  "-r",
                                  std::to_string(aRate),
                                  "-c",
                                  std::to_string(aChannels),
                                  "-b",
                                  "32",
                                  "-e",
                                  "floating-point",
                                  "-t",
                                  "raw",
                                  file,
                                  "synth",
                                  std::to_string(double(aFrames) / aRate + 0.01)};
    args.insert(args.end(), aEffects.begin(), aEffects.end());
    if (RunTool("sox", args).ExitCode != 0)
        return {};
    const std::string bytes = ReadFileBytes(file);
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    // Fewer values than asked for count as a failure; the surplus from the added time is dropped
    // below.
    if (int64_t(values.size()) < int64_t(aFrames) * aChannels)
        return {};
    std::vector<TStereoSample> frames(static_cast<size_t>(aFrames));
    // Two channels lie interleaved in the file, so frame 3 takes values 6 and 7.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] =
            aChannels == 1 ? TStereoSample{values[i], values[i]} : TStereoSample{values[2 * i], values[2 * i + 1]};
    return frames;
}

void SetToolWindowsMode(int aMode)
{
    TCfg cfg;
    // Loading first keeps the other settings as they were when the record is saved back.
    LoadConfig(cfg);
    cfg.ToolWindows = aMode;
    SaveConfig(cfg);
}
