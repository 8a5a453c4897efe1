#pragma once
// The echo: two delay lines, each with its own delay, feedback and level in either output, fed
// side by side from the mid signal (normal), one after the other (link) or one per channel
// (stereo), and a master level of 0 or -6 dB over everything.
#include "effects/effectfilter/EffectEngine.h"

#include <array>
#include <vector>

class TCustomIniFile;

enum class TEchoMode { Normal = 0, Link = 1, Stereo = 2 };

struct TEchoLineSettings {
    int Delay;      // ms, 0..1000
    int Feedback;   // percent, 0..100
    int LVolume;    // dB in the left output, -90..0
    int RVolume;    // dB in the right output, -90..0

    bool operator==(const TEchoLineSettings&) const = default;
};

struct TEchoSettings {
    TEchoMode Mode = TEchoMode::Normal;
    std::array<TEchoLineSettings, 2> Lines{{{500, 50, -10, -90}, {250, 50, -90, -10}}};
    int MasterVolume = 0;   // 0 or -6 dB

    bool operator==(const TEchoSettings&) const = default;
};

// Mode 0 and 1 are normal and link, any other value stereo.
TEchoSettings ReadEchoSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteEchoSettings(TCustomIniFile& aIni, const std::string& aSection, const TEchoSettings& aSettings);

class TEchoProcessor final : public TEffectEngine {
public:
    TEchoProcessor();

    const TEchoSettings& Settings() const noexcept { return settings; }
    void SetSettings(const TEchoSettings& aSettings);
    void ReadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;

    // Sizes the rings for a second at Rate: processing never allocates.
    void SetSampleRate(int aRate) override;
    void Reset() override;
    int GetDelay() const override { return 0; }
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    // Each sample runs as the frame (x, x); the stereo setting is kept.
    void ProcessMonoBlock(std::span<float> aSamples) override;

    // The frames by which line Index repeats its input: a delay of 0 ms is one frame.
    int DelayFrames(int aIndex) const { return lines.at(size_t(aIndex)).DelayFrames; }

private:
    struct TLine {
        float Feedback = 0;   // the share of the tap fed back
        float LGain = 0, RGain = 0;
        int DelayFrames = 1;
        std::vector<float> Buffer;
        size_t WritePosition = 0;

        float Tap() const
        {
            const size_t d = size_t(DelayFrames);
            return Buffer[WritePosition >= d ? WritePosition - d : WritePosition + Buffer.size() - d];
        }
        void Write(float aX)
        {
            Buffer[WritePosition] = aX;
            if (++WritePosition == Buffer.size())
                WritePosition = 0;
        }
    };
    TStereoSample ProcessFrame(TStereoSample aFrame);
    void UpdateLines();

    TEchoSettings settings;
    float masterGain = 1.0f;
    std::array<TLine, 2> lines;
};
