/*
 * Makes the argument lists for the cdrdao program and runs it as a child process. A TCdrdaoRun
 * collects the output, hands it on line by line if OnLine is set, and reports its end once through
 * OnFinished. A failed start, a time-out, a stop and a normal end all meet in Finish, which makes
 * the result. The callbacks must be set before Start.
 */
#include "cdburner/CdrdaoEngine.h"

#include "cdburner/CdrdaoOutput.h"
#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"

#include <QStringList>
#include <QTimer>

#include <csignal>

std::string CdrdaoEnginePath()
{
    const std::string path = TIniFile(ConfigFileName()).ReadString("CDBurn", "EnginePath", "cdrdao");
    // An entry that is there but blank counts as missing too. The bare name is looked up on the
    // search path.
    return path.empty() ? "cdrdao" : path;
}

std::vector<std::string> ScanBusArguments() { return {"scanbus"}; }

// The device must stay last here and in DiskInfoArguments: TCdBurnerQueries looks at the last
// argument to see whether a drive was named.
std::vector<std::string> DriveInfoArguments(const std::string& aDevice) { return {"drive-info", "--device", aDevice}; }

std::vector<std::string> DiskInfoArguments(const std::string& aDevice) { return {"disk-info", "--device", aDevice}; }

// Device "/dev/sr0", speed 8 and a simulation give "write --device /dev/sr0 --speed 8 --simulate
// -n" and the table's file name. Without a device or speed the choice is left to the engine; -n
// skips its wait before writing.
std::vector<std::string> WriteArguments(const TCdWriteOptions& aOptions, const std::string& aTocFile)
{
    std::vector<std::string> arguments{"write"};
    if (!aOptions.Device.empty())
        arguments.insert(arguments.end(), {"--device", aOptions.Device});
    if (aOptions.Speed > 0)
        arguments.insert(arguments.end(), {"--speed", std::to_string(aOptions.Speed)});
    if (aOptions.Simulation)
        arguments.push_back("--simulate");
    arguments.insert(arguments.end(), {"-n", aTocFile});
    return arguments;
}

TCdrdaoRun::TCdrdaoRun(std::string aEngine, std::vector<std::string> aArguments, QObject* aParent)
    : QObject(aParent), engine(std::move(aEngine)), arguments(std::move(aArguments))
{
    // Error messages join the normal output, where Finish looks for them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process, &QProcess::readyRead, this, &TCdrdaoRun::Read);
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError aError) {
        // A process that did not start sends no finished signal, so this failure is reported here.
        // Other errors are left to that signal.
        if (aError == QProcess::FailedToStart)
            Finish(engine + " cannot be started: " + process.errorString().toStdString());
    });
    connect(&process, &QProcess::finished, this, [this](int aCode, QProcess::ExitStatus aStatus) {
        // Fetches what is left in the pipe; a last line without a line end is then handed on as
        // well.
        Read();
        if (!pending.empty() && OnLine)
            OnLine(pending);
        // The run's own flags are tested before the exit status, because a killed engine would
        // otherwise be reported as having broken off.
        if (timedOut)
            Finish(engine + " did not finish in time");
        else if (stopped)
            Finish(engine + " was stopped");
        else if (aStatus != QProcess::NormalExit)
            Finish(engine + " broke off");
        else if (aCode != 0)
            Finish(engine + " ended with status " + std::to_string(aCode));
        else
            Finish({});
    });
}

TCdrdaoRun::~TCdrdaoRun()
{
    // The engine does not outlive its run, and its end reaches nobody any more.
    OnLine = nullptr;
    OnFinished = nullptr;
    // Without this, the kill below would call back into an object that is being destroyed.
    process.disconnect(this);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}

void TCdrdaoRun::Start(const std::string& aFolder, int aTimeoutMs)
{
    QStringList list;
    for (const std::string& a : arguments)
        list << QString::fromStdString(a);
    if (!aFolder.empty())
        process.setWorkingDirectory(QString::fromStdString(aFolder));
    // A time of 0 or less sets no limit. The timer is not cancelled when the engine ends early,
    // hence its look at the state.
    if (aTimeoutMs > 0)
        QTimer::singleShot(aTimeoutMs, this, [this] {
            if (process.state() == QProcess::NotRunning)
                return;
            timedOut = true;
            process.kill();
        });
    process.start(QString::fromStdString(engine), list);
}

void TCdrdaoRun::Stop()
{
    // Without a process the id is 0, and a signal sent to 0 would reach this program's own process
    // group.
    if (process.state() == QProcess::NotRunning)
        return;
    stopped = true;
    // The engine's own way to break off a write, as Ctrl+C at its prompt.
    ::kill(pid_t(process.processId()), SIGINT);
}

void TCdrdaoRun::Read()
{
    const QByteArray bytes = process.readAll();
    // Past the limit the output is no longer kept, but the engine is still read so it never blocks.
    const size_t room = MaxEngineOutput - std::min(MaxEngineOutput, output.size());
    output.append(bytes.constData(), std::min(room, size_t(bytes.size())));
    if (!OnLine)
        return;
    for (const char c : bytes) {
        // A carriage return ends a line too, as progress is redrawn with it. In "\r\n" the second
        // character finds nothing pending and gives no extra call.
        if (c != '\r' && c != '\n') {
            // A longer line is cut at 4096 characters for OnLine; the kept output is not affected.
            if (pending.size() < 4096)
                pending += c;
            continue;
        }
        if (!pending.empty())
            OnLine(pending);
        pending.clear();
    }
}

void TCdrdaoRun::Finish(const std::string& aWhy)
{
    // The first cause reported stands, and OnFinished is called once.
    if (finished)
        return;
    finished = true;
    TCdrdaoResult result;
    result.Done = aWhy.empty();
    result.Output = output;
    result.Why = aWhy;
    if (!result.Done) {
        // The engine's own last error says most.
        const size_t error = output.rfind("ERROR:");
        // The 7 skips "ERROR:" and the space after it, so "ERROR: Unit not ready" adds ": Unit not
        // ready". Without a line end the rest of the output is taken.
        if (error != std::string::npos)
            result.Why += ": " + output.substr(error + 7, output.find_first_of("\r\n", error) - error - 7);
    }
    if (OnFinished)
        OnFinished(result);
}
