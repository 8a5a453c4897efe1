#include "foundation/ArvShutdownComputer.h"

#include "foundation/ArvCfg.h"
#include "support/Patience.h"
#include "support/TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

}   // namespace

// The settings' command is a program with its arguments, never a shell line: quoted words stay
// one argument and a shell's separators are plain text. It runs once, detached.
TEST(ArvShutdownComputer, RunsTheConfiguredCommandOnceWithItsArgumentsAsTheyStand)
{
    const TTempDir dir;
    const std::string log = dir.File("calls.log");
    const std::string script = dir.File("power off.sh");
    WriteFileBytes(script, "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log + "'\necho >> '" + log + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string sneaked = dir.File("sneaked");
    std::filesystem::create_directories(std::filesystem::path(ConfigFileName()).parent_path());
    WriteFileBytes(ConfigFileName(),
                   "[Default]\nShutdownCommand=\"" + script + "\" \"two words\" ;touch " + sneaked + "\n");

    PowerOffComputer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFileBytes(log).ends_with('\n'); }, PatienceMs));
    std::this_thread::sleep_for(300ms);   // a second run would have begun its line
    EXPECT_EQ(ReadFileBytes(log), "two words|;touch|" + sneaked + "|\n");
    EXPECT_FALSE(std::filesystem::exists(sneaked));
    std::filesystem::remove(ConfigFileName());
}
