#pragma once
// The settings dialog's audio option page: the editor's time grid, the transposer of pitch and
// tempo, and the dither of saving. The grid and the transposer write into the dialog's settings
// copy at once; the dither options, which the settings record does not hold, are read from the
// settings file when the page fills and written when the dialog is confirmed, if changed.
#include "audiofiles/DitherOptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TTxtRscAdapter;
struct TCfg;

class TSetupAudioOptionsPage : public QWidget {
    Q_OBJECT
public:
    // Copy: the dialog's settings copy, alive as long as the page.
    TSetupAudioOptionsPage(TCfg& aCopy, QWidget* aParent);

    // Every control from the copy and the dither options from the settings file; the handlers
    // ignore what the filling changes.
    void Fill();
    // Writes the dither options when they were changed; a failure is said.
    void WriteOnOk();
    bool DitherOptionsChanged() const { return ditherChanged; }
    const TWavSaveDialogDitherOptions& DitherOptions() const { return dither; }

    QComboBox* coboxTimeGrid;
    QPushButton* BtnTimeGridCDROM;
    QCheckBox* cbQueryCorrTimeGrid;
    QRadioButton* rbTransposeAurivestra;
    QRadioButton* rbTransposeDiracLE;
    QComboBox* cbxTransposerQuality;
    QCheckBox* cbDither;
    QCheckBox* cbNoiseShaping;
    QComboBox* cbxNoiseType;
    QCheckBox* cbDitherVisible;

protected:
    // The grid may have been removed on the editor page, whose zero snapping excludes it.
    void showEvent(QShowEvent* aEvent) override;

private:
    void ShowTimeGrid();
    void coboxTimeGridChange(int aItem);
    void BtnTimeGridCDROMClick();
    void TransposerModeClick(int aMode);
    void cbxTransposerQualityChange(int aItem);
    void DitherChange();

    TCfg& cfg;
    TTxtRscAdapter* texts;
    TWavSaveDialogDitherOptions dither;
    int rememberedQuality = 0;   // cbxTransposerQuality's entry while it is hidden
    bool ditherChanged = false;
    bool loaded = false;
};
