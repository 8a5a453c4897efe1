#include "support/StreamerDouble.h"

#include "platform/UserSocket.h"
#include "support/TestEnv.h"

#include <QThread>

#include <sstream>

TStreamerDouble::TStreamerDouble(int aId, const std::string& aLogFile, int aRate, int aChannels) : log(aLogFile)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("python3", {QString::fromStdString(Program()), "-id", QString::number(aId), "--log",
                              QString::fromStdString(aLogFile), "--rate", QString::number(aRate), "--channels",
                              QString::number(aChannels)});
    if (!process.waitForStarted(5000))
        return;
    std::string why;
    TUserStreamClient control(UserSocketPath("AurivestraStreamer" + (aId != 0 ? std::to_string(aId) : ""), why));
    for (int i = 0; i < 100 && !started && process.state() == QProcess::Running; ++i) {
        started = control.Connect(why);
        if (!started)
            QThread::msleep(50);
    }
}

TStreamerDouble::~TStreamerDouble()
{
    process.kill();
    process.waitForFinished(3000);
}

std::vector<std::string> TStreamerDouble::Requests() const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(log));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string TStreamerDouble::Program() { return ARV_STREAMER_DOUBLE; }
