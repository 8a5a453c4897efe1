#pragma once
// Which of the editor window's controls are enabled and which pages show, as a function of the
// window's state, so that the whole table can be checked without a window. The range fields
// are read here as well: the table depends on whether they hold a valid range.
#include <cstdint>
#include <optional>
#include <string>

// The pages of the editor window, in their order.
enum class TEditorPage { Wizard, Editor, Filter, VolCtrl, FmtCvt, FmtSpeed, Extra, TrkPro };

// A range field's frame: -1 for an empty field; none when the text is no time ("M:SS" or
// "M:SS.mmm") in time mode or no integer in frame mode. A time becomes the nearest frame.
std::optional<int64_t> ParseRangeField(const std::string& aText, bool aTimeMode, int32_t aFrequency);
// The text of a range field for Frame: empty below 0, else the time to the nearest millisecond
// or the frame number.
std::string FormatRangeField(int64_t aFrame, bool aTimeMode, int32_t aFrequency);

struct TEditorControlState {
    bool Enable = true;
    bool TrackMode = false;           // T
    bool ExpressTrackMode = false;    // X
    bool TrackModeDisabled = false;   // D
    bool TrackProcessor = false;      // P: a track processor exists
    bool TrackModeDown = false;       // BtnTrackMode is down
    bool TrackPageShown = false;
    bool RecordingMode = false;   // W
    bool SpeedPreview = false;    // the speed preview runs
    TEditorPage Page = TEditorPage::Editor;
    int64_t Length = 0;
    bool Stereo = true;
    bool TimeMode = true;
    int32_t Frequency = 44100;
    std::string FromText, ToText;   // the range fields
    int64_t SelStart = -1, SelStop = -1;
    bool ClipboardHolds = false;
    bool CanUndo = false, CanRedo = false;
    bool OtherDocument = false;   // another document could be inserted
    // In track mode two of the processor's tracks overlap: the range is not valid.
    bool TracksOverlap = false;
};

struct TEditorControlEnables {
    bool FieldsValid = false;     // both range fields parse
    bool TracksOverlap = false;   // the range is not valid because tracks overlap
    bool RangeValid = false;      // V: the fields and the selection agree with the document
    bool HasRange = false;        // R: the fields hold From < To, both at 0 or above
    // Conversions: BtnFmtCvtStart, BtnFmtSpeedStart, BtnFmtVinyl, BtnFmtSpeed, BtnFmtPitch,
    // BtnFmtSpeedPreview, rgDesFrequency, rgDesBits, rgDesSound.
    bool Conversions = false;
    bool ExtraPage = false;   // TabExtra, TabWizard, BtnInsOvlFile, rbInsertFadeData, rbOverlayFadeData
    bool InsOvlEditor = false, InsOvlClipBoard = false;
    bool SplitLR = false;   // with cbSplitLRStereo and cbSplitLRMonoDiff
    bool DCOffset = false;
    bool InsertSilence = false;   // with BtnToolBarInsertSilence and sedSilenceTime
    bool SilenceMode = false;     // rb80dbNoise, rbZeroSamples
    bool Axis = false;            // the four axis items and BtnAxis
    bool RangeFields = false;     // edFrom, edTo
    bool MouseSelect = false;
    bool View = false;
    bool CutCopy = false;
    bool Delete = false;
    bool Paste = false;   // with BtnSpecialPaste and BtnDeleteClipBoard
    bool Undo = false, Redo = false, DeleteUndoBoard = false;
    bool SelectAll = false;
    bool Scan = false;
    bool ZoomControls = false;
    bool Filter = false;
    bool ManualClick = false;
    bool Volume = false;   // auto-scale, fades, fill silence and their settings
    bool LRSync = false;
    bool TrackModeButton = false;
    // Pages shown.
    bool ShowExtra = false, ShowVolCtrl = false, ShowFilter = false, ShowFmt = false, ShowWizard = false;
    bool ForceEditorPage = false;
};

TEditorControlEnables EditorControlEnables(const TEditorControlState& aState);
