#pragma once
// Where the CD import wizard's Next and Prev buttons lead, from the page shown and what the
// wizard knows at that moment.

enum TImportCDROMPage {
    pgErrorNoDrives = 0,
    pgSelectDrive = 1,
    pgServer = 2,
    pgResults = 3,
    pgTrackFormat = 4,
    pgSelectMode = 5,
    pgSelectTrack = 6,
    pgOptions = 7,
    ImportCDROMPageCount = 8,
};

struct TImportCDROMFlowState {
    int Page = pgErrorNoDrives;
    bool RequestRunning = false;
    int TrackCount = -1;     // of the disc; -1 not counted
    bool Matches = false;    // the last query found entries
    bool OneTrack = false;   // the whole disc as one track
};

struct TImportCDROMStep {
    enum class TKind {
        Stay,        // nothing happens
        Go,          // show Page
        NoTracks,    // say that the disc has no tracks
        ReadMatch,   // read the selected match (its page follows)
        Close,       // the last page: open the drive and end the wizard
    };
    TKind Kind = TKind::Stay;
    int Page = pgErrorNoDrives;

    bool operator==(const TImportCDROMStep&) const = default;
};

TImportCDROMStep ImportCDROMNext(const TImportCDROMFlowState& aState);
TImportCDROMStep ImportCDROMPrev(const TImportCDROMFlowState& aState);
// Prev is offered from the server page on.
bool ImportCDROMPrevOffered(int aPage);
