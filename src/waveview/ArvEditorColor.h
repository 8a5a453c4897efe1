#pragma once
// The colours of the wave views and the look of their cursor band: a settings record kept in
// the section [EditorColors] of the settings file, its two presets, and how a record is handed
// to a peaks view manager.
#include <QColor>

#include <cstdint>
#include <string>

class TCustomIniReader;
class TPaintBox;
class TWavTmpPeaksMan;

struct TWavEditorColors {
    QColor LeftFill = QColor(255, 0, 0);
    QColor RightFill = QColor(0, 191, 0);
    QColor LeftFrame = QColor(128, 0, 0);
    QColor RightFrame = QColor(0, 100, 0);
    QColor LeftBk = QColor(255, 255, 255);
    QColor RightBk = QColor(255, 255, 255);
    QColor Selection = QColor(0, 0, 255);
    QColor TrackEven = QColor(216, 216, 255);   // second, fourth, ... track
    QColor TrackOdd = QColor(160, 160, 255);    // first, third, ... track
    QColor TrackLabel = QColor(255, 255, 192);
    int32_t CursorContrast = 15;   // per cent, 0 .. 100
    int32_t CursorWidth = 10;      // half width in pixels, 0 .. 50
    bool CursorSolid = false;

    bool operator==(const TWavEditorColors&) const = default;
};

enum TEditorColorPreset { ecpWhite = 0, ecpBlack = 1 };

// The record of a preset, as an empty settings file reads.
TWavEditorColors EditorColorPreset(int aPreset);
// Reads the record from the settings file, with the "White" defaults.
void LoadEditorColors(TWavEditorColors& aColors);
// Reads the record from any ini file; keys that are missing or unreadable take the preset's values.
void ReadEditorColors(const TCustomIniReader& aIniFile, TWavEditorColors& aColors, int aPreset);
// Writes all keys to the settings file; false when it could not be written.
bool SaveEditorColors(const TWavEditorColors& aColors);
// Points the manager's paint record at the given boxes (any may be absent) and sets its
// colours and cursor look.
void ApplyEditorColors(const TWavEditorColors& aColors, TWavTmpPeaksMan& aManager, TPaintBox* aLeftWaveBox,
                       TPaintBox* aRightWaveBox, TPaintBox* aLeftScaleBox, TPaintBox* aRightScaleBox,
                       TPaintBox* aTimeBox);

// Black on light colours (red above 200 or green above 150), else white.
QColor ContrastTextColor(const QColor& aColor);
struct TColorHSV {
    float H = 0, S = 0, V = 0;
};
TColorHSV ColorToHSV(const QColor& aColor);
// A colour as stored in the settings: eight hexadecimal digits of blue, green and red ("000000FF" is red).
std::string EditorColorText(const QColor& aColor);
