/*
 * Runs an LV2 effect on stereo frames, live in blocks or offline over a range. Open must succeed
 * before audio can pass; live use then goes through BeginProcess, the block methods and
 * EndProcess, while Run does its own activation and delay handling. Both ways meet in
 * ProcessBlock, which copies interleaved frames into per-port buffers and back. The two engine
 * builders at the end carry an effect as URI and state text, and open a new instance for each run.
 */
#include "filterengines/vst/ArvFilterPluginVSTEngine.h"

#include "filterengines/base/FilterDocumentWork.h"
#include "filterengines/vst/ArvFilterPluginVSTState.h"
#include "platform/Lv2Host.h"

#include <algorithm>

const TLv2Host& ProgramLv2Host()
{
    // Built on the first call and shared by all later callers until the program ends.
    static const TLv2Host host;
    return host;
}

std::string EffectFileName(const std::string& aUri)
{
    // Trailing separators go first, otherwise the part after the last one would be empty:
    // "urn:demo:amp/" becomes "urn:demo:amp" and then "amp".
    std::string_view rest(aUri);
    while (!rest.empty() && (rest.back() == '/' || rest.back() == '#'))
        rest.remove_suffix(1);
    const size_t cut = rest.find_last_of("/#:");
    return std::string(cut == std::string_view::npos ? rest : rest.substr(cut + 1));
}

TVstPluginEngine::TVstPluginEngine() = default;

TVstPluginEngine::~TVstPluginEngine() = default;

// A failed open leaves no effect, even if one was open before, while uri and delay keep their
// earlier values.
bool TVstPluginEngine::Open(const TLv2Host& aHost, const std::string& aUri, int32_t aRate, std::string& aWhy)
{
    TLv2Host::TError error = TLv2Host::TError::None;
    effect = aHost.Open(aUri, aRate, error, aWhy);
    if (!effect)
        return false;
    uri = aUri;
    delay = int32_t(effect->InitialDelay());
    return true;
}

bool TVstPluginEngine::SetSampleRate(int32_t aRate, std::string& aWhy)
{
    // A rate of zero or less counts as success with an open effect and leaves its rate alone.
    // Without an effect the answer is false and aWhy stays as it was.
    if (!effect || aRate <= 0)
        return effect != nullptr;
    if (!effect->SetSampleRate(aRate, aWhy))
        return false;
    delay = int32_t(effect->InitialDelay());
    return true;
}

std::string TVstPluginEngine::Name() const
{
    constexpr size_t shortest = 5;
    std::string name = std::string(VstNamePrefix) + (effect ? effect->ProductString() : std::string());
    // The length tested includes the prefix, so a missing or very short product name falls back to
    // the effect's name, and if that is too short as well, to the end of the URI.
    if (name.size() < shortest)
        name = ShortName();
    if (name.size() < shortest)
        name = std::string(VstNamePrefix) + EffectFileName(uri);
    return name;
}

std::string TVstPluginEngine::ShortName() const
{
    const std::string name = effect ? effect->EffectName() : std::string();
    return std::string(VstNamePrefix) + (name.empty() ? EffectFileName(uri) : name);
}

void TVstPluginEngine::BeginProcess()
{
    if (!effect)
        return;
    effect->Resume();
    delay = int32_t(effect->InitialDelay());
}

void TVstPluginEngine::EndProcess()
{
    if (effect)
        effect->Suspend();
}

// Needs an open effect. Capacity only grows: after a block of 1024 frames, one of 512 reuses the
// buffers, while 2048 or a changed port count rebuilds them. The pointer lists must be refilled at
// the same time, because assigning the vectors can move their storage.
void TVstPluginEngine::EnsureBuffers(int64_t aFrames)
{
    if (aFrames <= blockFrames && inputs.size() == size_t(effect->NumInputs()) &&
        outputs.size() == size_t(effect->NumOutputs()))
        return;
    blockFrames = std::max(blockFrames, aFrames);
    inputs.assign(size_t(effect->NumInputs()), std::vector<float>(size_t(blockFrames)));
    outputs.assign(size_t(effect->NumOutputs()), std::vector<float>(size_t(blockFrames)));
    inputPointers.clear();
    outputPointers.clear();
    for (const auto& buffer : inputs)
        inputPointers.push_back(buffer.data());
    for (auto& buffer : outputs)
        outputPointers.push_back(buffer.data());
}

bool TVstPluginEngine::ProcessBlock(std::span<TStereoSample> aFrames, bool aStereo)
{
    if (!effect || aFrames.empty())
        return effect != nullptr;
    const auto count = int64_t(aFrames.size());
    EnsureBuffers(count);
    const int channels = aStereo ? 2 : 1;
    for (size_t j = 0; j < inputs.size(); ++j) {
        float* to = inputs[j].data();
        // In mono just the first input gets signal. The remaining inputs are zeroed for each
        // block, since the buffers are reused and would otherwise still hold older samples.
        if (int(j) < channels)
            for (int64_t i = 0; i < count; ++i)
                to[i] = j == 0 ? aFrames[size_t(i)].Left : aFrames[size_t(i)].Right;
        else
            std::fill(to, to + count, 0.0f);
    }
    // Results are copied back after this check, so a refused block leaves the caller's frames
    // unchanged.
    if (!effect->Process(inputPointers, outputPointers, count))
        return false;
    for (int64_t i = 0; i < count; ++i) {
        TStereoSample& frame = aFrames[size_t(i)];
        if (!outputs.empty())
            frame.Left = outputs[0][size_t(i)];
        // With a single output the right channel takes frame.Left, which by now holds the
        // processed value, so the left assignment has to come first.
        if (channels == 2)
            frame.Right = outputs.size() > 1 ? outputs[1][size_t(i)] : frame.Left;
    }
    return true;
}

void TVstPluginEngine::ProcessMonoBlock(std::span<float> aSamples)
{
    if (monoFrames.size() < aSamples.size())
        monoFrames.resize(aSamples.size());
    for (size_t i = 0; i < aSamples.size(); ++i)
        monoFrames[i] = {aSamples[i], aSamples[i]};
    // monoFrames may be longer than this block after an earlier, larger one, so the span is cut to
    // the current length.
    const std::span<TStereoSample> frames(monoFrames.data(), aSamples.size());
    if (!ProcessBlock(frames, false))
        return;
    for (size_t i = 0; i < aSamples.size(); ++i)
        aSamples[i] = frames[i].Left;
}

TTaskResult TVstPluginEngine::Run(TFilterRun& aRun, int32_t aRate, bool aStereo, int64_t aDocumentLength,
                                  std::string_view aText)
{
    if (!effect)
        return TTaskResult::Failed("no effect is open");
    if (std::string why; !SetSampleRate(aRate, why))
        return TTaskResult::Failed(why);
    // Activation clears what the effect kept from earlier blocks, so the range starts afresh.
    effect->Suspend();
    effect->Resume();
    delay = int32_t(effect->InitialDelay());
    const TFrameRange range = aRun.Range();
    // Frames past this end are fed as zeros, which lets a delayed tail come out. With a document
    // of 1000 frames, index 1000 and above read as silence; a range ending earlier is followed by
    // the real frames. The maximum keeps the whole range readable if the given length is too
    // small.
    const int64_t documentEnd = std::max(aDocumentLength, range.End + 1);
    std::vector<TStereoSample> block(static_cast<size_t>(OfflineBlockFrames));
    aRun.ReportProgress({}, range.Start);
    // The two callbacks share block: the first fills it and processes it in place, the second
    // hands out the results by index. The delay is passed by value, so it has to be read again
    // after Resume above.
    const bool taken = aRun.ProcessDelayedBlocks(
        aText, delay, OfflineBlockFrames,
        [&](int64_t aFirst, int64_t aCount) {
            for (int64_t j = 0; j < aCount; ++j)
                block[size_t(j)] = aFirst + j < documentEnd ? aRun.ReadFrame(aFirst + j) : TStereoSample{0, 0};
            return ProcessBlock(std::span(block.data(), size_t(aCount)), aStereo);
        },
        [&block](int64_t aIndex) { return block[size_t(aIndex)]; });
    if (!taken)
        aRun.Fail("the effect refused its buffers");
    effect->Suspend();
    return aRun.Result();
}

TFilterEngine VstStateEngine(std::string aUri, std::string aState, int32_t aRate, bool aStereo, std::string aText)
{
    return WholeDocument([uri = std::move(aUri), state = std::move(aState), aRate, aStereo,
                          text = std::move(aText)](TFilterRun& aRun, int64_t aDocumentLength) {
        TVstPluginEngine run;
        std::string why;
        // The order matters: Effect() is dereferenced only once Open has succeeded.
        if (!run.Open(ProgramLv2Host(), uri, aRate, why) || !run.Effect()->SetChunk(state, why))
            return TTaskResult::Failed(why);
        return run.Run(aRun, aRate, aStereo, aDocumentLength, text);
    });
}

TFilterEngine StoredVstEngine(const std::string& aUri, int32_t aRate, bool aStereo, const std::string& aText,
                              std::string& aWhy)
{
    // This instance serves just to load the user's stored state and read it back as a chunk. The
    // returned engine keeps that copy, so settings changed later do not reach it. On failure the
    // engine returned is empty, and callers must test for that.
    TVstPluginEngine stored;
    if (!stored.Open(ProgramLv2Host(), aUri, aRate, aWhy))
        return {};
    // A refused state would run the effect on settings the user never chose.
    if (!TVstStateFiles::ForUser(aUri).Load(*stored.Effect(), true, false, aWhy))
        return {};
    return VstStateEngine(aUri, stored.Effect()->GetChunk(), aRate, aStereo, aText);
}
