#pragma once
// One LV2 effect without a window: opened by its URI, run offline over a range with its latency
// compensated, and handed playback blocks for live use. It is used by one thread at a time.
#include "dsp/StereoSample.h"
#include "filterengines/base/ArvFilterFormRun.h"
#include "filterengines/base/FilterEngine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TLv2Effect;
class TLv2Host;

// The catalogue and the live lists name every effect with this prefix before its name.
inline constexpr std::string_view VstNamePrefix = "VST:";

// The host the program opens its effects with, reading the installed descriptions on first use.
const TLv2Host& ProgramLv2Host();

// The last segment of an effect's URI, which stands where a library's file name would.
std::string EffectFileName(const std::string& aUri);

class TVstPluginEngine {
public:
    static constexpr int64_t OfflineBlockFrames = 2048;

    TVstPluginEngine();
    ~TVstPluginEngine();
    TVstPluginEngine(const TVstPluginEngine&) = delete;
    TVstPluginEngine& operator=(const TVstPluginEngine&) = delete;

    // Opens the effect Uri at Rate; false with Why when the host does not offer it or it cannot
    // be created.
    bool Open(const TLv2Host& aHost, const std::string& aUri, int32_t aRate, std::string& aWhy);
    bool Loaded() const { return effect != nullptr; }
    TLv2Effect* Effect() const { return effect.get(); }
    const std::string& Uri() const { return uri; }

    // The effect is made anew at Rate with its settings kept; false with Why when it cannot be.
    bool SetSampleRate(int32_t aRate, std::string& aWhy);
    // The latency in frames as last asked of the effect, never negative.
    int32_t Delay() const { return delay; }

    // "VST:" with the effect's product text, else the short name, else the URI's last segment.
    std::string Name() const;
    // "VST:" with the effect's name, else the URI's last segment.
    std::string ShortName() const;

    // Live use: BeginProcess when playback starts, a block for each block played, EndProcess
    // when it stops.
    void BeginProcess();
    void EndProcess();
    // Frames in place: in a stereo document both channels, in a mono one the left. An effect
    // with fewer outputs than the document has channels writes its first output to the others.
    // False, frames unchanged, without an effect or when it refuses the buffers.
    bool ProcessBlock(std::span<TStereoSample> aFrames, bool aStereo);
    // Mono samples in place through the stereo path.
    void ProcessMonoBlock(std::span<float> aSamples);

    // The run's range, read in blocks that end at its last frame, then as many following frames
    // of the document (silence past its end) as the latency delays the sound; the effect runs on
    // exactly the frames read, and each output frame goes back to where its input came from.
    TTaskResult Run(TFilterRun& aRun, int32_t aRate, bool aStereo, int64_t aDocumentLength, std::string_view aText);

private:
    // Per-channel buffers of at least Frames; they only grow.
    void EnsureBuffers(int64_t aFrames);

    std::unique_ptr<TLv2Effect> effect;
    std::string uri;
    int32_t delay = 0;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    int64_t blockFrames = 0;
    std::vector<TStereoSample> monoFrames;
};

// The effect Uri run without a window in State (the effect's chunk), for a document of Rate and
// Stereo: each run makes the effect anew on the run's own thread and frees it at its end, so runs
// at the same time share nothing. Text is the progress text.
TFilterEngine VstStateEngine(std::string aUri, std::string aState, int32_t aRate, bool aStereo, std::string aText);
// The same in the program and state stored for the user, as the effect's window restores them; none
// with Why when the effect does not open or its stored state is refused. Made on any thread.
TFilterEngine StoredVstEngine(const std::string& aUri, int32_t aRate, bool aStereo, const std::string& aText,
                              std::string& aWhy);
