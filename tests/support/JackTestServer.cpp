#include "support/JackTestServer.h"

#include "support/SoundTestServers.h"

#include <QStringList>

#include <chrono>
#include <csignal>
#include <thread>

TJackTestServer::TJackTestServer(const std::string& aPrefix, const std::vector<std::string>& aDriverArgs)
    : name(UniqueName(aPrefix)), driverArgs(aDriverArgs)
{
    Start();
}

bool TJackTestServer::Start()
{
    // A long client time-out, as for the test script's server: on a busy machine the server
    // would otherwise turn new clients away while an old one is slow to answer.
    QStringList args{"--no-realtime", "-t", "5000", "-n", QString::fromStdString(name), "-d", "dummy", "-r",
                     "48000",         "-p", "1024"};
    for (const std::string& arg : driverArgs)
        args << QString::fromStdString(arg);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("jackd", args);
    started = process.waitForStarted(10000);
    answers = false;
    for (int tries = 0; started && tries < 20 && !answers && process.state() == QProcess::Running; ++tries) {
        answers = JackServerAnswers(name);
        if (!answers)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return answers;
}

void TJackTestServer::Pause()
{
    if (process.state() == QProcess::Running)
        ::kill(pid_t(process.processId()), SIGSTOP);
}

void TJackTestServer::Resume()
{
    if (process.state() == QProcess::Running)
        ::kill(pid_t(process.processId()), SIGCONT);
}

TJackTestServer::~TJackTestServer() { Stop(); }

bool TJackTestServer::Stop()
{
    if (process.state() == QProcess::NotRunning)
        return true;
    Resume();   // a frozen server would not end
    process.terminate();
    if (process.waitForFinished(15000))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}

std::string TJackTestServer::Output() { return process.readAll().toStdString(); }
