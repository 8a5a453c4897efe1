#pragma once
// What the wizard's unit files share of it: its state, its controls and the handlers that the
// navigation, the sources and the track list call of each other. Private to the wizard.
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/ArvTrackProcessor.h"
#include "trackprocessor/ArvTrackProcessorImportCDROMinfo.h"
#include "trackprocessor/TrackSplit.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLayout;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class TFileDialogEx;
class TTrackProcessorHelp;
class TTrackProcessorRunPage;
class TWavOpenDialog;

// A paint box of the scan view: shows the picture the editor last painted into it.
class TOverviewBox : public QWidget {
public:
    TOverviewBox(const QString& aName, QWidget* aParent, std::function<void()> aResized);
    QPixmap Picture;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    std::function<void()> resized;
};

struct TTrackProcessorForm::TState {
    TState(TTrackProcessorForm& aForm, TTrackProcessorEditor& aEditor);

    TTrackProcessorForm& form;
    TTrackProcessorEditor& editor;
    TTxtRscAdapter texts;
    TTrackProcessorTracks tracks;
    TTrackProcessorSettings settings;
    std::unique_ptr<TTrackProcessorImportCDROMinfo> cdInfo;
    // The detector of the last completed scan, kept so that other settings re-split its levels.
    std::unique_ptr<TTrackSplit> splitter;

    int startMethod = -1;
    bool fromCD = false;
    std::string cdDescription;
    // The disc a session's CD source named, as a later session names it again.
    std::string cdSource;
    bool keepDocument = true;
    bool modified = false;
    bool done = false;
    bool cancelRequested = false;
    bool loadingSession = false;
    bool loadingFile = false;
    bool appendingFiles = false;
    bool closeConfirmed = false;
    bool sessionListRunning = false;
    // The session file last saved or loaded; empty for none.
    std::string sessionFileName;
    bool scanning = false;
    // The wizard itself moves the editor's selection: the editor's echo is not a user's change.
    bool movingSelection = false;
    QStringList helpLines;

    // Controls.
    QLabel* lblPage = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblTrackCount = nullptr;
    QStackedWidget* pgc = nullptr;
    std::array<TTrackProcessorPage*, TrackProcessorPageCount> pages{};
    QLabel* StatusMemo = nullptr;
    QWidget* userPanel = nullptr;
    QWidget* trackPagePanel = nullptr;
    QWidget* trackListPanel = nullptr;
    QListWidget* lboxTrackList = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnPreview = nullptr;
    QPushButton* BtnTrackDelete = nullptr;
    QPushButton* BtnClearList = nullptr;
    QPushButton* BtnUserUp = nullptr;
    QPushButton* BtnUserDown = nullptr;
    QVBoxLayout* scanPageLayout = nullptr;
    QVBoxLayout* trackPageViewLayout = nullptr;
    QWidget* scanView = nullptr;
    TOverviewBox* LPaintBox = nullptr;
    TOverviewBox* RPaintBox = nullptr;
    QWidget* progressPanel = nullptr;
    QProgressBar* ScanGauge = nullptr;
    QLabel* lblUncoveredTail = nullptr;
    QPushButton* BtnScan = nullptr;
    QPushButton* BtnOnlyOneTrack = nullptr;
    QPushButton* BtnGotoEditor1 = nullptr;
    QPushButton* BtnGotoEditor2 = nullptr;
    QSpinBox* sedPause = nullptr;
    QSpinBox* sedMinTrackLen = nullptr;
    QSpinBox* sedTrigger = nullptr;
    QCheckBox* cbTriggerLevelAuto = nullptr;
    QListWidget* lbxSessionList = nullptr;
    QPushButton* BtnSessionListAdd = nullptr;
    QPushButton* BtnSessionListDelete = nullptr;
    QPushButton* BtnSessionListClear = nullptr;
    QPushButton* BtnSessionListStart = nullptr;
    QLabel* SessionListInfoLabel = nullptr;
    QPushButton* BtnBatchWizardNew = nullptr;
    QPushButton* BtnBatchWizardLoad = nullptr;
    QPushButton* BtnQuickHelp = nullptr;
    QPushButton* BtnHelp = nullptr;
    QPushButton* BtnPrev = nullptr;
    QPushButton* BtnNext = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* BtnClose = nullptr;
    QPointer<TTrackProcessorHelp> quickHelp;

    QTimer PostBtnNextTimer;
    QTimer WantCloseTimer;
    QTimer WaitForEndOfTogglePeaksTimer;
    QTimer PaintBoxPaintTimer;
    QTimer SessionListTimer;

    // ArvTrackProcessor.cpp: layout, navigation, the bottom bar.
    void BuildPages();
    void BuildBottomBar(QVBoxLayout& aLayout);
    TTrackProcessorPage* Page(TTrackProcessorPageIndex aPage) const { return pages[size_t(aPage)]; }
    TTrackProcessorRunPage& RunPage() const;
    QString Text(const char* aKey) const { return texts.Text(aKey); }
    QString ErrorCaption() const;
    void PageChanged();
    bool PageChanging();
    void BtnNextClick();
    void BtnPrevClick();
    bool NextFromWelcome();
    void GotoNextEnabledPage();
    void ShowTrackCount();
    bool Close(bool aCloseEditor);
    bool CloseQuery();
    void BtnQuickHelpClick();
    void BtnHelpClick();
    void BtnCancelClick();
    void PaintBoxPaintTimerTimer();
    void WaitForEndOfTogglePeaksTimerTimer();
    void ScanPageShown();
    void TrackPageShown();
    void UserPageShown();
    void UpdateNavigation();
    bool DocumentHasFrames() const;
    void NotifyTrackSelected(int aNumber);
    // The time-grid question with its "don't show again" box; a ticked box is kept in the settings.
    QMessageBox::StandardButton AskTimeGrid(const char* aKey, const char* aCaptionKey, QMessageBox::Icon aIcon);

    // ArvTrackProcessorSources.cpp: loading, the scan.
    void BuildScanPage(TTrackProcessorPage& aPage);
    void BuildScanView();
    bool SelectSourceFiles();
    std::vector<std::string> AddSourceFiles(const QString& aTitle);
    void PrepareOpenDialog(TWavOpenDialog& aDialog, const QString& aTitle) const;
    QMessageBox::StandardButton AskOpenError(int aCode, const std::string& aFileName,
                                             QMessageBox::StandardButtons aButtons);
    // A damaged source opened with the part it holds: a warning names it and says where.
    void WarnDamaged(const std::string& aFileName, const std::string& aDamage);
    void DocumentLoaded();
    void BtnScanClick();
    void ScanFinished(bool aCancelled);
    void SplitterTrackFound(int32_t aIndex, int64_t aStart, int64_t aStop);
    void ConfigureSplitter(TTrackSplit& aSplit) const;
    void ShowUncoveredTail();
    void AskScanMode();
    void SetScanCaption(const char* aKey);

    // ArvTrackProcessorTrackList.cpp: the track list's panel and commands.
    void BuildTrackListPanel();
    void BuildSessionListPage(TTrackProcessorPage& aPage);
    void lboxTrackListChanged(int aRow);
    void ShowTrackInEditor(int aNumber);
    void ShowMarks();
    void EnableListButtons();
    void BtnAddClick();
    void BtnTrackDeleteClick();
    void BtnClearListClick();
    void MoveUserTrack(int aBy);
    void BtnOnlyOneTrackClick();
    void BtnGotoEditor1Click();
    void BtnGotoEditor2Click();
    void BtnSessionListAddClick();
    void BtnSessionListDeleteClick();
    void SessionListButtons();

    // ArvTrackProcessorSessions.cpp: session files and the session list's run.
    void PrepareSessionDialog(TFileDialogEx& aDialog, std::vector<std::string>& aHistory) const;
    // The chosen file; empty when cancelled.
    std::string ChooseSessionFile(QFileDialog::AcceptMode aMode, const QString& aTitle);
    // Yes when saved, No, or Cancel (also when the save was not completed).
    QMessageBox::StandardButton AskSaveSession();
    bool SessionListError(const QString& aSession, const QString& aText);
    bool CheckSessionList();
    void SessionListTimerTimer();
    void BtnSessionListStartClick();
    // The welcome page again, with the session list as the start method.
    void BackToSessionListStart();
    void InitSessionList();
};

// A named button at the end of Layout.
QPushButton* AddButton(QLayout& aLayout, QWidget* aParent, const char* aName, const QString& aText);
