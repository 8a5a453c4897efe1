#include "platform/TimeStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

using RubberBand::RubberBandStretcher;

namespace {
constexpr size_t MaxProcess = 1024;

// The four qualities, all on the finer engine. Preview (what playback uses live) and good (the
// default) take its short window with the plain pitch method: the one setting found to keep
// steady tones, low ones beside louder high ones included, within a cent at every ratio from 0.5
// to 2, at less cost than the faster engine. The faster engine detunes such tones by tens of
// cents and leaves shifts of a few cents out; the short window with either of the other pitch
// methods detunes low tones too. Better and best take the standard window, the plain and then the
// finer pitch method: exact on a lone steady tone, they may pull a low tone beside a louder high
// one by some cents, as the kit's own program does.
RubberBandStretcher::Options QualityOptions(int aQuality)
{
    RubberBandStretcher::Options o = RubberBandStretcher::OptionProcessRealTime |
                                     RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionEngineFiner;
    switch (aQuality) {
    case 2:
        return o | RubberBandStretcher::OptionPitchHighSpeed;
    case 3:
        return o | RubberBandStretcher::OptionPitchHighQuality;
    default:
        return o | RubberBandStretcher::OptionWindowShort | RubberBandStretcher::OptionPitchHighSpeed;
    }
}
}   // namespace

struct TTimeStretch::TImpl {
    RubberBandStretcher stretcher;
    size_t toDrop = 0;   // output samples of the kit's start delay still to discard
    std::array<float, MaxProcess> scratch{};

    TImpl(int aRate, double aRatio, int aQuality) : stretcher(size_t(aRate), 1, QualityOptions(aQuality), 1.0, aRatio)
    {
        stretcher.setMaxProcessSize(MaxProcess);
        // The kit wants a lead of silence; its output then starts that much late.
        size_t pad = stretcher.getPreferredStartPad();
        scratch.fill(0.0f);
        while (pad > 0) {
            const size_t n = std::min(pad, MaxProcess);
            const float* in = scratch.data();
            stretcher.process(&in, n, false);
            pad -= n;
        }
        toDrop = stretcher.getStartDelay();
        Drop();
    }
    void Drop()
    {
        while (toDrop > 0 && stretcher.available() > 0) {
            float* out = scratch.data();
            toDrop -= stretcher.retrieve(&out, std::min({toDrop, size_t(stretcher.available()), MaxProcess}));
        }
    }
};

TTimeStretch::TTimeStretch(std::unique_ptr<TImpl> aImpl) : impl(std::move(aImpl)) {}
TTimeStretch::~TTimeStretch() = default;

std::unique_ptr<TTimeStretch> TTimeStretch::Create(int aRate, double aPitchRatio, int aQuality, std::string& aWhy)
{
    try {
        return std::unique_ptr<TTimeStretch>(new TTimeStretch(std::make_unique<TImpl>(aRate, aPitchRatio, aQuality)));
    } catch (const std::exception& e) {
        aWhy = std::string("the time-stretch kit could not start: ") + e.what();
    }
    return nullptr;
}

void TTimeStretch::Process(std::span<const float> aInput)
{
    while (!aInput.empty()) {
        const size_t n = std::min(aInput.size(), MaxProcess);
        const float* in = aInput.data();
        impl->stretcher.process(&in, n, false);
        aInput = aInput.subspan(n);
        impl->Drop();
    }
}

size_t TTimeStretch::Available() const
{
    const int n = impl->stretcher.available();
    return impl->toDrop > 0 || n < 0 ? 0 : size_t(n);
}

size_t TTimeStretch::Retrieve(std::span<float> aOutput)
{
    const size_t n = std::min(aOutput.size(), Available());
    if (n == 0)
        return 0;
    float* out = aOutput.data();
    return impl->stretcher.retrieve(&out, n);
}
