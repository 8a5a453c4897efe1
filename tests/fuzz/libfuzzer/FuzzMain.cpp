// One libFuzzer program per target: ARV_FUZZ_TARGET names the entry function it drives.
// A broken promise is a finding like a crash, so it aborts with its text.
#include "FuzzEntries.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A fuzzing run closes the target's stderr (-close_fd_mask) against the parsers' chatter, and the
// text would be lost with it: the file ARV_FUZZ_FINDING names, when set, keeps it too.
[[noreturn]] void Abort(const std::string& aText)
{
    std::fprintf(stderr, "%s\n", aText.c_str());
    if (const char* keep = std::getenv("ARV_FUZZ_FINDING"); keep && *keep)
        if (std::FILE* file = std::fopen(keep, "w")) {
            std::fprintf(file, "%s\n", aText.c_str());
            std::fclose(file);
        }
    std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const TFuzzTarget* const target = FindFuzzTarget(ARV_FUZZ_TARGET);
    if (!target)
        Abort(std::string("no fuzz target named ") + ARV_FUZZ_TARGET);
    const TFuzzResult result = target->Entry(std::span(aData, aSize));
    if (result.Kind == TFuzzResult::TKind::Broken)
        Abort(std::string(target->Name) + ": " + result.Text);
    return 0;
}
