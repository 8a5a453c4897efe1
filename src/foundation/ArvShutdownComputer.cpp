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
