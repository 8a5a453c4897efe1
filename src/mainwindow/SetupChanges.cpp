/*
 * Compares the settings before and after a change field by field and reports the differences as
 * flags. It applies nothing itself, and several flags can be set at once.
 */
#include "mainwindow/SetupChanges.h"

#include "foundation/ArvCfgRecord.h"

TSetupChanges SetupChangesOf(const TCfg& aBefore, const TCfg& aAfter)
{
    TSetupChanges changes;
    changes.LanguageChanged = aBefore.Language != aAfter.Language;
    changes.DriverModeChanged = aBefore.DriverMode != aAfter.DriverMode;
    // A new driver mode counts as a device change even when both device settings are the same.
    changes.DeviceChanged = changes.DriverModeChanged || aBefore.PlaybackDevice != aAfter.PlaybackDevice ||
                            aBefore.RecorderDevice != aAfter.RecorderDevice;
    // Set only when the option goes from on to off; switching it on leaves the flag false.
    changes.EraseEditorHistory = aBefore.ReloadLastEditors && !aAfter.ReloadLastEditors;
    changes.BackgroundChanged = aBefore.BkImage != aAfter.BkImage || aBefore.FilesBkImage != aAfter.FilesBkImage;
    changes.MasterPanelChanged =
        aBefore.Mixer != aAfter.Mixer || aBefore.CDPlayer != aAfter.CDPlayer || aBefore.SpeedPitch != aAfter.SpeedPitch;
    changes.SessionTimeChanged = aBefore.SessionTime != aAfter.SessionTime;
    return changes;
}
