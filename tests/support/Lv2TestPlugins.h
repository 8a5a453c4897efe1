#pragma once
// The LV2 plug-ins the tests run: whether the host has them, their parameters by name, and the
// raw float files that sox writes of what lv2apply made.
#include "support/Tools.h"

#include <initializer_list>
#include <string>
#include <vector>

class TLv2Effect;
class TLv2Host;

// The plug-ins named that the host does not find, joined by " and ".
std::string MissingLv2Plugins(const TLv2Host& aHost, std::initializer_list<const char*> aUris);

#define ARV_SKIP_UNLESS_LV2_PLUGINS(host, ...)                                                                         \
    if (const std::string missingPlugins = MissingLv2Plugins(host, {__VA_ARGS__}); missingPlugins.empty()) {           \
    } else                                                                                                             \
        GTEST_SKIP() << missingPlugins << " not installed (scripts/setup installs swh-lv2, mda-lv2, lv2-examples)"

// The index of the parameter Name; a failure of the test and 0 when there is none.
int Lv2ParamIndex(const TLv2Effect& aEffect, const std::string& aName);

// A control port's value as the effect's parameter list takes it and as lv2apply does.
struct TLv2Control {
    const char* Name;     // as the parameter list shows it
    const char* Symbol;   // for lv2apply
    float Normalised;
    const char* Value;   // the same value in the port's own range
};

// Sets Controls on Effect and runs lv2apply with the same values on the sound file In into Out.
TToolResult ApplyLv2Controls(TLv2Effect& aEffect, const char* aUri, const std::vector<TLv2Control>& aControls,
                             const std::string& aIn, const std::string& aOut);

// A file of 32-bit floats in the machine's byte order.
std::vector<float> ReadRawFloats(const std::string& aFile);
