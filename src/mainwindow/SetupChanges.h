#pragma once
// What the main window has to do with the settings the settings dialog returned: whether the
// program must start again, and which parts of the running program follow the new settings.

struct TCfg;

struct TSetupChanges {
    // The language changed: the program starts again, after asking.
    bool LanguageChanged = false;
    // The device kind changed: new devices of the new kind replace the open ones.
    bool DriverModeChanged = false;
    // The kind, the playback or the recording device changed.
    bool DeviceChanged = false;
    // Reopening the last editors was switched off: the list of them goes.
    bool EraseEditorHistory = false;
    // The background picture was switched on or off, or another one chosen.
    bool BackgroundChanged = false;
    // The mixer, the CD player or speed and pitch were switched on or off: the master panel is
    // built again.
    bool MasterPanelChanged = false;
    // The session time was switched on or off: its panel shows or shrinks.
    bool SessionTimeChanged = false;
};

TSetupChanges SetupChangesOf(const TCfg& aBefore, const TCfg& aAfter);
