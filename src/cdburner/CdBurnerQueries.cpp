/*
 * Answers queries by running the engine and writing what it tells into files. Answer turns a
 * command into steps, each an argument list with a function that writes its files; Next takes them
 * from the front, one engine run at a time, and each run's end starts the following one. The steps
 * and the running pointer are the shared state: a non-null pointer means that the chain goes on by
 * itself.
 */
#include "cdburner/CdBurnerQueries.h"

#include "platform/SaveBeside.h"
#include "cdburner/CdrdaoEngine.h"
#include "cdburner/CdrdaoOutput.h"

// Each line gets its own line end. No lines give an empty file, which still exists and so counts
// as an answer.
bool WriteAnswerFile(const std::string& aFileName, const std::vector<std::string>& aLines, std::string& aWhy)
{
    std::string text;
    for (const std::string& line : aLines)
        text += line + '\n';
    aWhy = WriteBeside(aFileName, text);
    return aWhy.empty();
}

TCdBurnerQueries::TCdBurnerQueries(std::string aEngine, QObject* aParent) : QObject(aParent), engine(std::move(aEngine))
{
}

TCdBurnerQueries::~TCdBurnerQueries() = default;

void TCdBurnerQueries::Answer(const TCdBurnerCommand& aCommand)
{
    const std::string device = DeviceOfDriveLine(aCommand.Device);
    // The step runs after this call has returned, so it holds its own copy of the file name.
    if (!aCommand.DeviceListFile.empty())
        steps.push_back({ScanBusArguments(), [this, file = aCommand.DeviceListFile](const std::string& aOutput) {
                             Write(file, ParseScanBus(aOutput));
                         }});
    if (!aCommand.SpeedListFile.empty())
        steps.push_back({DriveInfoArguments(device), [this, file = aCommand.SpeedListFile](const std::string& aOutput) {
                             Write(file, SpeedSteps(ParseMaxWriteSpeed(aOutput)));
                         }});
    if (!aCommand.TimeFile.empty() || !aCommand.DiskFile.empty() || !aCommand.EmptyFile.empty())
        steps.push_back({DiskInfoArguments(device), [this, aCommand](const std::string& aOutput) {
                             const TCdDiscState state = ParseDiskInfo(aOutput);
                             // The disc and empty answers come after the time: the main program
                             // reads once all three are there.
                             const std::pair<const std::string*, std::string> answers[] = {
                                 {&aCommand.TimeFile, TimeAnswer(state)},
                                 {&aCommand.DiskFile, DiskAnswer(state)},
                                 {&aCommand.EmptyFile, EmptyAnswer(state)}};
                             // An empty answer becomes an empty file, not a file with one blank
                             // line.
                             for (const auto& [file, answer] : answers)
                                 if (!file->empty())
                                     Write(*file, answer.empty() ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{answer});
                         }});
    // A run under way calls Next when it ends, so starting here as well would put two engines on
    // the drive.
    if (!running)
        Next();
}

void TCdBurnerQueries::Next()
{
    if (steps.empty()) {
        if (OnFinished)
            OnFinished();
        return;
    }
    TStep step = std::move(steps.front());
    steps.erase(steps.begin());
    // The device is the last argument of a drive question. The scan has a single argument,
    // "scanbus", and so passes this test.
    if (step.Arguments.size() > 1 && step.Arguments.back().empty()) {
        // A question about a drive that names none.
        if (OnProblem)
            OnProblem("no drive was named");
        // The files are still written, from an empty output, and the chain goes on.
        step.Write({});
        Next();
        return;
    }
    running = new TCdrdaoRun(engine, step.Arguments, this);
    running->OnFinished = [this, write = std::move(step.Write)](const TCdrdaoResult& aResult) {
        if (!aResult.Done && OnProblem)
            OnProblem(aResult.Why);
        // An engine that broke off may still have told what it knew ("Unit not ready").
        write(aResult.Output);
        // The run is still inside its own code here, hence deleteLater. This must come before
        // Next, which may set the pointer to a new run.
        running->deleteLater();
        running = nullptr;
        Next();
    };
    running->Start({}, EngineTimeoutMs);
}

void TCdBurnerQueries::Write(const std::string& aFile, const std::vector<std::string>& aLines)
{
    if (std::string why; !WriteAnswerFile(aFile, aLines, why) && OnProblem)
        OnProblem(why);
}
