#pragma once
// The dialog before a recording: format (rate, bits, channels), target (the document, or a file
// of a chosen format and name), the live wave form, the name prompt and the record-playback loop.
// It works on a copy of the settings; the caller takes the copy back after Start.
#include "foundation/ArvCfgRecord.h"
#include "recorder/RecorderFormControls.h"

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TArvPlayBackLoop;
class TTxtRscAdapter;

class TArvRecorderStartForm : public QDialog {
    Q_OBJECT
public:
    explicit TArvRecorderStartForm(QWidget* aOwner);
    ~TArvRecorderStartForm() override;   // stops the loop

    // Loads a copy of Cfg into the controls.
    void SetConfig(const TCfg& aCfg);
    const TCfg& Config() const { return cfg; }
    // The copy differs from what SetConfig was given.
    bool CfgChanged() const { return cfgChanged; }
    // The user changed the name (it goes into [Recorder] FileName).
    bool FileNameEdited() const { return fileNameEdited; }
    std::string GetFileName() const;

    QLabel* Label1;
    QLabel* lblFileName;
    QLabel* lblFullFileName;
    QLabel* RecorderImage;
    QComboBox* coboxFrequency;
    QComboBox* coboxStereo;
    QComboBox* coboxBits;
    QComboBox* coboxTarget;
    QComboBox* coboxFileFormat;
    QLineEdit* edFileName;
    QCheckBox* cbLiveWaveFormDisplay;
    QCheckBox* cbShowDialog;
    QCheckBox* cbLoop;
    QPushButton* BtnStart;
    QPushButton* BtnCancel;
    QPushButton* BtnCDROM;
    QPushButton* BtnSelectFileName;
    QPushButton* BtnExtendedSettings;
    QTimer* EnumFileWarningTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void LoadControls();
    void ShowNameControls();
    void NumberChosen(const QComboBox* aBox, const char* aUnit, int& aSetting);
    void coboxStereoChange();
    void coboxFileFormatChange();
    void coboxTargetChange();
    void cbLoopClick();
    void BtnCDROMClick();
    void BtnSelectFileNameClick();
    void BtnExtendedSettingsClick();
    void EnumFileWarningTimerTimer();
    void edFileNameChange();
    // Colours the name, sets its hint and the full name, and allows Start for a good name.
    void CheckFileName();
    void StartLoop();
    void StopLoop();
    void RestartLoopIfChecked();
    // Marks the copy changed unless the controls are being filled.
    bool Handled();

    TTxtRscAdapter* texts;
    std::unique_ptr<TRecorderFormControls> controls;
    TCfg cfg;
    std::unique_ptr<TArvPlayBackLoop> loop;
    bool loading = false;
    bool cfgChanged = false;
    bool fileNameEdited = false;
    bool shown = false;
    bool enumWarned = false;
};
