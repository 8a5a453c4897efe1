#pragma once
// The burner's window: the tracks of the burn list, the drive, how the disc is written and the
// progress of a burn. A list comes with a command or is opened by the user. It waits for Burn
// unless the command says -autostart, and answers the main program on the burner's socket
// ("ACTIVATE", "KCDB" with its arguments).
#include "cdburner/CdBurnList.h"
#include "cdburner/CdBurnerCommand.h"

#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TCdBurnJob;
class TCdBurnerQueries;
class TCdrdaoRun;
class THtmlHelp;
class TTxtRscAdapter;
class TUserSocketServer;
class TTaskResult;
enum class TCdBurnPhase;

class TCdBurnerForm : public QWidget {
    Q_OBJECT
public:
    // The socket the main program reaches a running burner on.
    static constexpr const char* SocketName = "AurivestraCDBurnerMainWindow";

    explicit TCdBurnerForm(std::string aEngine, QWidget* aParent = nullptr);
    ~TCdBurnerForm() override;

    // Listens on the burner's socket; false with the reason.
    bool Listen(std::string& aWhy);
    // Takes a command: its queries are answered, its burn list is shown with its settings (and
    // burnt at once with -autostart). False, leaving everything as it was, while a burn runs.
    bool TakeCommand(const TCdBurnerCommand& aCommand);

    QTreeWidget* tvTracks;
    QLabel* lblListFile;
    QComboBox* cbxDrive;
    QLabel* lblMode;
    QProgressBar* pbProgress;
    QLabel* lblStatus;
    QPushButton* BtnOpen;
    QPushButton* BtnBurn;
    QPushButton* BtnCancel;
    QPushButton* BtnHelp;
    QPushButton* BtnClose;

protected:
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void BtnOpenClick();
    void BtnBurnClick();
    void BtnCancelClick();
    void ScanDrives();
    void DrivesScanned(const std::vector<std::string>& aDrives, const std::string& aWhy);
    void LoadList(const TCdBurnerCommand& aCommand);
    void ShowMode();
    void ShowPhase(TCdBurnPhase aPhase);
    void BurnFinished(const TTaskResult& aResult);
    void SetStatus(const QString& aText);
    void UpdateButtons();
    std::string Answer(const std::string& aRequest);

    std::string engine;
    TCdBurnerCommand command;
    TCdBurnList list;
    bool listLoaded = false;
    bool scanning = false;
    bool startWhenScanned = false;
    TTxtRscAdapter* texts;
    THtmlHelp* help;
    TCdBurnerQueries* queries;
    TCdrdaoRun* scan = nullptr;
    TCdBurnJob* job = nullptr;
    std::unique_ptr<TUserSocketServer> server;
};
