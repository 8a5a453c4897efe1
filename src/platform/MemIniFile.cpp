/*
 * Serves an INI file's sections and keys from a contents object: the read methods go through
 * reader, which is constructed over contents, while writes and deletions go to contents directly.
 */
#include "platform/MemIniFile.h"

// The base class is initialised before the members, so it gets its name before aName is moved into
// reader.
TMemIniFile::TMemIniFile(std::string aName) : TCustomIniFile(aName), reader(contents, std::move(aName)) {}

std::string TMemIniFile::ReadString(const std::string& aSection, const std::string& aIdent,
                                    const std::string& aDefaultValue) const
{
    return reader.ReadString(aSection, aIdent, aDefaultValue);
}

std::vector<std::string> TMemIniFile::ReadSection(const std::string& aSection) const
{
    return reader.ReadSection(aSection);
}

std::vector<std::string> TMemIniFile::ReadSections() const { return reader.ReadSections(); }

std::vector<std::string> TMemIniFile::ReadSectionValues(const std::string& aSection) const
{
    return reader.ReadSectionValues(aSection);
}

void TMemIniFile::WriteString(const std::string& aSection, const std::string& aIdent, const std::string& aValue)
{
    contents.SetValue(aSection, aIdent, aValue);
}

void TMemIniFile::DeleteKey(const std::string& aSection, const std::string& aIdent)
{
    contents.DeleteKey(aSection, aIdent);
}

void TMemIniFile::EraseSection(const std::string& aSection) { contents.EraseSection(aSection); }
