#pragma once
// The audio configuration wizard: six steps through the device kind, the playback and
// recording device and their mixers, a test of both devices with a fixed series of formats, a
// proposal confirmed by one more test of each device, and a summary. It works on a copy of the
// settings, handed back only when the user finishes on the last page.
#include "devices/AudioTestWavIO.h"
#include "foundation/ArvCfgRecord.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TTxtRscAdapter;

// Runs the wizard modally on a copy of Cfg; true, with Cfg replaced by the copy, when the user
// finished on the last page. Cancel leaves Cfg as it was.
bool ExecuteAudioConfigWizard(QWidget* aOwner, TCfg& aCfg);

// One device test with a time limit of five seconds (a test that runs longer counts as failed).
// It reports its verdict 10 ms after the test ended and then frees itself, so that the callback
// may start the next tester at once.
class TAudioTester : public QObject {
    Q_OBJECT
public:
    using TCallback = std::function<void(bool aVerdict)>;
    struct TFormat {
        int Rate, Bits, Channels;
    };
    // Starts at once. Owner frees a tester that has not reported yet.
    TAudioTester(QObject* aOwner, TWavIOFactoryType aKind, bool aRecorder, int aDevNr, TFormat aFormat,
                 TCallback aCallback, const TAudioTestWavIO::TDeviceMaker& aMakeDevice = {});

private:
    void TestResult();
    void TimeLimitReached();
    void Finish();

    bool verdict = false;
    TCallback callback;
    QPointer<TAudioTestWavIO> test;
    QTimer timeLimit;
};

class TAudioConfigWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TAudioConfigWizardForm(QWidget* aOwner);

    TCfg Cfg;   // the wizard's own copy
    // Where the device tests' devices come from; empty: the device factory.
    TAudioTestWavIO::TDeviceMaker MakeTestDevice;

    QLabel* CapSelectionLabel;
    QLabel* Image1;
    QStackedWidget* pgc;
    QWidget* tsWelcome;
    QWidget* tsDriver;
    QWidget* tsPlay;
    QWidget* tsRecord;
    QWidget* tsTest;
    QWidget* tsSave;
    QRadioButton* rbMMSystem;
    QRadioButton* rbDirectX;
    QRadioButton* rbAsio;
    QCheckBox* cbUseMixer;
    QComboBox* cbxAudioPlay;
    QComboBox* cbxMixerPlay;
    QLabel* MixerPlayLabel;
    QLabel* PlaybackDeviceInfoLabel;
    QPushButton* BtnAsioConfigPlayDevice;
    QPushButton* BtnAsioConfigPlayChannels;
    QComboBox* cbxAudioRecord;
    QComboBox* cbxMixerRecord;
    QLabel* MixerRecordLabel;
    QLabel* RecorderDeviceInfoLabel;
    QPushButton* BtnAsioConfigRecordDevice;
    QPushButton* BtnAsioConfigRecordChannels;
    QProgressBar* TestProgressGauge;
    QPlainTextEdit* PlayMemo;
    QPlainTextEdit* RecordMemo;
    QLabel* TestPlayInfoLabel;
    QLabel* TestRecordInfoLabel;
    QWidget* TestSuggestPanel;
    QComboBox* cbxPlayFrequency;
    QComboBox* cbxPlayBits;
    QCheckBox* cbPlayStereo;
    QComboBox* cbxRecordFrequency;
    QComboBox* cbxRecordBits;
    QCheckBox* cbRecordStereo;
    QPushButton* BtnConfigSuggestion;
    QLabel* SaveAudioDriverLabel;
    QLabel* SaveAudioPlaybackDeviceLabel;
    QLabel* SaveAudioRecorderDeviceLabel;
    QLabel* SaveAudioPlaybackParamsLabel;
    QLabel* SaveAudioRecorderParamsLabel;
    QLabel* SaveMixerPlayPrompt;
    QLabel* SaveMixerPlayLabel;
    QLabel* SaveMixerRecordPrompt;
    QLabel* SaveMixerRecordLabel;
    QPushButton* BtnPrev;
    QPushButton* BtnNext;
    QPushButton* BtnCancel;
    QTimer* TestTimer;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    // What the playback and the recording side of a page differ in.
    struct TSide {
        QComboBox* Devices;
        QComboBox* Mixers;
        QLabel* MixerLabel;
        QLabel* Info;
        QPushButton* AsioDevice;
        QPushButton* AsioChannels;
        QWidget* Page;
        bool Recording;
    };
    TSide PlaySide() const;
    TSide RecordSide() const;
    QWidget* BuildDevicePage(const char* aPage, bool aRecording);
    QWidget* BuildTestPage();
    QWidget* BuildSavePage();

    void FormShow();
    void DriverClick(int aKind);
    void cbUseMixerClick(bool aChecked);
    void BtnNextClick();
    void BtnPrevClick();
    bool pgcChanging();
    void pgcChange();
    void FillDevicePage(const TSide& aSide);
    void DeviceChange(const TSide& aSide);
    void MixerChange(const TSide& aSide);
    void CheckMixer(const TSide& aSide, bool aWithQuestion);
    void BtnAsioConfigDeviceClick(const TSide& aSide);
    void BtnAsioConfigChannelsClick(const TSide& aSide);

    void StartDeviceTests();
    void TestTimerTimer();
    void TestNextFormat(bool aRecording);
    void FormatTested(bool aRecording, bool aVerdict);
    void RecordFormatPassed();
    void ShowSuggestion();
    void SuggestCurrentSettings();
    void SuggestTestedFormats();
    void SuggestionChanged();
    void ConfirmSuggestion();
    void SuggestionTested(bool aRecording, bool aVerdict);
    void EnableNavigation(bool aEnable);
    void FillSavePage();
    void StartTester(bool aRecording, TAudioTester::TFormat aFormat, std::function<void(bool)> aResult);
    // The rate, bits and channels a side's proposal lists show; false when a number is missing.
    bool ProposedFormat(bool aRecording, TAudioTester::TFormat& aFormat) const;
    QString RowText(const TAudioTester::TFormat& aFormat) const;
    QString PageCaption(const QWidget* aPage) const;

    TTxtRscAdapter* texts;
    bool loading = false;
    bool playFilled = false, recordFilled = false, testsDone = false;
    int testIndex = -1, playRow = -1, recordRow = -1;
    bool sixteenBitRecording = false;
    bool proposalConfirmed = false;
    bool playQuestionAsked = false, recordQuestionAsked = false;
    bool shown = false;
    QString playHeading, recordHeading;
};
