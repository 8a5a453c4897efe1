#pragma once
// A PulseAudio server of the test's own with one null sink, "arv_null", for cases that need a
// server to go away under its clients. Started with the object, it is ended with it.
#include "support/TestEnv.h"

#include <QProcess>

#include <optional>
#include <string>

class TPulseTestServer {
public:
    TPulseTestServer();
    ~TPulseTestServer();
    TPulseTestServer(const TPulseTestServer&) = delete;
    TPulseTestServer& operator=(const TPulseTestServer&) = delete;

    bool Answers() const { return answers; }   // the server answered pactl once up
    // What a client's server setting takes ("unix:" and the socket's path).
    const std::string& Address() const { return address; }
    // Ends the server; false when it did not end within 15 s (then it is killed).
    bool Stop();
    std::string Output();   // what the server printed so far

private:
    TTempDir dir;
    std::string address;
    QProcess process;
    bool answers = false;
};

// A server of the test's own that every client in this process, and every tool it starts, uses
// while the object lives. Programs name sound server devices by their place in the list, and
// the sinks that tests beside it load and unload on a shared server move that place between the
// lookup and the open; on its own server only the test's sinks come and go.
class TOwnPulseServer {
public:
    TOwnPulseServer();
    ~TOwnPulseServer();   // the shared server again
    TOwnPulseServer(const TOwnPulseServer&) = delete;
    TOwnPulseServer& operator=(const TOwnPulseServer&) = delete;

    bool Answers() const { return server.Answers(); }

private:
    TPulseTestServer server;
    std::optional<std::string> shared;   // the PULSE_SERVER before, when there was one
};
