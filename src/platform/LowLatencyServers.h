#pragma once
#include "platform/SoundDevice.h"

#include <chrono>
#include <string>
#include <vector>

// The low-latency sound servers (kind 2). A server is what the program chooses as its
// device; the server's physical ports are that device's channels. No call ever starts a
// server, and each gives up on a server that does not answer within Timeout, so a hung
// server costs at most that long per call. Callable from any thread.
inline constexpr std::chrono::milliseconds LowLatencyServerTimeout{1500};

// The name of the default server: JACK_DEFAULT_SERVER, else "default".
std::string DefaultLowLatencyServer();

// The servers that answer: the default one first (JACK_DEFAULT_SERVER, else "default"),
// then the others this user runs, by name.
std::vector<std::string> ListLowLatencyServers(std::chrono::milliseconds aTimeout = LowLatencyServerTimeout);

// The physical ports of a server: for playback the ports that take sound to the outside,
// for capture those that bring it in. Empty when the server does not answer.
std::vector<TSoundDevice> ListLowLatencyServerPorts(const std::string& aServer, TSoundDirection aDirection,
                                                    std::chrono::milliseconds aTimeout = LowLatencyServerTimeout);

// Starts the servers' own control program (a program of its own, left running) when one is
// installed on the PATH; false with Why set when none is installed or it does not start.
bool ShowLowLatencyControlProgram(std::string& aWhy);
