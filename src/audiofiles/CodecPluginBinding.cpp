/*
 * Works out where codec plug-ins may lie, where their settings go and which library file a
 * description leads to. The library lookup goes from description to path in stages, and a stage
 * that fails gives an empty path and a reason.
 */
#include "audiofiles/CodecPluginBinding.h"

#include "foundation/ArvCfg.h"
#include "platform/CodecPlugin.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpText.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The closing "/" keeps the prefix test in CodecPluginConfigFile from matching a sibling folder
// with a longer name.
const char* const PluginSubFolder = "plugins/codecs/";

}   // namespace

std::vector<std::string> CodecPluginFolders()
{
    // Without a user folder the data folder is wherever the program was started: no code
    // loads from there.
    const std::string user = UserLocalDataFolder();
    if (user.empty())
        return {GetProgramFolder() + PluginSubFolder};
    // The order counts: CodecPluginConfigFile takes the second entry for the user's folder.
    return {GetProgramFolder() + PluginSubFolder, user + PluginSubFolder};
}

std::string CodecPluginConfigFile(const std::string& aInfoFile)
{
    const std::vector<std::string> folders = CodecPluginFolders();
    if (folders.size() < 2 || aInfoFile.compare(0, folders[1].size(), folders[1]) != 0)
        return PluginConfigFileName(aInfoFile, ".plu");
    // The path below the plug-in folder is kept, so "a/x.plu" and "b/x.plu" get separate settings.
    return GetConfigFolder() + "Plugins/" +
           fs::path(aInfoFile.substr(folders[1].size())).replace_extension(".plu").string();
}

std::string CodecPluginInfoName(const std::string& aValue)
{
    const std::string name = TrimBlanks(aValue);
    std::error_code ec;
    // An empty name is passed on as it is, so that CodecPluginLibraryPath can report that none is
    // named.
    return name.empty() ? name : fs::absolute(name, ec).lexically_normal().string();
}

std::string CodecPluginLibraryPath(const std::string& aInfoFile, const char* aKey, std::string& aWhy)
{
    std::error_code ec;
    if (aInfoFile.empty() || !fs::is_regular_file(aInfoFile, ec)) {
        aWhy = aInfoFile.empty() ? std::string("no codec plug-in is named") : aInfoFile + ": not found";
        return {};
    }
    const std::vector<std::string> folders = CodecPluginFolders();
    // Checked before the description is read, so its contents count only when it lies in a plug-in
    // folder.
    if (std::none_of(folders.begin(), folders.end(),
                     [&](const std::string& aFolder) { return IsInsideFolder(aInfoFile, aFolder); })) {
        aWhy = aInfoFile + " lies outside the plug-in folders " + folders[0] +
               (folders.size() > 1 ? " and " + folders[1] : std::string());
        return {};
    }
    const std::string name = TrimBlanks(TIniFile(aInfoFile).ReadString("DLL", aKey, ""));
    if (name.empty()) {
        aWhy = aInfoFile + " names no library under [DLL] " + aKey;
        return {};
    }
    std::string why;
    std::string path = ResolveInsideFolder(CodecPluginDescriptionFolder(aInfoFile), name, why);
    if (path.empty())
        aWhy = aInfoFile + ": " + why;
    return path;
}

std::string CodecPluginDescriptionFolder(const std::string& aInfoFile)
{
    std::error_code ec;
    // canonical follows links, so the folder is that of the real file; a missing file gives an
    // empty result.
    const fs::path file = fs::canonical(aInfoFile, ec);
    return ec ? std::string() : file.parent_path().string();
}
