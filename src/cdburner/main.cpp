// The CD burner: AurivestraCDBurner [options] [burn list]. The main program starts it from the
// folder "CDBurner" of the program folder, or reaches a running one on its socket. Started with
// questions only (-devicelist, -speedlist, -time, -disk, -empty), it writes the answers and
// ends; otherwise its window shows the burn list and burns it.
#include "cdburner/CdBurnerCommand.h"
#include "cdburner/CdBurnerForm.h"
#include "cdburner/CdBurnerQueries.h"
#include "cdburner/CdrdaoEngine.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgHelperProgram.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The main program lies one folder up, in the build tree and when installed.
constexpr const char* MainProgram = "aurivestra";

}   // namespace

int main(int aArgc, char** aArgv)
{
    UseMainProgramFile(
        (std::filesystem::path(RunningProgramFile()).parent_path().parent_path() / MainProgram).string());
    StoreAppLanguage(TIniFile(ConfigFileName()).ReadInteger("Default", "Language", 0) == 1 ? 1 : 0);
    const TCdBurnerCommand command = ParseCdBurnerArguments(std::vector<std::string>(aArgv + 1, aArgv + aArgc));
    const std::string engine = CdrdaoEnginePath();

    if (command.HasQuery() && command.ListFile.empty()) {
        QCoreApplication app(aArgc, aArgv);
        TCdBurnerQueries queries(engine);
        queries.OnProblem = [](const std::string& aProblem) {
            std::fprintf(stderr, "AurivestraCDBurner: %s\n", aProblem.c_str());
        };
        queries.OnFinished = [] { QCoreApplication::quit(); };
        queries.Answer(command);
        return queries.Busy() ? QCoreApplication::exec() : 0;
    }

    QApplication app(aArgc, aArgv);
    TCdBurnerForm form(engine);
    if (std::string why; !form.Listen(why))
        std::fprintf(stderr, "AurivestraCDBurner: the main program cannot reach this burner: %s\n", why.c_str());
    form.show();
    form.TakeCommand(command);
    return QApplication::exec();
}
