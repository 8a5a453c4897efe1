#include "foundation/CacheIniFile.h"

#include "platform/SaveBeside.h"

#include <QTimer>

#include <algorithm>
#include <unordered_set>

namespace {

// Section and ident names lose blanks and control characters at both ends.
std::string TrimName(const std::string& aName)
{
    const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    const auto first = std::find_if_not(aName.begin(), aName.end(), isSpace);
    const auto last = std::find_if_not(aName.rbegin(), std::make_reverse_iterator(first), isSpace).base();
    return std::string(first, last);
}

}   // namespace

std::string IniText(const TIniContents& aContents)
{
    std::string text;
    for (const TIniSection& section : aContents.Sections()) {
        text += "[" + section.Name + "]\r\n";
        for (const TIniValue& v : section.Values)
            text += v.Name + "=" + EncodeIniValue(v.Value) + "\r\n";
        text += "\r\n";
    }
    return text;
}

namespace {

// Why the latest flush on this thread that wrote failed: the settings writers that answer only
// true or false leave it here for the message that tells the user.
thread_local std::string lastWriteFailure;

}   // namespace

std::string LastIniWriteFailure() { return lastWriteFailure; }

TCacheIniFile::TCacheIniFile(const std::string& aFileName, int aAutoFlushInterval)
    : TCustomIniFile(aFileName), reader(aFileName), autoFlushInterval(aAutoFlushInterval)
{
    if (aAutoFlushInterval > 0) {
        flushTimer = std::make_unique<QTimer>();
        // A failed flush keeps the changes pending; the next tick tries again.
        QObject::connect(flushTimer.get(), &QTimer::timeout, flushTimer.get(), [this] { UpdateFile(); });
        flushTimer->start(aAutoFlushInterval);
    }
}

TCacheIniFile::~TCacheIniFile()
{
    flushTimer.reset();
    Flush();
}

const TCacheIniFile::TPending* TCacheIniFile::FindPending(const std::string& aSectionKey,
                                                          const std::string& identKey) const
{
    const auto it = std::find_if(pending.rbegin(), pending.rend(), [&](const TPending& p) {
        return p.SectionKey == aSectionKey && p.IdentKey == identKey;
    });
    return it == pending.rend() ? nullptr : &*it;
}

void TCacheIniFile::RemovePending(const std::string& aSectionKey, const std::string& identKey)
{
    std::erase_if(pending, [&](const TPending& p) { return p.SectionKey == aSectionKey && p.IdentKey == identKey; });
}

std::string TCacheIniFile::ReadString(const std::string& aSection, const std::string& aIdent,
                                      const std::string& aDefaultValue) const
{
    const std::string s = TrimName(aSection), i = TrimName(aIdent);
    if (i.empty())
        return {};
    const std::string sectionKey = IniNameKey(s);
    if (const TPending* p = FindPending(sectionKey, IniNameKey(i)))
        return p->Kind == TKind::Value ? p->Value : aDefaultValue;
    if (FindPending(sectionKey, {}))
        return aDefaultValue;
    return reader.ReadString(s, i, aDefaultValue);
}

std::vector<std::string> TCacheIniFile::ReadSection(const std::string& aSection) const
{
    Flush();
    return reader.ReadSection(aSection);
}

std::vector<std::string> TCacheIniFile::ReadSections() const
{
    Flush();
    return reader.ReadSections();
}

std::vector<std::string> TCacheIniFile::ReadSectionValues(const std::string& aSection) const
{
    Flush();
    return reader.ReadSectionValues(aSection);
}

void TCacheIniFile::WriteString(const std::string& aSection, const std::string& aIdent, const std::string& aValue)
{
    const std::string s = TrimName(aSection), i = TrimName(aIdent);
    if (i.empty() || !IniSectionNameFits(s) || !IniIdentFits(i))
        return;
    const std::string sectionKey = IniNameKey(s), identKey = IniNameKey(i);
    RemovePending(sectionKey, identKey);
    // A value the file already holds is no change (unless the section is to be erased);
    // the default differs from any value equal to Value.
    if (!FindPending(sectionKey, {}) && reader.ReadString(s, i, aValue + "~") == aValue)
        return;
    pending.push_back({TKind::Value, s, i, aValue, sectionKey, identKey});
}

void TCacheIniFile::DeleteKey(const std::string& aSection, const std::string& aIdent)
{
    const std::string s = TrimName(aSection), i = TrimName(aIdent);
    if (i.empty() || !IniSectionNameFits(s) || !IniIdentFits(i))
        return;
    const std::string sectionKey = IniNameKey(s), identKey = IniNameKey(i);
    RemovePending(sectionKey, identKey);
    if (reader.ValueExists(s, i))
        pending.push_back({TKind::DeletedKey, s, i, {}, sectionKey, identKey});
}

void TCacheIniFile::EraseSection(const std::string& aSection) { EraseSections(std::span(&aSection, 1)); }

void TCacheIniFile::EraseSections(std::span<const std::string> aSections)
{
    std::unordered_set<std::string> keys;
    std::vector<std::pair<std::string, std::string>> erased;   // name, key
    for (const std::string& section : aSections) {
        std::string s = TrimName(section);
        if (s.empty() || !IniSectionNameFits(s))
            continue;
        std::string key = IniNameKey(s);
        if (keys.insert(key).second)
            erased.emplace_back(std::move(s), std::move(key));
    }
    std::erase_if(pending, [&](const TPending& p) { return keys.contains(p.SectionKey); });
    for (auto& [s, key] : erased)
        if (reader.Contents().FindSection(s))
            pending.push_back({TKind::ErasedSection, std::move(s), {}, {}, std::move(key), {}});
}

const TIniContents& TCacheIniFile::Contents() const
{
    Flush();
    return reader.Contents();
}

bool TCacheIniFile::UpdateFile() { return Flush(); }

bool TCacheIniFile::Flush() const
{
    if (pending.empty())
        return true;
    // Applied to the file as it is now, so changes other objects made meanwhile survive.
    TIniContents contents = reader.Contents();
    // A section's erasure comes before every pending change of it (an erasure drops the changes
    // made before it), so all erasures go first, in one pass.
    std::unordered_set<std::string> erased;
    for (const TPending& p : pending)
        if (p.Kind == TKind::ErasedSection)
            erased.insert(p.SectionKey);
    contents.EraseSections(erased);
    for (const TPending& p : pending) {
        if (p.Kind == TKind::Value)
            contents.SetValue(p.Section, p.Ident, p.Value);
        else if (p.Kind == TKind::DeletedKey)
            contents.DeleteKey(p.Section, p.Ident);
    }
    // The new text goes beside the file and takes its place only once every byte is on the
    // disk: a full disk fails the flush and keeps the old file.
    writeError = WriteBeside(FileName(), IniText(contents));
    lastWriteFailure = writeError;
    if (!writeError.empty())
        return false;
    pending.clear();
    return true;
}
