#pragma once
// The MP3 options of the save dialog: the nine settings of the encoder-library saver and the
// panel that edits them (constant bit rate or VBR with a quality step and a maximum bit rate,
// encoder quality, output sample rate, joint stereo, CRC).

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class TTxtRscAbstract;

struct TWavSaveDialogMP3Data {
    int32_t Bitrate = 128;   // kbit/s
    bool VBR = false;
    int32_t VBRQuality = 4;        // 0 best .. 9
    int32_t VBRMaxBitrate = 320;   // kbit/s
    bool CRC = false;
    bool JointStereo = false;
    int32_t ResampleFrequency = 0;   // Hz
    bool AutoFrequency = false;
    uint8_t Quality = 0;   // 0 normal, 1 low, 2 high, 3 best
    bool operator==(const TWavSaveDialogMP3Data&) const = default;
};

// The panel below the save dialog's own controls while the MP3 entry is chosen. It edits its own
// copy of the values and reports every change through OnOptionsChange.
class TWavSaveDialogMP3Form : public QWidget {
    Q_OBJECT
public:
    explicit TWavSaveDialogMP3Form(QWidget* aParent);

    void SetTexts(const TTxtRscAbstract& aTable);
    // Labels at X0; two half-width lists side by side from X1 over Width; the quality hint from
    // beside them to the right edge of the dialog's Cancel button.
    void LayoutColumns(int aX0, int aX1, int aWidth, int aCancelLeft, int aCancelRight);
    // Puts Values into the controls; reports nothing meanwhile.
    void ShowValues();

    TWavSaveDialogMP3Data Values;
    std::function<void()> OnOptionsChange;   // after every change while ready

private:
    void coboxBitrateChange(int aIndex);
    void coboxVBRQualityChange(int aIndex);
    void coboxVBRMaxBitrateChange(int aIndex);
    void coboxEncoderQualityChange(int aIndex);
    void coboxResampleChange(int aIndex);
    void cbCRCClick(bool aChecked);
    void cbJointStereoClick(bool aChecked);
    // The choice of a bit-rate entry: VBR for entry 0, else the fixed rate it names.
    void ApplyBitrateEntry(int aIndex);
    void ShowVBRMaxBitrate(bool aVBR);
    void ShowQualityHint(int aIndex);
    void Changed();

    QLabel* BitrateLabel;
    QLabel* QualityLabel;
    QLabel* OptionsLabel;
    QLabel* QualityHintLabel;
    QComboBox* coboxBitrate;
    QComboBox* coboxVBRMaxBitrate;
    QComboBox* coboxVBRQuality;
    QComboBox* coboxEncoderQuality;
    QComboBox* coboxResample;
    QCheckBox* cbJointStereo;
    QCheckBox* cbCRC;
    QStringList qualityHints;
    // The entry each list goes back to when it is shown again.
    int bitrateEntry = 5;
    int vbrMaxBitrateEntry = 9;
    int vbrQualityEntry = 4;
    int resampleEntry = 0;
    bool ready = false;
};

// The index of the first entry whose text, lower-cased and trimmed, cut before the lower-cased
// UnitText where that occurs and trimmed again, reads as the integer Value; -1 when none does.
int FindNumberItem(const QStringList& aItems, const QString& aUnitText, int aValue);
