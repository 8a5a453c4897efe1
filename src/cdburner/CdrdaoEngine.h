#pragma once
// The CD engine (cdrdao): its command lines, and one run of it at a time with its output
// collected. It is started with an argument list, never through a shell.
#include <QObject>
#include <QProcess>

#include <functional>
#include <string>
#include <vector>

// The engine's program: [CDBurn] EnginePath of the settings file, "cdrdao" when empty or missing.
std::string CdrdaoEnginePath();

struct TCdWriteOptions {
    std::string Device;   // the drive's device; empty: the engine's own choice
    int Speed = 0;        // 0: the drive's own
    bool Simulation = false;
};

std::vector<std::string> ScanBusArguments();
std::vector<std::string> DriveInfoArguments(const std::string& aDevice);
std::vector<std::string> DiskInfoArguments(const std::string& aDevice);
// "-n" leaves out the engine's ten seconds of waiting: the user has pressed Burn already.
std::vector<std::string> WriteArguments(const TCdWriteOptions& aOptions, const std::string& aTocFile);

struct TCdrdaoResult {
    bool Done = false;    // started and ended with status 0
    std::string Output;   // standard and error output, at most MaxEngineOutput bytes
    std::string Why;      // why it did not end well, for the user
};

// One run of the engine. Its lines are handed out as they come (a write tells its progress in
// lines ending in a carriage return); Finished comes once, on the thread that started it.
class TCdrdaoRun : public QObject {
    Q_OBJECT
public:
    TCdrdaoRun(std::string aEngine, std::vector<std::string> aArguments, QObject* aParent = nullptr);
    ~TCdrdaoRun() override;

    std::function<void(const std::string& aLine)> OnLine;
    std::function<void(const TCdrdaoResult& aResult)> OnFinished;

    // Starts the engine in Folder (empty: the current one); a run that takes longer than Timeout
    // milliseconds (0: no limit) is ended and has failed.
    void Start(const std::string& aFolder = {}, int aTimeoutMs = 0);
    // Asks the engine to break off; it then finishes as failed.
    void Stop();
    bool Running() const { return process.state() != QProcess::NotRunning; }

private:
    void Read();
    void Finish(const std::string& aWhy);

    std::string engine;
    std::vector<std::string> arguments;
    QProcess process;
    std::string output, pending;
    bool finished = false, stopped = false, timedOut = false;
};
