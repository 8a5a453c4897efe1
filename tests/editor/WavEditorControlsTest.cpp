/*
 * Checks which commands, fields and pages of the editor are enabled or shown in a given state, and
 * how the text of the range fields is read and written. Each table row builds a plain state
 * object, passes it to one function and looks at the flags that come back. States start from a
 * bare document or a selection, and a row changes just what its rule depends on. The selection is
 * held twice, as frame numbers and as the text of the two fields, and several rows make the two
 * disagree.
 */
#include "editor/WavEditorControls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A stereo document of 441,000 frames at 44,100 Hz on the editor page, everything enabled.
TEditorControlState Plain()
{
    // What is not set here keeps the struct's defaults, and the rows build on them: stereo,
    // enabled, no selection, empty clipboard.
    TEditorControlState s;
    s.Length = 441000;
    s.Frequency = 44100;
    return s;
}

// With the fields as ShowSelectionStart/Stop fill them for a selection in frame mode.
TEditorControlState Selected(int64_t aStart, int64_t aStop)
{
    TEditorControlState s = Plain();
    // Has to match the plain frame numbers written to the two fields below; a row that switches to
    // time mode must replace both texts.
    s.TimeMode = false;
    s.SelStart = aStart;
    s.SelStop = aStop;
    // Nothing is checked here, so a row can also ask for a selection that runs past the end.
    s.FromText = std::to_string(aStart);
    s.ToText = std::to_string(aStop);
    return s;
}

struct FieldCase {
    const char* Name;
    const char* Text;
    bool TimeMode;
    // -1 is a proper result, that of an empty field, so it cannot also stand for a text that does
    // not parse.
    int64_t Expected;   // -2: invalid
};

class RangeField : public testing::TestWithParam<FieldCase> {};

TEST_P(RangeField, ReadsAsTheHandlersRead)
{
    const FieldCase& c = GetParam();
    const std::optional<int64_t> frame = ParseRangeField(c.Text, c.TimeMode, 44100);
    // Folds a missing value into -2, so one comparison covers both outcomes.
    EXPECT_EQ(frame.value_or(-2), c.Expected);
}

// Times become frames at 44,100 Hz: 1.5 s is 66,150, and 0.001 s is 44.1, rounded to 44. The same
// text can be valid in one mode and not in the other: 0:01 is no frame number.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeField,
    testing::Values(FieldCase{"EmptyIsMinusOne", "", true, -1}, FieldCase{"TimeWithMs", "0:01.500", true, 66150},
                    FieldCase{"TimeWithoutMs", "1:00", true, 2646000},
                    FieldCase{"TimeNearestFrame", "0:00.001", true, 44}, FieldCase{"NotATime", "1,5", true, -2},
                    FieldCase{"FrameNumber", "12345", false, 12345}, FieldCase{"FrameWithJunk", "12a", false, -2},
                    FieldCase{"TimeInFrameMode", "0:01", false, -2}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST(RangeField, ShowsTimesAndFrames)
{
    // The counterpart of reading: -1 gives the empty text that is read back as -1. Minutes are
    // written with two digits, though one is enough on input.
    EXPECT_EQ(FormatRangeField(-1, true, 44100), "");
    EXPECT_EQ(FormatRangeField(66150, true, 44100), "00:01.500");
    EXPECT_EQ(FormatRangeField(66150, false, 44100), "66150");
}

// One row per rule of the table: the state and what it must give.
struct EnableCase {
    const char* Name;
    TEditorControlState State;
    // Looks only at the flags its rule is about, so a change to another flag does not show up in
    // this row.
    std::function<void(const TEditorControlEnables&)> Check;
};

class ControlTable : public testing::TestWithParam<EnableCase> {};

TEST_P(ControlTable, Enables) { GetParam().Check(EditorControlEnables(GetParam().State)); }

// Takes the state by value and returns the changed copy, so a row can describe its state in a
// single expression.
TEditorControlState With(TEditorControlState aState, const std::function<void(TEditorControlState&)>& aChange)
{
    aChange(aState);
    return aState;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlTable,
    testing::Values(
        EnableCase{"NoSelectionNoRangeCommands", Plain(),
                   [](const TEditorControlEnables& e) {
                       // Having no selection is valid in itself; HasRange is what tells it from a
                       // real range, so the range commands need both.
                       EXPECT_TRUE(e.RangeValid);
                       EXPECT_FALSE(e.HasRange);
                       EXPECT_FALSE(e.CutCopy);
                       EXPECT_FALSE(e.Delete);
                       EXPECT_FALSE(e.Filter);
                       EXPECT_FALSE(e.Volume);
                       EXPECT_TRUE(e.SelectAll);
                       EXPECT_TRUE(e.RangeFields);
                       EXPECT_TRUE(e.ShowFilter && e.ShowVolCtrl && e.ShowExtra && e.ShowFmt && e.ShowWizard);
                   }},
        EnableCase{"SelectionEnablesRangeCommands", Selected(100, 200),
                   [](const TEditorControlEnables& e) {
                       EXPECT_TRUE(e.HasRange);
                       EXPECT_TRUE(e.CutCopy && e.Delete && e.Filter && e.Volume && e.LRSync);
                       // A selection alone does not allow pasting; that takes a filled clipboard.
                       EXPECT_FALSE(e.Paste);
                   }},
        EnableCase{"MonoHasNoLRSyncNorSplit", With(Selected(100, 200), [](auto& s) { s.Stereo = false; }),
                   [](const TEditorControlEnables& e) {
                       EXPECT_TRUE(e.Volume);
                       EXPECT_FALSE(e.LRSync);
                       EXPECT_FALSE(e.SplitLR);
                   }},
        EnableCase{"ClipboardEnablesPasteOnEditorPageOnly", With(Plain(), [](auto& s) { s.ClipboardHolds = true; }),
                   [](const TEditorControlEnables& e) { EXPECT_TRUE(e.Paste && e.InsOvlClipBoard); }},
        EnableCase{"OtherPageDisablesEditorCommands",
                   With(Selected(100, 200),
                        [](auto& s) {
                            s.Page = TEditorPage::VolCtrl;
                            // Filled on purpose: with an empty clipboard or nothing to undo, Paste
                            // and Undo would be off anyway and the row would prove nothing about
                            // the page.
                            s.ClipboardHolds = s.CanUndo = true;
                        }),
                   [](const TEditorControlEnables& e) {
                       EXPECT_FALSE(e.CutCopy || e.Paste || e.Undo || e.SelectAll || e.RangeFields || e.ZoomControls);
                       EXPECT_TRUE(e.Volume);   // the volume page works on the range
                       EXPECT_TRUE(e.Axis);
                   }},
        EnableCase{"WizardPageHasNoAxis", With(Plain(), [](auto& s) { s.Page = TEditorPage::Wizard; }),
                   [](const TEditorControlEnables& e) { EXPECT_FALSE(e.Axis); }},
        EnableCase{"DisabledDuringOperation",
                   With(Selected(100, 200),
                        [](auto& s) {
                            s.Enable = false;
                            // Set for the same reason, so that only the running operation can
                            // switch Undo and Paste off.
                            s.CanUndo = s.ClipboardHolds = true;
                        }),
                   [](const TEditorControlEnables& e) {
                       EXPECT_FALSE(e.CutCopy || e.Delete || e.Paste || e.Undo || e.Filter || e.Volume ||
                                    e.InsertSilence || e.SilenceMode || e.RangeFields || e.ExtraPage);
                       EXPECT_TRUE(e.ZoomControls);   // zooming stays possible
                   }},
        EnableCase{"UndoAndRedoFollowTheStore",
                   With(Plain(),
                        [](auto& s) {
                            s.CanUndo = false;
                            s.CanRedo = true;
                        }),
                   [](const TEditorControlEnables& e) {
                       EXPECT_FALSE(e.Undo);
                       // The undo store can still be emptied when all it holds is something to
                       // redo.
                       EXPECT_TRUE(e.Redo && e.DeleteUndoBoard);
                   }},
        EnableCase{"StopBeyondTheEndLocks", With(Selected(100, 200), [](auto& s) { s.ToText = "441000"; }),
                   [](const TEditorControlEnables& e) {
                       // Frames run from 0 to 440,999, so 441,000 is the first stop refused.
                       // SelStop is still 200: the text alone locks the commands, even those that
                       // need no range.
                       EXPECT_FALSE(e.RangeValid);
                       EXPECT_FALSE(e.CutCopy || e.Filter || e.Volume || e.Undo || e.SelectAll);
                   }},
        EnableCase{"FrameStopNotAboveStartIsInvalid", With(Selected(100, 200), [](auto& s) { s.ToText = "100"; }),
                   [](const TEditorControlEnables& e) {
                       // Both fields now read 100. In frame mode the stop has to be above the
                       // start.
                       EXPECT_FALSE(e.FieldsValid);
                       EXPECT_FALSE(e.RangeValid);
                   }},
        EnableCase{"UnparsableFieldWithoutSelectionLocks", With(Plain(), [](auto& s) { s.FromText = "x"; }),
                   [](const TEditorControlEnables& e) { EXPECT_FALSE(e.RangeValid); }},
        EnableCase{"SelectionToTheLastFrameIsValid", Selected(0, 440999),
                   [](const TEditorControlEnables& e) { EXPECT_TRUE(e.RangeValid && e.CutCopy); }},
        EnableCase{"TimeModeSelectionOfTheWholeDocument",
                   With(Plain(),
                        [](auto& s) {
                            s.SelStart = 0;
                            s.SelStop = 440999;   // 9,999.977 ms: shown as 0:10.000, the length
                            s.FromText = FormatRangeField(0, true, 44100);
                            // Read back, ten seconds are frame 441,000, which frame mode refuses
                            // as a stop. In time mode it has to pass, or selecting the whole
                            // document would lock the commands.
                            s.ToText = FormatRangeField(440999, true, 44100);
                        }),
                   [](const TEditorControlEnables& e) { EXPECT_TRUE(e.RangeValid && e.CutCopy); }},
        EnableCase{"TimeModeSelectionWithinOneMillisecond",
                   With(Plain(),
                        [](auto& s) {
                            s.SelStart = 10;
                            s.SelStop = 19;
                            // Frames 10 and 19 lie at 0.23 and 0.43 ms, so both show as zero.
                            // Equal texts must not count as an empty range here, unlike in frame
                            // mode.
                            s.FromText = s.ToText = "00:00.000";
                        }),
                   [](const TEditorControlEnables& e) { EXPECT_TRUE(e.RangeValid && e.HasRange && e.Delete); }},
        EnableCase{"TypedTimeBeyondTheEndLocks",
                   With(Selected(100, 200),
                        [](auto& s) {
                            s.TimeMode = true;
                            s.FromText = FormatRangeField(100, true, 44100);
                            // Eleven seconds are frame 485,100, well past the end, so rounding to
                            // a millisecond cannot explain it and the range is refused.
                            s.ToText = "0:11.000";
                        }),
                   [](const TEditorControlEnables& e) { EXPECT_FALSE(e.RangeValid); }},
        EnableCase{"SelectionStartOnLastFrameIsInvalid", Selected(440999, 441000),
                   [](const TEditorControlEnables& e) { EXPECT_FALSE(e.RangeValid); }},
        EnableCase{"EmptyDocumentCannotCutOrSelect", With(Plain(), [](auto& s) { s.Length = 0; }),
                   [](const TEditorControlEnables& e) {
                       // These need at least one frame to work on.
                       EXPECT_FALSE(e.SelectAll || e.Scan || e.DCOffset || e.SplitLR);
                       EXPECT_TRUE(e.InsertSilence);   // silence can start a document
                   }},
        EnableCase{"TrackModeHidesPagesAndEditing",
                   With(Selected(100, 200),
                        [](auto& s) {
                            s.TrackMode = s.TrackProcessor = true;
                            // Makes sure that it is track mode that forbids Paste, and not an
                            // empty clipboard.
                            s.ClipboardHolds = true;
                        }),
                   [](const TEditorControlEnables& e) {
                       EXPECT_FALSE(e.CutCopy || e.Paste || e.Filter || e.MouseSelect || e.View || e.ExtraPage);
                       EXPECT_FALSE(e.ShowExtra || e.ShowFilter || e.ShowVolCtrl || e.ShowFmt || e.ShowWizard);
                   }},
        EnableCase{"TrackModeSwitchedOffKeepsFilterAndView",
                   With(Selected(100, 200), [](auto& s) { s.TrackMode = s.TrackModeDisabled = true; }),
                   [](const TEditorControlEnables& e) {
                       // With TrackModeDisabled set as well, filter, volume page and view come
                       // back, but cutting and the extra page stay off.
                       EXPECT_TRUE(e.Filter && e.View && e.MouseSelect && e.ShowFilter && e.ShowVolCtrl);
                       EXPECT_FALSE(e.CutCopy || e.ShowExtra);
                   }},
        EnableCase{"ExpressModeDisablesAlmostEverything",
                   With(Selected(100, 200), [](auto& s) { s.ExpressTrackMode = true; }),
                   [](const TEditorControlEnables& e) {
                       EXPECT_FALSE(e.CutCopy || e.Undo || e.Filter || e.Volume || e.InsertSilence || e.ShowVolCtrl ||
                                    e.ShowWizard);
                       // Conversions remain available although editing, undo and the range
                       // commands are off.
                       EXPECT_TRUE(e.Conversions);
                   }},
        EnableCase{"RecordingViewShowsOnlyTheEditor", With(Plain(), [](auto& s) { s.RecordingMode = true; }),
                   [](const TEditorControlEnables& e) {
                       EXPECT_FALSE(e.ShowExtra || e.ShowFilter || e.ShowVolCtrl || e.ShowFmt || e.ShowWizard);
                       // Goes with the hidden pages: if one of them was open, the editor page has
                       // to take its place.
                       EXPECT_TRUE(e.ForceEditorPage);
                   }},
        EnableCase{"SpeedPreviewStopsZoomAndTrackButton", With(Plain(), [](auto& s) { s.SpeedPreview = true; }),
                   [](const TEditorControlEnables& e) { EXPECT_FALSE(e.ZoomControls || e.TrackModeButton); }}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}   // namespace
