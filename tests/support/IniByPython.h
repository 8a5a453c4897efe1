#pragma once
#include <string>
#include <vector>

// The values of Keys ("Section/Key") in the ini file File as python3's configparser reads them
// (interpolation off, letter case kept); "<none>" for a key the file lacks. Empty, with a test
// failure, when python3 fails.
std::vector<std::string> IniValuesByPython(const std::string& aFile, const std::vector<std::string>& aKeys);
