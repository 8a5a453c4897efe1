/*
 * Edits the MP3 settings in Values through lists and check boxes. SetTexts has to fill the lists
 * before ShowValues, which finds entries by the number in their text. The bitrate and VBR quality
 * lists express one choice between constant and variable rate: entry 0 of the first means
 * variable, entry 10 of the second means constant, and a change in either moves the other. The
 * remembered entries let a switch back restore the earlier pick. The handlers write Values and end
 * in Changed.
 */
#include "filedialogs/WavSaveDialogMP3.h"

#include "filedialogs/WavSaveDialogLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int Rates[] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int ResampleRates[] = {16000, 22050, 24000, 32000, 44100, 48000};
constexpr int CBREntry = 10;   // of coboxVBRQuality, after the ten VBR steps

QStringList Items(const QComboBox* aCombo)
{
    QStringList items;
    for (int i = 0; i < aCombo->count(); ++i)
        items << aCombo->itemText(i);
    return items;
}

}   // namespace

// Entries without a number are passed over and the first match wins; -1 when there is none. In the
// bitrate list, which starts with the VBR entry, 128 is found at 5; in the maximum list at 4.
int FindNumberItem(const QStringList& aItems, const QString& aUnitText, int aValue)
{
    for (int i = 0; i < aItems.size(); ++i)
        if (int n = 0; ReadNumberBefore(aItems[i], aUnitText, n) && n == aValue)
            return i;
    return -1;
}

TWavSaveDialogMP3Form::TWavSaveDialogMP3Form(QWidget* aParent)
    : QWidget(aParent), BitrateLabel(new QLabel(this)), QualityLabel(new QLabel(this)), OptionsLabel(new QLabel(this)),
      QualityHintLabel(new QLabel(this)), coboxBitrate(new QComboBox(this)), coboxVBRMaxBitrate(new QComboBox(this)),
      coboxVBRQuality(new QComboBox(this)), coboxEncoderQuality(new QComboBox(this)),
      coboxResample(new QComboBox(this)), cbJointStereo(new QCheckBox(this)), cbCRC(new QCheckBox(this))
{
    BitrateLabel->setObjectName("BitrateLabel");
    QualityLabel->setObjectName("QualityLabel");
    OptionsLabel->setObjectName("OptionsLabel");
    QualityHintLabel->setObjectName("QualityHintLabel");
    QualityHintLabel->setWordWrap(true);
    QualityHintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    coboxBitrate->setObjectName("coboxBitrate");
    coboxVBRMaxBitrate->setObjectName("coboxVBRMaxBitrate");
    coboxVBRQuality->setObjectName("coboxVBRQuality");
    coboxEncoderQuality->setObjectName("coboxEncoderQuality");
    coboxResample->setObjectName("coboxResample");
    cbJointStereo->setObjectName("cbJointStereo");
    cbCRC->setObjectName("cbCRC");
    coboxBitrate->setMaxVisibleItems(11);
    coboxVBRMaxBitrate->setMaxVisibleItems(10);
    coboxVBRQuality->setMaxVisibleItems(11);
    coboxResample->setMaxVisibleItems(7);

    // These signals also fire when code changes a control, which is why the panel sets its own
    // controls through the quiet helpers.
    connect(coboxBitrate, &QComboBox::currentIndexChanged, this, &TWavSaveDialogMP3Form::coboxBitrateChange);
    connect(coboxVBRQuality, &QComboBox::currentIndexChanged, this, &TWavSaveDialogMP3Form::coboxVBRQualityChange);
    connect(coboxVBRMaxBitrate, &QComboBox::currentIndexChanged, this,
            &TWavSaveDialogMP3Form::coboxVBRMaxBitrateChange);
    connect(coboxEncoderQuality, &QComboBox::currentIndexChanged, this,
            &TWavSaveDialogMP3Form::coboxEncoderQualityChange);
    connect(coboxResample, &QComboBox::currentIndexChanged, this, &TWavSaveDialogMP3Form::coboxResampleChange);
    connect(cbCRC, &QCheckBox::toggled, this, &TWavSaveDialogMP3Form::cbCRCClick);
    connect(cbJointStereo, &QCheckBox::toggled, this, &TWavSaveDialogMP3Form::cbJointStereoClick);

    LayoutColumns(4, 100, 200, 310, 385);
}

void TWavSaveDialogMP3Form::SetTexts(const TTxtRscAbstract& aTable)
{
    // The handlers go by position: the VBR entry must stay first here, as must the automatic entry
    // in the resample list.
    QStringList bitrates{TableText(aTable, "VBR")};
    QStringList maxBitrates;
    for (int rate : Rates) {
        bitrates << QString("%1 kbps").arg(rate);
        maxBitrates << QString("%1 kbps max").arg(rate);
    }
    QStringList steps;
    // Position equals VBRQuality: entry 0 reads 100%, entry 3 70% and entry 9 10%, which puts the
    // constant-rate entry at CBREntry.
    for (int percent = 100; percent >= 10; percent -= 10)
        steps << QString("VBR %1%").arg(percent);
    steps << TableText(aTable, "CBR");
    QStringList resample{TableText(aTable, "AutoFrequency")};
    for (int rate : ResampleRates)
        resample << QString("%1 Hz").arg(rate);
    // Refilling keeps the chosen positions, so a change of language leaves the selection and
    // Values alone.
    RefillQuietly(coboxBitrate, bitrates);
    RefillQuietly(coboxVBRMaxBitrate, maxBitrates);
    RefillQuietly(coboxVBRQuality, steps);
    // The order normal, low, high, best is that of the Quality values 0 to 3, and the hints below
    // follow it.
    RefillQuietly(coboxEncoderQuality, {TableText(aTable, "mp3NormalQuality"), TableText(aTable, "mp3LowQuality"),
                                        TableText(aTable, "mp3HighQuality"), TableText(aTable, "mp3BestQuality")});
    RefillQuietly(coboxResample, resample);
    qualityHints = {TableText(aTable, "mp3NormalQualityHint"), TableText(aTable, "mp3LowQualityHint"),
                    TableText(aTable, "mp3HighQualityHint"), TableText(aTable, "mp3BestQualityHint")};
    // The quiet refill runs no handler, so the hint has to be renewed here.
    ShowQualityHint(coboxEncoderQuality->currentIndex());

    BitrateLabel->setText(TableText(aTable, "Bitrate") + ":");
    QualityLabel->setText(TableText(aTable, "Quality") + ":");
    OptionsLabel->setText(TableText(aTable, "Options") + ":");
    cbCRC->setText(TableText(aTable, "CRC"));
    cbJointStereo->setText(TableText(aTable, "JointStereo"));
}

void TWavSaveDialogMP3Form::LayoutColumns(int aX0, int aX1, int aWidth, int /*aCancelLeft*/, int aCancelRight)
{
    // Two columns with a gap between them: with aX1 100 and aWidth 200 the lists stand at 100 and
    // 202, each 98 wide.
    const int half = aWidth / 2;
    const int left = aX1;
    const int right = aX1 + half + 2;
    const int labelWidth = std::max(aX1 - aX0 - 4, 0);
    PlaceInRow(BitrateLabel, aX0, 4, labelWidth, 24);
    PlaceInRow(QualityLabel, aX0, 28, labelWidth, 24);
    PlaceInRow(OptionsLabel, aX0, 52, labelWidth, 24);
    PlaceInRow(coboxBitrate, left, 0, half - 2, 24);
    PlaceInRow(coboxVBRMaxBitrate, right, 0, half - 2, 24);
    PlaceInRow(coboxVBRQuality, left, 24, half - 2, 24);
    PlaceInRow(coboxEncoderQuality, right, 24, half - 2, 24);
    PlaceInRow(coboxResample, left, 48, aWidth, 24);
    PlaceInRow(cbJointStereo, left, 76, half - 2, 24);
    PlaceInRow(cbCRC, right, 76, half - 2, 24);
    // The hint may take several lines beside the lists, down to the bottom of the check boxes.
    const int bottom = cbCRC->geometry().bottom() + 1;
    // QRect's right and bottom lie one pixel inside the edge, hence the + 1. With the
    // constructor's numbers the list ends at 300, the hint starts at 303 and is 82 wide up to 385.
    const int hintLeft = coboxEncoderQuality->geometry().right() + 1 + 3;
    QualityHintLabel->setGeometry(hintLeft, 24, std::max(aCancelRight - hintLeft, 0), bottom - 24);
    setMinimumHeight(bottom);
}

void TWavSaveDialogMP3Form::ShowValues()
{
    ready = false;
    TWavSaveDialogMP3Data& v = Values;
    // Looked up even when VBR is on, so that a later switch to constant rate finds its entry. A
    // rate the list lacks gives -1, which shows no selection.
    bitrateEntry = FindNumberItem(Items(coboxBitrate), "kbps", v.Bitrate);
    SetIndexQuietly(coboxBitrate, v.VBR ? 0 : bitrateEntry);
    // Clamped in Values itself, as the number serves as a list position and 10 would mean constant
    // rate.
    v.VBRQuality = std::clamp(v.VBRQuality, 0, 9);
    vbrQualityEntry = v.VBRQuality;
    SetIndexQuietly(coboxVBRQuality, v.VBR ? vbrQualityEntry : CBREntry);
    vbrMaxBitrateEntry = FindNumberItem(Items(coboxVBRMaxBitrate), "kbps", v.VBRMaxBitrate);
    ShowVBRMaxBitrate(v.VBR);
    resampleEntry = std::max(FindNumberItem(Items(coboxResample), "Hz", v.ResampleFrequency), 0);
    SetIndexQuietly(coboxResample, v.AutoFrequency ? 0 : resampleEntry);
    const int quality = v.Quality >= 1 && v.Quality <= 3 ? v.Quality : 0;
    SetIndexQuietly(coboxEncoderQuality, quality);
    ShowQualityHint(quality);
    SetCheckedQuietly(cbCRC, v.CRC);
    SetCheckedQuietly(cbJointStereo, v.JointStereo);
    ready = true;
}

void TWavSaveDialogMP3Form::coboxBitrateChange(int aIndex)
{
    ApplyBitrateEntry(aIndex);
    Changed();
}

void TWavSaveDialogMP3Form::ApplyBitrateEntry(int aIndex)
{
    // Switching to variable rate brings back the last VBR step. The other list is set quietly, or
    // its handler would run in turn and report the change a second time.
    if (aIndex == 0) {
        SetIndexQuietly(coboxVBRQuality, vbrQualityEntry);
        Values.VBR = true;
        Values.VBRQuality = vbrQualityEntry;
        ShowVBRMaxBitrate(true);
        return;
    }
    int rate = 0;
    // Entry -1 has an empty text, so nothing changes, neither Values nor the other lists.
    if (!ReadNumberBefore(coboxBitrate->itemText(aIndex), "kbps", rate))
        return;
    ShowVBRMaxBitrate(false);
    Values.VBR = false;
    SetIndexQuietly(coboxVBRQuality, CBREntry);
    // Remembered for the way back from VBR: entry 5 stores 128 as the rate, and choosing constant
    // rate in the quality list later selects it again.
    bitrateEntry = aIndex;
    Values.Bitrate = rate;
}

void TWavSaveDialogMP3Form::coboxVBRQualityChange(int aIndex)
{
    if (aIndex >= CBREntry) {
        Values.VBR = false;
        // Constant bit rate even when no fixed rate was chosen yet (one the list lacks).
        ShowVBRMaxBitrate(false);
        SetIndexQuietly(coboxBitrate, bitrateEntry);
        // With -1 there is no entry to apply: the bitrate list shows none and Values.Bitrate keeps
        // the rate it came with.
        if (bitrateEntry > 0)
            ApplyBitrateEntry(bitrateEntry);
    } else if (aIndex >= 0) {
        Values.VBR = true;
        Values.VBRQuality = aIndex;
        vbrQualityEntry = aIndex;
        SetIndexQuietly(coboxBitrate, 0);
        ShowVBRMaxBitrate(true);
    }
    Changed();
}

void TWavSaveDialogMP3Form::coboxVBRMaxBitrateChange(int aIndex)
{
    // The text goes on after the unit, but reading stops before it: "128 kbps max" gives 128.
    if (int rate = 0; ReadNumberBefore(coboxVBRMaxBitrate->itemText(aIndex), "kbps", rate)) {
        Values.VBRMaxBitrate = rate;
        vbrMaxBitrateEntry = aIndex;
    }
    Changed();
}

void TWavSaveDialogMP3Form::coboxEncoderQualityChange(int aIndex)
{
    // The range check also keeps -1 from becoming 255 in the cast.
    if (aIndex >= 0 && aIndex <= 3) {
        Values.Quality = uint8_t(aIndex);
        ShowQualityHint(aIndex);
    }
    Changed();
}

void TWavSaveDialogMP3Form::coboxResampleChange(int aIndex)
{
    // The automatic entry leaves ResampleFrequency as it is, so the last fixed rate is not lost.
    // Entry 5 stores 44100; the unit's case doesn't matter, as both texts are lower-cased.
    if (aIndex == 0) {
        Values.AutoFrequency = true;
    } else if (int rate = 0; ReadNumberBefore(coboxResample->itemText(aIndex), "hz", rate)) {
        Values.AutoFrequency = false;
        Values.ResampleFrequency = rate;
        resampleEntry = aIndex;
    }
    Changed();
}

void TWavSaveDialogMP3Form::cbCRCClick(bool aChecked)
{
    Values.CRC = aChecked;
    Changed();
}

void TWavSaveDialogMP3Form::cbJointStereoClick(bool aChecked)
{
    Values.JointStereo = aChecked;
    Changed();
}

void TWavSaveDialogMP3Form::ShowVBRMaxBitrate(bool aVBR)
{
    coboxVBRMaxBitrate->setEnabled(aVBR);
    // A maximum applies only to variable rate, so otherwise the list is disabled and blank.
    // Values.VBRMaxBitrate and the remembered entry stay, and turning VBR on shows the same
    // maximum again.
    SetIndexQuietly(coboxVBRMaxBitrate, aVBR ? vbrMaxBitrateEntry : -1);
}

void TWavSaveDialogMP3Form::ShowQualityHint(int aIndex)
{
    // An index of -1, or a call before SetTexts has filled the hints, clears the label.
    QualityHintLabel->setText(aIndex >= 0 && aIndex < qualityHints.size() ? qualityHints[aIndex] : QString());
}

void TWavSaveDialogMP3Form::Changed()
{
    // ShowValues clears ready while it loads the controls, so showing stored values is not
    // reported as a change. OnOptionsChange may be left unset.
    if (ready && OnOptionsChange)
        OnOptionsChange();
}
