#pragma once
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Ini files: "[section]" lines followed by "ident=value" lines. Section and ident names
// compare without regard to letter case; the first of duplicate sections and of duplicate
// idents in a section wins.

// The form of a section or ident name under which it is compared (Unicode case folding).
std::string IniNameKey(std::string_view aName);

// Values travel through the file as one line each. A value holding CR, LF or NUL, one with
// blanks at either end (the reader trims them), or one that itself looks quoted is written
// as "..." with the escapes \\ \r \n \0 \" ; everything else is written as it stands.
std::string EncodeIniValue(std::string_view aValue);
// The reverse, applied to a trimmed value read from a file: a value in double quotes loses
// them and its escapes are undone; other backslashes stay as they are.
std::string DecodeIniValue(std::string_view aText);

// Whether a name (trimmed of blanks) reads back from the file as it was written: no line
// break or NUL in it, no "]" in a section name, no "=" in an ident and no ident that starts
// like a section line or a comment.
bool IniSectionNameFits(std::string_view aSection);
bool IniIdentFits(std::string_view aIdent);

struct TIniValue {
    std::string Name;
    std::string Value;
};

class TIniSection {
public:
    std::string Name;
    std::vector<TIniValue> Values;   // in file order

    const TIniValue* Find(std::string_view aIdent) const;

private:
    friend class TIniContents;
    std::unordered_map<std::string, std::size_t> index;   // IniNameKey(ident) -> position
};

// The sections and values of one ini file, in file order, with case-insensitive lookup.
class TIniContents {
public:
    // Parses the text of an ini file: CR LF or LF line ends, a UTF-8 byte order mark skipped,
    // lines starting with ";" and lines outside sections ignored, names and values trimmed
    // of blanks, values decoded with DecodeIniValue.
    static TIniContents Parse(std::string_view aText);

    const std::vector<TIniSection>& Sections() const { return sections; }
    const TIniSection* FindSection(std::string_view aSection) const;
    const std::string* FindValue(std::string_view aSection, std::string_view aIdent) const;

    // Sets the ident's value, appending the section and the ident when missing.
    void SetValue(const std::string& aSection, const std::string& aIdent, const std::string& aValue);
    // Removes the ident; a section left without idents goes with it.
    void DeleteKey(std::string_view aSection, std::string_view aIdent);
    void EraseSection(std::string_view aSection);
    // Erases every section whose IniNameKey is one of Keys, in one pass.
    void EraseSections(const std::unordered_set<std::string>& aKeys);

private:
    TIniSection& AddSection(const std::string& aSection);
    static void AddValue(TIniSection& aSection, const std::string& aIdent, const std::string& aValue);
    void RemoveSection(std::size_t aPosition);
    void Reindex();

    std::vector<TIniSection> sections;
    std::unordered_map<std::string, std::size_t> index;   // IniNameKey(section) -> position
};

// Reads settings from one ini file.
class TCustomIniReader {
public:
    explicit TCustomIniReader(std::string aFileName) : fileName(std::move(aFileName)) {}
    virtual ~TCustomIniReader() = default;

    const std::string& FileName() const { return fileName; }

    virtual std::string ReadString(const std::string& aSection, const std::string& aIdent,
                                   const std::string& aDefaultValue) const = 0;
    // The idents of the section in file order.
    virtual std::vector<std::string> ReadSection(const std::string& aSection) const = 0;
    // The section names in file order.
    virtual std::vector<std::string> ReadSections() const = 0;
    // One "ident=value" line per ident of the section, in file order.
    virtual std::vector<std::string> ReadSectionValues(const std::string& aSection) const = 0;

    // Decimal, or hexadecimal after "0x", "0X" or "$" (up to 32 bits, taken as signed);
    // anything else, including a number outside 32 bits, gives the default.
    int ReadInteger(const std::string& aSection, const std::string& aIdent, int aDefaultValue) const;
    // True when the integer read is not 0.
    bool ReadBool(const std::string& aSection, const std::string& aIdent, bool aDefaultValue) const;
    double ReadFloat(const std::string& aSection, const std::string& aIdent, double aDefaultValue) const;
    bool ValueExists(const std::string& aSection, const std::string& aIdent) const;
    // True when the section holds at least one ident.
    bool SectionExists(const std::string& aSection) const;

private:
    std::string fileName;
};

// Reads and writes settings of one ini file.
class TCustomIniFile : public TCustomIniReader {
public:
    using TCustomIniReader::TCustomIniReader;

    virtual void WriteString(const std::string& aSection, const std::string& aIdent, const std::string& aValue) = 0;
    virtual void DeleteKey(const std::string& aSection, const std::string& aIdent) = 0;
    virtual void EraseSection(const std::string& aSection) = 0;
    // Brings the file up to date; false when it could not be written.
    virtual bool UpdateFile() = 0;

    void WriteInteger(const std::string& aSection, const std::string& aIdent, int aValue);
    void WriteBool(const std::string& aSection, const std::string& aIdent, bool aValue);
};

// Reads an ini file as it currently is on disk. The file is parsed on the first read and
// again only after it has changed (another object may rewrite it at any time); a missing
// or unreadable file reads as empty.
class TIniFile : public TCustomIniReader {
public:
    explicit TIniFile(const std::string& aFileName);

    std::string ReadString(const std::string& aSection, const std::string& aIdent,
                           const std::string& aDefaultValue) const override;
    std::vector<std::string> ReadSection(const std::string& aSection) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValues(const std::string& aSection) const override;

    // The whole file as currently on disk.
    const TIniContents& Contents() const;
    // Counts the times the file was read: whatever a caller derived from Contents stays good
    // while this stays the same.
    unsigned long long Generation() const { return generation; }

private:
    // Identity, size and time stamps of a file; a rewrite or replacement changes them.
    struct TFileStamp {
        bool Exists = false;
        unsigned long long Device = 0, Inode = 0;
        long long Size = 0;
        timespec Modified{}, Changed{};
        bool operator==(const TFileStamp& aOther) const;
    };

    mutable bool parsed = false;
    mutable TFileStamp stamp;
    mutable TIniContents contents;
    mutable unsigned long long generation = 0;
};
