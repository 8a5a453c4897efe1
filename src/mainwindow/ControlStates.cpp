/*
 * Derives every control's state from one snapshot of terms, without side effects, so equal terms
 * give equal results. Ready, Seek and Play are worked out first because later lines build on them.
 */
#include "mainwindow/ControlStates.h"

TControlStates ComputeControlStates(const TControlTerms& t)
{
    TControlStates s;
    const bool r = t.InputStarted, p = t.Playing;
    s.Ready = t.Enable && !t.Seeking;
    s.Seek = t.Enable && t.PlaybackAvailable && !r && t.HasSamples;
    // Seek does not look at Seeking, so a held seek button stays enabled while Play is off.
    s.Play = s.Seek && !t.Seeking;
    s.RewindEnd = s.Play || t.SongListMode;
    s.NotRecording = !r;
    s.MasterSpeedTranspose = !r && t.SpeedFactorOne && !t.MasterSpeedAt100;
    s.SongList = s.Ready && !r && !t.TrackProcessorOpen && !t.EditorMode;
    s.FileOpen = s.Ready && !p && !r && !t.TrackProcessorOpen && !t.SongListMode;
    s.Setup = s.Ready && !p && !r && !t.TrackProcessorOpen;
    s.TrackProcessorButton = s.Ready && !p && !r && !t.TrackProcessorShown;
    // Unlike the button, the menu entry does not depend on Ready and so stays usable while Enable
    // is false.
    s.TrackProcessorMenu = !p && !r && !t.TrackProcessorShown;
    s.CDBurn = !p && !r;
    s.Save = s.Ready && !p && !r && !t.SongListOpen && !t.TrackProcessorOpen && t.Savable;
    s.SaveAs = s.Ready && !p && !r && t.HasSamples && !t.SongListMode;
    s.Master = s.Ready && !r && !t.TrackProcessorOpen;
    // With docked tools, running input blocks this unless the record-level button is down.
    s.ExtraDisplay = !t.TrackProcessorOpen && !(r && t.DockedTools && !t.RecordLevel);
    s.Disco = !(r && t.DockedTools);
    s.Edit = s.Ready && !p && !r && !t.SongListOpen && !t.TrackProcessorOpen && !t.Streaming;
    s.EditOpen = s.Ready && !p && !r && !t.SongListMode && !t.Streaming;
    s.EditClose = s.Ready && !p && !r && !t.SongListMode;
    s.SongInfo = s.Ready && !p && !r;
    s.RecordLevelButton =
        s.Ready && t.PlaybackAvailable && !p && !(r && !t.RecordLevel) && !t.TrackProcessorOpen && !t.SongListMode;
    // InputStarted is left out on purpose of the condition, so the control remains enabled during
    // a recording.
    s.Record = s.Ready && t.PlaybackAvailable && !p && !t.TrackProcessorOpen;
    s.AudioTimer = s.Ready && !r;
    s.PlayFile = s.Play && !p;
    s.PlaySpeeds = p;
    s.DeviceButtons = !r;
    return s;
}
