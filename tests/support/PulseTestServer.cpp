#include "support/PulseTestServer.h"

#include "support/Tools.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

TPulseTestServer::TPulseTestServer() : address("unix:" + dir.File("native"))
{
    // As the test script's server: its own home and runtime folder, no default script, anonymous
    // clients on its socket.
    std::filesystem::create_directories(dir.Path() / "home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(dir.File("home")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.File("home")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.File("home")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                                 "--high-priority=no", "--log-target=stderr",
                                 "--load=module-null-sink sink_name=arv_null rate=44100 format=s16le channels=2",
                                 QString::fromStdString("--load=module-native-protocol-unix socket=" + dir.File("native") +
                                                        " auth-anonymous=1")});
    if (!process.waitForStarted(10000))
        return;
    for (int tries = 0; tries < 50 && !answers && process.state() == QProcess::Running; ++tries) {
        answers = RunTool("pactl", {"--server=" + address, "info"}, 5000).ExitCode == 0;
        if (!answers)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

TPulseTestServer::~TPulseTestServer() { Stop(); }

bool TPulseTestServer::Stop()
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    if (process.waitForFinished(15000))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}

std::string TPulseTestServer::Output() { return process.readAll().toStdString(); }

TOwnPulseServer::TOwnPulseServer()
{
    if (const char* before = std::getenv("PULSE_SERVER"))
        shared = before;
    if (server.Answers())
        setenv("PULSE_SERVER", server.Address().c_str(), 1);
}

TOwnPulseServer::~TOwnPulseServer()
{
    if (shared)
        setenv("PULSE_SERVER", shared->c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}
