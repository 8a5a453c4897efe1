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
    std::string ReadString(const std::string&, const std::string&, const std::string& defaultValue) const override
    {
        return defaultValue;
    }
    std::vector<std::string> ReadSection(const std::string&) const override { return {}; }
    std::vector<std::string> ReadSections() const override { return {}; }
    std::vector<std::string> ReadSectionValues(const std::string&) const override { return {}; }
};

QColor ReadColor(const TCustomIniReader& ini, const char* key, const QColor& defaultColor)
{
    const std::string text = ini.ReadString(Section, key, EditorColorText(defaultColor)).substr(0, 31);
    const std::optional<int32_t> value = TextToInt("$" + text);
    if (!value)
        return defaultColor;
    const uint32_t rgb = uint32_t(*value);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

QColor GridColorFor(const QColor& background)
{
    const float V = ColorToHSV(background).V;
    if (V >= 0.5f)
        return ScaleColorBrightness(background, 0.5f);
    if (V >= 0.25f)
        return ScaleColorBrightness(background, 1.5f);
    return QColor(75, 75, 75);
}

TPaintRect BoxRect(const TPaintBox& box) { return {0, 0, box.width() - 1, box.height() - 1}; }

}   // namespace

std::string EditorColorText(const QColor& Color)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", 0, Color.blue(), Color.green(), Color.red());
    return text;
}

namespace {

TWavEditorColors PresetDefaults(int Preset)
{
    TWavEditorColors colors;
    if (Preset == ecpBlack) {
        colors.LeftBk = colors.RightBk = QColor(0, 0, 0);
        colors.LeftFill = QColor(128, 0, 0);
        colors.LeftFrame = QColor(255, 0, 0);
        colors.RightFill = QColor(0, 128, 0);
        colors.RightFrame = QColor(0, 255, 0);
    }
    return colors;
}

}   // namespace

TWavEditorColors EditorColorPreset(int Preset)
{
    TWavEditorColors colors;
    ReadEditorColors(TEmptyIniReader(), colors, Preset);
    return colors;
}

void ReadEditorColors(const TCustomIniReader& IniFile, TWavEditorColors& Colors, int Preset)
{
    const TWavEditorColors defaults = PresetDefaults(Preset);
    for (const TColorKey& k : ColorKeys)
        Colors.*k.Field = ReadColor(IniFile, k.Key, defaults.*k.Field);
    Colors.CursorContrast = std::clamp(IniFile.ReadInteger(Section, "CursorContrast", defaults.CursorContrast), 0, 100);
    Colors.CursorWidth = std::clamp(IniFile.ReadInteger(Section, "CursorWidth", defaults.CursorWidth), 0, 50);
    Colors.CursorSolid = IniFile.ReadBool(Section, "CursorSolid", defaults.CursorSolid);
}

void LoadEditorColors(TWavEditorColors& Colors)
{
    const TIniFile ini(ConfigFileName());
    ReadEditorColors(ini, Colors, ecpWhite);
}

bool SaveEditorColors(const TWavEditorColors& Colors)
{
    if (ReadOnlyConfig())
        return false;
    TCacheIniFile ini(ConfigFileName());
    for (const TColorKey& k : ColorKeys)
        ini.WriteString(Section, k.Key, EditorColorText(Colors.*k.Field));
    ini.WriteInteger(Section, "CursorContrast", Colors.CursorContrast);
    ini.WriteInteger(Section, "CursorWidth", Colors.CursorWidth);
    ini.WriteBool(Section, "CursorSolid", Colors.CursorSolid);
    return ini.UpdateFile();
}

void ApplyEditorColors(const TWavEditorColors& Colors, TWavTmpPeaksMan& Manager, TPaintBox* LeftWaveBox,
                       TPaintBox* RightWaveBox, TPaintBox* LeftScaleBox, TPaintBox* RightScaleBox, TPaintBox* TimeBox)
{
    TWavTmpPeaksPaintData& d = Manager.PaintData();
    TPaintBox* const waveBoxes[2] = {LeftWaveBox, RightWaveBox};
    TPaintBox* const scaleBoxes[2] = {LeftScaleBox, RightScaleBox};
    for (size_t c = 0; c < 2; ++c) {
        TWavTmpPeaksChannelView& view = d.Views[c];
        view.Canvas = waveBoxes[c] ? &waveBoxes[c]->Canvas() : nullptr;
        if (waveBoxes[c])
            view.Rect = BoxRect(*waveBoxes[c]);
        TWavTmpPeaksScaleView& scale = d.Scales[c];
        scale.Canvas = scaleBoxes[c] ? &scaleBoxes[c]->Canvas() : nullptr;
        if (scaleBoxes[c]) {
            scale.Rect = BoxRect(*scaleBoxes[c]);
            scale.BkColor = scaleBoxes[c]->Color();
            scale.TextColor = scaleBoxes[c]->FontColor();
        }
    }
    d.Views[0].FillColor = Colors.LeftFill;
    d.Views[0].FrameColor = Colors.LeftFrame;
    d.Views[0].BkColor = Colors.LeftBk;
    d.Views[1].FillColor = Colors.RightFill;
    d.Views[1].FrameColor = Colors.RightFrame;
    d.Views[1].BkColor = Colors.RightBk;

    d.TimeCanvas = TimeBox ? &TimeBox->Canvas() : nullptr;
    if (TimeBox) {
        d.TimeRect = BoxRect(*TimeBox);
        d.TimeBkColor = TimeBox->Color();
        d.TimeLineColor = d.TimeTextColor = TimeBox->FontColor();
    }

    d.SelectionColor = Colors.Selection;
    d.TrackEvenColor = Colors.TrackEven;
    d.TrackOddColor = Colors.TrackOdd;
    d.TrackLabelColor = Colors.TrackLabel;
    d.TrackLineColor = d.TrackTextColor = ContrastTextColor(Colors.TrackLabel);

    Manager.SetCursorFrameSize(Colors.CursorWidth);
    Manager.SetCursorContrast(float(Colors.CursorContrast) / 100.0f);
    Manager.SetCursorDrawMode(Colors.CursorSolid ? TWavTmpPeaksCursorDrawMode::cdmSolid
                                                 : TWavTmpPeaksCursorDrawMode::cdmXor);

    d.GridColor = {GridColorFor(Colors.LeftBk), GridColorFor(Colors.RightBk)};
}

QColor ContrastTextColor(const QColor& Color)
{
    return Color.red() > 200 || Color.green() > 150 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

TColorHSV ColorToHSV(const QColor& Color)
{
    TColorHSV hsv;
    RGBToHSV(Color.red(), Color.green(), Color.blue(), hsv.V, hsv.S, hsv.H);
    return hsv;
}
