#include "support/StreamerDouble.h"

#include "support/Patience.h"
#include "support/Python.h"
#include "support/TestEnv.h"

#include <sstream>

TStreamerDouble::TStreamerDouble(int aId, const std::string& aLogFile, int aRate, int aChannels) : log(aLogFile)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromStdString(Python3()),
                  {QString::fromStdString(Program()), "-id", QString::number(aId), "--log",
                   QString::fromStdString(aLogFile), "--rate", QString::number(aRate), "--channels",
                   QString::number(aChannels)});
    // Its word that the sockets listen is waited for: only a hang or its end stops the wait, however
    // long a busy machine takes to start it.
    if (!process.waitForStarted(PatienceMs))
        return;
    while (!process.canReadLine() && process.waitForReadyRead(PatienceMs)) {
    }
    started = process.readLine() == "listening\n";
}

TStreamerDouble::~TStreamerDouble()
{
    process.kill();
    process.waitForFinished(PatienceMs);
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
