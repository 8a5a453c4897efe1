#pragma once
#include "platform/SoundDevice.h"

#include <chrono>
#include <optional>

// The desktop sound server (kind 1). Every call makes its own short connection, never
// starts a server, and gives up after Timeout when none answers; callable from any thread.
inline constexpr std::chrono::milliseconds SoundServerTimeout{1500};

// True when a sound server answers within Timeout.
bool SoundServerAnswers(std::chrono::milliseconds aTimeout = SoundServerTimeout);

// Makes the sound server the program's device kind: True when a server answers, and at once
// True while it is bound already. UnbindSoundServer forgets the binding; always True.
bool BindSoundServer();
bool UnbindSoundServer();

// Sinks for playback, sources for capture; the server's default first, the others in the
// server's order. The monitors of sinks stay in the capture list, since recording what
// the computer plays is a use of its own. Named by their descriptions, opened by their
// names. Empty when no server answers.
std::vector<TSoundDevice> ListSoundServerDevices(TSoundDirection aDirection,
                                                 std::chrono::milliseconds aTimeout = SoundServerTimeout);

// What opens device number DevNr of the settings: -1 the server's default (an empty name),
// 0 and up the list's devices; nothing when there is no such device or no server answers.
std::optional<std::string> SoundServerDeviceId(TSoundDirection aDirection, int aDevNr);
