#pragma once
// The test plug-ins (tests/filterplugins) put where the program loads plug-ins from: the user's
// plug-in folder of the test home. A copy stays once made: the program never unloads a
// library, so a loaded file must not be overwritten.
#include "filterengines/plugin/ArvFilterPluginEngine.h"
#include "foundation/ArvCfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

inline std::string TestPluginBuilt(const std::string& aName)
{
    return GetProgramFolder() + "testplugins/" + aName + ".so";
}

inline std::string UserPluginFolder() { return FilterPluginFolders().at(1); }

// The path of test plug-in Name in the user's plug-in folder (in Sub, when given).
inline std::string InstallTestPlugin(const std::string& aName, const std::string& aSub = {})
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(UserPluginFolder()) / aSub;
    const fs::path target = folder / (aName + ".so");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::exists(target))
        fs::copy_file(TestPluginBuilt(aName), target, ec);
    EXPECT_FALSE(ec) << ec.message();
    fs::permissions(target,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    ec);
    return target.string();
}

// A test gain (testgain16, testgainfloat, testpseudostereo) at Path as it was first loaded: unity
// gain, taking every block, channels apart. Its library stays loaded for the rest of the process
// and keeps its parameters, so a test that starts from these puts them there itself.
inline void ResetTestGain(const std::string& aPath)
{
    std::string why;
    const TFilterPluginModule* gain = TLoadedPlugins::Instance().Load(aPath, why);
    ASSERT_NE(gain, nullptr) << why;
    for (const auto& [index, value] : {std::pair{2, 1000}, std::pair{3, 0}, std::pair{4, 0}})
        gain->Exports().SetParameter(index, value);
}

// The catalogue reads the plug-in folders once per process, at the first use by any test of the
// program. A test file whose tests look for a test plug-in in the catalogue puts it there before
// the first test runs, through this environment: then the tests find it whether the program runs
// one suite or all of them.
class TTestPluginsInstalled : public testing::Environment {
public:
    explicit TTestPluginsInstalled(std::vector<std::string> aNames) : names(std::move(aNames)) {}
    void SetUp() override
    {
        for (const std::string& name : names)
            InstallTestPlugin(name);
    }

private:
    std::vector<std::string> names;
};

// Registers the environment above for Names; meant for a constant at namespace scope.
inline testing::Environment* InstallTestPluginsFirst(std::vector<std::string> aNames)
{
    return testing::AddGlobalTestEnvironment(new TTestPluginsInstalled(std::move(aNames)));
}
