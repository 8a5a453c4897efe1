#pragma once
// The settings dialog's recorder pages: the default recording format and the kind of file a
// recording goes into, when a recording stops, numbering and splitting of recording files, and
// the recorder's three live filter slots. Every control writes its setting into the dialog's
// settings copy at once.
#include "setup/EncoderPluginChoices.h"

#include <QWidget>

#include <array>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TTxtRscAdapter;
class TVclxSpinEdit;
struct TCfg;

class TSetupRecorderPages : public QWidget {
    Q_OBJECT
public:
    // Copy: the dialog's settings copy, alive as long as the pages.
    TSetupRecorderPages(TCfg& aCopy, QWidget* aParent);

    // Every control from the copy; the copy then holds what the controls show.
    void Fill();
    // The split time's field while files are split at a time that is no time; else none.
    QWidget* InvalidField() const;

    QTabWidget* pgcAudioRecorder;
    QWidget* TabAudioRecorderFormat;
    QWidget* TabAudioRecorderOptions;
    QWidget* TabAudioRecorderExtOptions;
    QWidget* TabAudioRecorderFilter;

    QComboBox* cbxFrequency;
    QComboBox* cbxResolution;
    QComboBox* cbxSound;
    QPushButton* BtnAudioCDROMStandard;
    QPushButton* BtnRecorderTest;
    QPushButton* BtnDevWizard2;
    QGroupBox* rgFileFormat;
    std::array<QRadioButton*, 7> FileFormatItems{};   // rgFileFormat0 .. rgFileFormat6
    QComboBox* coboxAudioPluginFile;

    QRadioButton* rbRecNoStop;
    QRadioButton* rbRecStopAfter;
    QRadioButton* rbRecStopAuto;
    QWidget* RecStopAfterPanel;
    QWidget* RecAutoStopPanel;
    TVclxSpinEdit* sedRecStopAfter;
    TVclxSpinEdit* sedRecAutoStopDB;
    TVclxSpinEdit* sedRecAutoStopSeconds;
    QCheckBox* cbShutdownAfterRecord;
    QCheckBox* cbPlaybackLoopRecord;
    QCheckBox* cbRecWaveFormDisplay;
    QCheckBox* cbRecStartDialog;
    QCheckBox* cbQueryRecord;

    QCheckBox* cbEnumFiles;
    QCheckBox* cbSplitFiles;
    QWidget* SplitFilesPanel;
    QLineEdit* edSplitTime;
    QCheckBox* cbUseExtensibleFormat;
    QCheckBox* cbEnterFileName;

    std::array<QComboBox*, 3> cbxAudioRecorderFilter{};
    std::array<QPushButton*, 3> BtnAudioRecorderFilter{};

private:
    void MakeFormatPage();
    void MakeStopPage();
    void MakeFilesPage();
    void MakeFilterPage();
    QCheckBox* AddCheckBox(QWidget* aParent, const char* aName, const char* aCaption,
                           void (TSetupRecorderPages::*aHandler)(bool));
    // A box that stores its state in Field of the copy.
    QCheckBox* AddFlag(QWidget* aParent, const char* aName, const char* aCaption, bool TCfg::*aField);
    TVclxSpinEdit* AddSpinEdit(QWidget* aParent, const char* aName, int aMin, int aMax, int TCfg::*aField);

    void cbxFrequencyChange(int aItem);
    void cbxResolutionChange(int aItem);
    void cbxSoundChange(int aItem);
    void BtnAudioCDROMStandardClick();
    void SelectFileFormat(int aItem);
    void rgFileFormatClick(int aItem);
    bool ChooseCodecPlugin();
    void coboxAudioPluginFileChange(int aEntry);
    void ShowResolution();
    void StopModeClick(bool aStop, bool aAutoStop);
    void cbEnumFilesClick(bool aChecked);
    void cbSplitFilesClick(bool aChecked);
    void edSplitTimeChange(const QString& aText);
    void FillRecorderFilterSlots();
    void cbxAudioRecorderFilterChange(int aSlot);
    void BtnAudioRecorderFilterClick(int aSlot);

    TCfg& cfg;
    TTxtRscAdapter* texts;
    QButtonGroup* fileFormatGroup;
    std::vector<TEncoderPluginChoice> pluginChoices;   // the entries of coboxAudioPluginFile
    int fileFormatItem = -1;
    bool loaded = false;
};
