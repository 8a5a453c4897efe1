/*
 * Answers ini reads from a contents object in memory, looking names up anew at each call. The
 * reader keeps a pointer to that object, not a copy, so the object must outlive it and later
 * changes to it show in the next read. A missing value gives the caller's default, and a missing
 * section gives an empty list.
 */
#include "platform/IniContentsReader.h"

TIniContentsReader::TIniContentsReader(const TIniContents& aContents, std::string aFileName)
    : TCustomIniReader(std::move(aFileName)), contents(&aContents)
{
}

std::string TIniContentsReader::ReadString(const std::string& aSection, const std::string& aIdent,
                                           const std::string& aDefaultValue) const
{
    const std::string* v = contents->FindValue(aSection, aIdent);
    return v ? *v : aDefaultValue;
}

std::vector<std::string> TIniContentsReader::ReadSection(const std::string& aSection) const
{
    std::vector<std::string> idents;
    if (const TIniSection* s = contents->FindSection(aSection))
        for (const TIniValue& v : s->Values)
            idents.push_back(v.Name);
    return idents;
}

std::vector<std::string> TIniContentsReader::ReadSections() const
{
    std::vector<std::string> names;
    for (const TIniSection& s : contents->Sections())
        names.push_back(s.Name);
    return names;
}

// Each line joins the stored name and value without encoding, so a value may bring line breaks.
std::vector<std::string> TIniContentsReader::ReadSectionValues(const std::string& aSection) const
{
    std::vector<std::string> lines;
    if (const TIniSection* s = contents->FindSection(aSection))
        for (const TIniValue& v : s->Values)
            lines.push_back(v.Name + "=" + v.Value);
    return lines;
}
