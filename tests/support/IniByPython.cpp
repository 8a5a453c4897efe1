/*
 * Builds one Python expression with the file name inside it and has PythonForEach evaluate it over
 * the keys.
 */
#include "support/IniByPython.h"

#include "support/Python.h"

std::vector<std::string> IniValuesByPython(const std::string& aFile, const std::vector<std::string>& aKeys)
{
    const std::string parser = "configparser.ConfigParser(interpolation=None, strict=False)";
    // The tuple runs left to right, so letter case is settled before reading; [2] picks the value.
    const std::string read = "(setattr(c, 'optionxform', str), c.read(r'" + aFile + "', encoding='latin-1'), " +
                             "c.get(*t.split('/', 1), fallback='<none>'))[2]";
    return PythonForEach("configparser", "(lambda c: " + read + ")(" + parser + ")", aKeys);
}
