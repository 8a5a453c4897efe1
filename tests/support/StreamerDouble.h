#pragma once
// The stand-in streamer program (streamer/streamer_double.py): it serves the streamer's sockets
// in the test's runtime folder and, once asked to run, sends what ffmpeg decodes from the address
// it was given as 16-bit PCM in real time. Every request it got is logged.
#include <QProcess>

#include <string>
#include <vector>

class TStreamerDouble {
public:
    // Starts it with the instance id and the stream's format, and waits until its sockets listen;
    // Started says whether they came up.
    TStreamerDouble(int aId, const std::string& aLogFile, int aRate = 22050, int aChannels = 1);
    ~TStreamerDouble();   // ends it
    bool Started() const { return started; }
    // The requests it got, in order.
    std::vector<std::string> Requests() const;
    static std::string Program();

private:
    QProcess process;
    std::string log;
    bool started = false;
};
