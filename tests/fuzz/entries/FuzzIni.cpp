#include "FuzzInput.h"

#include "foundation/CacheIniFile.h"

namespace {

// Every value of the reading as the lookup by its section and ident names finds it.
struct TLookup {
    std::string Section, Ident, Value;
};

std::vector<TLookup> Lookups(const TIniFile& aIni)
{
    std::vector<TLookup> all;
    for (const std::string& section : aIni.ReadSections())
        for (const std::string& ident : aIni.ReadSection(section))
            all.push_back({section, ident, aIni.ReadString(section, ident, "\x01missing")});
    return all;
}

}   // namespace

// Reads the input as an ini file, the way settings are read (every section, ident and value,
// also as numbers), then lets the writer change one value and rewrite the file: every other
// value must read as before, and the changed one as written.
TFuzzResult FuzzIni(std::span<const uint8_t> aData)
{
    const std::string file = WriteFuzzInput(aData, "input.ini");
    const TIniFile before(file);
    const std::vector<TLookup> values = Lookups(before);
    int numbers = 0;
    for (const TLookup& v : values) {
        numbers += before.ReadInteger(v.Section, v.Ident, 0) != 0;
        numbers += before.ReadFloat(v.Section, v.Ident, 0) != 0;
        if (!before.ValueExists(v.Section, v.Ident) || !before.SectionExists(v.Section))
            return FuzzBroken("a listed value does not exist");
    }

    {
        TCacheIniFile writer(file);
        writer.WriteString("Fuzz", "Probe", " written\r\n");
        if (!writer.UpdateFile())
            return FuzzBroken("the file cannot be rewritten");
    }
    const TIniFile after(file);
    if (after.ReadString("Fuzz", "Probe", "") != " written\r\n")
        return FuzzBroken("the written value reads back differently");
    for (const TLookup& v : values) {
        if (IniNameKey(v.Section) == IniNameKey("Fuzz") && IniNameKey(v.Ident) == IniNameKey("Probe"))
            continue;
        if (after.ReadString(v.Section, v.Ident, "\x01missing") != v.Value)
            return FuzzBroken("[" + v.Section + "] " + v.Ident + " reads differently after a rewrite");
    }
    return FuzzAccepted(std::to_string(values.size()) + " values, " + std::to_string(numbers) + " numbers");
}
