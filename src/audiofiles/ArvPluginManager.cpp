/*
 * Finds codec plug-ins by their ".plu" descriptions, keeps their settings and answers which
 * plug-in handles an extension, a file type or a save filter. Scan walks the plug-in folders, and
 * each description found becomes an entry whose place in the list determines its file type number.
 * Settings combine the description's factory values with the user's own file, while a marker file
 * beside that one switches the plug-in off. Lookups skip switched-off entries but keep them in the
 * list, so indices and numbers stay put.
 */
#include "audiofiles/ArvPluginManager.h"

#include "audiofiles/ArvLoadSaveExtern.h"
#include "audiofiles/WavLoadArvPlugin.h"
#include "audiofiles/WavSaveArvPlugin.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/CodecPlugin.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string LowerText(std::string aText)
{
    // Changes only A to Z, independent of the locale; bytes of other letters stay as they are.
    std::transform(aText.begin(), aText.end(), aText.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return aText;
}

// The mere existence of this file means switched off; its content is not read.
std::string MarkerFile(const TArvPluginManagerInfo& aInfo) { return aInfo.ConfigFile + ".off"; }

bool CreateParentFolders(const std::string& aFile, std::string& aWhy)
{
    std::error_code ec;
    fs::create_directories(fs::path(aFile).parent_path(), ec);
    if (ec)
        aWhy = fs::path(aFile).parent_path().string() + ": " + ec.message();
    return !ec;
}

}   // namespace

bool TArvPluginManagerInfo::GetEnabled() const
{
    std::error_code ec;
    // Looked up on the disk each time, so a marker made or removed elsewhere takes effect without
    // a new scan.
    return !fs::exists(MarkerFile(*this), ec);
}

bool TArvPluginManagerInfo::SetEnabled(bool aValue, std::string& aWhy)
{
    // Nothing changes here, so the libraries are not checked again either.
    if (aValue == GetEnabled())
        return true;
    const std::string marker = MarkerFile(*this);
    if (!CreateParentFolders(marker, aWhy))
        return false;
    if (aValue) {
        std::error_code ec;
        // remove also returns false when the marker was already gone; only an error code makes
        // that a failure.
        if (!fs::remove(marker, ec) && ec) {
            aWhy = marker + ": " + ec.message();
            return false;
        }
        // The scan leaves out this check for a switched-off plug-in, so it is made up for now. The
        // result is true even if a library is missing; UnavailableReason tells of that.
        CheckLibraries();
        return true;
    }
    // Without O_EXCL a marker that someone else made in the meantime is just as welcome.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        aWhy = marker + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool TArvPluginManagerInfo::SaveConfig(std::string& aWhy) const
{
    if (!CreateParentFolders(ConfigFile, aWhy))
        return false;
    // Goes into the user's file, not into the plug-in's description; ReadDescription finds these
    // [Config] values again and prefers them to the factory ones.
    TCacheIniFile ini(ConfigFile);
    ini.WriteInteger("Config", "Bitrate", Bitrate);
    ini.WriteInteger("Config", "BitrateMin", BitrateMin);
    ini.WriteInteger("Config", "BitrateMax", BitrateMax);
    ini.WriteBool("Config", "VBR", VBR);
    ini.WriteInteger("Config", "VBRQuality", VBRQuality);
    if (!ini.UpdateFile()) {
        aWhy = ConfigFile + " cannot be written";
        return false;
    }
    return true;
}

std::unique_ptr<TWavLoadArvPlugin> TArvPluginManagerInfo::CreateLoader() const
{
    auto loader = std::make_unique<TWavLoadArvPlugin>();
    loader->SetInfoFile(InfoFile);
    return loader;
}

std::unique_ptr<TWavSaveArvPlugin> TArvPluginManagerInfo::CreateSaver() const
{
    auto saver = std::make_unique<TWavSaveArvPlugin>();
    saver->SetInfoFile(InfoFile);
    saver->SetBitRate(Bitrate);
    saver->SetBitRateMin(BitrateMin);
    saver->SetBitRateMax(BitrateMax);
    saver->SetVBR(VBR);
    saver->SetVBRQuality(VBRQuality);
    saver->SetEncoderTag(ProductName());
    return saver;
}

TTaskResult TArvPluginManagerInfo::RunConfigProgram(TProgressSink& aSink) const
{
    // Also empty when the configuration file named a program that could not be resolved;
    // ReadConfigProgram clears it then.
    if (configProgramName.empty())
        return TTaskResult::Failed(Description + " has no configuration program");
    // Found again now: the folder may have changed since the scan.
    std::string why;
    const std::string program =
        ResolveInsideFolder(CodecPluginDescriptionFolder(InfoFile), configProgramName, why, true);
    if (program.empty())
        return TTaskResult::Failed(why);
    // Started without arguments. The call returns when the program ends or the sink asks for a
    // stop, and an exit status other than 0 makes it a failure.
    return RunExternProgram({program, {}}, aSink);
}

// The folder must end in "/", because the name is simply appended to it.
void TArvPluginManagerInfo::ReadDescription(const std::string& aFolder, const std::string& aName)
{
    const TIniFile ini(aFolder + aName);
    Description = ini.ReadString("Info", "Description", "");
    Splash = ini.ReadString("Info", "Splash", "");
    InfoFile = aFolder + aName;
    FileDescription = ini.ReadString("Info", "FileDescription", "");
    // Kept in lower case to match IndexOfExtension, which lowers the extension it is asked for and
    // strips its dot.
    FileExtension = LowerText(ini.ReadString("Info", "FileExtension", ""));
    Decoder = ini.ReadString("DLL", "Decoder", "");
    Encoder = ini.ReadString("DLL", "Encoder", "");
    FlagBitrate = ini.ReadBool("Flags", "Bitrate", false);
    FlagBitrateMin = ini.ReadBool("Flags", "BitrateMin", false);
    FlagBitrateMax = ini.ReadBool("Flags", "BitrateMax", false);
    FlagVBR = ini.ReadBool("Flags", "VBR", false);
    SongInfo = ini.ReadBool("Flags", "SongInfo", false);
    // Factory values come from the description's [Config], else its [Default], else the number
    // here. If only [Default] holds Bitrate=192, DefaultBitrate is 192; a user file with [Config]
    // Bitrate=256 then makes Bitrate 256 and leaves the default at 192.
    DefaultBitrate = ini.ReadInteger("Config", "Bitrate", ini.ReadInteger("Default", "Bitrate", 128));
    DefaultBitrateMin = ini.ReadInteger("Config", "BitrateMin", ini.ReadInteger("Default", "BitrateMin", 128));
    DefaultBitrateMax = ini.ReadInteger("Config", "BitrateMax", ini.ReadInteger("Default", "BitrateMax", 128));
    DefaultVBR = ini.ReadBool("Config", "VBR", ini.ReadBool("Default", "VBR", false));
    DefaultVBRQuality = ini.ReadInteger("Config", "VBRQuality", ini.ReadInteger("Default", "VBRQuality", 50));
    const std::string pluginConfig = TrimBlanks(ini.ReadString("Info", "PluginConfig", ""));

    ConfigFile = CodecPluginConfigFile(InfoFile);
    // Key by key: the user's [Config], else the user's [Default], else the factory value.
    const TIniFile user(ConfigFile);
    auto current = [&user](const char* aKey, int aFactory) {
        return user.ReadInteger("Config", aKey, user.ReadInteger("Default", aKey, aFactory));
    };
    Bitrate = current("Bitrate", DefaultBitrate);
    BitrateMin = current("BitrateMin", DefaultBitrateMin);
    BitrateMax = current("BitrateMax", DefaultBitrateMax);
    // Read as a number by the shared lambda, so the default turns into 0 or 1 on the way and any
    // value but 0 means on.
    VBR = current("VBR", DefaultVBR) != 0;
    VBRQuality = current("VBRQuality", DefaultVBRQuality);

    if (!pluginConfig.empty())
        ReadConfigProgram(aFolder, pluginConfig);
}

// The way to the program has two steps: PluginConfig in the description names a second ini file,
// and PluginConfig in that one names the program. Both must resolve inside the plug-in's folder. A
// failure is noted in ConfigProgramError and does not keep the plug-in out of the list.
void TArvPluginManagerInfo::ReadConfigProgram(const std::string& aFolder, const std::string& aConfigName)
{
    std::string why;
    const std::string configFile = ResolveInsideFolder(aFolder, aConfigName, why);
    if (configFile.empty()) {
        ConfigProgramError = why;
        return;
    }
    const TIniFile ini(configFile);
    ConfigProgramDescription = ini.ReadString("Info", "Description", "");
    configProgramName = TrimBlanks(ini.ReadString("Info", "PluginConfig", ""));
    ConfigProgram = ResolveInsideFolder(aFolder, configProgramName, why, true);
    if (ConfigProgram.empty()) {
        ConfigProgramError = configFile + ": " + why;
        // An empty name makes RunConfigProgram refuse right away.
        configProgramName.clear();
    }
}

// Tries to bind each library the description names and keeps the first failure as the reason; an
// empty UnavailableReason afterwards means that each named one was bound.
void TArvPluginManagerInfo::CheckLibraries()
{
    // SetEnabled may call this again, so an earlier reason must not survive.
    UnavailableReason.clear();
    const bool decodes = !TrimBlanks(Decoder).empty(), encodes = !TrimBlanks(Encoder).empty();
    if (!decodes && !encodes) {
        UnavailableReason = InfoFile + " names neither a decoder nor an encoder";
        return;
    }
    TCodecPluginBinding<TCodecDecoderLibrary> decoder("Decoder");
    TCodecPluginBinding<TCodecEncoderLibrary> encoder("Encoder");
    if (decodes)
        decoder.Bind(InfoFile);
    if (encodes)
        encoder.Bind(InfoFile);
    // A missing decoder hides an encoder's error, since there is room for one reason only.
    if (decodes && !decoder.Library())
        UnavailableReason = "decoder: " + decoder.Error();
    else if (encodes && !encoder.Library())
        UnavailableReason = "encoder: " + encoder.Error();
}

void TArvPluginManager::Scan()
{
    // Adds to the list without emptying it, so a second call would enter the same plug-ins again
    // under new numbers.
    for (const std::string& folder : CodecPluginFolders())
        ScanFolder(folder);
}

void TArvPluginManager::ScanFolder(const std::string& aFolder)
{
    // Names are appended directly to the folder, so the slash must be there; an empty folder stays
    // empty.
    const std::string folder = aFolder.empty() || aFolder.back() == '/' ? aFolder : aFolder + "/";
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // An unreadable folder sets ec and ends the loop, and the entries read so far are still used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Subfolders come first, so their plug-ins get lower numbers than those in the folder itself.
    // Linked folders are left out, because a link to a parent would make the recursion endless.
    for (const fs::directory_entry& entry : entries)
        if (entry.is_directory(ec) && !entry.is_symlink(ec))
            ScanFolder(folder + entry.path().filename().string() + "/");
    for (const fs::directory_entry& entry : entries)
        if (!entry.is_directory(ec) && LowerText(entry.path().extension().string()) == ".plu")
            AddDescription(folder, entry.path().filename().string());
}

void TArvPluginManager::AddDescription(const std::string& aFolder, const std::string& aName)
{
    auto info = std::make_unique<TArvPluginManagerInfo>();
    info->ReadDescription(aFolder, aName);
    // A switched-off plug-in's code is not run: the user may have switched it off for that.
    if (info->GetEnabled())
        info->CheckLibraries();
    // Numbers start at 8: the first entry gets 8, the third 10. Switched-off and unavailable
    // plug-ins count too, so switching one does not shift the others. The order within a folder is
    // the file system's, so numbers can differ between computers.
    info->FileType = int32_t(infos.size()) + 8;
    infos.push_back(std::move(info));
}

template <class TMatch>
int TArvPluginManager::IndexOfEnabled(TMatch aMatch) const
{
    // The first match in scan order wins. The match is tested before GetEnabled, which has to look
    // at the disk. A plug-in with an UnavailableReason can still be returned.
    for (size_t i = 0; i < infos.size(); ++i)
        if (aMatch(*infos[i]) && infos[i]->GetEnabled())
            return int(i);
    return -1;
}

int TArvPluginManager::IndexOfExtension(const std::string& aExt) const
{
    // ".OGG " and "ogg" both end up as "ogg".
    std::string ext = LowerText(TrimBlanks(aExt));
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    // Plug-ins that name no extension have an empty one and would otherwise match a file without
    // an extension.
    if (ext.empty())
        return -1;
    return IndexOfEnabled([&ext](const TArvPluginManagerInfo& aInfo) { return aInfo.FileExtension == ext; });
}

int TArvPluginManager::IndexOfFormat(int32_t aFileType) const
{
    return IndexOfEnabled([aFileType](const TArvPluginManagerInfo& aInfo) { return aInfo.FileType == aFileType; });
}

int TArvPluginManager::IndexOfSaveFilter(int32_t aFilterIndex) const
{
    return IndexOfEnabled(
        [aFilterIndex](const TArvPluginManagerInfo& aInfo) { return aInfo.SaveFilterIndex == aFilterIndex; });
}

int32_t TArvPluginManager::SaveFilterOfFormat(int32_t aFileType) const
{
    // Goes through the enabled entries, so the number of a switched-off plug-in gives -1 as an
    // unknown one does.
    const int index = IndexOfFormat(aFileType);
    return index < 0 ? -1 : infos[size_t(index)]->SaveFilterIndex;
}

int32_t TArvPluginManager::FormatOfSaveFilter(int32_t aFilterIndex) const
{
    const int index = IndexOfSaveFilter(aFilterIndex);
    return index < 0 ? -1 : infos[size_t(index)]->FileType;
}

TArvPluginManager& CodecPluginManager()
{
    // Built and scanned on the first call, which C++ guarantees to happen once even with several
    // threads; later calls return the same list without a new scan.
    static TArvPluginManager manager = [] {
        TArvPluginManager m;
        m.Scan();
        return m;
    }();
    return manager;
}
