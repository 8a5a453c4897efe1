#pragma once
// The link to the separate CD-burner program: a running one is reached through its socket, else
// the program is started from its folder beside this one.
#include <string>

// The burner program. Both burner kinds of the settings start our own helper, which burns
// through the outside engine; only the caption of the burn box tells them apart.
struct TCdBurnerProgram {
    std::string Socket;   // where a running one listens
    std::string Folder;   // beside the program
    std::string Program;
};
TCdBurnerProgram CdBurnerProgram();

// Sends Command (and File, as one argument of its own) to a running burner, bringing it to the
// front with Activate, or starts the burner with them as its arguments. Command is cut into
// arguments at blanks outside double quotes; no shell ever sees it. False when neither worked;
// a burner that is not installed is no error worth a message. ProgramFolder: where the burner's
// folder lies; empty: the program folder.
bool RunCdBurner(const std::string& aCommand, const std::string& aFile, bool aActivate,
                 const std::string& aProgramFolder = {});
