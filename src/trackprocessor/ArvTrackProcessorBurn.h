#pragma once
// The CD-burn controls of the wizard's preparation page: burning on or off, the burner's drive
// and speed, the burn mode, simulation and auto-start, the burn list written to a file of the
// user's or, for a burn without one, to a temporary list. The burner is a program of its own,
// asked through command lines; it answers its queries in files of a private folder.
#include "trackprocessor/ArvCDBurnerQueries.h"
#include "trackprocessor/TrackProcessorPage.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TRemoveFileOnExit;

class TTrackProcessorBurnPanel final : public QWidget {
public:
    TTrackProcessorBurnPanel(TTrackProcessorHost& aHost, QWidget* aParent);
    ~TTrackProcessorBurnPanel() override;

    // The session's burn settings into the controls; burning switched on asks for the drives.
    void ShowSettings();
    // The burn-list label anew.
    void ShowBurnListLabel();
    // While the saved burn list is out of date, says so and returns true.
    bool RefuseStaleBurnList();
    // The disc check before a run that burns by itself: false (after saying why) stops the run.
    bool CheckBurnDisc();
    // Hands the burn list to the burner; FromRun: the end of a run started it, which may add
    // auto-start and shut-down.
    void BtnCDBurnClick(bool aFromRun);
    // Writes the tracks' burn list; false when it was not written (cancelled or said why).
    bool ExportBurnList(const std::string& aFileName, bool aAppend, bool aTemporary);
    int GetBurnSpeed() const;
    void SelectBurnSpeed(int aSpeed);
    void RefreshBurnSpeeds();

    // Where the burner's folder lies; empty: the program folder.
    std::string BurnerProgramFolder;
    // How long the burner has to write its answers.
    int AnswerTimeoutMs = BurnerAnswerTimeoutMs;

    // Components, named as in the layout.
    QCheckBox* cbCDBurn;
    QWidget* CDBurnPanel;
    QComboBox* cbxCDBurnDrive;
    QComboBox* cbxCDBurnSpeed;
    QRadioButton* rbCDBurnTrackAtOnce;
    QRadioButton* rbCDBurnDiscAtOnce;
    QCheckBox* cbCDBurnNoPause;
    QCheckBox* cbCDBurnAutoStart;
    QRadioButton* rbCDBurnSimulation;
    QRadioButton* rbCdBurnBurn;
    QPushButton* BtnCDBurnExport;
    QPushButton* BtnCDBurnExportAdd;
    QLabel* lblCDBurnList;

private:
    void cbCDBurnClick();
    void cbxCDBurnDriveChange();
    void cbxCDBurnSpeedChange();
    void cbCDBurnNoPauseClick();
    void BtnCDBurnExportClick(bool aAppend);
    // Asks the burner for its drives; false (after saying so) when no answer came.
    bool QueryDrives();
    void ShowModeControls();
    // Hands a command line to the burner; false when it could not be reached or started.
    bool RunBurner(const std::vector<std::string>& aArguments, const std::string& aFile, bool aActivate) const;
    void ShowError(const char* aKey) const;

    TTrackProcessorHost& host;
    // The program itself fills the boxes: their change handlers keep still meanwhile.
    bool filling = false;
    std::unique_ptr<TRemoveFileOnExit> temporaryList;
};

// The burn-list label's text: the list's file, or that it is temporary.
QString BurnListLabelText(const TTxtRscAdapter& aTexts, const TTrackProcessorSettings& aSettings);
// The burner kind's mark behind the burn box's caption.
QString CDBurnKindSuffix(const TTxtRscAdapter& aTexts, int aType);
