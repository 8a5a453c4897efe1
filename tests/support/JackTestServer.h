#pragma once
// A JACK server of the test's own on the dummy driver (48 kHz, 1024 frames a period), for cases
// that need a server to come and go, to hang, or other ports than the test script's server has.
// Started with the object, it is ended with it.
#include <QProcess>

#include <string>
#include <vector>

class TJackTestServer {
public:
    // DriverArgs follow the dummy driver's own (e.g. "-P", "8" for eight playback ports).
    TJackTestServer(const std::string& aPrefix, const std::vector<std::string>& aDriverArgs = {});
    ~TJackTestServer();
    TJackTestServer(const TJackTestServer&) = delete;
    TJackTestServer& operator=(const TJackTestServer&) = delete;

    const std::string& Name() const { return name; }
    bool Started() const { return started; }   // the program ran
    bool Answers() const { return answers; }   // the server answered its tools once up
    // Ends the server; false when it did not end within 15 s (then it is killed).
    bool Stop();
    // Starts it again under the same name after Stop; false when it does not answer.
    bool Start();
    // Freezes the server (SIGSTOP), as a hung server is, and lets it go on (SIGCONT).
    void Pause();
    void Resume();
    std::string Output();   // what the server printed so far

private:
    std::string name;
    std::vector<std::string> driverArgs;
    QProcess process;
    bool started = false;
    bool answers = false;
};
