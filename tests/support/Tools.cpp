#include "support/Tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cstring>

bool HaveTool(const std::string& aProgram)
{
    return !QStandardPaths::findExecutable(QString::fromStdString(aProgram)).isEmpty();
}

std::string MissingTools(std::initializer_list<std::string> aPrograms)
{
    std::string missing;
    for (const std::string& p : aPrograms)
        if (!HaveTool(p))
            missing += (missing.empty() ? "" : " and ") + p;
    return missing;
}

TToolResult RunTool(const std::string& aProgram, const std::vector<std::string>& aArgs, int aTimeoutMs)
{
    QStringList list;
    for (const auto& a : aArgs)
        list << QString::fromStdString(a);
    QProcess p;
    p.start(QString::fromStdString(aProgram), list);
    TToolResult r;
    if (!p.waitForStarted(aTimeoutMs) || !p.waitForFinished(aTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

TToolResult SoxTone(const std::string& aFile, int aRate, int aChannels, double aSeconds, double aGainDb)
{
    return RunTool("sox", {"-n", "-r", std::to_string(aRate), "-c", std::to_string(aChannels), "-b", "16", aFile,
                           "synth", std::to_string(aSeconds), "sine", "440", "gain", std::to_string(aGainDb)});
}

std::vector<int16_t> SoxSamples16(const std::string& aFile, bool aRaw)
{
    std::vector<std::string> args;
    if (aRaw)
        args = {"-t", "raw", "-r", "44100", "-c", "2", "-e", "signed", "-b", "16"};
    args.insert(args.end(), {aFile, "-t", "raw", "-e", "signed", "-b", "16", "-"});
    const TToolResult r = RunTool("sox", args);
    if (r.ExitCode != 0)
        return {};
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> SoxSweep16(int aChannels, double aSeconds, const std::string& aSweep, double aVolume)
{
    const TToolResult r = RunTool("sox", {"-D", "-n", "-r", "44100", "-c", std::to_string(aChannels), "-b", "16", "-e",
                                          "signed", "-t", "raw", "-", "synth", std::to_string(aSeconds), "sine", aSweep,
                                          "vol", std::to_string(aVolume)});
    if (r.ExitCode != 0)
        return {};
    std::vector<int16_t> samples(r.Out.size() / 2);
    std::memcpy(samples.data(), r.Out.data(), samples.size() * 2);
    return samples;
}
