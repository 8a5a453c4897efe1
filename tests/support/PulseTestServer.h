#pragma once
// A PulseAudio server of the test's own with one null sink, "arv_null", for cases that need a
// server to go away under its clients. Started with the object, it is ended with it.
#include "support/TestEnv.h"

#include <QProcess>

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
