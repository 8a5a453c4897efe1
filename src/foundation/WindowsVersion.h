#pragma once
#include <string>

// The running system, named for the about box.

// The version index of the classic desktop systems (0 .. 12); 13 for any other system,
// which is what every system this program runs on answers.
int GetWindowsVersionIndex();

struct TWindowsVersionInfo {
    std::string Name;   // the system's product name
    std::string Edition;
    std::string ServicePack;
    std::string LongDescription;    // name edition service pack [ version build build ]
    std::string ShortDescription;   // name, and the service pack when there is one
    std::string Build;              // the kernel release
    std::string Version;            // the product version
};
TWindowsVersionInfo GetWindowsVersionInfo();
