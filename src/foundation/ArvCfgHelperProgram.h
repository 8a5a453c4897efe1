#pragma once
#include <string>

// A helper program that lies in a folder of its own below the program folder shares the main
// program's folders and settings file: it names the main program's file here, before anything
// asks for a folder (ArvCfg).
void UseMainProgramFile(const std::string& aProgramFile);
