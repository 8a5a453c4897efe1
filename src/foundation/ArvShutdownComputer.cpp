/*
 * Reads the configured switch-off command, splits it into a program and arguments, and runs it in
 * one of two ways. PowerOffComputer starts it detached and forgets it, while RunPowerOffCommand
 * keeps the process and passes its outcome to a callback. Both take the command from
 * PowerOffCommand.
 */
#include "foundation/ArvShutdownComputer.h"

#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"

#include <QProcess>
#include <QString>
#include <QStringList>

std::vector<std::string> PowerOffCommand()
{
    const std::string command =
        TIniFile(ConfigFileName()).ReadString("Default", "ShutdownCommand", "systemctl poweroff");
    std::vector<std::string> items;
    // Splitting follows quotes, so a quoted program path with blanks stays one item. A blank
    // setting gives no items, which both callers must test before they take the first one.
    for (const QString& item : QProcess::splitCommand(QString::fromStdString(command)))
        items.push_back(item.toStdString());
    return items;
}

void PowerOffComputer()
{
    const std::vector<std::string> command = PowerOffCommand();
    if (command.empty())
        return;
    QStringList arguments;
    for (size_t i = 1; i < command.size(); ++i)
        arguments << QString::fromStdString(command[i]);
    QProcess::startDetached(QString::fromStdString(command.front()), arguments);
}

std::unique_ptr<QProcess> RunPowerOffCommand(const std::function<void(const TTaskResult& aResult)>& aFinished)
{
    const std::vector<std::string> command = PowerOffCommand();
    if (command.empty()) {
        aFinished(TTaskResult::Failed("no command to switch the computer off is set"));
        return nullptr;
    }
    QStringList arguments;
    for (size_t i = 1; i < command.size(); ++i)
        arguments << QString::fromStdString(command[i]);
    const std::string program = command.front();
    auto process = std::make_unique<QProcess>();
    QProcess* const watched = process.get();
    // Only a failed start is reported here, because QProcess sends no finished signal for it. A
    // crash raises both signals and is left to the handler below; reporting it here too would call
    // aFinished twice.
    QObject::connect(
        watched, &QProcess::errorOccurred, watched, [watched, program, aFinished](QProcess::ProcessError aError) {
            if (aError == QProcess::FailedToStart)
                aFinished(TTaskResult::Failed(program + " cannot be started: " + watched->errorString().toStdString()));
        });
    QObject::connect(watched, &QProcess::finished, watched,
                     [program, aFinished](int aCode, QProcess::ExitStatus aStatus) {
                         if (aStatus == QProcess::NormalExit && aCode == 0)
                             aFinished(TTaskResult::Done());
                         else
                             aFinished(TTaskResult::Failed(program + " ended with status " + std::to_string(aCode)));
                     });
    // Started after both connections are made, so that no signal is missed. The caller must keep
    // the returned process alive: destroying a running QProcess kills its command.
    process->start(QString::fromStdString(program), arguments);
    return process;
}
