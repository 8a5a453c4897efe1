#pragma once
// The wizard's pre-processing page: inverse RIAA curve, turntable speed correction and an
// equalisation curve for the whole job, run by the editor's pre-processing plug-in before each
// track is processed. Leaving it with a curve on asks whether the tracks' volumes are to be
// scaled, since a curve changes the level.
#include "trackprocessor/TrackProcessorPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TVclxSpinEdit;
class TVclxSpinEditDouble;
struct TPreProcessSettings;

class TTrackProcessorPreProcessPage final : public TTrackProcessorPage {
public:
    TTrackProcessorPreProcessPage(TTrackProcessorHost& aHost, QWidget* aParent);

    // The record becomes the session's pre-processing and is shown; a curve whose plug-in is
    // missing is shown and kept off.
    void ShowPreProcess(const TPreProcessSettings& aSettings);
    // The volume-scaling warning; false keeps the wizard on the page.
    bool ConfirmVolumeScale();

    bool LeavePage() override;
    void ShowSettings() override;

private:
    void cbInverseRiaaClick();
    void cbSpeedCorrectionClick();
    void cbxSpeedCorrectionChange();
    void cbEqualizationClick();
    void cbxEqualizationChange();
    // A switch just ticked keeps its tick only while the plug-in is usable.
    bool SwitchOn(QCheckBox& aBox);
    // Once, with the session's curve selected.
    void FillEqualizationCurves();
    void SelectEqualizationCurve(int aId);
    void ShowUserSpeed();
    QString Text(const char* aKey) const;

    QCheckBox* cbInverseRiaa;
    QWidget* InverseRiaaPanel;
    TVclxSpinEdit* sedInverseRiaaVolume;
    QCheckBox* cbSpeedCorrection;
    QWidget* SpeedCorrectionPanel;
    QComboBox* cbxSpeedCorrection;
    TVclxSpinEditDouble* sedSpeedCorrectionUser;
    QLabel* lblSpeedCorrectionPercent;
    QCheckBox* cbEqualization;
    QWidget* EqualizationPanel;
    QComboBox* cbxEqualization;
    TVclxSpinEdit* sedEqualizationVolume;
    // The program is setting the controls: their change handlers keep still.
    bool showing = false;
};
