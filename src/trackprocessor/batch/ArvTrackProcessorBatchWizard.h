#pragma once
// The batch wizard: the user collects many recordings, sets each one up on its page (tracks,
// speed, output, target folder, filter template), saves and reloads the whole set as a session
// file, and lets one run find the tracks of every ticked file and then have the track processor
// cut, filter and save them. At the end it shows a done panel, sounds the end signal or counts
// down to switching the computer off.
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWizardRun.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;
class TCustomIniFile;
class TFileDialogEx;
class TMemIniFile;
class TTrackProcessorBatchCfg;
class TTrackProcessorBatchCfgProcessParams;
class TTrackProcessorBatchJobPool;
class TTrackProcessorBatchElement;
class TTrackProcessorBatchProcessForm;

class TTrackProcessorBatchWizard : public QWidget {
    Q_OBJECT
public:
    // A window of its own (the main window is minimised and disabled while it shows); Cfg must
    // outlive it.
    explicit TTrackProcessorBatchWizard(TTrackProcessorBatchCfg& aCfg);
    ~TTrackProcessorBatchWizard() override;

    TTrackProcessorBatchCfg& Cfg() const { return cfg; }
    // Shows the wizard and, 100 ms later, asks for a session file to load.
    void ShowAndLoadSession();

    // Adds File at Position (-1: at the end), ticked; false when it does not load (after the box).
    bool AddFile(const std::string& aFile, int aPosition);
    // An empty name, or one whose file part is empty or holds a wildcard, asks for the file.
    // False when cancelled or not written (the box says why); the snapshot changes only on success.
    bool SaveSession(const std::string& aFileName);
    bool LoadSession(const std::string& aFileName);
    // The question when the list differs from the session as last saved, loaded or first shown;
    // true when the wizard may close.
    bool CheckSessionChanged();
    // Checks and starts a run: Scan finds the tracks of the files that need it, Process has them
    // processed.
    void StartBatch(bool aScan, bool aProcess);

    int ElementCount() const;
    TTrackProcessorBatchElement* Element(int aIndex) const;
    bool Ticked(int aIndex) const;
    bool Running() const { return run.Active; }

    // How the countdown after a run with cbShutdownComputer ticked switches the computer off, and
    // the length of one of its 60 steps.
    std::function<void()> PowerOff;
    int ShutdownStepMs = 1000;

    // Components, named as in the layout.
    QListWidget* cbBatchList;
    QLabel* SettingsLabel;
    QWidget* SettingsPanel;
    QPushButton* BtnAdd;
    QPushButton* BtnInsert;
    QPushButton* BtnDelete;
    QPushButton* BtnClear;
    QPushButton* BtnSave;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BtnSelectAll;
    QPushButton* BtnSelectNone;
    QPushButton* BtnPreview;
    QPushButton* BtnHelp;
    QPushButton* BtnTrackScan;
    QPushButton* BtnProcess;
    QPushButton* BtnCancel;
    QCheckBox* cbShutdownComputer;
    QWidget* EndOfProcessPanel;
    QPushButton* BtnEndOfProcess;
    QWidget* ShutDownPanel;
    QLabel* ShutdownLabel;
    QPushButton* BtnCancelShutdown;
    QStatusBar* StatusBar;
    QLabel* StatusPanel;

protected:
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;
    void moveEvent(QMoveEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    QString Text(const char* aKey) const { return texts.Text(aKey); }
    QString ErrorCaption() const;
    void BuildLayout();
    void UpdateButtons();
    void ShowSelected();
    void ShowPage(TTrackProcessorBatchElement* aElement);
    void PlaceDefault();
    void StoreWindowRect();
    void ZOrderTimerTick();
    void DefaultLayout();
    void ApplyToAll(TTrackProcessorBatchElement* aSource, int aWhat);

    // The list.
    void BtnAddClick(int aPosition);
    TTrackProcessorBatchElement* CreateElement(int aSessionID, const std::string& aFile);
    void InsertItem(TTrackProcessorBatchElement* aElement, int aPosition, bool aTicked);
    void BtnDeleteClick();
    void BtnClearClick();
    void ClearList();
    void MoveSelected(int aBy);
    void TickAll(bool aOn);
    std::vector<int> UsedSessionIDs() const;

    // The folder shortcuts and history of a file dialog, kept under the path memory Memory.
    void PrepareFolders(TFileDialogEx& aDialog, const std::string& aLastFolder, const char* aMemory) const;
    static void RememberFolder(const TFileDialogEx& aDialog, const char* aMemory, const std::string& aFile);

    // Session files.
    std::string ChooseSessionFile(bool aSave, const std::string& aName);
    void WriteSessionFile(TCustomIniFile& aIni);
    void TakeSnapshot();
    void ShowSessionName();

    // Runs.
    std::vector<TBatchRunFile> RunFiles() const;
    // The first ticked file that Finding names refuses the run: its box shows Key, the file's
    // position and path, and the Detail of the file when one is named.
    bool CheckTicked(int (*aFinding)(const std::vector<TBatchRunFile>&), const QString& aCaption, const char* aKey,
                     std::string TBatchRunFile::*aDetail = nullptr);
    bool CheckScanModes();
    bool CheckDoubleFileNames();
    bool CheckFilesExist();
    void BtnProcessClick();
    void BtnPreviewClick();
    std::vector<bool> TickedFiles() const;
    // Starts ticked files of the current pass while fewer than ParallelJobs work; with none
    // working and none left, the next pass or the end of the run.
    void StartNext();
    void StartElementInPass(TTrackProcessorBatchElement& aElement);
    void ElementDone(TTrackProcessorBatchElement* aElement);
    void RunEnded();
    void ShowEndPanel();
    void EndRun();
    void StartCountdown();
    void ShutdownTimerTick();
    void BtnCancelShutdownClick();
    void BtnCancelClick();

    // The receiver of the elements' jobs when the configuration plans them (MakeJobPlan).
    void ProcessFile(QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob);

    TTrackProcessorBatchCfg& cfg;
    TTxtRscAdapter texts;
    std::mt19937 random;
    TTrackProcessorBatchElement* shownPage = nullptr;
    std::unique_ptr<TMemIniFile> snapshot;
    Qt::WindowStates mainWindowState;
    QPoint lastPos;
    bool moved = false;
    int zOrderTag = 0;

    // A run.
    struct TRun {
        bool Active = false;
        bool Cancelled = false;
        TBatchPassPlan Plan;
        TTrackProcessorBatchElement* PageBefore = nullptr;
        int LastStarted = -1;   // list index of the file started last in this pass
        std::vector<TTrackProcessorBatchElement*> Working;
        int FilesDone = 0;   // steps of the run finished
        int Ticked = 0;
    } run;
    TTrackProcessorBatchProcessForm* runWindow = nullptr;   // while a run lasts
    int countdown = 0;
    // The worker threads of the jobs this wizard receives; made with the first.
    std::unique_ptr<TTrackProcessorBatchJobPool> jobs;

    QTimer LoadTimer;
    QTimer CloseTimer;
    QTimer EndOfProcessTimer;
    QTimer ZOrderTimer;
    QTimer ShutdownTimer;
    QTimer StartNextTimer;
};
