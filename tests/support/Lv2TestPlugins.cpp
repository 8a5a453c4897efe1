/*
 * Sets the same control values in the host's effect and in lv2apply, so that a test can compare
 * the two results. Names are looked up in the lists the host and the effect give.
 */
#include "support/Lv2TestPlugins.h"

#include "platform/Lv2Host.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

std::string MissingLv2Plugins(const TLv2Host& aHost, std::initializer_list<const char*> aUris)
{
    const auto list = aHost.Effects();
    std::string missing;
    // Held as a std::string so that the comparison is by text, not by pointer.
    for (const std::string uri : aUris)
        if (std::none_of(list.begin(), list.end(), [&](const TLv2EffectEntry& e) { return e.Uri == uri; }))
            missing += (missing.empty() ? "" : " and ") + uri;
    return missing;
}

int Lv2ParamIndex(const TLv2Effect& aEffect, const std::string& aName)
{
    for (int i = 0; i < aEffect.NumParams(); ++i)
        if (aEffect.ParamName(i) == aName)
            return i;
    ADD_FAILURE() << "no parameter " << aName;
    return 0;
}

TToolResult ApplyLv2Controls(TLv2Effect& aEffect, const char* aUri, const std::vector<TLv2Control>& aControls,
                             const std::string& aIn, const std::string& aOut)
{
    std::vector<std::string> args = {"-i", aIn, "-o", aOut};
    for (const TLv2Control& control : aControls) {
        // The effect takes the normalised value, the tool the text in the port's own range; both
        // must mean the same setting.
        aEffect.SetParam(Lv2ParamIndex(aEffect, control.Name), control.Normalised);
        args.insert(args.end(), {"-c", control.Symbol, control.Value});
    }
    args.push_back(aUri);
    return RunTool("lv2apply", args);
}

std::vector<float> ReadRawFloats(const std::string& aFile)
{
    const std::string bytes = ReadFileBytes(aFile);
    // Whole floats only: 10 bytes give 2 samples.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
