/*
 * Checks the wave editor's colour settings on their way from the settings file to the screen.
 * Settings text is read into a colour record, with limits and presets applied. The record is then
 * copied into the peak painter's data, and a setup dialog edits it with a live preview. The
 * fixtures share one settings file and a read-only switch, both put back before and after each
 * test, so tests can run in any order. The dialog tests let Qt handle its events before they read
 * pixels, because the preview paints from the event loop.
 */
#include "waveview/ArvEditorColor.h"

#include "foundation/ArvCfg.h"
#include "controls/VclxButton.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "waveview/ArvEditorColorSetup.h"
#include "waveview/PaintBox.h"
#include "waveview/WavTmpPeaksMan.h"
#include "waveview/WaveViewTestDoc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The call runs while namespace-scope constants are initialised, so the keys are known before a
// test body starts. The constant only gives the call a place and is not read here.
const bool keys = RegisterTxrKeys("arveditorcolor.txr", {"Caption",
                                                         "LeftChannel",
                                                         "RightChannel",
                                                         "Selection",
                                                         "Track",
                                                         "WaveFillColor",
                                                         "WaveBorderColor",
                                                         "WaveBkColor",
                                                         "SelectionColor",
                                                         "TrackOddColor",
                                                         "TrackEvenColor",
                                                         "TrackLabelColor",
                                                         "CursorContrast",
                                                         "CursorWidth",
                                                         "SolidCursorLine",
                                                         "Preset",
                                                         "White",
                                                         "Black",
                                                         "Hint",
                                                         "Hint1",
                                                         "Hint2",
                                                         "Preview",
                                                         "Ok",
                                                         "Cancel",
                                                         "Default",
                                                         "Apply"});
// The factory builds a fresh dialog without a parent at each call and hands its ownership to the
// caller.
const bool window =
    RegisterTxrWindow("TWavEditorColorSetup", [] { return std::make_unique<TWavEditorColorSetup>(nullptr); });

// QColor compares its colour model along with the components, so these equal only colours that are
// held as RGB too.
const QColor Black(0, 0, 0), White(255, 255, 255);

// Each test starts and ends without a settings file.
class EditorColors : public testing::Test {
protected:
    // Cleaning first as well as last keeps a file left by an aborted run from deciding what the
    // first test reads.
    EditorColors() { Clean(); }
    ~EditorColors() override { Clean(); }
    // The error code overload does not throw, which matters because the destructor runs this too.
    // The read-only switch is put back here as well, so a test that sets it need not undo it.
    static void Clean()
    {
        std::error_code ignored;
        std::filesystem::remove(ConfigFileName(), ignored);
        SetReadOnlyConfig(false);
    }
    // Replaces the whole settings file with one section holding aText, then reads it back. Keys
    // missing from aText come out with the values of aPreset, so a test names only the keys it is
    // about.
    static TWavEditorColors ReadFrom(const std::string& aText, int aPreset = ecpWhite)
    {
        WriteFileBytes(ConfigFileName(), "[EditorColors]\n" + aText);
        TWavEditorColors colors;
        ReadEditorColors(TIniFile(ConfigFileName()), colors, aPreset);
        return colors;
    }
};

// Colours are stored as hexadecimal 00BBGGRR, so 00123456 reads as red 0x56, green 0x34, blue
// 0x12. Numbers out of range are moved to the nearest limit and not replaced by the default.
TEST_F(EditorColors, KeysAreReadAndLimited)
{
    TWavEditorColors c = ReadFrom("LeftFillColorRGB=0000FF00\nRightFillColorRGB=xyz\nSelectionColorRGB=00123456\n"
                                  "CursorWidth=80\nCursorContrast=-4\nCursorSolid=1\n");
    EXPECT_EQ(c.LeftFill, QColor(0, 255, 0));
    EXPECT_EQ(c.RightFill, QColor(0, 191, 0));   // not hexadecimal: the default
    EXPECT_EQ(c.Selection, QColor(0x56, 0x34, 0x12));
    // The width is held to 0 .. 50 and the contrast to 0 .. 100. This text passes the upper limit
    // of one and the lower limit of the other; the next text does the reverse.
    EXPECT_EQ(c.CursorWidth, 50);
    EXPECT_EQ(c.CursorContrast, 0);
    EXPECT_TRUE(c.CursorSolid);
    c = ReadFrom("CursorWidth=-1\nCursorContrast=250\n");
    EXPECT_EQ(c.CursorWidth, 0);
    EXPECT_EQ(c.CursorContrast, 100);
}

// The reader's defaults and the preset function must agree, or choosing a preset in the dialog
// would differ from reading a file without keys. The black preset replaces backgrounds and wave
// colours but keeps the selection colour.
TEST_F(EditorColors, PresetsAreWhatAnEmptyFileReads)
{
    EXPECT_EQ(ReadFrom("", ecpWhite), TWavEditorColors{});
    const TWavEditorColors black = ReadFrom("", ecpBlack);
    EXPECT_EQ(black, EditorColorPreset(ecpBlack));
    EXPECT_EQ(black.LeftBk, Black);
    EXPECT_EQ(black.RightBk, Black);
    EXPECT_EQ(black.LeftFill, QColor(128, 0, 0));
    EXPECT_EQ(black.LeftFrame, QColor(255, 0, 0));
    EXPECT_EQ(black.RightFill, QColor(0, 128, 0));
    EXPECT_EQ(black.RightFrame, QColor(0, 255, 0));
    EXPECT_EQ(black.Selection, TWavEditorColors{}.Selection);
    EXPECT_EQ(black.CursorWidth, 10);
    EXPECT_EQ(black.CursorContrast, 15);
}

// Some fields are set away from their defaults, so a key that was not saved or not loaded shows up
// as a difference in the final comparison.
TEST_F(EditorColors, SaveWritesEveryKeyInOrderAndLoadReadsItBack)
{
    TWavEditorColors colors;
    colors.LeftFrame = QColor(255, 0, 0);
    colors.TrackLabel = QColor(1, 2, 3);
    colors.CursorWidth = 4;
    colors.CursorSolid = true;
    ASSERT_TRUE(SaveEditorColors(colors));
    const std::string text = ReadFileBytes(ConfigFileName());
    // Entries with a value also pin the byte order: red 255,0,0 is written as 000000FF, and 1,2,3
    // as 00030201. Entries that end at the equals sign check only presence and place.
    const char* const order[] = {"LeftFrameColorRGB=000000FF",
                                 "LeftFillColorRGB=",
                                 "LeftBkColorRGB=00FFFFFF",
                                 "RightFrameColorRGB=",
                                 "RightFillColorRGB=",
                                 "RightBkColorRGB=",
                                 "SelectionColorRGB=00FF0000",
                                 "TrackEvenColorRGB=",
                                 "TrackOddColorRGB=",
                                 "TrackLabelColorRGB=00030201",
                                 "CursorContrast=15",
                                 "CursorWidth=4",
                                 "CursorSolid=1"};
    // Each search starts where the previous key was found, so a key written too early is missed
    // and the order is tested along with the presence.
    size_t at = 0;
    for (const char* line : order) {
        const size_t found = text.find(line, at);
        // The fatal form ends the test here, so npos never becomes the start of the next search.
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
    TWavEditorColors loaded;
    LoadEditorColors(loaded);
    EXPECT_EQ(loaded, colors);
}

// A refused save must return false and must not leave even an empty file. The fixture removed any
// earlier file, so one found here could only come from this call.
TEST_F(EditorColors, NothingIsWrittenInReadOnlyMode)
{
    SetReadOnlyConfig(true);
    EXPECT_FALSE(SaveEditorColors(TWavEditorColors{}));
    EXPECT_FALSE(std::filesystem::exists(ConfigFileName()));
}

// The samples pin both thresholds: red 201 alone or green 151 alone is enough for black text,
// while red 200 with green 150 still gives white. Blue does not count, as 255 in that sample
// shows.
TEST(EditorColorRules, ContrastTextColor)
{
    EXPECT_EQ(ContrastTextColor(QColor(255, 255, 192)), Black);
    EXPECT_EQ(ContrastTextColor(QColor(0, 0, 128)), White);
    EXPECT_EQ(ContrastTextColor(QColor(201, 0, 0)), Black);
    EXPECT_EQ(ContrastTextColor(QColor(200, 150, 255)), White);
    EXPECT_EQ(ContrastTextColor(QColor(0, 151, 0)), Black);
}

// The boxes supply canvas, size and scale colours, while the colour record supplies the rest. A
// box passed as null must clear the canvas pointer, or the painter would keep drawing on the box
// of an earlier call.
TEST(EditorColorRules, ApplyPointsTheManagerAtTheBoxes)
{
    TWavTmpPeaksMan man;
    TPaintBox left, right, leftScale, time;
    left.resize(300, 80);
    right.resize(300, 80);
    leftScale.resize(40, 80);
    leftScale.SetColor(QColor(1, 2, 3));
    leftScale.SetFontColor(QColor(4, 5, 6));
    time.resize(300, 18);
    time.SetColor(QColor(7, 8, 9));
    time.SetFontColor(QColor(10, 11, 12));
    TWavEditorColors colors = EditorColorPreset(ecpBlack);
    // 77 / 255 is about 0.3, a background dim enough to get a brighter grid, yet not black, which
    // has a fixed grey grid.
    colors.RightBk = QColor(77, 0, 0);   // value 0.3
    colors.TrackLabel = QColor(0, 0, 128);
    colors.CursorWidth = 3;
    colors.CursorContrast = 40;
    colors.CursorSolid = true;
    // Puts in a stale pointer on purpose, so the null found after the call proves that it was
    // cleared and not merely never set.
    man.PaintData().Scales[1].Canvas = &right.Canvas();   // cleared: no box given
    ApplyEditorColors(colors, man, &left, &right, &leftScale, nullptr, &time);

    // A reference, not a copy: the checks after the second call below read the new state through
    // it.
    const TWavTmpPeaksPaintData& d = man.PaintData();
    EXPECT_EQ(d.Views[0].Canvas, &left.Canvas());
    // The rectangle's right and bottom are inclusive, so a box of 300 x 80 gives 299 and 79.
    EXPECT_EQ(d.Views[1].Rect.Right, 299);
    EXPECT_EQ(d.Views[1].Rect.Bottom, 79);
    EXPECT_EQ(d.Scales[0].BkColor, QColor(1, 2, 3));
    EXPECT_EQ(d.Scales[0].TextColor, QColor(4, 5, 6));
    EXPECT_EQ(d.Scales[1].Canvas, nullptr);
    EXPECT_EQ(d.TimeBkColor, QColor(7, 8, 9));
    EXPECT_EQ(d.TimeLineColor, QColor(10, 11, 12));
    EXPECT_EQ(d.TimeTextColor, QColor(10, 11, 12));
    EXPECT_EQ(d.Views[0].BkColor, Black);
    EXPECT_EQ(d.Views[0].FillColor, QColor(128, 0, 0));
    EXPECT_EQ(d.Views[1].FrameColor, QColor(0, 255, 0));
    // White is the contrast colour of the label colour 0,0,128, whose red and green lie below both
    // thresholds.
    EXPECT_EQ(d.TrackLineColor, White);
    EXPECT_EQ(d.TrackTextColor, White);
    EXPECT_EQ(man.CursorFrameSize(), 3);
    // The setting is a percentage and the manager takes a fraction, so 40 becomes 0.4.
    EXPECT_FLOAT_EQ(man.CursorContrast(), 0.4f);
    EXPECT_EQ(man.CursorDrawMode(), TWavTmpPeaksCursorDrawMode::cdmSolid);
    // Grid: dark grey on black, a brighter shade of a dim background.
    EXPECT_EQ(d.GridColor[0], QColor(75, 75, 75));
    // The hue stays 0, pure red, and the value grows by half: 1.5 * 77 / 255 is about 0.453. One
    // step of an 8-bit channel is about 0.004, which the tolerance allows for.
    const TColorHSV grid = ColorToHSV(d.GridColor[1]);
    EXPECT_FLOAT_EQ(grid.H, 0);
    EXPECT_NEAR(grid.V, 1.5 * 77 / 255.0, 0.005);

    colors.LeftBk = White;
    // Colours are applied even when no box is given, while the canvases set by the first call have
    // to go.
    ApplyEditorColors(colors, man, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(d.GridColor[0], QColor(128, 128, 128));   // value halved
    EXPECT_EQ(d.Views[0].Canvas, nullptr);
    EXPECT_EQ(d.TimeCanvas, nullptr);
}

// --- the dialog ---------------------------------------------------------------------------

class EditorColorDialog : public EditorColors {
protected:
    // The events are processed so that the preview has been painted before a test reads its
    // pixels. The dialog is built only here, so a test can first save the settings it should open
    // with.
    void Show()
    {
        dialog = std::make_unique<TWavEditorColorSetup>(nullptr);
        dialog->show();
        QCoreApplication::processEvents();
    }
    // Reads from the box's own canvas and not from the screen. The cast is needed only because
    // Canvas() is not a const method.
    QColor Preview(const TPaintBox* aBox, int x, int y) const
    {
        return Pixel(const_cast<TPaintBox*>(aBox)->Canvas(), x, y);
    }
    // x of a preview frame: the preview shows frames 0 .. 7,999 on 612 pixels.
    static int X(int aFrame) { return int(std::lrint(aFrame / 7999.0 * 612)); }
    // Destroyed before the base class's destructor runs, so the settings file is removed after the
    // dialog has gone.
    std::unique_ptr<TWavEditorColorSetup> dialog;
};

// Each probe lies in a stretch of the preview where one setting decides the pixel. Frame 7,600,
// for instance, falls on column 581, which shows the bare background.
TEST_F(EditorColorDialog, PreviewShowsTheSettings)
{
    Show();
    EXPECT_EQ(dialog->cbxSchema->currentIndex(), int(ecpWhite));
    // No OnApply handler is set here, and without one the Apply button is not offered.
    EXPECT_FALSE(dialog->BtnApply->isVisible());
    // The label gives the full width of the cursor band, the setting on both sides plus the
    // middle: 2 * 10 + 1 = 21.
    EXPECT_EQ(dialog->CursorWidthLabel->text(), "21");
    EXPECT_EQ(dialog->CursorContrastLabel->text(), "15%");
    EXPECT_TRUE(UntranslatedTexts(dialog.get()).empty());
    const TWavEditorColors white;
    EXPECT_EQ(Preview(dialog->LPaintBox, X(7600), 4), white.LeftBk);
    // Above the wave, which stays below 0.8 of full scale.
    EXPECT_EQ(Preview(dialog->LPaintBox, X(5600), 2), white.Selection);
    EXPECT_EQ(Preview(dialog->RPaintBox, X(3800), 2), white.TrackEven);
    EXPECT_EQ(Preview(dialog->RPaintBox, X(1000), 2), white.TrackOdd);
    // The cursor band at frame 7,000 inverts the white background.
    EXPECT_EQ(Preview(dialog->LPaintBox, X(7000), 4), Black);
    // The wave reaches above and below the centre line.
    EXPECT_GT(WaveColumnsInRow(dialog->LPaintBox->Canvas(), dialog->PreviewMan->PaintData().Views[0], 43 - 20), 50);
}

// The file does not name a preset in these tests; the dialog recognises the black one from the
// stored colours. The settings must therefore be saved before the dialog is built.
TEST_F(EditorColorDialog, OpensWithTheBlackPresetWhenBothBackgroundsAreBlack)
{
    ASSERT_TRUE(SaveEditorColors(EditorColorPreset(ecpBlack)));
    Show();
    EXPECT_EQ(dialog->cbxSchema->currentIndex(), int(ecpBlack));
    EXPECT_EQ(dialog->LBkPanel->palette().color(QPalette::Window), Black);
    // The panel's text takes the contrast colour of its background, so it stays readable on black.
    EXPECT_EQ(dialog->LBkPanel->palette().color(QPalette::WindowText), White);
    EXPECT_EQ(Preview(dialog->LPaintBox, X(7600), 4), Black);
}

TEST_F(EditorColorDialog, PanelClickRecoloursThePreviewAndOkKeepsIt)
{
    Show();
    QColor offered;
    // Stands in for the colour chooser, which would otherwise wait for a user. The argument brings
    // the current colour in and takes the new one out, and the result says whether the choice was
    // accepted.
    dialog->PickColor = [&](QColor& aColor) {
        offered = aColor;
        aColor = QColor(0, 200, 0);
        return true;
    };
    QTest::mouseClick(dialog->LBkPanel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(offered, White);
    EXPECT_EQ(Preview(dialog->LPaintBox, X(7600), 4), QColor(0, 200, 0));
    EXPECT_EQ(dialog->Colors().LeftBk, White);   // not before OK
    // A cancelled choice must leave the panel as it was.
    dialog->PickColor = [](QColor&) { return false; };
    QTest::mouseClick(dialog->SelPanel, Qt::LeftButton);
    EXPECT_EQ(dialog->SelPanel->palette().color(QPalette::Window), TWavEditorColors{}.Selection);
    dialog->BtnOk->click();
    EXPECT_EQ(dialog->result(), mrOk);
    EXPECT_EQ(dialog->Colors().LeftBk, QColor(0, 200, 0));
}

// The manager and the labels follow a moved slider at once, without the event loop. Only the pixel
// check at the end needs the events processed first.
TEST_F(EditorColorDialog, CursorControlsDriveThePreview)
{
    Show();
    dialog->CursorWidthTrackBar->setValue(3);
    dialog->CursorContrastTrackBar->setValue(40);
    // 2 * 3 + 1 = 7, by the same rule as the 21 shown for the default width of 10.
    EXPECT_EQ(dialog->CursorWidthLabel->text(), "7");
    EXPECT_EQ(dialog->CursorContrastLabel->text(), "40%");
    EXPECT_EQ(dialog->PreviewMan->CursorFrameSize(), 3);
    EXPECT_FLOAT_EQ(dialog->PreviewMan->CursorContrast(), 0.4f);
    QTest::mouseClick(dialog->cbSolidCursor, Qt::LeftButton);
    EXPECT_EQ(dialog->PreviewMan->CursorDrawMode(), TWavTmpPeaksCursorDrawMode::cdmSolid);
    // The check box reaches Colors() without OK, unlike a colour chosen on a panel.
    EXPECT_TRUE(dialog->Colors().CursorSolid);
    QCoreApplication::processEvents();
    EXPECT_EQ(Preview(dialog->LPaintBox, X(7000), 4), Black);   // complement of white
}

// Starting from the black preset makes sure that Default has something to change back: the combo
// box, the colours and the panels.
TEST_F(EditorColorDialog, PresetsAndDefault)
{
    Show();
    dialog->cbxSchema->setCurrentIndex(ecpBlack);
    EXPECT_EQ(dialog->Colors(), EditorColorPreset(ecpBlack));
    EXPECT_EQ(dialog->RPanel->palette().color(QPalette::Window), QColor(0, 128, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Preview(dialog->RPaintBox, X(7600), 4), Black);
    dialog->BtnDefault->click();
    EXPECT_EQ(dialog->cbxSchema->currentIndex(), int(ecpWhite));
    EXPECT_EQ(dialog->Colors(), TWavEditorColors{});
    EXPECT_EQ(dialog->RPanel->palette().color(QPalette::Window), QColor(0, 191, 0));
}

// Builds the dialog without Show(), because the handler must be in place before the dialog is
// shown for the Apply button to appear.
TEST_F(EditorColorDialog, ApplyRunsTheHandlerWithTheControlsRead)
{
    dialog = std::make_unique<TWavEditorColorSetup>(nullptr);
    int applied = 0;
    dialog->OnApply = [&](TWavEditorColorSetup& aSender) {
        ++applied;
        // Checked inside the handler, since the new width must already be in Colors() when the
        // owner is called, not just afterwards.
        EXPECT_EQ(aSender.Colors().CursorWidth, 20);
    };
    dialog->show();
    EXPECT_TRUE(dialog->BtnApply->isVisible());
    dialog->CursorWidthTrackBar->setValue(20);
    dialog->BtnApply->click();
    EXPECT_EQ(applied, 1);
    // Applying leaves the dialog open for further changes.
    EXPECT_TRUE(dialog->isVisible());
}

// The result is checked along with the visibility, because a caller tells a cancelled dialog from
// an accepted one by it.
TEST_F(EditorColorDialog, EscapeCancels)
{
    dialog = std::make_unique<TWavEditorColorSetup>(nullptr);
    dialog->setModal(true);
    dialog->show();
    QCoreApplication::processEvents();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), mrCancel);
}

}   // namespace
