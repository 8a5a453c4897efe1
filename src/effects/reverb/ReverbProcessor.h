#pragma once
// The reverb: the dry signal mixed with the output of two rooms, one per channel, each scaled by
// its own level. In stereo each side carries the room of the other side's input (cross-fed), or
// both carry one room fed with the mid signal (mono reverb).
#include "effects/effectfilter/EffectEngine.h"
#include "effects/reverb/ReverbRooms.h"

#include <array>
#include <memory>

class TCustomIniFile;

enum class TReverbRoomKind { Small = 1, Medium = 2, Large = 3 };

struct TReverbSettings {
    int OriginalVolume = 0;   // dB, -60..0
    int ReverbVolume = -10;   // dB, -60..0
    int Feedback = 70;        // percent, 0..100
    TReverbRoomKind Room = TReverbRoomKind::Large;
    bool MonoReverb = false;
    int Delay = 0;   // pre-delay in ms, 0..100

    bool operator==(const TReverbSettings&) const = default;
};

// Typ 1 and 2 are the small and medium rooms, any other value the large one.
TReverbSettings ReadReverbSettings(const TCustomIniReader& aIni, const std::string& aSection);
void WriteReverbSettings(TCustomIniFile& aIni, const std::string& aSection, const TReverbSettings& aSettings);

class TReverbProcessor final : public TEffectEngine {
public:
    TReverbProcessor();

    const TReverbSettings& Settings() const noexcept { return settings; }
    // A new room kind builds fresh, silent rooms; switching mono reverb silences them.
    void SetSettings(const TReverbSettings& aSettings);
    void ReadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;

    void SetSampleRate(int aRate) override;
    void Reset() override;
    int GetDelay() const override { return rooms[0]->GetDelay(); }
    void ProcessBlock(std::span<TStereoSample> aFrames) override;
    // Mono from now on, as the live face of a mono document.
    void ProcessMonoBlock(std::span<float> aSamples) override;

    // Rooms[0] serves the left or mono channel, Rooms[1] the right.
    const TReverbVirtualRoom& Room(int aIndex) const { return *rooms.at(size_t(aIndex)); }

private:
    void MakeRooms();
    float Wet(int aRoom, float aX) { return float(rooms[size_t(aRoom)]->ProcessSample(aX)) * reverbGain; }

    TReverbSettings settings;
    float dryGain = 1.0f;
    float reverbGain = 1.0f;
    std::array<std::unique_ptr<TReverbVirtualRoom>, 2> rooms;
};
