#include "support/PulseTestServer.h"

#include "foundation/ArvCfgDevices.h"
#include "support/Tools.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Whether this process may give a thread real-time scheduling (root, or a real-time limit of its
// own); tried on a thread that ends at once.
bool RealTimeAllowed()
{
    static const bool allowed = [] {
        bool granted = false;
        std::thread probe([&granted] {
            sched_param param{};
            param.sched_priority = 1;
            granted = pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
        });
        probe.join();
        return granted;
    }();
    return allowed;
}

}   // namespace

TPulseTestServer::TPulseTestServer() : address("unix:" + dir.File("native"))
{
    // As the test script's server: its own home and runtime folder, no default script, anonymous
    // clients on its socket, sound over the socket rather than shared memory, and real-time
    // threads for its clock where they are allowed (without the rights it would ask the system
    // bus for them at every thread).
    std::filesystem::create_directories(dir.Path() / "home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(dir.File("home")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.File("home")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.File("home")));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString priority = RealTimeAllowed() ? "yes" : "no";
    process.start("pulseaudio",
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                   "--realtime=" + priority, "--high-priority=" + priority, "--log-target=stderr",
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
    // The program keeps its device lists until told the devices changed: now they are others.
    RefreshAudioDevices();
}

TOwnPulseServer::~TOwnPulseServer()
{
    if (shared)
        setenv("PULSE_SERVER", shared->c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    RefreshAudioDevices();
}
