#pragma once
// Codec plug-ins: a ".plu" description beside a decoder library, an encoder library or both.
// The manager lists every description below the program's plug-in folder and the user's, in
// the order the file system gives them, keeps each plug-in's encoder settings per user and its
// switch-off as a marker file, and creates the plug-in's loaders and savers. A plug-in is known
// by its FileType: its place in the list plus 8.
//
// Plug-ins load only from those two folders: every file a description names is taken relative
// to the description's folder and must stay inside it ("..", absolute names and links that lead
// out are refused). The list does not change after the scan.
#include "audiofiles/CodecPluginBinding.h"
#include "platform/TaskProgress.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TWavLoadArvPlugin;
class TWavSaveArvPlugin;

class TArvPluginManagerInfo {
public:
    std::string Description;        // the plug-in's name in the settings dialog
    std::string Splash;             // a notice for the about box
    std::string InfoFile;           // the ".plu" file
    std::string ConfigFile;         // the user's settings of the plug-in (and, with ".off", its marker)
    std::string FileExtension;      // lower-cased, without a dot
    std::string FileDescription;    // its entry in the open and save filters
    int32_t FileType = -1;          // list index + 8
    int32_t SaveFilterIndex = -1;   // 1-based entry in the save filter, assigned with it
    std::string Decoder, Encoder;   // library names relative to the description; empty: none
    bool FlagBitrate = false, FlagBitrateMin = false, FlagBitrateMax = false, FlagVBR = false;
    bool SongInfo = false;   // the plug-in's files carry tags
    int32_t DefaultBitrate = 128, DefaultBitrateMin = 128, DefaultBitrateMax = 128;
    bool DefaultVBR = false;
    int32_t DefaultVBRQuality = 50;
    int32_t Bitrate = 128, BitrateMin = 128, BitrateMax = 128;   // current settings, kbit/s
    bool VBR = false;
    int32_t VBRQuality = 50;   // 0..100
    std::string ConfigProgramDescription;
    std::string ConfigProgram;        // the program that configures the plug-in; empty: none
    std::string ConfigProgramError;   // why a configuration program the description names is refused
    // Why the plug-in cannot be used (a library refused, missing or lacking exports); empty
    // when it can, as far as its libraries were tried (a switched-off plug-in's are not loaded).
    std::string UnavailableReason;

    // True unless the marker file exists.
    bool GetEnabled() const;
    // Creates or deletes the marker; false with Why when that fails. Switching a plug-in on
    // tries its libraries again.
    bool SetEnabled(bool aValue, std::string& aWhy);
    // Writes the current settings to [Config] of ConfigFile, creating its folders.
    bool SaveConfig(std::string& aWhy) const;
    // A loader and a saver of this plug-in, not yet open; the saver carries the current settings.
    std::unique_ptr<TWavLoadArvPlugin> CreateLoader() const;
    std::unique_ptr<TWavSaveArvPlugin> CreateSaver() const;
    // Runs the configuration program to its end, without a shell and without arguments; it is
    // found again inside the description's folder first.
    TTaskResult RunConfigProgram(TProgressSink& aSink) const;

private:
    friend class TArvPluginManager;
    void ReadDescription(const std::string& aFolder, const std::string& aName);
    void ReadConfigProgram(const std::string& aFolder, const std::string& aConfigName);
    void CheckLibraries();

    std::string configProgramName;   // as the configuration file names it
};

class TArvPluginManager {
public:
    // Lists the descriptions of both plug-in folders.
    void Scan();
    // Adds the descriptions in Folder and the folders below it (links to folders are not
    // followed), depth first, each folder's sub-folders before its own files.
    void ScanFolder(const std::string& aFolder);
    void Clear() { infos.clear(); }

    int GetCount() const { return int(infos.size()); }
    TArvPluginManagerInfo& GetInfo(int aIndex) { return *infos.at(size_t(aIndex)); }
    const TArvPluginManagerInfo& GetInfo(int aIndex) const { return *infos.at(size_t(aIndex)); }

    // The first switched-on plug-in for an extension (trimmed, lower-cased, one leading dot
    // dropped), FileType or save filter entry; -1 when none.
    int IndexOfExtension(const std::string& aExt) const;
    int IndexOfFormat(int32_t aFileType) const;
    int IndexOfSaveFilter(int32_t aFilterIndex) const;
    int32_t SaveFilterOfFormat(int32_t aFileType) const;
    int32_t FormatOfSaveFilter(int32_t aFilterIndex) const;

private:
    void AddDescription(const std::string& aFolder, const std::string& aName);
    template <class TMatch>
    int IndexOfEnabled(TMatch aMatch) const;

    std::vector<std::unique_ptr<TArvPluginManagerInfo>> infos;
};

// The program's one manager, scanned on first use; the list stays as it is for the run.
TArvPluginManager& CodecPluginManager();
