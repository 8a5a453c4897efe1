#pragma once
// One band of the multiband compressor's dialog: its curve (built in, or drawn by hand), attack,
// hold and decay times, band level, on/off switch and upper edge. Every change goes to the band
// on both channels of the engine and is told to the dialog, which keeps the other bands alike
// unless they are edited one by one.
#include "effects/dynamics/DynamicCompressor.h"
#include "effects/multiband/MultiBandDynamicCompressor.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class TVclxHTrackBar;
class TTxtRscAdapter;
class TVclxSpinEdit;

class TMultiBandDynamicCompressorBandForm final : public QWidget {
    Q_OBJECT
public:
    TMultiBandDynamicCompressorBandForm(QWidget* aParent, TMultiBandDynamicCompressor& aCompressor, int aBandIndex);

    int BandIndex() const noexcept { return bandIndex; }
    int BandFrequency() const;
    // Sets the edge without telling anyone; the last band has none to show.
    void SetBandFrequency(int aHz);
    void HideBandFrequency();
    int PresetIndex() const;
    // Puts the band on curve Index (built-in curves replace the points) without PresetChanged.
    void SetPresetIndex(int aIndex);
    // The controls show the band's left-channel settings.
    void ApplyFromCompressor();

    QComboBox* coBoxMode;
    TVclxSpinEdit* sedAttackTime;
    TVclxSpinEdit* sedHoldTime;
    TVclxSpinEdit* sedDecayTime;
    TVclxHTrackBar* VolumeTrackBar;
    TVclxSpinEdit* sedBandFrequency;
    QCheckBox* cbEnabled;
    QWidget* PaintBox;

signals:
    void BandFrequencyChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void ParamsChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void PinsChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void VolumeChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void EnabledChanged(TMultiBandDynamicCompressorBandForm* aSender);
    void PresetChanged(TMultiBandDynamicCompressorBandForm* aSender);

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    TMultiBandBandSettings Band() const;
    void ApplyToBand(const TMultiBandBandSettings& aSettings);
    void ChooseCurve(int aIndex);
    void coBoxModeChange();
    void TimeChange();
    void VolumeTrackBarChange();
    void PaintBoxPaint();
    void PaintBoxMouseMove(QPoint aAt);
    // The edge shown goes to the engine when it lies in the band's range; otherwise the box
    // shows the engine's edge again and the user is told the range.
    void EnterBandFrequency();

    TMultiBandDynamicCompressor* compressor;
    int bandIndex;
    TDynamicCompressor curve;   // the band's curve, for drawing
    int dragPoint = -1;
    bool loaded = false;
    QLabel* frequencyLabel;
    QLabel* frequencyUnit;
    QString outCaption, inpCaption;
    const TTxtRscAdapter* texts;
};
