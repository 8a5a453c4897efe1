#include "foundation/ArvShutdownComputer.h"

#include "foundation/ArvCfg.h"
#include "platform/IniFile.h"

#include <QProcess>
#include <QString>
#include <QStringList>

void PowerOffComputer()
{
    const std::string command =
        TIniFile(ConfigFileName()).ReadString("Default", "ShutdownCommand", "systemctl poweroff");
    QStringList arguments = QProcess::splitCommand(QString::fromStdString(command));
    if (arguments.isEmpty())
        return;
    const QString program = arguments.takeFirst();
    QProcess::startDetached(program, arguments);
}
