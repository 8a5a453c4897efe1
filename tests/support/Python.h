#pragma once
#include <string>
#include <vector>

// The python3 of the PATH, named by the interpreter's own path: a version manager's wrapper on
// the PATH looks the version up at every start, which costs about ten times the interpreter's
// own start (seconds on a busy machine). Asked once; "python3" when it cannot tell.
const std::string& Python3();

// Python 3 as a reference: Expression, evaluated for each text T of Texts after importing
// Modules (comma-separated), gives one result per text; empty, with a test failure, when
// python3 fails.
std::vector<std::string> PythonForEach(const std::string& aModules, const std::string& aExpression,
                                       const std::vector<std::string>& aTexts);

// A python3 that imports Modules (comma-separated): the one on the PATH, else the system's own,
// where Debian's python3-* packages install; empty when neither does.
std::string PythonWith(const std::string& aModules);

// [Section] Key of an ini file as Python's configparser reads it (no interpolation, letter case
// kept), one for each "Section/Key" asked; "<none>" for a key the file lacks. Empty, with a test
// failure, when python3 fails.
std::vector<std::string> PythonIniValues(const std::string& aFile, const std::vector<std::string>& aKeys);
