#pragma once
// For the layers over the codec library only: its messages never reach the terminal, and what it
// said about a refusal becomes part of the reason the caller gets.
#include <string>

// Routes the library's log away from the terminal (once for the process) and forgets the last
// reason; every entry point that reaches the library calls it first.
void RouteLibraryLog();
// The library's error code, with what it said about it.
std::string AvErrorText(int aErr);
