#pragma once
// The PCM options of the save dialog: the format record of a plain RIFF save (sample rate,
// bits, channels, float and the extensible header) and the panel that edits it.

#include "platform/AudioCodecs.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TTxtRscAbstract;

// The PCM options object; the main window and the signal generator make records with it too.
class TWavSaveDialogPCMData {
public:
    // Plain (tag 1 or 3) or extensible (tag 0xFFFE with 22 extra bytes: valid bits, channel
    // mask, sub-format GUID). Starts as 44100 Hz, 16 bits, stereo PCM.
    TWaveFormat Format{WaveFormatPcm, 2, 44100, 176400, 4, 16, {}};
    // Back to the starting record.
    void Reset();
    // The record of a format; the extensible header only above 16 bits, float only at 32 bits.
    void BuildFormat(int aRate, int aBits, bool aFloat, bool aExtensible, bool aStereo);
    void SetWaveFormat(const TWaveFormat& aFormat);
};

// The panel below the save dialog's own controls while the plain RIFF entry is chosen. Every
// change of its controls rebuilds Format and is reported through OnOptionsChange.
class TWavSaveDialogPCMForm : public QWidget {
    Q_OBJECT
public:
    explicit TWavSaveDialogPCMForm(QWidget* aParent);

    void SetTexts(const TTxtRscAbstract& aTable);
    // Labels at X0; lists and boxes at X1, Width wide; the CD button under the dialog's Cancel.
    void LayoutColumns(int aX0, int aX1, int aWidth, int aCancelLeft, int aCancelWidth);
    // As TWavSaveDialogPCMData::BuildFormat, but the extensible header and float at any width
    // and any channel count; then enables and ticks the two boxes to fit the width.
    void BuildFormat(int aRate, int aBits, bool aFloat, bool aExtensible, int aChannels);
    // Puts Format into the controls; reports nothing meanwhile.
    void ShowValues();

    TWaveFormat Format = TWavSaveDialogPCMData().Format;   // the record the form edits
    std::function<void()> OnOptionsChange;                 // after every change while ready

private:
    void coboxFrequencyChange(int aIndex);
    void coboxBitsChange(int aIndex);
    void coboxChannelsChange(int aIndex);
    void cbFormatClick();
    void BtnCDROMClick();
    void Changed();

    QLabel* FrequencyLabel;
    QLabel* BitsLabel;
    QLabel* ChannelsLabel;
    QLabel* OptionsLabel;
    QComboBox* coboxFrequency;
    QComboBox* coboxBits;
    QComboBox* coboxChannels;
    QCheckBox* cbFloat;
    QCheckBox* cbExtensible;
    QPushButton* BtnCDROM;
    bool ready = false;
};
