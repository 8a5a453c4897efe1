/*
 * Turns reverb settings into two linear gains and a pair of rooms, then mixes dry and wet sound
 * frame by frame. Settings from an ini section are clamped on reading and reach the rooms through
 * SetSettings, which rebuilds, retunes or silences them depending on what changed. The constructor
 * fills both room slots, so the other methods use them without a null test.
 */
#include "effects/reverb/ReverbProcessor.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <utility>

TReverbSettings ReadReverbSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    // A default-made object supplies the fallback for each key. Values out of range are pulled to
    // the nearest limit: a Feedback of 150 becomes 100.
    const TReverbSettings d;
    TReverbSettings s;
    s.OriginalVolume = std::clamp(aIni.ReadInteger(aSection, "OriginalVolume", d.OriginalVolume), -60, 0);
    s.ReverbVolume = std::clamp(aIni.ReadInteger(aSection, "ReverbVolume", d.ReverbVolume), -60, 0);
    s.Feedback = std::clamp(aIni.ReadInteger(aSection, "Feedback", d.Feedback), 0, 100);
    switch (aIni.ReadInteger(aSection, "Typ", int(d.Room))) {
    case 1:
        s.Room = TReverbRoomKind::Small;
        break;
    case 2:
        s.Room = TReverbRoomKind::Medium;
        break;
    default:
        s.Room = TReverbRoomKind::Large;
        break;
    }
    s.MonoReverb = aIni.ReadBool(aSection, "MonoReverb", d.MonoReverb);
    s.Delay = std::clamp(aIni.ReadInteger(aSection, "Delay", d.Delay), 0, 100);
    return s;
}

void WriteReverbSettings(TCustomIniFile& aIni, const std::string& aSection, const TReverbSettings& aSettings)
{
    aIni.WriteInteger(aSection, "OriginalVolume", aSettings.OriginalVolume);
    aIni.WriteInteger(aSection, "ReverbVolume", aSettings.ReverbVolume);
    aIni.WriteInteger(aSection, "Feedback", aSettings.Feedback);
    // The enum's number is what the file stores, so renumbering TReverbRoomKind would change the
    // room of saved settings.
    aIni.WriteInteger(aSection, "Typ", int(aSettings.Room));
    aIni.WriteBool(aSection, "MonoReverb", aSettings.MonoReverb);
    aIni.WriteInteger(aSection, "Delay", aSettings.Delay);
}

TReverbProcessor::TReverbProcessor() : TEffectEngine(false)
{
    dryGain = DbGain(settings.OriginalVolume);
    reverbGain = DbGain(settings.ReverbVolume);
    MakeRooms();
}

void TReverbProcessor::MakeRooms()
{
    for (std::unique_ptr<TReverbVirtualRoom>& room : rooms) {
        switch (settings.Room) {
        case TReverbRoomKind::Small:
            room = std::make_unique<TReverbSmallRoom>();
            break;
        case TReverbRoomKind::Medium:
            room = std::make_unique<TReverbMediumRoom>();
            break;
        case TReverbRoomKind::Large:
            room = std::make_unique<TReverbLargeRoom>();
            break;
        }
        // A new room starts at 44.1 kHz with no pre-delay and half feedback, so all three values
        // must be handed over again.
        room->SetSampleRate(sampleRate);
        room->SetPreDelay(settings.Delay);
        room->SetFeedback(settings.Feedback / 100.0);
    }
}

void TReverbProcessor::SetSettings(const TReverbSettings& aSettings)
{
    const TReverbSettings old = std::exchange(settings, aSettings);
    dryGain = DbGain(settings.OriginalVolume);
    reverbGain = DbGain(settings.ReverbVolume);
    // MakeRooms has already applied delay and feedback from the new settings, and its rooms are
    // silent, so nothing below is needed.
    if (settings.Room != old.Room) {
        MakeRooms();
        return;
    }
    // An unchanged pre-delay returns at once inside the room, so moving a level or the feedback
    // leaves the reverb tail sounding.
    for (const std::unique_ptr<TReverbVirtualRoom>& room : rooms) {
        room->SetPreDelay(settings.Delay);
        room->SetFeedback(settings.Feedback / 100.0);
    }
    // Room 1 stands still during mono reverb and room 0 is fed a different signal in each mode.
    // Without the reset, an old tail would sound after the switch.
    if (settings.MonoReverb != old.MonoReverb)
        Reset();
}

void TReverbProcessor::ReadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    SetSettings(ReadReverbSettings(aIni, aSection));
}

void TReverbProcessor::SetSampleRate(int aRate)
{
    sampleRate = std::max(aRate, 1);
    for (const std::unique_ptr<TReverbVirtualRoom>& room : rooms)
        room->SetSampleRate(sampleRate);
}

void TReverbProcessor::Reset()
{
    for (const std::unique_ptr<TReverbVirtualRoom>& room : rooms)
        room->Reset();
}

void TReverbProcessor::ProcessBlock(std::span<TStereoSample> aFrames)
{
    for (TStereoSample& f : aFrames) {
        // Both inputs are copied first, since writing f.Left would otherwise spoil what the right
        // side still needs.
        const float l = f.Left, r = f.Right;
        if (!stereo) {
            f.Left = f.Right = Wet(0, l) + l * dryGain;
        } else if (settings.MonoReverb) {
            // The room hears the mean of both sides, 0.4 for inputs of 0.6 and 0.2, while each
            // side keeps its own dry signal.
            const float wet = Wet(0, (l + r) / 2);
            f.Left = l * dryGain + wet;
            f.Right = r * dryGain + wet;
        } else {
            f.Left = Wet(1, r) + l * dryGain;
            f.Right = Wet(0, l) + r * dryGain;
        }
    }
}

void TReverbProcessor::ProcessMonoBlock(std::span<float> aSamples)
{
    // The flag stays cleared after this call, so a later ProcessBlock also takes its mono branch
    // until stereo is set again.
    stereo = false;
    for (float& x : aSamples)
        x = Wet(0, x) + x * dryGain;
}
