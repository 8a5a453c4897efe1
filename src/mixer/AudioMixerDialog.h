#pragma once
#include "devices/AudioMixer.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QTreeWidget;
class TAudioMixerSub;
class TAudioMixerWizardForm;

// The information lines of a destination, line or control, each beginning with Indent.
std::vector<std::string> GetMixerInfoLines(const TAudioMixerDestination& aDestination, const std::string& aIndent);
std::vector<std::string> GetMixerInfoLines(const TAudioMixerLine& aLine, const std::string& aIndent);
std::vector<std::string> GetMixerInfoLines(const TAudioMixerControl& aControl, const std::string& aIndent);
// The whole mixer as the log file holds it.
std::vector<std::string> MixerLogLines(const TAudioMixer& aMixer);

// The window in which the user works with a mixer: its device, the playback and recording strips,
// which destination serves which side and which strips show, and the information on every
// destination, line and control with their values, which can be saved to a log file. Frees
// itself when it closes. Its texts come from its own table in German and English.
class TAudioMixerDialog : public QWidget, public TAudioMixerDialogLink {
public:
    explicit TAudioMixerDialog(TAudioMixer& aMixer);
    ~TAudioMixerDialog() override;

    // The mixer's factory of its dialog.
    static TAudioMixerDialogLink* Create(TAudioMixer& aMixer) { return new TAudioMixerDialog(aMixer); }

    void ShowDialog() override;
    void CloseDialog() override;
    bool IsDialogVisible() const override { return isVisible(); }
    void SetDialogPage(TAudioMixerDialogPage aPage) override;
    TAudioMixerDialogPage DialogPage() const override { return page; }
    void TakeProperties() override;
    void TreeClosing() override;

    void Reload(bool aSelectPage);
    void ShowPages(bool aPlay, bool aRecord, bool aSelect);
    void EnableButtons();
    void BuildInfoTree();
    void FillDestinationLists();
    void SizeForSetup();
    void BtnInfoProtocolClick();
    TAudioMixerSub* PlaySub() const { return playSub; }
    TAudioMixerSub* RecordSub() const { return recordSub; }
    // The recording-level wizard on its page: made at the page's visit, ended by any other page,
    // a device change or the close.
    void OpenWizard();
    void CloseWizard();
    TAudioMixerWizardForm* Wizard() const;

protected:
    void closeEvent(QCloseEvent* aEvent) override;

private:
    QPushButton* PageButton(TAudioMixerDialogPage aPage) const { return pageButtons[std::size_t(aPage)]; }
    void PageButtonClick(TAudioMixerDialogPage aPage);
    void PgcChange();
    void BuildSub(bool aPlay);
    void StripListClick(bool aPlay);
    void DestinationListCheck(bool aPlay, int aRow);
    void DeviceChange(int aIndex);
    void ApplyTexts();
    QString Text(const char* aKey) const;
    QString Title() const;
    void FreeSubs();

    QPointer<TAudioMixer> mixer;
    TAudioMixerDialogPage page = mdpDevice;
    int language = 0;
    // The place last taken from the mixer: a dialog the user moved stays where it is when
    // another property changes.
    QPoint placeTaken{-1, -1};
    int w0 = 396, h0 = 255;
    bool infoTreeBuilt = false;
    bool destinationListsFilled = false;
    bool closedNotified = false;
    bool fillingLists = false;
    QComboBox* coboxMixDevice;
    QStackedWidget* pgc;
    std::array<QPushButton*, 6> pageButtons{};
    std::array<QWidget*, 6> pages{};
    QPushButton* btnSelectWizard;
    QPushButton* btnSelectRecord;
    QPushButton* btnSelectPlay;
    QTabWidget* pgcchn;
    QListWidget* clbPlay;
    QListWidget* clbReco;
    QListWidget* clbPlayChn;
    QListWidget* clbRecoChn;
    QTreeWidget* infoTreeView;
    QPlainTextEdit* infoMemo;
    TAudioMixerSub* playSub = nullptr;
    TAudioMixerSub* recordSub = nullptr;
    QPointer<TAudioMixerWizardForm> wizard;
    QTimer* pageTimer;
    // What each text-bearing part shows, by key, so that a change of language can redo it.
    std::vector<std::function<void()>> texts;
};
