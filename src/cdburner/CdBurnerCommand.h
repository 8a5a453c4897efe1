#pragma once
// The burner's command line, as the main program gives it: the arguments the burner was started
// with, or those of a "KCDB" request to the running burner. Options begin with "-" and are
// read regardless of letter case; the one argument that is no option is the burn list.
#include <optional>
#include <string>
#include <vector>

struct TCdBurnerCommand {
    std::string Device;   // a line of the drive list, or a device
    bool NoPause = false;
    bool DiscAtOnce = false;
    bool Simulation = false;
    bool AutoStart = false;
    bool ShutDown = false;
    int Speed = 0;   // 0: the drive's own
    // Answer files of the queries.
    std::string DeviceListFile, SpeedListFile, TimeFile, DiskFile, EmptyFile;
    std::string ListFile;
    // Options this burner does not know, and options whose value is missing or no number.
    std::vector<std::string> Refused;

    bool HasQuery() const;
};

TCdBurnerCommand ParseCdBurnerArguments(const std::vector<std::string>& aArguments);
// The command of a "KCDB" request (CdBurnerRequest); none for another request or one whose
// arguments are not written as it writes them.
std::optional<TCdBurnerCommand> ParseCdBurnerRequest(const std::string& aRequest);
