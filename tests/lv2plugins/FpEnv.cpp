// An LV2 effect that upsets the floating-point environment in every call the host makes into it
// (rounding upward, flush-to-zero and denormals-are-zero on, the division-by-zero trap unmasked)
// and tells what it found when its run began: the first output frame of each run is 1 for a
// rounding other than to nearest, + 2 for flush-to-zero or denormals-are-zero, + 4 for an
// unmasked exception; the other frames copy the input.
#include <lv2/core/lv2.h>

#include <cfenv>
#include <cstdint>
#include <xmmintrin.h>

namespace {

constexpr unsigned FlushBits = 0x8040;        // flush-to-zero, denormals-are-zero
constexpr unsigned ExceptionMasks = 0x1f80;   // the six exception masks
constexpr unsigned DivideByZeroMask = 0x0200;

void Upset()
{
    std::fesetround(FE_UPWARD);
    _mm_setcsr((_mm_getcsr() | FlushBits) & ~DivideByZeroMask);
}

float Found()
{
    const unsigned csr = _mm_getcsr();
    return float((std::fegetround() != FE_TONEAREST ? 1 : 0) + ((csr & FlushBits) != 0 ? 2 : 0) +
                 ((csr & ExceptionMasks) != ExceptionMasks ? 4 : 0));
}

struct TPlugin {
    const float* In = nullptr;
    float* Out = nullptr;
};

LV2_Handle Instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    Upset();
    return new TPlugin;
}

void ConnectPort(LV2_Handle aHandle, uint32_t aPort, void* aData)
{
    auto* plugin = static_cast<TPlugin*>(aHandle);
    if (aPort == 0)
        plugin->In = static_cast<const float*>(aData);
    else
        plugin->Out = static_cast<float*>(aData);
    Upset();
}

void Activate(LV2_Handle) { Upset(); }

void Run(LV2_Handle aHandle, uint32_t aFrames)
{
    const float found = Found();
    auto* plugin = static_cast<TPlugin*>(aHandle);
    for (uint32_t i = 0; i < aFrames; ++i)
        plugin->Out[i] = i == 0 ? found : plugin->In[i];
    Upset();
}

void Deactivate(LV2_Handle) { Upset(); }

void Cleanup(LV2_Handle aHandle)
{
    delete static_cast<TPlugin*>(aHandle);
    Upset();
}

const void* ExtensionData(const char*)
{
    Upset();
    return nullptr;
}

const LV2_Descriptor Descriptor = {
    "urn:aurivestra:test:fpenv", Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData};

}   // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t aIndex) { return aIndex == 0 ? &Descriptor : nullptr; }
