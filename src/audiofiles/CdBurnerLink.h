#pragma once
// The link to the separate CD-burner program: a running one is reached through its socket, else
// the program is started from its folder beside this one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The burner program. Both burner kinds of the settings start our own helper, which burns
// through the outside engine; only the caption of the burn box tells them apart.
struct TCdBurnerProgram {
    std::string Socket;   // where a running one listens
    std::string Folder;   // beside the program
    std::string Program;
};
TCdBurnerProgram CdBurnerProgram();

// Sends Arguments (and File, made absolute, as one argument of its own) to a running burner,
// bringing it to the front with Activate, or starts the burner with them as its arguments. Each
// argument reaches the burner as it is: no shell and no parser of a command line ever sees it.
// False when neither worked; a burner that is not installed is no error worth a message.
// ProgramFolder: where the burner's folder lies; empty: the program folder.
bool RunCdBurner(const std::vector<std::string>& aArguments, const std::string& aFile, bool aActivate,
                 const std::string& aProgramFolder = {});

// The request that hands a running burner its arguments: "KCDB", then each argument after one
// blank, with every byte but letters, digits and "-._/,:+=@~" written as "%" and two hex digits,
// so that no argument can split, join or end another.
std::string CdBurnerRequest(const std::vector<std::string>& aArguments);
// The arguments of such a request; none for another request or when any argument is not written
// as above.
std::optional<std::vector<std::string>> CdBurnerRequestArguments(std::string_view aRequest);
