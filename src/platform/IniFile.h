#pragma once
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Ini files: "[section]" lines followed by "ident=value" lines. Section and ident names
// compare without regard to letter case; the first of duplicate sections and of duplicate
// idents in a section wins.

// The form of a section or ident name under which it is compared (Unicode case folding).
std::string IniNameKey(std::string_view name);

// Values travel through the file as one line each. A value holding CR, LF or NUL, one with
// blanks at either end (the reader trims them), or one that itself looks quoted is written
// as "..." with the escapes \\ \r \n \0 \" ; everything else is written as it stands.
std::string EncodeIniValue(std::string_view value);
// The reverse, applied to a trimmed value read from a file: a value in double quotes loses
// them and its escapes are undone; other backslashes stay as they are.
std::string DecodeIniValue(std::string_view text);

// Whether a name (trimmed of blanks) reads back from the file as it was written: no line
// break or NUL in it, no "]" in a section name, no "=" in an ident and no ident that starts
// like a section line or a comment.
bool IniSectionNameFits(std::string_view section);
bool IniIdentFits(std::string_view ident);

struct TIniValue {
    std::string Name;
    std::string Value;
};

class TIniSection {
public:
    std::string Name;
    std::vector<TIniValue> Values;   // in file order

    const TIniValue* Find(std::string_view ident) const;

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
    static TIniContents Parse(std::string_view text);

    const std::vector<TIniSection>& Sections() const { return sections; }
    const TIniSection* FindSection(std::string_view section) const;
    const std::string* FindValue(std::string_view section, std::string_view ident) const;

    // Sets the ident's value, appending the section and the ident when missing.
    void SetValue(const std::string& section, const std::string& ident, const std::string& value);
    // Removes the ident; a section left without idents goes with it.
    void DeleteKey(std::string_view section, std::string_view ident);
    void EraseSection(std::string_view section);

private:
    TIniSection& AddSection(const std::string& section);
    static void AddValue(TIniSection& section, const std::string& ident, const std::string& value);
    void RemoveSection(std::size_t position);

    std::vector<TIniSection> sections;
    std::unordered_map<std::string, std::size_t> index;   // IniNameKey(section) -> position
};

// Reads settings from one ini file.
class TCustomIniReader {
public:
    explicit TCustomIniReader(std::string fileName) : fileName(std::move(fileName)) {}
    virtual ~TCustomIniReader() = default;

    const std::string& FileName() const { return fileName; }

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) const = 0;
    // The idents of the section in file order.
    virtual std::vector<std::string> ReadSection(const std::string& section) const = 0;
    // The section names in file order.
    virtual std::vector<std::string> ReadSections() const = 0;
    // One "ident=value" line per ident of the section, in file order.
    virtual std::vector<std::string> ReadSectionValues(const std::string& section) const = 0;

    // Decimal, or hexadecimal after "0x", "0X" or "$" (up to 32 bits, taken as signed);
    // anything else, including a number outside 32 bits, gives the default.
    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
    // True when the integer read is not 0.
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
    double ReadFloat(const std::string& section, const std::string& ident, double defaultValue) const;
    bool ValueExists(const std::string& section, const std::string& ident) const;
    // True when the section holds at least one ident.
    bool SectionExists(const std::string& section) const;

private:
    std::string fileName;
};

// Reads and writes settings of one ini file.
class TCustomIniFile : public TCustomIniReader {
public:
    using TCustomIniReader::TCustomIniReader;

    virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    virtual void EraseSection(const std::string& section) = 0;
    // Brings the file up to date; false when it could not be written.
    virtual bool UpdateFile() = 0;

    void WriteInteger(const std::string& section, const std::string& ident, int value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);
};

// Reads an ini file as it currently is on disk. The file is parsed on the first read and
// again only after it has changed (another object may rewrite it at any time); a missing
// or unreadable file reads as empty.
class TIniFile : public TCustomIniReader {
public:
    explicit TIniFile(const std::string& fileName);

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const override;
    std::vector<std::string> ReadSection(const std::string& section) const override;
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValues(const std::string& section) const override;

    // The whole file as currently on disk.
    const TIniContents& Contents() const;

private:
    // Identity, size and time stamps of a file; a rewrite or replacement changes them.
    struct TFileStamp {
        bool Exists = false;
        unsigned long long Device = 0, Inode = 0;
        long long Size = 0;
        timespec Modified{}, Changed{};
        bool operator==(const TFileStamp& other) const;
    };

    mutable bool parsed = false;
    mutable TFileStamp stamp;
    mutable TIniContents contents;
};
