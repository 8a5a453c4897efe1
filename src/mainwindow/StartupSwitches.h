#pragma once
// What the command-line switches ask of the main window's start. Read once the command line is
// parsed; the process-wide switches (-H, -DEBUG, -Z<n>) are applied apart (ApplyStartupSwitches).

#include <optional>

struct TStartupSwitches {
    bool Quiet = false;              // -Q: start hidden in the tray, unless -E is given
    bool EditFiles = false;          // -E: open every file of the command line in an editor
    bool SongList = false;           // -L: song-list play mode
    bool NoFirstFile = false;        // -Y: the start wizard instead of playing the first file
    bool AutoClose = false;          // -A: close after the last file has played
    bool NoLogo = false;             // -NOLOGO: no splash
    bool MixerAllowed = true;        // -M
    bool PlaybackAllowed = true;     // -S
    bool WebBrowserAllowed = true;   // -X
    std::optional<int> Language;     // -L0 German, else -L1 English
};

// Of -M, -S and -X only the first present in that order takes effect.
TStartupSwitches ReadStartupSwitches();
