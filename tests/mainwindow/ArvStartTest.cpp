/*
 * Checks how command-line switches end up in process-wide settings. Each case goes through
 * FlagsAfter, which parses the arguments, applies the switches and takes a snapshot of the four
 * settings to compare with the expected one.
 */
#include "mainwindow/ArvStart.h"

#include "foundation/ArvCfg.h"
#include "foundation/ArvCmdLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TFlags {
    bool readOnly, debug, helpDebug;
    int zoom;
    bool operator==(const TFlags&) const = default;
};

// The settings outlive a call, so they are reset before parsing, to start from known values, and
// again after the snapshot, to leave nothing behind for other tests.
TFlags FlagsAfter(const std::vector<std::string>& aArguments)
{
    SetReadOnlyConfig(false);
    SetDebugMode(false);
    SetHelpDebugMode(false);
    SetEditorZoomDivisor(1);
    // The list holds no program name: a lone "-h" in first place already counts as a switch.
    ParseCommandLine(aArguments);
    ApplyStartupSwitches();
    const TFlags flags{ReadOnlyConfig(), DebugMode(), HelpDebugMode(), EditorZoomDivisor()};
    SetReadOnlyConfig(false);
    SetDebugMode(false);
    SetHelpDebugMode(false);
    SetEditorZoomDivisor(1);
    return flags;
}

}   // namespace

TEST(ArvStart, SwitchesSetTheProcessFlags)
{
    struct TCase {
        std::vector<std::string> args;
        TFlags flags;
    };
    // Switches work in either case and with "-" or "/", and -HELPDEBUG turns on plain debug mode
    // as well.
    const TCase cases[] = {
        {{}, {false, false, false, 1}},
        {{"a.wav", "-E"}, {false, false, false, 1}},
        {{"-h"}, {true, false, false, 1}},
        {{"/H", "a.wav"}, {true, false, false, 1}},
        {{"-debug"}, {false, true, false, 1}},
        {{"-HELPDEBUG"}, {false, true, true, 1}},
        {{"-Z4"}, {false, false, false, 4}},
        {{"-z99"}, {false, false, false, 99}},
        // The lowest number wins, wherever it stands.
        {{"-Z30", "-Z7"}, {false, false, false, 7}},
        // Not switches of the zoom: out of range or not exactly a number.
        {{"-Z0", "-Z100", "-Z07", "-Z"}, {false, false, false, 1}},
        {{"-H", "-DEBUG", "-Z2"}, {true, true, false, 2}},
        // A switch after an empty argument is never seen.
        {{"a.wav", "", "-H"}, {false, false, false, 1}},
    };
    for (const auto& c : cases) {
        const TFlags flags = FlagsAfter(c.args);
        EXPECT_EQ(flags, c.flags) << (c.args.empty() ? std::string("(none)") : c.args.front());
    }
}
