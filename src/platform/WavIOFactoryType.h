#pragma once
#include <cstdint>
#include <optional>

// The kind of a sound device. The settings store the number as the driver mode, so the
// values are fixed: 0 the system's PCM devices (ALSA), 1 the desktop sound server
// (PulseAudio), 2 the low-latency server (JACK).
enum class TWavIOFactoryType : std::uint8_t { Pcm = 0, SoundServer = 1, LowLatency = 2 };
// The same kinds as the numbers the settings keep.
inline constexpr int PcmKind = int(TWavIOFactoryType::Pcm);
inline constexpr int SoundServerKind = int(TWavIOFactoryType::SoundServer);
inline constexpr int LowLatencyKind = int(TWavIOFactoryType::LowLatency);

// The kind stored as Value, or nothing when no kind has that number.
constexpr std::optional<TWavIOFactoryType> WavIOFactoryTypeFromInt(int aValue)
{
    if (aValue < 0 || aValue > int(TWavIOFactoryType::LowLatency))
        return std::nullopt;
    return TWavIOFactoryType(aValue);
}
