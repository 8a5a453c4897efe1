#pragma once
// The stored state of an LV2 effect per program: the program last chosen, the user's state and
// the default state (the effect's state the first time a program was restored), in files below
// the per-user data folder. Effects with a state of their own keep it as a chunk file; the others
// keep their normalised parameter values in an ini file. State files are read only from that
// folder, only as plain files (no links) and only up to a size cap, since the effect is handed
// what they hold.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TLv2Effect;

// Trimmed, with characters below 32, 127 and " % ' * / : ; < > ? \ | each replaced by "_".
std::string SanitizeFileName(std::string_view aText);

// The effect's state files in Folder (ending in "/"): base name the URI's last segment, a space
// and the MD5 digest of the URI in lower-case hex.
class TVstStateFiles {
public:
    static constexpr std::uintmax_t MaxStateBytes = 16u << 20;

    TVstStateFiles(std::string aFolder, const std::string& aUri);
    // The files in GetLocalDataFolder() + "VST/".
    static TVstStateFiles ForUser(const std::string& aUri);

    const std::string& Folder() const { return folder; }
    const std::string& BaseName() const { return baseName; }
    std::string IndexFile() const;
    std::string ChunkFile(int aProgram, bool aDefault) const;
    std::string IniFile(int aProgram, bool aDefault) const;

    // With LoadIndex the stored program is chosen first (0 without a stored one); then the
    // default state (UseDefault) or the user's state of the current program is restored, the
    // default state being saved first when the program has none yet. True when nothing was
    // refused; else Why tells what was refused and the effect keeps what it had.
    bool Load(TLv2Effect& aEffect, bool aLoadIndex, bool aUseDefault, std::string& aWhy) const;
    // Writes the program index and the default or the user's state of the current program;
    // false with Why when a file could not be written.
    bool Save(TLv2Effect& aEffect, bool aUseDefault, std::string& aWhy) const;

    // The content of a state file of the folder; none with Why when it is missing, is no plain
    // file of the folder, or is larger than MaxStateBytes.
    std::optional<std::string> Read(const std::string& aFile, std::string& aWhy) const;

private:
    std::string Stem(const std::string& aKind, int aProgram, bool aDefault) const;

    std::string folder;
    std::string baseName;
};
