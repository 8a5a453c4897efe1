/*
 * Keeps an effect's state on disk, one set of files per effect and program. Load picks the program
 * first, because the file names depend on it, makes sure a default state is stored, and then
 * restores either that or the user's state. Save writes the program index and then one state file.
 * Both choose between a chunk file and an ini file by asking the effect whether it has chunks, and
 * file content passes through the checks in Read before the effect gets it.
 */
#include "filterengines/vst/ArvFilterPluginVSTState.h"

#include "filterengines/vst/ArvFilterPluginVSTEngine.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvUtils.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "platform/Lv2Host.h"
#include "platform/SaveBeside.h"

#include <QCryptographicHash>

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr char IniSection[] = "vst";
constexpr size_t MaxValueChars = 32;

std::string ParamKey(int aIndex) { return ZeroPad(aIndex, 3); }

bool WriteBytes(const std::string& aFile, std::string_view aBytes, std::string& aWhy)
{
    // WriteBeside answers with an error text, so an empty answer means success.
    aWhy = WriteBeside(aFile, std::string(aBytes));
    return aWhy.empty();
}

// The whole text has to be a number: "0.5" gives a value, while "0.5x", " 0.5" and an empty text
// give none. The decimal sign is "." in any locale, matching what Save writes.
std::optional<float> ParseValue(std::string_view aText)
{
    float value = 0;
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    return error == std::errc() && end == aText.data() + aText.size() ? std::optional<float>(value) : std::nullopt;
}

}   // namespace

std::string SanitizeFileName(std::string_view aText)
{
    constexpr std::string_view refused = "\"%'*/:;<>?\\|";
    std::string name;
    // The cast keeps the bytes of UTF-8 letters, which are negative where char is signed and would
    // otherwise count as below 32. For example " a/b " becomes "a_b" once trimmed, and a text of
    // spaces alone becomes empty.
    for (const char c : aText)
        name += (static_cast<unsigned char>(c) < 32 || c == 127 || refused.find(c) != std::string_view::npos) ? '_' : c;
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

TVstStateFiles::TVstStateFiles(std::string aFolder, const std::string& aUri) : folder(std::move(aFolder))
{
    // The digest keeps apart two effects whose URIs end in the same segment. Changing how it is
    // made would leave the files already stored unfound.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(aUri), QCryptographicHash::Md5).toHex();
    baseName = SanitizeFileName(EffectFileName(aUri) + " " + digest.toStdString());
}

TVstStateFiles TVstStateFiles::ForUser(const std::string& aUri) { return {GetLocalDataFolder() + "VST/", aUri}; }

std::string TVstStateFiles::IndexFile() const { return folder + baseName + " index"; }

std::string TVstStateFiles::Stem(const std::string& aKind, int aProgram, bool aDefault) const
{
    // A default file differs from the user's file of the same program only by "def" before the
    // number.
    return folder + baseName + " " + aKind + (aDefault ? " def " : " ") + ZeroPad(aProgram, 3);
}

std::string TVstStateFiles::ChunkFile(int aProgram, bool aDefault) const { return Stem("chunk", aProgram, aDefault); }

std::string TVstStateFiles::IniFile(int aProgram, bool aDefault) const { return Stem("ini", aProgram, aDefault); }

std::optional<std::string> TVstStateFiles::Read(const std::string& aFile, std::string& aWhy) const
{
    std::error_code error;
    // symlink_status does not follow a link, so a link is refused here instead of being judged by
    // its target.
    const fs::file_status status = fs::symlink_status(aFile, error);
    if (!fs::is_regular_file(status)) {
        aWhy = aFile + (fs::exists(status) ? " is no plain file" : " does not exist");
        return std::nullopt;
    }
    // Canonical forms make "..", linked folders and the closing "/" irrelevant to the comparison.
    // A failed call gives an empty path, and two of those would compare equal, so error is tested
    // as well.
    if (fs::canonical(fs::path(aFile).parent_path(), error) != fs::canonical(folder, error) || error) {
        aWhy = aFile + " lies outside the state folder " + folder;
        return std::nullopt;
    }
    // Checked before reading, so that an oversized file is not pulled into memory; one of exactly
    // MaxStateBytes still passes.
    const std::uintmax_t size = fs::file_size(aFile, error);
    if (error || size > MaxStateBytes) {
        aWhy = aFile + " is larger than " + std::to_string(MaxStateBytes) + " bytes";
        return std::nullopt;
    }
    std::ifstream in(aFile, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that does not open yields no bytes, which without this test would look like an empty
    // state.
    if (!in.good() && !in.eof()) {
        aWhy = aFile + " cannot be read";
        return std::nullopt;
    }
    return bytes;
}

bool TVstStateFiles::Load(TLv2Effect& aEffect, bool aLoadIndex, bool aUseDefault, std::string& aWhy) const
{
    std::error_code error;
    if (aLoadIndex) {
        int index = 0;
        if (fs::exists(IndexFile(), error)) {
            const std::optional<std::string> text = Read(IndexFile(), aWhy);
            if (!text)
                return false;
            // The line break ends the number, so "3\n" gives 3; text without a number leaves index
            // at 0.
            std::from_chars(text->data(), text->data() + text->size(), index);
        }
        if (!aEffect.SetProgram(index, aWhy))
            return false;
    }
    const int program = aEffect.GetProgram();
    const bool chunks = aEffect.HasChunks();
    const std::string defaults = chunks ? ChunkFile(program, true) : IniFile(program, true);
    // This must come before the user's state is restored, because afterwards the effect would no
    // longer hold the state to keep as the default.
    if (!fs::exists(defaults, error) && !Save(aEffect, true, aWhy))
        return false;
    const std::string file = aUseDefault ? defaults : chunks ? ChunkFile(program, false) : IniFile(program, false);
    // Nothing stored is no failure: the effect stays as it is. This also covers a default that
    // Save left out because the chunk was empty.
    if (!fs::exists(file, error))
        return true;
    const std::optional<std::string> content = Read(file, aWhy);
    if (!content)
        return false;
    if (chunks) {
        if (aEffect.SetChunk(*content, aWhy))
            return true;
        aWhy = file + ": " + aWhy;
        return false;
    }
    const TIniContents ini = TIniContents::Parse(*content);
    // A parameter whose key is absent or whose text is no number keeps its present value, and the
    // others are still set.
    for (int i = 0; i < aEffect.NumParams(); ++i)
        if (const std::string* text = ini.FindValue(IniSection, ParamKey(i)))
            if (const std::optional<float> value = ParseValue(std::string_view(*text).substr(0, MaxValueChars)))
                aEffect.SetParam(i, *value);
    return true;
}

bool TVstStateFiles::Save(TLv2Effect& aEffect, bool aUseDefault, std::string& aWhy) const
{
    std::error_code error;
    fs::create_directories(folder, error);
    const int program = aEffect.GetProgram();
    if (!WriteBytes(IndexFile(), std::to_string(program) + "\n", aWhy))
        return false;
    if (aEffect.HasChunks()) {
        const std::string chunk = aEffect.GetChunk();
        // An empty chunk counts as saved without a write, so a file stored earlier stays as it is.
        return chunk.empty() || WriteBytes(ChunkFile(program, aUseDefault), chunk, aWhy);
    }
    TCacheIniFile ini(IniFile(program, aUseDefault));
    for (int i = 0; i < aEffect.NumParams(); ++i)
        if (const std::optional<float> value = aEffect.GetParam(i)) {
            // Shortest text that reads back as the same float, with "." whatever the locale.
            std::array<char, MaxValueChars> text{};
            // Every float fits, since the shortest form is brief: -1.1754944e-38 takes 14 of the
            // 32 characters.
            const auto end = std::to_chars(text.data(), text.data() + text.size(), *value).ptr;
            ini.WriteString(IniSection, ParamKey(i), std::string(text.data(), end));
        }
    if (ini.UpdateFile())
        return true;
    aWhy = IniFile(program, aUseDefault) + " cannot be written";
    return false;
}
