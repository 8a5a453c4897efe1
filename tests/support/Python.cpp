/*
 * Runs small Python programs and hands back what they print. PythonForEach builds a loop over its
 * arguments around the caller's expression, and PythonIniValues uses it with a configparser set up
 * beforehand.
 */
#include "support/Python.h"

#include "support/Tools.h"

#include <gtest/gtest.h>

const std::string& Python3()
{
    static const std::string python = [] {
        const TToolResult r = RunTool("python3", {"-c", "import sys; print(sys.executable)"});
        // A failed run and an empty answer both lead to the plain name, so the caller gets
        // something to run in either case.
        const std::string path = r.ExitCode == 0 ? r.Out.substr(0, r.Out.find('\n')) : std::string();
        return path.empty() ? std::string("python3") : path;
    }();
    return python;
}

std::vector<std::string> PythonForEach(const std::string& aModules, const std::string& aExpression,
                                       const std::vector<std::string>& aTexts)
{
    // The expression must give a string, as encode is called on it. Each result ends with a zero
    // byte, so results may hold line breaks: "t.upper()" for a and b prints A, zero, B, zero.
    std::vector<std::string> args = {"-c", "import sys, " + aModules + "\nfor t in sys.argv[1:]:\n" +
                                               "    sys.stdout.buffer.write((" + aExpression +
                                               ").encode() + b'\\0')\n"};
    args.insert(args.end(), aTexts.begin(), aTexts.end());
    const TToolResult r = RunTool(Python3(), args);
    if (r.ExitCode != 0) {
        ADD_FAILURE() << "python3 failed: " << r.Err;
        return {};
    }
    std::vector<std::string> results;
    // An empty result is kept as an empty string, so the results stay in step with the texts.
    for (size_t start = 0, end; (end = r.Out.find('\0', start)) != std::string::npos; start = end + 1)
        results.push_back(r.Out.substr(start, end - start));
    return results;
}

namespace {

// A Python string literal of Text.
std::string PythonQuoted(const std::string& aText)
{
    std::string quoted = "'";
    for (const char c : aText) {
        // Without the backslash these two would end the literal or change its meaning: it's
        // becomes 'it\'s'.
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}   // namespace

std::string PythonWith(const std::string& aModules)
{
    for (const std::string& python : {Python3(), std::string("/usr/bin/python3")})
        if (HaveTool(python) && RunTool(python, {"-c", "import " + aModules}).ExitCode == 0)
            return python;
    return {};
}

std::vector<std::string> PythonIniValues(const std::string& aFile, const std::vector<std::string>& aKeys)
{
    // The reader is set up by the lines that follow the import.
    const std::string importAndRead = "configparser\n"
                                      "ini = configparser.ConfigParser(interpolation=None)\n"
                                      "ini.optionxform = str\n"
                                      "ini.read(" +
                                      PythonQuoted(aFile) + ", encoding='cp1252')";
    // Split at the first slash alone, so a key may hold slashes itself: "Main/a/b" reads key a/b
    // of section Main.
    return PythonForEach(importAndRead, "ini.get(*t.split('/', 1), fallback='<none>')", aKeys);
}
