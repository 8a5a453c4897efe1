#pragma once
// The LV2 plug-ins the tests run: whether the host has them, their parameters by name, and the
// raw float files that sox writes of what lv2apply made.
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

// A file of 32-bit floats in the machine's byte order.
std::vector<float> ReadRawFloats(const std::string& aFile);
