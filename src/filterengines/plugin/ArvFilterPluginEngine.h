#pragma once
// The program's own filter plug-ins without a window: the libraries, loaded once each for the
// whole run from the two plug-in folders only, and the engine that binds one of them and runs
// it offline over a range (analysis passes, delay compensation) or live on playback blocks.
// Everything here runs on the window thread, as the plug-ins expect.
#include "dsp/StereoSample.h"
#include "filterengines/base/ArvFilterFormRun.h"
#include "filterengines/plugin/FilterPluginExports.h"
#include "platform/SharedLibrary.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The program's plug-in folder and the user's ($XDG_DATA_HOME/aurivestra/plugins/).
std::vector<std::string> FilterPluginFolders();

// The exports of one library; none where the library lacks one.
struct TFilterPluginExports {
    TArvFilterName* Name = nullptr;
    TArvFilterShortName* ShortName = nullptr;
    TArvFilterVersion* Version = nullptr;
    TArvFilterBits* Bits = nullptr;
    TArvFilterFloat* Float = nullptr;
    TArvFilterConfig* Config = nullptr;
    TArvFilterConfigRT* ConfigRT = nullptr;
    TArvFilterConfigRTClose* ConfigRTClose = nullptr;
    TArvFilterConfigFile* ConfigFile = nullptr;
    TArvFilterNeedScan* NeedScan = nullptr;
    TArvFilterBeginScan* BeginScan = nullptr;
    TArvFilterScan* Scan = nullptr;
    TArvFilterScan32* Scan32 = nullptr;
    TArvFilterEndScan* EndScan = nullptr;
    TArvFilterBeginProcess* BeginProcess = nullptr;
    TArvFilterProcess* Process = nullptr;
    TArvFilterProcess32* Process32 = nullptr;
    TArvFilterEndProcess* EndProcess = nullptr;
    TArvFilterSampleDelay* SampleDelay = nullptr;
    TArvFilterRealTime* RealTime = nullptr;
    TArvFilterSetParameter* SetParameter = nullptr;
    TArvFilterGetParameter* GetParameter = nullptr;
};

// One loaded library with its exports; it stays loaded until the program ends.
class TFilterPluginModule {
public:
    TFilterPluginModule(const TFilterPluginModule&) = delete;
    TFilterPluginModule& operator=(const TFilterPluginModule&) = delete;

    const std::string& Path() const { return path; }   // absolute and canonical
    const TFilterPluginExports& Exports() const { return exports; }
    // The texts of Name and ShortName; empty without the export.
    std::string Name() const;
    std::string ShortName() const;
    bool RealTime() const { return exports.RealTime && exports.RealTime() != 0; }

private:
    friend class TLoadedPlugins;
    TFilterPluginModule(std::string aPath, TSharedLibrary aModule);
    std::string path;
    TSharedLibrary module;
    TFilterPluginExports exports;
};

// Every library loaded so far, each once. Libraries load only by absolute path from inside the
// given folders (links followed before the check) and only when neither the file nor a folder
// on its way is writable by others, nor the file by its group. The working folder is never
// changed: a library is loaded by its full path and finds what it needs on its own.
class TLoadedPlugins {
public:
    explicit TLoadedPlugins(std::vector<std::string> aFolders);
    // The program's list, over FilterPluginFolders().
    static TLoadedPlugins& Instance();

    const std::vector<std::string>& Folders() const { return folders; }
    // The module of Path, loaded now or before; none with Why when Path is refused or does
    // not load. A library without Process loads but is no filter plug-in: Why says so.
    const TFilterPluginModule* Load(const std::string& aPath, std::string& aWhy);

private:
    // The canonical path of Path when it may be loaded, else empty with Why.
    std::string Admit(const std::string& aPath, std::string& aWhy) const;

    std::vector<std::string> folders;
    std::mutex lock;
    std::map<std::string, std::unique_ptr<TFilterPluginModule>> modules;
};

// A file of the plug-in folders as the catalogue lists it.
struct TFilterPluginEntry {
    std::string Name;        // the plug-in's Name text, else its file name
    std::string Path;        // as found in the folder
    std::string ShortName;   // for the live lists: ShortName text, else Name
    bool RealTime = false;
    std::string Failure;   // why it cannot be used; empty when it can
};

// Every "*.so" below the loader's folders, loaded to learn its names: each folder's sub-folders
// first, then its files, in the order the file system gives them. "codecs" and "quorvalis"
// directly below a plug-in folder hold other kinds of plug-in and are passed over; links to
// folders are not followed. A file that cannot be loaded is listed with the reason.
std::vector<TFilterPluginEntry> ScanFilterPluginFolders(TLoadedPlugins& aPlugins);

// "Major.minor" of a Version answer, the minor with two digits.
std::string FilterPluginVersionText(int32_t aVersion);

// The sample format a bound plug-in works in.
enum class TFilterPluginSamples { Int16, Int32, Float };

// One plug-in bound for one window: the offline run and the live blocks.
class TFilterPluginEngine {
public:
    static constexpr int32_t BlockFrames = 1024;
    static constexpr int32_t LiveFrames = 2147483647;   // Frames of BeginProcess for live use

    TFilterPluginEngine() = default;
    ~TFilterPluginEngine();   // tells the plug-in that this user is gone
    TFilterPluginEngine(const TFilterPluginEngine&) = delete;
    TFilterPluginEngine& operator=(const TFilterPluginEngine&) = delete;

    // Binds the library at Path (a second call does nothing) and hands it its settings file
    // Config; false with Why when the library is refused or lacks Process.
    bool Load(TLoadedPlugins& aPlugins, const std::string& aPath, const std::string& aConfigFile, std::string& aWhy);
    bool Loaded() const { return module != nullptr; }
    const std::string& Path() const;

    bool IsRealTime() const { return realTime; }
    TFilterPluginSamples Samples() const { return samples; }
    std::string Name() const;
    std::string ShortName() const;
    std::string VersionText() const;
    int32_t SampleDelay() const;
    void SetParameter(int32_t aIndex, int32_t aValue) const;
    int32_t GetParameter(int32_t aIndex) const;   // 0 without the export

    // The plug-in's modal set-up; none when it has none.
    std::optional<bool> Config(uintptr_t aWindow) const;
    // The live set-up, or the modal one when the plug-in has no live one; false without both.
    bool ConfigRT(uintptr_t aWindow) const;
    // The plug-in has a set-up of either kind.
    bool HasSetup() const { return x.ConfigRT || x.Config; }
    void ConfigRTClose() const;

    void SetTexts(std::string aProcessing, std::string aScanning);
    // Runs the plug-in over the run's range of a document of Rate, Stereo and Length frames.
    TTaskResult Run(TFilterRun& aRun, int32_t aRate, bool aStereo, int64_t aDocumentLength) const;

    // Live use: BeginProcess, blocks, EndProcess.
    void BeginProcess(int32_t aRate, bool aStereo);
    void EndProcess() const;
    // Count frames in place; in a mono document only the left values count.
    void ProcessBlock(std::span<TStereoSample> aFrames, bool aStereo);
    void ProcessMonoBlock(std::span<float> aSamples);
    // Why the plug-in refused to begin or to process a block since the last BeginProcess;
    // empty while live use goes well.
    const std::string& LiveFailure() const { return liveFailure; }

private:
    // Calls Process or Process32 on Frames frames of Buffer in the plug-in's format.
    bool CallProcess(void* aBuffer, int32_t aFrames) const;
    TTaskResult ScanPasses(TFilterRun& aRun, int32_t aRate, bool aStereo, int64_t aDocumentLength) const;

    const TFilterPluginModule* module = nullptr;
    TFilterPluginExports x;
    bool realTime = false;
    TFilterPluginSamples samples = TFilterPluginSamples::Int16;
    std::vector<TStereoSample> monoBuffer;
    std::string processingText = "Processing";
    std::string scanningText = "Scanning";
    std::string liveFailure;
};
