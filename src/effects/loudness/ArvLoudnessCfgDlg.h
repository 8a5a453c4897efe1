#pragma once
// The settings panel of one TArvLoudness. Every control sits on MainPanel(), which a window of
// its own (the editor's volume page) may take over: the dialog keeps driving the panel wherever
// it sits. Each change by the user is written into the loudness object at once and announced
// with OnChanged.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QRadioButton;
class TArvLoudness;
class TTxtRscAdapter;
class TVclxSpinEditDouble;

class TArvLoudnessConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit TArvLoudnessConfigDialog(QWidget* aOwner = nullptr);
    // The panel goes with the dialog, wherever it has been moved to.
    ~TArvLoudnessConfigDialog() override;

    // The object shown, not owned: the caller keeps it alive while it is shown, or sets
    // nullptr. Setting another object fills the controls without firing OnChanged.
    TArvLoudness* Data() const { return data; }
    void SetData(TArvLoudness* aValue);
    // Shows the object's settings again (after they changed behind the dialog's back).
    void UpdateControls();

    // The enabled state of the controls, on the panel wherever it sits.
    bool Enabled() const { return enabled; }
    void SetEnabled(bool aValue);

    // False: only the checked one of rbScale and rbSyncLR stays enabled.
    bool AllowChangeScaleMode() const { return allowChangeScaleMode; }
    void SetAllowChangeScaleMode(bool aValue);

    // Null once the panel has been destroyed with a window it was moved to.
    QWidget* MainPanel() const { return mainPanel; }

    // Components, named as in the layout; they live on MainPanel().
    QGroupBox* rgVolScaleMode;
    QRadioButton* rbScalePeak;
    QRadioButton* rbScaleMean;
    QGroupBox* rgVolScaleLoudness;
    QRadioButton* rbScaleLevel;
    QRadioButton* rbScaleHuman;
    QCheckBox* cbMaintainRatio;
    QGroupBox* grpVolume;
    TVclxSpinEditDouble* sedVolume;
    QLabel* lblVolumeMode;
    QRadioButton* rbScale;
    QRadioButton* rbSyncLR;
    QCheckBox* cbClipProtection;

signals:
    void OnChanged();

protected:
    // The dialog's own layout, holding the panel; the modal variant adds its buttons below.
    QGridLayout* FormLayout;
    TTxtRscAdapter* Texts;

private:
    void FillControls();
    void ShowVolume();
    void ShowScaleMode(bool aScale);
    void UpdateScaleModeEnabling();
    // The user's changes; each writes the object and fires OnChanged.
    template <typename TWrite>
    void Write(TWrite aWrite);
    void sedVolumeChange();

    TArvLoudness* data = nullptr;
    QPointer<QWidget> mainPanel;
    bool enabled = true;
    bool allowChangeScaleMode = true;
    bool loading = false;   // the controls are being filled, not changed by the user
};
