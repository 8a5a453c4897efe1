/*
 * Runs filter plug-ins, shared libraries with named exports, over a document's range or over live
 * blocks. A path has to pass the admission checks before its library is opened, and the opened
 * library is kept under its canonical path. An engine then copies the export table and settles on
 * one sample format for its calls. Offline, Run sends the channel switches, lets the plug-in
 * analyse the range as often as it asks, and processes it block by block. Live, the caller
 * brackets its blocks with BeginProcess and EndProcess, and a refusal is kept as a text instead of
 * being returned.
 */
#include "filterengines/plugin/ArvFilterPluginEngine.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvUtils.h"
#include "platform/CodecPlugin.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Bytes in a text export's buffer, the closing zero included; the plug-in is told 255.
constexpr int TextRoom = 256;

// A text export's answer: the buffer is zeroed, the plug-in may fill all but its last byte,
// and the text ends there whatever the plug-in wrote.
std::string ExportedText(void (*aExport)(char*, int32_t))
{
    if (!aExport)
        return {};
    std::array<char, TextRoom> buffer{};
    aExport(buffer.data(), TextRoom - 1);
    buffer.back() = '\0';
    return buffer.data();
}

// Why a file or folder may not be trusted, or empty. Files must not be writable by their group
// or by others; folders not by others.
std::string WritableByOthers(const fs::path& aPath, bool aFolder)
{
    // A path that cannot be examined is refused too, with the system's error text. By the mode
    // bits, a folder of 0775 passes, a file of 0664 is refused for its group and one of 0666 for
    // anyone.
    struct stat info {};
    if (::stat(aPath.c_str(), &info) != 0)
        return aPath.string() + ": " + std::strerror(errno);
    const mode_t refused = aFolder ? S_IWOTH : S_IWGRP | S_IWOTH;
    if (info.st_mode & refused)
        return aPath.string() + " is refused: it is writable by " + (info.st_mode & S_IWOTH ? "anyone" : "its group");
    return {};
}

// Frames of the plug-in's sample format, two values each, at most one block.
class TPluginBlock {
public:
    explicit TPluginBlock(TFilterPluginSamples aSamples) : samples(aSamples) {}

    void* Data() { return bytes.data(); }
    void Put(int32_t aIndex, TStereoSample aFrame)
    {
        // A frame takes 4 bytes as 16-bit values and 8 in the other two formats, left value first.
        // Get must use the same offsets, as the plug-in overwrites the block in place.
        switch (samples) {
        case TFilterPluginSamples::Int16: {
            const std::array<int16_t, 2> v{SampleToSmallInt(aFrame.Left), SampleToSmallInt(aFrame.Right)};
            std::memcpy(bytes.data() + 4 * size_t(aIndex), v.data(), 4);
            break;
        }
        case TFilterPluginSamples::Int32: {
            const std::array<int32_t, 2> v{SampleToInt(aFrame.Left), SampleToInt(aFrame.Right)};
            std::memcpy(bytes.data() + 8 * size_t(aIndex), v.data(), 8);
            break;
        }
        case TFilterPluginSamples::Float:
            std::memcpy(bytes.data() + 8 * size_t(aIndex), &aFrame, 8);
            break;
        }
    }
    TStereoSample Get(int32_t aIndex) const
    {
        switch (samples) {
        case TFilterPluginSamples::Int16: {
            std::array<int16_t, 2> v{};
            std::memcpy(v.data(), bytes.data() + 4 * size_t(aIndex), 4);
            return {SmallIntToSample(v[0]), SmallIntToSample(v[1])};
        }
        case TFilterPluginSamples::Int32: {
            std::array<int32_t, 2> v{};
            std::memcpy(v.data(), bytes.data() + 8 * size_t(aIndex), 8);
            return {IntToSample(v[0]), IntToSample(v[1])};
        }
        case TFilterPluginSamples::Float:
            break;
        }
        TStereoSample f{};
        std::memcpy(&f, bytes.data() + 8 * size_t(aIndex), 8);
        return f;
    }
    // Frames From.. (Count of them) of the run's document; silence past its end, and a right
    // value of 0 in a mono document.
    void Fill(const TFilterRun& aRun, int64_t aFrom, int32_t aCount, bool aStereo, int64_t aDocumentEnd)
    {
        for (int32_t j = 0; j < aCount; ++j) {
            // The document's end is exclusive. The index into the block is j, not p, so aCount
            // must not exceed BlockFrames.
            const int64_t p = aFrom + j;
            TStereoSample f = p < aDocumentEnd ? aRun.ReadFrame(p) : TStereoSample{0, 0};
            if (!aStereo)
                f.Right = 0;
            Put(j, f);
        }
    }

private:
    TFilterPluginSamples samples;
    // Sized for the wider formats at 8 bytes per frame; 16-bit frames fill only the front half.
    // The alignment lets the plug-in address the bytes as 16-bit or 32-bit values.
    alignas(8) std::array<std::byte, TFilterPluginEngine::BlockFrames * 8> bytes{};
};

// Plug-ins get stereo as -1, all bits set, and mono as 0.
int32_t StereoFlag(bool aStereo) { return aStereo ? -1 : 0; }

// Offline, Frames tells the range's length; the value of live use never stands for a range.
int32_t RangeFrames(const TFilterRun& aRun)
{
    // The minimum is taken in 64 bits before the cast, so a very long range cannot wrap to a
    // negative count; it is reported as LiveFrames - 1.
    return int32_t(std::min<int64_t>(aRun.Range().Length(), TFilterPluginEngine::LiveFrames - 1));
}

}   // namespace

// The order matters: Admit tries the folders in it, and the scan lists their plug-ins in it.
std::vector<std::string> FilterPluginFolders() { return {GetProgramPluginFolder(), GetLocalDataFolder() + "plugins/"}; }

TFilterPluginModule::TFilterPluginModule(std::string aPath, TSharedLibrary aModule)
    : path(std::move(aPath)), module(std::move(aModule))
{
    // The function type comes from the slot, so the export table's declaration decides how each
    // symbol is called. A symbol lookup checks no signature, so slot and name must be paired
    // correctly here.
    const auto bind = [this]<class F>(F*& aSlot, const char* aName) { aSlot = module.Symbol<F>(aName); };
    bind(exports.Name, "Name");
    bind(exports.ShortName, "ShortName");
    bind(exports.Version, "Version");
    bind(exports.Bits, "Bits");
    bind(exports.Float, "Float");
    bind(exports.Config, "Config");
    bind(exports.ConfigRT, "ConfigRT");
    bind(exports.ConfigRTClose, "ConfigRTClose");
    bind(exports.ConfigFile, "ConfigFile");
    bind(exports.NeedScan, "NeedScan");
    bind(exports.BeginScan, "BeginScan");
    bind(exports.Scan, "Scan");
    bind(exports.Scan32, "Scan32");
    bind(exports.EndScan, "EndScan");
    bind(exports.BeginProcess, "BeginProcess");
    bind(exports.Process, "Process");
    bind(exports.Process32, "Process32");
    bind(exports.EndProcess, "EndProcess");
    bind(exports.SampleDelay, "SampleDelay");
    bind(exports.RealTime, "RealTime");
    bind(exports.SetParameter, "SetParameter");
    bind(exports.GetParameter, "GetParameter");
}

std::string TFilterPluginModule::Name() const { return ExportedText(exports.Name); }

std::string TFilterPluginModule::ShortName() const { return ExportedText(exports.ShortName); }

TLoadedPlugins::TLoadedPlugins(std::vector<std::string> aFolders) : folders(std::move(aFolders)) {}

TLoadedPlugins& TLoadedPlugins::Instance()
{
    // Built at the first call, which C++ guards against concurrent callers; the folder list stays
    // as it was then.
    static TLoadedPlugins plugins(FilterPluginFolders());
    return plugins;
}

// Returns the canonical path of an admitted file, or an empty string with the reason in aWhy.
std::string TLoadedPlugins::Admit(const std::string& aPath, std::string& aWhy) const
{
    if (aPath.empty() || aPath.front() != '/') {
        aWhy = "\"" + aPath + "\" is refused: a plug-in is loaded only by its full path";
        return {};
    }
    std::error_code ec;
    // Resolves links and "..", so that the checks below judge the file that is really opened and
    // not the name it was asked for by. A missing file fails here.
    const fs::path file = fs::canonical(aPath, ec);
    if (ec) {
        aWhy = aPath + ": " + ec.message();
        return {};
    }
    // The first folder that contains the file decides: a failed check refuses the file without
    // trying the next folder.
    for (const std::string& root : folders) {
        if (!IsInsideFolder(file.string(), root))
            continue;
        if (!fs::is_regular_file(file, ec)) {
            aWhy = file.string() + " is not a file";
            return {};
        }
        if (aWhy = WritableByOthers(file, false); !aWhy.empty())
            return {};
        const fs::path top = fs::canonical(root, ec);
        // Climbs from the file's folder up to and including the plug-in folder. For plugins/a/b.so
        // it checks a, then plugins, and stops. The second condition ends the climb at the root
        // directory, which is its own parent, should top never match.
        for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
            if (aWhy = WritableByOthers(folder, true); !aWhy.empty())
                return {};
            if (folder == top || folder == folder.parent_path())
                break;
        }
        return file.string();
    }
    aWhy = aPath + " is refused: plug-ins are loaded only from";
    for (size_t i = 0; i < folders.size(); ++i)
        aWhy += (i == 0 ? " " : " and ") + folders[i];
    // Names the target when a link or ".." led elsewhere, as the path alone would not explain the
    // refusal.
    if (file.string() != aPath)
        aWhy += " (it leads to " + file.string() + ")";
    return {};
}

const TFilterPluginModule* TLoadedPlugins::Load(const std::string& aPath, std::string& aWhy)
{
    // Admission is repeated on every call, also for a library already open, so a file whose
    // permissions have changed since is refused.
    const std::string path = Admit(aPath, aWhy);
    if (path.empty())
        return nullptr;
    // Held over both the lookup and the opening, so two threads asking for the same path share one
    // module.
    const std::lock_guard guard(lock);
    auto& slot = modules[path];
    if (!slot) {
        TSharedLibrary opened = TSharedLibrary::Open(path, aWhy);
        if (!opened) {
            // The lookup has already inserted an empty slot; removing it leaves no null module
            // behind, and the next call tries again.
            modules.erase(path);
            return nullptr;
        }
        slot.reset(new TFilterPluginModule(path, std::move(opened)));
    }
    // Tested outside the opening branch, so a library without Process stays in the map but is
    // refused with the same reason each time.
    if (!slot->Exports().Process) {
        aWhy = path + " is no filter plug-in: it lacks the export Process";
        return nullptr;
    }
    return slot.get();
}

namespace {

void ScanFolder(TLoadedPlugins& aPlugins, const fs::path& aFolder, bool aTop, std::vector<TFilterPluginEntry>& aList)
{
    std::error_code ec;
    std::vector<fs::path> files;
    // With an error code, a missing or unreadable folder yields no entries instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(aFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // Linked folders are not entered, which keeps a link to a parent folder from recursing
        // without end. Subfolders are scanned during the walk, so their plug-ins come before this
        // folder's own.
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            if (!(aTop && (name == "codecs" || name == "quorvalis")))
                ScanFolder(aPlugins, entry.path(), false, aList);
        } else if (name.size() > 3 && name.ends_with(".so") && !entry.is_directory(ec)) {
            files.push_back(entry.path());
        }
    }
    for (const fs::path& file : files) {
        // The file name stands in for the plug-in's name, so one that fails to load, or has no
        // name, is still listed; Load writes the reason into Failure.
        TFilterPluginEntry entry{file.filename().string(), file.string(), {}, false, {}};
        if (const TFilterPluginModule* module = aPlugins.Load(file.string(), entry.Failure)) {
            if (std::string name = module->Name(); !name.empty())
                entry.Name = std::move(name);
            entry.RealTime = module->RealTime();
            entry.ShortName = module->ShortName();
            if (entry.ShortName.empty())
                entry.ShortName = entry.Name;
        }
        aList.push_back(std::move(entry));
    }
}

}   // namespace

std::vector<TFilterPluginEntry> ScanFilterPluginFolders(TLoadedPlugins& aPlugins)
{
    std::vector<TFilterPluginEntry> list;
    for (const std::string& folder : aPlugins.Folders())
        ScanFolder(aPlugins, folder, true, list);
    return list;
}

std::string FilterPluginVersionText(int32_t aVersion)
{
    // Unsigned, so a top byte of 128 or more does not turn negative. 0x01050000 gives 1 and 5; the
    // low 16 bits are not shown.
    const uint32_t v = uint32_t(aVersion);
    return VersionText(int(v >> 24), int((v >> 16) & 0xFF));
}

// Index -1 is outside the channel switches 0 and 1 that Run sends; this is the engine's last call
// to the plug-in.
TFilterPluginEngine::~TFilterPluginEngine() { SetParameter(-1, -1); }

bool TFilterPluginEngine::Load(TLoadedPlugins& aPlugins, const std::string& aPath, const std::string& aConfigFile,
                               std::string& aWhy)
{
    // An engine keeps its first module: a later call succeeds without looking at the path.
    if (module)
        return true;
    const TFilterPluginModule* loaded = aPlugins.Load(aPath, aWhy);
    if (!loaded)
        return false;
    module = loaded;
    x = loaded->Exports();
    realTime = loaded->RealTime();
    samples = TFilterPluginSamples::Int16;
    // The wider formats need both more than 16 declared bits and Process32. Bits of 24 without
    // Float gives Int32; without Process32 it stays Int16. Calls of Process32 elsewhere rely on
    // this and do not test the pointer.
    if (x.Bits && x.Process32 && x.Bits() > 16)
        samples = x.Float && x.Float() != 0 ? TFilterPluginSamples::Float : TFilterPluginSamples::Int32;
    std::error_code ec;
    fs::create_directories(fs::path(aConfigFile).parent_path(), ec);
    if (ec) {
        aWhy = "the folder of " + aConfigFile + " cannot be made: " + ec.message();
        module = nullptr;
        return false;
    }
    if (x.ConfigFile)
        x.ConfigFile(aConfigFile.c_str());
    return true;
}

const std::string& TFilterPluginEngine::Path() const
{
    // Static, so that the returned reference stays valid when no plug-in is loaded.
    static const std::string none;
    return module ? module->Path() : none;
}

std::string TFilterPluginEngine::Name() const { return ExportedText(x.Name); }

std::string TFilterPluginEngine::ShortName() const { return ExportedText(x.ShortName); }

std::string TFilterPluginEngine::VersionText() const { return FilterPluginVersionText(x.Version ? x.Version() : 0); }

// A missing export or a negative answer counts as no delay.
int32_t TFilterPluginEngine::SampleDelay() const { return x.SampleDelay ? std::max(x.SampleDelay(), 0) : 0; }

void TFilterPluginEngine::SetParameter(int32_t aIndex, int32_t aValue) const
{
    if (x.SetParameter)
        x.SetParameter(aIndex, aValue);
}

int32_t TFilterPluginEngine::GetParameter(int32_t aIndex) const { return x.GetParameter ? x.GetParameter(aIndex) : 0; }

std::optional<bool> TFilterPluginEngine::Config(uintptr_t aWindow) const
{
    // No value means that the plug-in has no such export, which differs from false, its answer of
    // 0.
    if (!x.Config)
        return std::nullopt;
    return x.Config(aWindow) != 0;
}

bool TFilterPluginEngine::ConfigRT(uintptr_t aWindow) const
{
    if (x.ConfigRT)
        x.ConfigRT(aWindow);
    else if (x.Config)
        x.Config(aWindow);
    // Tells whether there is a setup at all, not what the plug-in answered.
    return HasSetup();
}

void TFilterPluginEngine::ConfigRTClose() const
{
    if (x.ConfigRTClose)
        x.ConfigRTClose();
}

void TFilterPluginEngine::SetTexts(std::string aProcessing, std::string aScanning)
{
    processingText = std::move(aProcessing);
    scanningText = std::move(aScanning);
}

// False asks the caller to stop; the plug-in says so by answering 0.
bool TFilterPluginEngine::CallProcess(void* aBuffer, int32_t aFrames) const
{
    if (samples != TFilterPluginSamples::Int16)
        return x.Process32(aBuffer, aFrames) != 0;
    return x.Process && x.Process(static_cast<int16_t*>(aBuffer), aFrames) != 0;
}

TTaskResult TFilterPluginEngine::ScanPasses(TFilterRun& aRun, int32_t aRate, bool aStereo, int64_t aDocumentEnd) const
{
    const TFrameRange range = aRun.Range();
    // Scan takes 16-bit samples; a 32-bit plug-in without Scan32 gets those.
    const bool wide = samples != TFilterPluginSamples::Int16 && x.Scan32;
    TPluginBlock block(wide ? samples : TFilterPluginSamples::Int16);
    // NeedScan is asked again after each pass, so a plug-in can demand several. The caller must
    // have checked that the export exists.
    while (!aRun.Stopped() && x.NeedScan() != 0) {
        if (!x.BeginScan || x.BeginScan(aRate, StereoFlag(aStereo), RangeFrames(aRun)) != 0) {
            aRun.ReportProgress({}, range.Start);
            for (int64_t p = range.Start; p <= range.End; p += BlockFrames) {
                if (!aRun.ReportProgress(scanningText, p))
                    break;
                // The range's end is inclusive, hence the 1: when p equals range.End, one frame is
                // left.
                const int32_t n = int32_t(std::min<int64_t>(BlockFrames, range.End - p + 1));
                block.Fill(aRun, p, n, aStereo, aDocumentEnd);
                const bool go = wide ? x.Scan32(block.Data(), n) != 0
                                     : x.Scan && x.Scan(static_cast<int16_t*>(block.Data()), n) != 0;
                if (!go) {
                    aRun.Fail(x.Scan || wide ? "the plug-in stopped its analysis"
                                             : "the plug-in lacks the export Scan");
                    break;
                }
            }
        }
        // Called after a refused, cancelled or failed pass as well, so each BeginScan is matched
        // by an EndScan.
        if (x.EndScan && x.EndScan() == 0)
            aRun.Fail("the plug-in stopped at the end of its analysis");
    }
    return aRun.Result();
}

TTaskResult TFilterPluginEngine::Run(TFilterRun& aRun, int32_t aRate, bool aStereo, int64_t aDocumentLength) const
{
    if (!module)
        return TTaskResult::Failed("no plug-in is loaded");
    const TFrameRange range = aRun.Range();
    // Exclusive, and at least one past the range, so that a document length given too small cannot
    // turn frames of the range into silence.
    const int64_t documentEnd = std::max(aDocumentLength, range.End + 1);
    // Sent before the analysis, so that the plug-in knows the chosen channels in both phases.
    SetParameter(0, aRun.Channels().Enabled[0] ? 1 : 0);
    SetParameter(1, aRun.Channels().Enabled[1] ? 1 : 0);
    if (x.NeedScan) {
        // Leaves before BeginProcess, so EndProcess is not called either.
        if (TTaskResult scanned = ScanPasses(aRun, aRate, aStereo, documentEnd); scanned != TTaskOutcome::Done)
            return scanned;
    }

    TTaskResult result = TTaskResult::Done();
    if (x.BeginProcess && x.BeginProcess(aRate, StereoFlag(aStereo), RangeFrames(aRun)) == 0) {
        result = TTaskResult::Failed("the plug-in refused to begin processing");
    } else {
        aRun.ReportProgress({}, range.Start);
        // Asked only after BeginProcess, when the plug-in has been told the rate.
        const int64_t delay = SampleDelay();
        TPluginBlock block(samples);
        // Both callbacks share one block: the first fills it and lets the plug-in overwrite it,
        // the second hands out the results, which last only until the next filling.
        const bool taken = aRun.ProcessDelayedBlocks(
            processingText, delay, BlockFrames,
            [&](int64_t aFirst, int64_t aCount) {
                block.Fill(aRun, aFirst, int32_t(aCount), aStereo, documentEnd);
                return CallProcess(block.Data(), int32_t(aCount));
            },
            [&block](int64_t aIndex) { return block.Get(int32_t(aIndex)); });
        if (!taken)
            aRun.Fail("the plug-in stopped processing");
        result = aRun.Result();
    }
    // The call comes before the test of result, so EndProcess runs after a failure too, while an
    // earlier failure keeps its own message.
    if (x.EndProcess && x.EndProcess() == 0 && result == TTaskOutcome::Done)
        result = TTaskResult::Failed("the plug-in could not finish processing");
    return result;
}

void TFilterPluginEngine::BeginProcess(int32_t aRate, bool aStereo)
{
    liveFailure.clear();
    // LiveFrames in place of a length marks live use. A refusal is only recorded, and a new start
    // clears the one before.
    if (x.BeginProcess && x.BeginProcess(aRate, StereoFlag(aStereo), LiveFrames) == 0)
        liveFailure = "the plug-in refused to begin processing";
}

void TFilterPluginEngine::EndProcess() const
{
    if (x.EndProcess)
        x.EndProcess();
}

void TFilterPluginEngine::ProcessBlock(std::span<TStereoSample> aFrames, bool aStereo)
{
    // Keeps the first refusal only; later blocks do not replace its text.
    const auto refused = [this](int32_t aAnswer) {
        if (aAnswer == 0 && liveFailure.empty())
            liveFailure = "the plug-in stopped processing";
    };
    const auto count = int32_t(aFrames.size());
    auto* bytes = reinterpret_cast<std::byte*>(aFrames.data());
    switch (module ? samples : TFilterPluginSamples::Int16) {
    case TFilterPluginSamples::Float:
        refused(x.Process32(aFrames.data(), count));
        return;
    case TFilterPluginSamples::Int32:
        // In place: each value keeps its four bytes.
        for (TStereoSample& f : aFrames) {
            const std::array<int32_t, 2> v{SampleToInt(f.Left), aStereo ? SampleToInt(f.Right) : 0};
            std::memcpy(&f, v.data(), 8);
        }
        refused(x.Process32(bytes, count));
        // Done even after a refusal, because the frames hold integers until they are converted
        // back. In mono the left result goes to both sides.
        for (TStereoSample& f : aFrames) {
            std::array<int32_t, 2> v{};
            std::memcpy(v.data(), &f, 8);
            f = {IntToSample(v[0]), aStereo ? IntToSample(v[1]) : IntToSample(v[0])};
        }
        return;
    case TFilterPluginSamples::Int16:
        break;
    }
    // Without a plug-in the output is silence, not the unprocessed input.
    if (!module) {
        std::fill(aFrames.begin(), aFrames.end(), TStereoSample{0, 0});
        return;
    }
    // Packed at the front, two 16-bit values per frame; each frame is read before its slot is
    // written, and unpacked from the last frame back so no packed frame is overwritten unread.
    for (int32_t i = 0; i < count; ++i) {
        const TStereoSample f = aFrames[size_t(i)];
        const std::array<int16_t, 2> v{SampleToSmallInt(f.Left), aStereo ? SampleToSmallInt(f.Right) : int16_t(0)};
        std::memcpy(bytes + 4 * size_t(i), v.data(), 4);
    }
    refused(x.Process(reinterpret_cast<int16_t*>(bytes), count));
    // Going forward, unpacking frame 0 into bytes 0 to 7 would destroy packed frame 1 at bytes 4
    // to 7.
    for (int32_t i = count - 1; i >= 0; --i) {
        std::array<int16_t, 2> v{};
        std::memcpy(v.data(), bytes + 4 * size_t(i), 4);
        aFrames[size_t(i)] = {SmallIntToSample(v[0]), SmallIntToSample(aStereo ? v[1] : v[0])};
    }
}

void TFilterPluginEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    // The buffer only grows, so blocks no longer than the longest so far need no allocation.
    if (monoBuffer.size() < aSamples.size())
        monoBuffer.resize(aSamples.size());
    for (size_t i = 0; i < aSamples.size(); ++i)
        monoBuffer[i] = {aSamples[i], aSamples[i]};
    // The sample goes in on both sides and as stereo, so the right one is not zeroed; the left
    // result is taken back. The span is cut to this block, as the buffer may be longer.
    ProcessBlock(std::span(monoBuffer.data(), aSamples.size()), true);
    for (size_t i = 0; i < aSamples.size(); ++i)
        aSamples[i] = monoBuffer[i].Left;
}
