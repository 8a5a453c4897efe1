/*
 * Builds file names from the settings: folder, base name and the extension of the file type, with
 * a free number between them when numbering is on.
 */
#include "recorder/NumberedFileName.h"

#include "audiofiles/ArvLoadSave.h"
#include "audiofiles/ArvPluginManager.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvUtils.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string ExtensionOf(int32_t aFileType)
{
    switch (aFileType) {
    case FileTypeRiff:
        return ".wav";
    case FileTypeArv:
        return ".arv";
    case FileTypeMP3:
        return ".mp3";
    default: {
        // Plug-in extensions come without the dot; a type no plug-in knows gets no extension.
        TArvPluginManager& plugins = CodecPluginManager();
        const int index = plugins.IndexOfFormat(aFileType);
        return index < 0 ? std::string() : "." + plugins.GetInfo(index).FileExtension;
    }
    }
}

}   // namespace

std::string NextNumberedFileName(int aSlot, bool aRecorderFolder, int32_t aFileType, const TCfg* aCfg,
                                 const std::string& aBaseName)
{
    if (!aCfg || aFileType == 0)
        return DefaultNewFileName(aSlot + 1);
    // The folder is joined as it is, so the setting must end in a separator.
    const std::string folder = aRecorderFolder ? aCfg->PathRecorder : aCfg->PathSave;
    std::string base;
    if (aBaseName.empty()) {
        base = folder + ReadRecorderFileName();
    } else {
        const fs::path name(aBaseName);
        base = name.has_parent_path() ? aBaseName : folder + aBaseName;
    }
    const std::string extension = ExtensionOf(aFileType);
    if (!aCfg->EnumFiles)
        return base + extension;
    std::error_code error;
    // With Take001.wav on disk the answer is Take002.wav. The error code keeps a failed check from
    // throwing; the name then counts as free.
    for (int n = 1;; ++n) {
        const std::string name = base + ZeroPad(n, 3) + extension;
        if (!fs::exists(name, error))
            return name;
    }
}
