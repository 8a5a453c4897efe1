#include "support/Tools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

bool HaveTool(const std::string& program)
{
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

std::string MissingTools(std::initializer_list<std::string> programs)
{
    std::string missing;
    for (const std::string& p : programs)
        if (!HaveTool(p))
            missing += (missing.empty() ? "" : " and ") + p;
    return missing;
}

TToolResult RunTool(const std::string& program, const std::vector<std::string>& args, int timeoutMs)
{
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    QProcess p;
    p.start(QString::fromStdString(program), list);
    TToolResult r;
    if (!p.waitForStarted(timeoutMs) || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}
