// One libFuzzer program per target: ARV_FUZZ_TARGET names the entry function it drives.
// A broken promise is a finding like a crash, so it aborts with its text.
#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const TFuzzTarget* const target = FindFuzzTarget(ARV_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s\n", ARV_FUZZ_TARGET);
        std::abort();
    }
    const TFuzzResult result = target->Entry(std::span(aData, aSize));
    if (result.Kind == TFuzzResult::TKind::Broken) {
        std::fprintf(stderr, "%s: %s\n", target->Name, result.Text.c_str());
        std::abort();
    }
    return 0;
}
