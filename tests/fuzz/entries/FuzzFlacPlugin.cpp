#include "FuzzInput.h"

#include "audiofiles/CodecPluginBinding.h"

#include <dlfcn.h>

namespace {

// The program loads a plug-in's libraries to check its description and lets them go again, and
// loads the decoder anew for every file. libFuzzer cannot follow an instrumented library out of
// the process: before each input it clears the coverage counters that the library announced when
// it came in, in memory that is gone with the library. Pinned (never unloaded) from before the
// program's first look, both stay in for the whole run. Should one not load, the plug-in's
// refusal of every input tells why.
bool PinFlacLibraries()
{
    const std::string description = CodecPluginFolders().front() + "flac/flac.plu";
    for (const char* key : {"Decoder", "Encoder"}) {
        std::string why;
        if (const std::string path = CodecPluginLibraryPath(description, key, why); !path.empty())
            ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    }
    return true;
}

}   // namespace

// Opens the input as a ".flac" file: the codec plug-in path, through the FLAC plug-in the build
// puts in the program folder (its decoder library runs in this process).
TFuzzResult FuzzFlacPlugin(std::span<const uint8_t> aData)
{
    [[maybe_unused]] static const bool pinned = PinFlacLibraries();
    return FuzzAudioFile(aData, "input.flac");
}
