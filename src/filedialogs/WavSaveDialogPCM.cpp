/*
 * Builds wave format records and keeps a panel of controls in step with one such record. A new
 * choice in a list, or the CD button, rebuilds the record, then ShowValues puts it back into the
 * controls, then Changed notifies the owner. The two tick boxes take the same path without
 * ShowValues. The flag ready is false from construction until the first ShowValues has finished,
 * and Changed stays silent while it is false.
 */
#include "filedialogs/WavSaveDialogPCM.h"

#include "filedialogs/WavSaveDialogLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Appends the low 16 bits of x, low byte first; higher bits are dropped, so a 32-bit value takes
// two calls.
void PutLe16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// The record of a format, its extensible header (when asked for) with valid bits = bits.
TWaveFormat MakeFormat(int aRate, int aBits, int aChannels, bool aFloat, bool aExtensible)
{
    TWaveFormat f;
    f.Channels = uint16_t(aChannels);
    f.SamplesPerSec = uint32_t(aRate);
    f.BitsPerSample = uint16_t(aBits);
    // Bytes of one frame over all channels: 24 bits in stereo give 2 * (24 / 8) = 6, and at 48000
    // Hz 288000 bytes per second.
    f.BlockAlign = uint16_t(aChannels * (aBits / 8));
    f.AvgBytesPerSec = f.SamplesPerSec * f.BlockAlign;
    if (!aExtensible) {
        f.FormatTag = aFloat ? WaveFormatIeeeFloat : WaveFormatPcm;
        return f;
    }
    // The tag now only says "extensible"; whether the samples are integer or float is told by the
    // GUID below. Extra gets 2 bytes of valid bits, 4 of channel mask and 16 of GUID, 22 in all,
    // and readers rely on this order.
    f.FormatTag = WaveFormatExtensible;
    // Front centre (mono, as the saver writes it), front left and right (stereo); every position
    // for other counts.
    const uint32_t mask = aChannels == 1 ? 4 : aChannels == 2 ? 3 : 0xFFFFFFFF;
    PutLe16(f.Extra, uint16_t(aBits));
    PutLe16(f.Extra, mask & 0xFFFF);
    PutLe16(f.Extra, mask >> 16);
    const auto guid = ExtensibleSubFormatGuid(aFloat ? WaveFormatIeeeFloat : WaveFormatPcm);
    f.Extra.insert(f.Extra.end(), guid.begin(), guid.end());
    return f;
}

}   // namespace

// Assigns a fresh object, so the starting values stand in one place, the initializer of Format.
void TWavSaveDialogPCMData::Reset() { *this = TWavSaveDialogPCMData(); }

void TWavSaveDialogPCMData::BuildFormat(int aRate, int aBits, bool aFloat, bool aExtensible, bool aStereo)
{
    // Requests that do not suit the width are dropped here, not refused: 16 bits with aFloat and
    // aExtensible set gives a plain integer PCM record.
    Format = MakeFormat(aRate, aBits, aStereo ? 2 : 1, aFloat && aBits == 32, aExtensible && aBits > 16);
}

void TWavSaveDialogPCMData::SetWaveFormat(const TWaveFormat& aFormat) { Format = aFormat; }

TWavSaveDialogPCMForm::TWavSaveDialogPCMForm(QWidget* aParent)
    : QWidget(aParent), FrequencyLabel(new QLabel(this)), BitsLabel(new QLabel(this)), ChannelsLabel(new QLabel(this)),
      OptionsLabel(new QLabel(this)), coboxFrequency(new QComboBox(this)), coboxBits(new QComboBox(this)),
      coboxChannels(new QComboBox(this)), cbFloat(new QCheckBox("IEEE FLOAT", this)), cbExtensible(new QCheckBox(this)),
      BtnCDROM(new QPushButton("CDROM", this))
{
    FrequencyLabel->setObjectName("FrequencyLabel");
    BitsLabel->setObjectName("BitsLabel");
    ChannelsLabel->setObjectName("ChannelsLabel");
    OptionsLabel->setObjectName("OptionsLabel");
    coboxFrequency->setObjectName("coboxFrequency");
    coboxBits->setObjectName("coboxBits");
    coboxChannels->setObjectName("coboxChannels");
    cbFloat->setObjectName("cbFloat");
    cbExtensible->setObjectName("cbExtensible");
    BtnCDROM->setObjectName("BtnCDROM");

    coboxFrequency->addItems({"8000 Hz", "11025 Hz", "16000 Hz", "22050 Hz", "32000 Hz", "44100 Hz", "48000 Hz",
                              "88200 Hz", "96000 Hz", "192000 Hz"});
    coboxBits->addItems({"8 Bit", "16 Bit", "24 Bit", "32 Bit"});
    coboxChannels->addItems({"Mono", "Stereo"});

    // Connected only after the lists are filled: the first entry added to an empty QComboBox
    // becomes current and signals it, which would rebuild Format with 8000 Hz, 8 bits and mono.
    connect(coboxFrequency, &QComboBox::currentIndexChanged, this, &TWavSaveDialogPCMForm::coboxFrequencyChange);
    connect(coboxBits, &QComboBox::currentIndexChanged, this, &TWavSaveDialogPCMForm::coboxBitsChange);
    connect(coboxChannels, &QComboBox::currentIndexChanged, this, &TWavSaveDialogPCMForm::coboxChannelsChange);
    connect(cbFloat, &QCheckBox::toggled, this, &TWavSaveDialogPCMForm::cbFormatClick);
    connect(cbExtensible, &QCheckBox::toggled, this, &TWavSaveDialogPCMForm::cbFormatClick);
    connect(BtnCDROM, &QPushButton::clicked, this, &TWavSaveDialogPCMForm::BtnCDROMClick);

    LayoutColumns(4, 100, 180, 290, 75);
}

void TWavSaveDialogPCMForm::SetTexts(const TTxtRscAbstract& aTable)
{
    FrequencyLabel->setText(TableText(aTable, "Frequency") + ":");
    BitsLabel->setText(TableText(aTable, "BitsPerSample") + ":");
    ChannelsLabel->setText(TableText(aTable, "Channels") + ":");
    OptionsLabel->setText(TableText(aTable, "Options") + ":");
    cbExtensible->setText(TableText(aTable, "ExtensibleFormat"));
    // The order mono, stereo must stay: coboxChannelsChange takes the entry index plus one as the
    // channel count, and ShowValues goes the other way.
    RefillQuietly(coboxChannels, {TableText(aTable, "Mono"), TableText(aTable, "Stereo")});
}

void TWavSaveDialogPCMForm::LayoutColumns(int aX0, int aX1, int aWidth, int aCancelLeft, int aCancelWidth)
{
    const int labelWidth = std::max(aX1 - aX0 - 4, 0);
    int top = 4;
    for (QLabel* label : {FrequencyLabel, BitsLabel, ChannelsLabel, OptionsLabel}) {
        PlaceInRow(label, aX0, top, labelWidth, 24);
        top += 24;
    }
    PlaceInRow(coboxFrequency, aX1, 0, aWidth, 24);
    PlaceInRow(coboxBits, aX1, 24, aWidth, 24);
    PlaceInRow(coboxChannels, aX1, 48, aWidth, 24);
    PlaceInRow(cbFloat, aX1, 74, aWidth, 16);
    PlaceInRow(cbExtensible, aX1, 90, aWidth, 24);
    PlaceInRow(BtnCDROM, aCancelLeft, 0, aCancelWidth, 24);
    // QRect::bottom() is the last row inside the rectangle, hence the one added to get a height
    // that holds the lowest control.
    setMinimumHeight(cbExtensible->geometry().bottom() + 1);
}

// Replaces the record first, then fits the boxes to the width. At 32 bits without aFloat the float
// box keeps its tick, and above 16 bits the extensible box keeps its own; callers other than
// cbFormatClick run ShowValues next, which sets both from the record.
void TWavSaveDialogPCMForm::BuildFormat(int aRate, int aBits, bool aFloat, bool aExtensible, int aChannels)
{
    Format = MakeFormat(aRate, aBits, aChannels, aFloat, aExtensible);
    cbExtensible->setEnabled(aBits > 16);
    if (aBits <= 16)
        SetCheckedQuietly(cbExtensible, false);
    cbFloat->setEnabled(aBits == 32);
    if (aBits != 32)
        SetCheckedQuietly(cbFloat, false);
    else if (aFloat)
        SetCheckedQuietly(cbFloat, true);
}

void TWavSaveDialogPCMForm::ShowValues()
{
    ready = false;
    // The list has entries for one and two channels only; with another count it keeps its
    // selection while Format keeps the real count.
    if (Format.Channels == 1 || Format.Channels == 2)
        SetIndexQuietly(coboxChannels, Format.Channels - 1);
    // The text must be spelled exactly as the entries, such as "44100 Hz". A rate without an entry
    // makes findText return -1, the index for no selection.
    SetIndexQuietly(coboxFrequency, coboxFrequency->findText(QString("%1 Hz").arg(Format.SamplesPerSec)));
    SetIndexQuietly(coboxBits, coboxBits->findText(QString("%1 Bit").arg(Format.BitsPerSample)));
    const bool bits32 = Format.BitsPerSample == 32;
    SetCheckedQuietly(cbExtensible, Format.FormatTag == WaveFormatExtensible);
    cbExtensible->setEnabled(Format.BitsPerSample > 16);
    // Float shows in two ways, as the plain tag or as the sub-format of an extensible record, so
    // both are checked.
    SetCheckedQuietly(cbFloat, bits32 && (Format.FormatTag == WaveFormatIeeeFloat ||
                                          ExtensibleSubFormat(Format) == WaveFormatIeeeFloat));
    cbFloat->setEnabled(bits32);
    ready = true;
}

void TWavSaveDialogPCMForm::coboxFrequencyChange(int aIndex)
{
    // The rate comes from the entry's text, so a new entry needs no table beside it. Float and
    // extensible are passed as false: going from 44100 to 48000 Hz turns a 32-bit float record
    // into 32-bit integer PCM, and ShowValues unticks the boxes.
    int rate = 0;
    if (!ReadNumberBefore(coboxFrequency->itemText(aIndex), "Hz", rate))
        return;
    BuildFormat(rate, Format.BitsPerSample, false, false, Format.Channels);
    ShowValues();
    Changed();
}

void TWavSaveDialogPCMForm::coboxBitsChange(int aIndex)
{
    int bits = 0;
    if (!ReadNumberBefore(coboxBits->itemText(aIndex), "Bit", bits))
        return;
    BuildFormat(int(Format.SamplesPerSec), bits, false, false, Format.Channels);
    ShowValues();
    Changed();
}

void TWavSaveDialogPCMForm::coboxChannelsChange(int aIndex)
{
    // Index -1 means that no entry is selected; it would otherwise become a count of 0 channels.
    if (aIndex < 0)
        return;
    BuildFormat(int(Format.SamplesPerSec), Format.BitsPerSample, false, false, aIndex + 1);
    ShowValues();
    Changed();
}

void TWavSaveDialogPCMForm::cbFormatClick()
{
    // The boxes are the source here and already show the new state, so no ShowValues follows.
    // BuildFormat enables each box only at widths that suit it.
    BuildFormat(int(Format.SamplesPerSec), Format.BitsPerSample, cbFloat->isChecked(), cbExtensible->isChecked(),
                Format.Channels);
    Changed();
}

void TWavSaveDialogPCMForm::BtnCDROMClick()
{
    // CD audio: 44100 Hz, 16 bits, stereo, which makes 4 bytes per frame and 176400 bytes per
    // second.
    BuildFormat(44100, 16, false, false, 2);
    ShowValues();
    Changed();
}

void TWavSaveDialogPCMForm::Changed()
{
    if (ready && OnOptionsChange)
        OnOptionsChange();
}
