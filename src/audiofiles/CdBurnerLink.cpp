#include "audiofiles/CdBurnerLink.h"

#include "audiofiles/ArvLoadSaveExtern.h"
#include "foundation/ArvCfg.h"
#include "audiofiles/MP3ID3Text.h"
#include "platform/UserSocket.h"

#include <QProcess>
#include <QStringList>

#include <filesystem>

namespace {

constexpr int AnswerTimeoutMs = 2000;

// The command line as the running burner takes it: the command, and the file in double quotes.
std::string CommandLine(const std::string& aCommand, const std::string& aFile)
{
    std::string line = aCommand;
    if (!id3text::Trim(aFile).empty())
        line += " \"" + aFile + "\"";
    return id3text::Trim(line);
}

}   // namespace

TCdBurnerProgram CdBurnerProgram()
{
    return {"AurivestraCDBurnerMainWindow", "CDBurner/", "AurivestraCDBurner"};
}

bool RunCdBurner(const std::string& aCommand, const std::string& aFile, bool aActivate,
                 const std::string& aProgramFolder)
{
    const TCdBurnerProgram burner = CdBurnerProgram();
    const std::string line = CommandLine(aCommand, aFile);
    std::string why;
    const std::string folder = UserSocketFolder(why);
    const std::string socket = folder.empty() ? std::string() : folder + "/" + burner.Socket;
    std::error_code error;
    if (!socket.empty() && std::filesystem::is_socket(socket, error)) {
        bool reached = !aActivate || AskUserSocket(socket, "ACTIVATE", AnswerTimeoutMs, why).has_value();
        if (reached && !line.empty())
            reached = AskUserSocket(socket, "KCDB " + line, AnswerTimeoutMs, why).has_value();
        if (reached)
            return true;
    }
    const std::string workFolder = (aProgramFolder.empty() ? GetProgramFolder() : aProgramFolder) + burner.Folder;
    const TExternArguments command(aCommand);
    QStringList arguments;
    for (const std::string& a : command.Items())
        arguments << QString::fromStdString(a);
    if (!id3text::Trim(aFile).empty())
        arguments << QString::fromStdString(aFile);
    return QProcess::startDetached(QString::fromStdString(workFolder + burner.Program), arguments,
                                   QString::fromStdString(workFolder));
}
