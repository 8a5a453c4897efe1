// aurivestra-remote: sends one command line to a running copy of the program and prints its
// answer. The arguments after the options, joined by blanks, are the command line; a name with
// blanks or capitals to keep stands in double quotes within it.
#include "platform/UserSocket.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* Usage = "usage: aurivestra-remote [--pid PID] COMMAND [ARGUMENT ...]\n"
                              "Sends the command to the running program (the one of process PID when several run) and\n"
                              "prints its result: 100 for done, another code for a refusal, or the asked value.\n"
                              "Example: aurivestra-remote load '\"/home/me/My Take.wav\"'\n";

constexpr const char* Prefix = "remote-";

}   // namespace

int main(int aArgc, char** aArgv)
{
    QCoreApplication app(aArgc, aArgv);
    std::string pid;
    std::string line;
    for (int i = 1; i < aArgc; ++i) {
        const std::string arg = aArgv[i];
        if (line.empty() && arg == "--pid" && i + 1 < aArgc) {
            pid = aArgv[++i];
        } else if (line.empty() && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            line += (line.empty() ? "" : " ") + arg;
        }
    }
    if (line.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    const std::vector<std::string> instances = ListUserSockets(Prefix);
    std::string target;
    if (!pid.empty()) {
        for (const std::string& path : instances)
            if (path.substr(path.rfind('/') + 1) == Prefix + pid)
                target = path;
        if (target.empty()) {
            std::fprintf(stderr, "aurivestra-remote: no running program has the process id %s\n", pid.c_str());
            return 1;
        }
    } else if (instances.size() == 1) {
        target = instances.front();
    } else if (instances.empty()) {
        std::fputs("aurivestra-remote: the program is not running\n", stderr);
        return 1;
    } else {
        std::fputs("aurivestra-remote: several copies of the program run; choose one with --pid:\n", stderr);
        for (const std::string& path : instances)
            std::fprintf(stderr, "  %s\n", path.substr(path.rfind('/') + 1 + std::strlen(Prefix)).c_str());
        return 1;
    }

    // No time-out: a command that saves or filters a long document takes as long as it takes.
    std::string why;
    const std::optional<std::string> answer = AskUserSocket(target, "arvr\t" + line, -1, why);
    if (!answer) {
        std::fprintf(stderr, "aurivestra-remote: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s\n", answer->c_str());
    return 0;
}
