#pragma once
// The small pop-up that chooses the playback loop's output: the driver kind and its device,
// written into a settings record as [PlaybackLoop] DriverMode and Device on OK.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TTxtRscAdapter;
struct TCfg;

class TSelectPlaybackLoopDeviceForm : public QDialog {
    Q_OBJECT
public:
    // Cfg is the caller's record; the form writes into it only on OK.
    TSelectPlaybackLoopDeviceForm(QWidget* aOwner, TCfg* aCfg);

    // Opens just below the check box, or above it where the screen ends there.
    void PlaceBelow(const QCheckBox* aCheckBox);
    // Takes the kind and device of the record into the controls.
    void LoadSelection();

    int ChosenKind() const { return chosenKind; }
    int ChosenDevice() const { return chosenDevice; }   // -1: the default device of kind 0

    QRadioButton* rbMMSystem;
    QRadioButton* rbDirectX;
    QRadioButton* rbAsio;
    QComboBox* cbxDevice;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    QLabel* LabelDriver;
    QLabel* LabelDevice;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    void KindClick(int aKind);
    void cbxDeviceChange(int aIndex);
    void BtnOkClick();
    int FirstDeviceIndex() const { return chosenKind == 0 ? 1 : 0; }   // kind 0 begins with the default entry

    TTxtRscAdapter* Texts;
    TCfg* cfg;
    int chosenKind = 0;
    int chosenDevice = -1;
    int remembered = -1;   // the item to select when the form shows
    bool loading = false;
};
