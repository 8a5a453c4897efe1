/*
 * Reads and writes the wave editor's colours and cursor settings in the configuration file, and
 * hands them to the peaks manager that paints the waves. One table of keys and fields drives both
 * reading and writing. Presets go through the same reading code with an ini reader that has no
 * keys, so they come out as their defaults. Applying the colours also connects the paint boxes'
 * canvases and areas, and derives the grid and text colours from the chosen ones.
 */
#include "waveview/ArvEditorColor.h"

#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "controls/VclxButtonUtils.h"
#include "platform/IniFile.h"
#include "platform/TextToInt.h"
#include "waveview/PaintBox.h"
#include "waveview/WavTmpPeaksMan.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const std::string Section = "EditorColors";

// The colour fields with their keys, in the order they are written.
struct TColorKey {
    const char* Key;
    QColor TWavEditorColors::*Field;
};
// A colour field is loaded and saved through its row here; a field without a row would be neither.
const TColorKey ColorKeys[] = {
    {"LeftFrameColorRGB", &TWavEditorColors::LeftFrame}, {"LeftFillColorRGB", &TWavEditorColors::LeftFill},
    {"LeftBkColorRGB", &TWavEditorColors::LeftBk},       {"RightFrameColorRGB", &TWavEditorColors::RightFrame},
    {"RightFillColorRGB", &TWavEditorColors::RightFill}, {"RightBkColorRGB", &TWavEditorColors::RightBk},
    {"SelectionColorRGB", &TWavEditorColors::Selection}, {"TrackEvenColorRGB", &TWavEditorColors::TrackEven},
    {"TrackOddColorRGB", &TWavEditorColors::TrackOdd},   {"TrackLabelColorRGB", &TWavEditorColors::TrackLabel}};

// An ini file without any key, so that reading gives a preset's defaults.
class TEmptyIniReader : public TCustomIniReader {
public:
    TEmptyIniReader() : TCustomIniReader("~~~dummyfile~~~.~~~") {}
    std::string ReadString(const std::string&, const std::string&, const std::string& aDefaultValue) const override
    {
        return aDefaultValue;
    }
    std::vector<std::string> ReadSection(const std::string&) const override { return {}; }
    std::vector<std::string> ReadSections() const override { return {}; }
    std::vector<std::string> ReadSectionValues(const std::string&) const override { return {}; }
};

// The lowest byte is red, then green, then blue, and the top byte is ignored: "000080FF" gives red
// 255, green 128, blue 0.
QColor ReadColor(const TCustomIniReader& aIni, const char* aKey, const QColor& aDefaultColor)
{
    // The default is passed as text, so a missing key runs through the same parsing as a stored
    // one. Text beyond 31 characters is cut off.
    const std::string text = aIni.ReadString(Section, aKey, EditorColorText(aDefaultColor)).substr(0, 31);
    const std::optional<int32_t> value = TextToInt("$" + text);
    // The "$" marks the digits as hexadecimal; text that does not parse gives the default.
    if (!value)
        return aDefaultColor;
    const uint32_t rgb = uint32_t(*value);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The grid has to stand out from its background: bright ones get a darker grid, medium ones a
// brighter one. Below a brightness of 0.25 a fixed grey is used, because a factor hardly changes a
// value near zero.
QColor GridColorFor(const QColor& aBackground)
{
    const float V = ColorToHSV(aBackground).V;
    if (V >= 0.5f)
        return ScaleColorBrightness(aBackground, 0.5f);
    if (V >= 0.25f)
        return ScaleColorBrightness(aBackground, 1.5f);
    return QColor(75, 75, 75);
}

// Right and bottom are the last pixel's coordinates, so a box of 100 by 50 gives 0, 0, 99, 49.
TPaintRect BoxRect(const TPaintBox& aBox) { return {0, 0, aBox.width() - 1, aBox.height() - 1}; }

}   // namespace

// Writes eight hexadecimal digits in the order zero, blue, green, red, which is the order
// ReadColor takes apart; changing one without the other would swap red and blue.
std::string EditorColorText(const QColor& aColor)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", 0, aColor.blue(), aColor.green(), aColor.red());
    return text;
}

namespace {

// Any preset other than ecpBlack gets the defaults of the colour structure. The black one replaces
// just the two channels' background, fill and frame, so selection, track and cursor settings are
// the same in both cases.
TWavEditorColors PresetDefaults(int aPreset)
{
    TWavEditorColors colors;
    if (aPreset == ecpBlack) {
        colors.LeftBk = colors.RightBk = QColor(0, 0, 0);
        colors.LeftFill = QColor(128, 0, 0);
        colors.LeftFrame = QColor(255, 0, 0);
        colors.RightFill = QColor(0, 128, 0);
        colors.RightFrame = QColor(0, 255, 0);
    }
    return colors;
}

}   // namespace

TWavEditorColors EditorColorPreset(int aPreset)
{
    TWavEditorColors colors;
    ReadEditorColors(TEmptyIniReader(), colors, aPreset);
    return colors;
}

// The preset supplies the value for each key the file lacks. Cursor numbers outside their range
// are pulled to its nearest end, so a stored contrast of 150 is read as 100.
void ReadEditorColors(const TCustomIniReader& aIniFile, TWavEditorColors& aColors, int aPreset)
{
    const TWavEditorColors defaults = PresetDefaults(aPreset);
    for (const TColorKey& k : ColorKeys)
        aColors.*k.Field = ReadColor(aIniFile, k.Key, defaults.*k.Field);
    aColors.CursorContrast =
        std::clamp(aIniFile.ReadInteger(Section, "CursorContrast", defaults.CursorContrast), 0, 100);
    aColors.CursorWidth = std::clamp(aIniFile.ReadInteger(Section, "CursorWidth", defaults.CursorWidth), 0, 50);
    aColors.CursorSolid = aIniFile.ReadBool(Section, "CursorSolid", defaults.CursorSolid);
}

void LoadEditorColors(TWavEditorColors& aColors)
{
    const TIniFile ini(ConfigFileName());
    ReadEditorColors(ini, aColors, ecpWhite);
}

// Returns false before opening anything when the configuration is read-only, otherwise the result
// of updating the file. Cursor values are written as they are; their limits are applied on
// reading.
bool SaveEditorColors(const TWavEditorColors& aColors)
{
    if (ReadOnlyConfig())
        return false;
    TCacheIniFile ini(ConfigFileName());
    for (const TColorKey& k : ColorKeys)
        ini.WriteString(Section, k.Key, EditorColorText(aColors.*k.Field));
    ini.WriteInteger(Section, "CursorContrast", aColors.CursorContrast);
    ini.WriteInteger(Section, "CursorWidth", aColors.CursorWidth);
    ini.WriteBool(Section, "CursorSolid", aColors.CursorSolid);
    return ini.UpdateFile();
}

// Any box may be null: its canvas is then cleared, while the area and box colours set earlier
// stay. Areas are copied from the boxes' present size, so a resized box needs its area set again.
void ApplyEditorColors(const TWavEditorColors& aColors, TWavTmpPeaksMan& aManager, TPaintBox* aLeftWaveBox,
                       TPaintBox* aRightWaveBox, TPaintBox* aLeftScaleBox, TPaintBox* aRightScaleBox,
                       TPaintBox* aTimeBox)
{
    TWavTmpPeaksPaintData& d = aManager.PaintData();
    TPaintBox* const waveBoxes[2] = {aLeftWaveBox, aRightWaveBox};
    TPaintBox* const scaleBoxes[2] = {aLeftScaleBox, aRightScaleBox};
    // Index 0 is the left channel and 1 the right, for waves and scales alike.
    for (size_t c = 0; c < 2; ++c) {
        TWavTmpPeaksChannelView& view = d.Views[c];
        view.Canvas = waveBoxes[c] ? &waveBoxes[c]->Canvas() : nullptr;
        if (waveBoxes[c])
            view.Rect = BoxRect(*waveBoxes[c]);
        TWavTmpPeaksScaleView& scale = d.Scales[c];
        scale.Canvas = scaleBoxes[c] ? &scaleBoxes[c]->Canvas() : nullptr;
        if (scaleBoxes[c]) {
            scale.Rect = BoxRect(*scaleBoxes[c]);
            // Scale and time colours come from the controls themselves, not from the editor
            // colours.
            scale.BkColor = scaleBoxes[c]->Color();
            scale.TextColor = scaleBoxes[c]->FontColor();
        }
    }
    d.Views[0].FillColor = aColors.LeftFill;
    d.Views[0].FrameColor = aColors.LeftFrame;
    d.Views[0].BkColor = aColors.LeftBk;
    d.Views[1].FillColor = aColors.RightFill;
    d.Views[1].FrameColor = aColors.RightFrame;
    d.Views[1].BkColor = aColors.RightBk;

    d.TimeCanvas = aTimeBox ? &aTimeBox->Canvas() : nullptr;
    if (aTimeBox) {
        d.TimeRect = BoxRect(*aTimeBox);
        d.TimeBkColor = aTimeBox->Color();
        d.TimeLineColor = d.TimeTextColor = aTimeBox->FontColor();
    }

    d.SelectionColor = aColors.Selection;
    d.TrackEvenColor = aColors.TrackEven;
    d.TrackOddColor = aColors.TrackOdd;
    d.TrackLabelColor = aColors.TrackLabel;
    // Lines and text of the tracks share one colour, picked to be readable on the label colour.
    d.TrackLineColor = d.TrackTextColor = ContrastTextColor(aColors.TrackLabel);

    aManager.SetCursorFrameSize(aColors.CursorWidth);
    // The setting is a percentage and the manager is given a fraction: 75 becomes 0.75.
    aManager.SetCursorContrast(float(aColors.CursorContrast) / 100.0f);
    aManager.SetCursorDrawMode(aColors.CursorSolid ? TWavTmpPeaksCursorDrawMode::cdmSolid
                                                   : TWavTmpPeaksCursorDrawMode::cdmXor);

    // Each channel's grid follows its own background; on black, both grids are the grey 75, 75,
    // 75.
    d.GridColor = {GridColorFor(aColors.LeftBk), GridColorFor(aColors.RightBk)};
}

// Red above 200 or green above 150 counts as light and gets black text. Blue is not considered, so
// pure blue gets white text, as does 200, 150, 255, which lies exactly on both limits.
QColor ContrastTextColor(const QColor& aColor)
{
    return aColor.red() > 200 || aColor.green() > 150 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

TColorHSV ColorToHSV(const QColor& aColor)
{
    TColorHSV hsv;
    // The results are filled in the order V, S, H, the reverse of the function's name; swapping
    // them would break the brightness test in GridColorFor.
    RGBToHSV(aColor.red(), aColor.green(), aColor.blue(), hsv.V, hsv.S, hsv.H);
    return hsv;
}
