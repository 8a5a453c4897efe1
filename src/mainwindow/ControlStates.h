#pragma once
// Which of the main window's controls may be used in a given state of the program: one table,
// decided in one place from what runs now.

struct TControlTerms {
    bool Enable = true;                 // no long operation holds the controls
    bool Playing = false;               // P
    bool InputStarted = false;          // R: recording or monitoring
    bool Seeking = false;               // S: a seek button is held
    bool HasSamples = false;            // D: the current document is not empty
    bool PlaybackAvailable = false;     // O
    bool SongListMode = false;          // SL: the song-list button is down
    bool SongListOpen = false;          // SG: the song-list window is open
    bool TrackProcessorOpen = false;    // TP: in some editor
    bool TrackProcessorShown = false;   // CT: by the current slot's editor
    bool EditorMode = false;            // ED
    bool Streaming = false;             // ST
    bool RecordLevel = false;           // RL: the record-level button is down
    bool DockedTools = false;           // DK: tool windows live in the dock
    bool Savable = false;
    bool SpeedFactorOne = true;
    bool MasterSpeedAt100 = true;
};

struct TControlStates {
    bool Ready = false;          // Enable and not seeking: the routine's answer
    bool Seek = false;           // backward and forward buttons
    bool Play = false;           // play button and the play entries of the Run menu
    bool RewindEnd = false;      // to the start, to the end
    bool NotRecording = false;   // effects, plug-ins, speed and pitch bars, wizards, tools
    bool MasterSpeedTranspose = false;
    bool SongList = false;
    bool FileOpen = false;   // new, open, CD, address, history
    bool Setup = false;      // settings, generator, special
    bool TrackProcessorButton = false;
    bool TrackProcessorMenu = false;
    bool CDBurn = false;
    bool Save = false;
    bool SaveAs = false;
    bool Master = false;
    bool ExtraDisplay = false;
    bool Disco = false;
    bool Edit = false;
    bool EditOpen = false;
    bool EditClose = false;
    bool SongInfo = false;
    bool RecordLevelButton = false;
    bool Record = false;
    bool AudioTimer = false;
    bool PlayFile = false;        // play into a file
    bool PlaySpeeds = false;      // the speed-factor entries
    bool DeviceButtons = false;   // the play and record device buttons
    bool operator==(const TControlStates&) const = default;
};

TControlStates ComputeControlStates(const TControlTerms& aTerms);
