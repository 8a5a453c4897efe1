#pragma once
// The program's settings dialog. It edits a copy of the settings record: every page shows the
// copy when the dialog is shown and writes each change into it at once; the caller takes the
// copy over after OK. Callers open it on all pages or on one page alone (OpenMode), and with
// the other pages locked away (AllMainPages, AllAudioPages false).
#include "foundation/ArvCfgRecord.h"

#include <QDialog>
#include <QString>

class QPushButton;
class TAudioTestWavIO;
class QTabWidget;
class QTimer;
class TSetupAudioOptionsPage;
class TSetupCodecPluginPage;
class TSetupDevicePage;
class TSetupEditorPage;
class TSetupEncoderPages;
class TSetupFilterPage;
class TSetupGeneralPages;
class TSetupPathPage;
class TSetupRecorderPages;
class TSetupVstPage;
class TTxtRscAdapter;

class TDlgSetup : public QDialog {
    Q_OBJECT
public:
    enum TOpenMode { omAllPages = 0, omPathPage = 1, omRecorderPages = 2, omEditorPage = 3 };

    explicit TDlgSetup(QWidget* aOwner);

    // Set by the caller before showing; Cfg and the page indices are read back afterwards.
    TCfg Cfg;
    int OpenMode = omAllPages;
    bool AllMainPages = true;
    bool AllAudioPages = true;
    // The last active page of pgcMain, pgcAudio and pgcCodecs (-1 none); updated at every close.
    int MainPageIndex = -1, AudioPageIndex = -1, CodecPageIndex = -1;
    // The current document: the sample of the encoder tests.
    QString DocumentFileName;

    // Fills every page from Cfg and chooses the opening page; runs when the dialog is shown.
    void FormShow();

    QTabWidget* pgcMain;
    QWidget* TabGeneral;
    QWidget* TabPath;
    QWidget* TabAudio;
    QTabWidget* pgcAudio;
    QWidget* TabAudioDevices;
    QWidget* TabAudioEditor;
    QWidget* TabAudioRecorder;
    QWidget* TabAudioOptions;
    QWidget* TabAudioFilter;
    QWidget* TabAudioCodecs;
    QWidget* TabPlugins;
    QWidget* TabVstPlugins;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QTimer* InitialSetPageIndexTimer;
    QTimer* InitialPathPageTimer;
    QTimer* InitialAudioRecorderPageTimer;
    QTimer* InitialAudioEditorPageTimer;
    TSetupGeneralPages* GeneralPages;
    TSetupPathPage* PathPage;
    TSetupDevicePage* DevicePage;
    TSetupEditorPage* EditorPage;
    TSetupRecorderPages* RecorderPages;
    TSetupAudioOptionsPage* AudioOptionsPage;
    TSetupFilterPage* FilterPage;
    TSetupEncoderPages* EncoderPages;
    TSetupCodecPluginPage* CodecPluginPage;
    TSetupVstPage* VstPage;

    // What OK wrote beside the settings copy, for the caller to act on.
    bool EditorColorsChanged() const;
    bool DitherOptionsChanged() const;
    bool VstListChanged() const;

    // Closing with Accepted runs the checks first and may keep the dialog open.
    void done(int aResult) override;

protected:
    void showEvent(QShowEvent* aEvent) override;

private:
    // The page groups other units fill, each in its place on pgcAudio.
    void MakeAudioPageGroups();
    QTimer* MakePageTimer(const char* aName, void (TDlgSetup::*aTimer)());
    void OKBtnClick();
    bool FormCloseQuery(int aResult);
    // A page change the user asks for is refused while pages are locked or a device test runs:
    // the page Shown comes back. Change runs after every change allowed.
    void GuardPageChanges(QTabWidget* aPages, int& aShown, const bool& aAllPages, void (TDlgSetup::*aChange)());
    bool PageChangeAllowed(bool aAllPages) const;
    void pgcMainChange();
    void pgcAudioChange();
    // Selects a page as the dialog itself chooses it, also where the user could not.
    void SelectPage(QTabWidget* aControl, QWidget* aPage);
    // Hides the tabs of every page but the current one.
    static void HideOtherTabs(QTabWidget* aControl);
    // A codec page control of the encoder pages, when they are in place.
    QTabWidget* CodecPages() const;
    void InitialSetPageIndexTimerTimer();
    void InitialPathPageTimerTimer();
    void InitialAudioRecorderPageTimerTimer();
    void InitialAudioEditorPageTimerTimer();
    // Shows a page alone with the audio page control (recorder or editor page).
    void ShowAudioPageAlone(QWidget* aPage);
    // DlgSetupDevices: the device test and the audio configuration wizard of the device pages.
    void ConnectDeviceTools();
    void BtnDevWizardClick();
    // Tests the chosen playback or recording device with its format; the dialog waits meanwhile.
    void DeviceTestClick(QPushButton* aButton, bool aRecorder);
    void DeviceTestFinished(TAudioTestWavIO* aTest);

    TTxtRscAdapter* texts;
    int mainIndex = 0, audioIndex = 0;   // the pages shown, to go back to after a refused change
    bool choosingPage = false;
    bool loaded = false;
    // The device test running and what it tests: the button, and the lines of its message.
    QPushButton* testButton = nullptr;
    QString testDescription;
};
