/*
 * Shows a burn list, lets a drive be chosen and runs a burn job on both. Commands arrive through
 * TakeCommand, directly or from the socket by way of Answer, and their list goes to LoadList,
 * which keeps the command as the settings of later burns. Drives are found by an engine run in the
 * background, so an automatic start may have to wait for DrivesScanned. The engine run and the job
 * report back through callbacks, and UpdateButtons is called after each change of job, list or
 * drive to bring the controls in line.
 */
#include "cdburner/CdBurnerForm.h"

#include "cdburner/CdBurnJob.h"
#include "cdburner/CdBurnerQueries.h"
#include "cdburner/CdrdaoEngine.h"
#include "cdburner/CdrdaoOutput.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "help/HtmlHelp.h"
#include "platform/UserSocket.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>

// The order matters: the widgets come first, then the texts that ShowMode and the status messages
// read, then the queries, and the drive scan last, as its callback uses them all.
TCdBurnerForm::TCdBurnerForm(std::string aEngine, QWidget* aParent) : QWidget(aParent), engine(std::move(aEngine))
{
    setObjectName(QStringLiteral("CdBurnerForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("#ListFile"), this), 0, 0);
    lblListFile = NamedComponent(new QLabel(QStringLiteral("#NoList"), this), "lblListFile");
    grid->addWidget(lblListFile, 0, 1);
    tvTracks = NamedComponent(new QTreeWidget(this), "tvTracks");
    tvTracks->setHeaderLabels({"#ColNumber", "#ColTitle", "#ColArtist", "#ColFile"});
    tvTracks->setRootIsDecorated(false);
    grid->addWidget(tvTracks, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("#Drive"), this), 2, 0);
    cbxDrive = NamedComponent(new QComboBox(this), "cbxDrive");
    grid->addWidget(cbxDrive, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("#Mode"), this), 3, 0);
    lblMode = NamedComponent(new QLabel(this), "lblMode");
    grid->addWidget(lblMode, 3, 1);
    pbProgress = NamedComponent(new QProgressBar(this), "pbProgress");
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    grid->addWidget(pbProgress, 4, 0, 1, 2);
    lblStatus = NamedComponent(new QLabel(this), "lblStatus");
    lblStatus->setWordWrap(true);
    grid->addWidget(lblStatus, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    BtnOpen = NamedComponent(new QPushButton(QStringLiteral("#OpenList"), this), "BtnOpen");
    BtnBurn = NamedComponent(new QPushButton(QStringLiteral("#Burn"), this), "BtnBurn");
    BtnCancel = NamedComponent(new QPushButton(QStringLiteral("#Cancel"), this), "BtnCancel");
    BtnHelp = NamedComponent(new QPushButton(QStringLiteral("#Help"), this), "BtnHelp");
    BtnClose = NamedComponent(new QPushButton(QStringLiteral("#Close"), this), "BtnClose");
    buttons->addWidget(BtnOpen);
    buttons->addWidget(BtnBurn);
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    buttons->addWidget(BtnHelp);
    buttons->addWidget(BtnClose);
    grid->addLayout(buttons, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    resize(640, 420);

    connect(BtnOpen, &QPushButton::clicked, this, &TCdBurnerForm::BtnOpenClick);
    connect(BtnBurn, &QPushButton::clicked, this, &TCdBurnerForm::BtnBurnClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TCdBurnerForm::BtnCancelClick);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { help->ShowWindowHelp(this); });
    // Connected once the buttons exist, since UpdateButtons uses them. A drive added to the empty
    // box changes its index and so can enable Burn.
    connect(cbxDrive, &QComboBox::currentIndexChanged, this, &TCdBurnerForm::UpdateButtons);

    texts = new TTxtRscAdapter(this, "arvcdburner.txr");
    help = new THtmlHelp(this);
    help->MainWindow = this;
    THtmlHelpHandler& handler = help->Handler();
    const int language = GetAppLanguage();
    handler.Language = language;
    // The language number is padded to two digits: 7 gives the folder "Help07".
    handler.SetPath(QString::fromStdString(GetProgramFolder()) + QString("Help%1").arg(language, 2, 10, QChar('0')));
    handler.SetCaption(windowTitle());
    qApp->installEventFilter(help);

    queries = new TCdBurnerQueries(engine, this);
    queries->OnProblem = [this](const std::string& aProblem) {
        SetStatus(texts->Text("EngineProblem") + " " + QString::fromStdString(aProblem));
    };
    ShowMode();
    UpdateButtons();
    ScanDrives();
}

// Defined here, where TUserSocketServer is a complete type, as the unique_ptr to it needs for its
// deletion.
TCdBurnerForm::~TCdBurnerForm() = default;

// The handler captures this form, which owns the server, so the server ends with the form. A
// second call replaces the former server.
bool TCdBurnerForm::Listen(std::string& aWhy)
{
    server = std::make_unique<TUserSocketServer>();
    return server->Listen(
        SocketName, [this](const std::string& aRequest) { return Answer(aRequest); }, aWhy);
}

// Gives the reply text for one request. "OK" to a command means that it was taken: its queries and
// its burn may still be going on. "BUSY" means that its list was turned away by a running burn.
std::string TCdBurnerForm::Answer(const std::string& aRequest)
{
    if (aRequest == "ACTIVATE") {
        show();
        raise();
        activateWindow();
        return "OK";
    }
    if (const std::optional<TCdBurnerCommand> request = ParseCdBurnerRequest(aRequest))
        return TakeCommand(*request) ? "OK" : "BUSY";
    return "UNKNOWN";
}

bool TCdBurnerForm::TakeCommand(const TCdBurnerCommand& aCommand)
{
    // Options that were not understood are reported, but do not keep the rest of the command from
    // being carried out.
    for (const std::string& refused : aCommand.Refused)
        std::fprintf(stderr, "AurivestraCDBurner: %s: not understood\n", refused.c_str());
    const bool burning = job && job->Running();
    if (aCommand.HasQuery()) {
        if (burning) {
            // The drive writes: no other question may reach it now.
            std::string why;
            // Each file asked for is still written, but empty, so that the main program finds an
            // answer instead of waiting for one.
            for (const std::string* file : {&aCommand.DeviceListFile, &aCommand.SpeedListFile, &aCommand.TimeFile,
                                            &aCommand.DiskFile, &aCommand.EmptyFile})
                if (!file->empty())
                    WriteAnswerFile(*file, {}, why);
        } else {
            queries->Answer(aCommand);
        }
    }
    // A command without a list, such as a mere query, leaves the list and settings on show
    // untouched.
    if (aCommand.ListFile.empty())
        return true;
    // Queries of this command have been dealt with by now; the refusal concerns its list.
    if (burning)
        return false;
    LoadList(aCommand);
    return true;
}

// Replaces the list and all settings at once. Callers make sure that no burn is running, because
// the running job's messages are worded from this same command.
void TCdBurnerForm::LoadList(const TCdBurnerCommand& aCommand)
{
    command = aCommand;
    tvTracks->clear();
    pbProgress->setValue(0);
    lblListFile->setText(QString::fromStdString(command.ListFile));
    std::string why;
    // On failure listLoaded turns false, which keeps Burn disabled and stops BtnBurnClick, while
    // the name of the list stays on show beside the reason.
    listLoaded = ReadCdBurnList(command.ListFile, list, why);
    if (!listLoaded) {
        SetStatus(texts->Text("ListUnreadable") + " " + QString::fromStdString(why));
    } else {
        SetStatus({});
        for (size_t i = 0; i < list.Tracks.size(); ++i) {
            const TCdBurnTrack& track = list.Tracks[i];
            tvTracks->addTopLevelItem(
                new QTreeWidgetItem({QString::number(i + 1), QString::fromStdString(track.Title),
                                     QString::fromStdString(track.Artist), QString::fromStdString(track.File)}));
        }
    }
    if (!command.Device.empty()) {
        const QString device = QString::fromStdString(command.Device);
        // The named drive may be missing from the box, for instance while the scan still runs. It
        // is then put at the top, and DrivesScanned keeps it selected.
        if (cbxDrive->findText(device) < 0)
            cbxDrive->insertItem(0, device);
        cbxDrive->setCurrentIndex(cbxDrive->findText(device));
    }
    ShowMode();
    UpdateButtons();
    if (listLoaded && command.AutoStart) {
        // During the scan the start is put off, since the box may still be empty; DrivesScanned
        // makes up for it.
        if (scanning)
            startWhenScanned = true;
        else
            BtnBurnClick();
    }
}

// NoPause wins over DiscAtOnce when both are set. A Speed of 8 shows as "8x", and 0 as the text
// for the drive's own speed.
void TCdBurnerForm::ShowMode()
{
    QStringList parts{texts->Text(command.Simulation ? "ModeSimulation" : "ModeBurn"),
                      texts->Text(command.NoPause      ? "ModeNoPause"
                                  : command.DiscAtOnce ? "ModeDiscAtOnce"
                                                       : "ModeTrackAtOnce"),
                      command.Speed > 0 ? QString("%1x").arg(command.Speed) : texts->Text("SpeedOfDrive")};
    if (command.ShutDown)
        parts << texts->Text("ModeShutDown");
    lblMode->setText(parts.join(", "));
}

void TCdBurnerForm::ScanDrives()
{
    scanning = true;
    scan = new TCdrdaoRun(engine, ScanBusArguments(), this);
    // The run calls this from inside its own code, so it is removed with deleteLater; deleting it
    // at once would destroy an object still at work. Its output is read even if the run failed.
    scan->OnFinished = [this](const TCdrdaoResult& aResult) {
        scan->deleteLater();
        scan = nullptr;
        DrivesScanned(ParseScanBus(aResult.Output), aResult.Why);
    };
    scan->Start({}, TCdBurnerQueries::EngineTimeoutMs);
}

void TCdBurnerForm::DrivesScanned(const std::vector<std::string>& aDrives, const std::string& aWhy)
{
    scanning = false;
    // Adding to an empty box selects its first entry, so a drive chosen before is remembered and
    // set again afterwards. A drive found twice, or already there from a command, is listed once.
    const QString chosen = cbxDrive->currentText();
    for (const std::string& drive : aDrives)
        if (cbxDrive->findText(QString::fromStdString(drive)) < 0)
            cbxDrive->addItem(QString::fromStdString(drive));
    if (!chosen.isEmpty())
        cbxDrive->setCurrentIndex(cbxDrive->findText(chosen));
    // A failed scan is reported just when the box is empty: a drive named by a command is enough
    // to burn with.
    if (cbxDrive->count() == 0)
        SetStatus(texts->Text("NoDrive") + (aWhy.empty() ? QString() : " " + QString::fromStdString(aWhy)));
    UpdateButtons();
    if (startWhenScanned) {
        // Cleared before the start so that one request gives one attempt. BtnBurnClick checks for
        // itself whether a list and a drive are there.
        startWhenScanned = false;
        BtnBurnClick();
    }
}

// Besides the button, LoadList and DrivesScanned call this, so it tests the conditions itself and
// does not rely on the button being disabled.
void TCdBurnerForm::BtnBurnClick()
{
    if ((job && job->Running()) || !listLoaded)
        return;
    if (cbxDrive->currentText().isEmpty()) {
        SetStatus(texts->Text("NoDrive"));
        return;
    }
    // A finished job is kept until here or until the window closes, because its phase is still
    // read when its result is shown.
    if (job)
        job->deleteLater();
    TCdBurnSettings settings;
    // The box holds whole lines of the drive list; DeviceOfDriveLine picks out the part that the
    // engine is given.
    settings.Write = {DeviceOfDriveLine(cbxDrive->currentText().toStdString()), command.Speed, command.Simulation};
    settings.Pauses = !command.NoPause;
    settings.ShutDown = command.ShutDown;
    job = new TCdBurnJob(engine, list, settings, this);
    // The callbacks are set before Start, so that nothing the job reports from its first step on
    // is lost.
    job->OnPhase = [this](TCdBurnPhase aPhase) { ShowPhase(aPhase); };
    job->OnProgress = [this](int aPercent, const std::string& aLine) {
        // A negative percentage leaves the bar as it is, and an empty line leaves the text, so a
        // report can carry either one alone.
        if (aPercent >= 0)
            pbProgress->setValue(aPercent);
        if (!aLine.empty())
            lblStatus->setText(QString::fromStdString(aLine));
    };
    job->OnFinished = [this](const TTaskResult& aResult) { BurnFinished(aResult); };
    job->Start();
    UpdateButtons();
}

void TCdBurnerForm::BtnOpenClick()
{
    if (job && job->Running())
        return;
    // The "&" marks a shortcut on the button; in a window title it would show as a character.
    QFileDialog dialog(this, texts->Text("OpenList").remove(u'&'));
    dialog.setObjectName(QStringLiteral("ListOpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Aurivestra Audio CD List (*.kcd)"));
    if (!command.ListFile.empty())
        dialog.setDirectory(QString::fromStdString(std::filesystem::path(command.ListFile).parent_path().string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The drive and the way of writing stay as they were; starting by itself and switching the
    // computer off belong to the end of a track processor's run, not to a list the user opens.
    TCdBurnerCommand chosen = command;
    chosen.ListFile = dialog.selectedFiles().front().toStdString();
    chosen.AutoStart = chosen.ShutDown = false;
    LoadList(chosen);
}

void TCdBurnerForm::BtnCancelClick()
{
    if (!job || !job->Running())
        return;
    // Stopping a real write can spoil the disc, so the user is asked first. Converting and a
    // simulated write leave the disc unwritten and are stopped without a question.
    if (job->Phase() == TCdBurnPhase::Writing && !command.Simulation &&
        QMessageBox::question(this, windowTitle(), texts->Text("AskStopWriting")) != QMessageBox::Yes)
        return;
    job->Cancel();
}

// The bar starts from 0 for converting and again for writing, so it can fill twice in one burn.
// Powering off leaves it as it stands.
void TCdBurnerForm::ShowPhase(TCdBurnPhase aPhase)
{
    switch (aPhase) {
    case TCdBurnPhase::Converting:
        pbProgress->setValue(0);
        SetStatus(texts->Text("Converting"));
        break;
    case TCdBurnPhase::Writing:
        pbProgress->setValue(0);
        SetStatus(texts->Text(command.Simulation ? "Simulating" : "Writing"));
        break;
    case TCdBurnPhase::PoweringOff:
        SetStatus(texts->Text("PoweringOff"));
        break;
    }
    UpdateButtons();
}

void TCdBurnerForm::BurnFinished(const TTaskResult& aResult)
{
    switch (aResult.Outcome()) {
    case TTaskOutcome::Done:
        // Set here because the last progress report may have been below 100.
        pbProgress->setValue(100);
        SetStatus(texts->Text(command.Simulation ? "SimulationDone" : "BurnDone"));
        break;
    case TTaskOutcome::Cancelled:
        SetStatus(texts->Text("Cancelled"));
        break;
    case TTaskOutcome::Failed:
        // The phase tells the two failures apart: if it is PoweringOff, the disc was already dealt
        // with and the message must not say that burning failed.
        SetStatus(texts->Text(job->Phase() == TCdBurnPhase::PoweringOff ? "PowerOffFailed" : "BurnFailed") + " " +
                  QString::fromStdString(aResult.Reason()));
        break;
    }
    UpdateButtons();
}

void TCdBurnerForm::SetStatus(const QString& aText) { lblStatus->setText(aText); }

// Derives the state of the controls from job, listLoaded and the drive box. It keeps nothing of
// its own, so it can be called at any time once the widgets exist, and must be called after one of
// these changes.
void TCdBurnerForm::UpdateButtons()
{
    const bool burning = job && job->Running();
    BtnBurn->setEnabled(!burning && listLoaded && !cbxDrive->currentText().isEmpty());
    BtnCancel->setEnabled(burning);
    BtnOpen->setEnabled(!burning);
    cbxDrive->setEnabled(!burning);
}

void TCdBurnerForm::closeEvent(QCloseEvent* aEvent)
{
    // Without a running burn the window closes unasked. Any answer but Yes keeps both the window
    // and the burn.
    if (job && job->Running() &&
        QMessageBox::question(this, windowTitle(), texts->Text("AskStopBurn")) != QMessageBox::Yes) {
        aEvent->ignore();
        return;
    }
    // The job's engine and folder end with it.
    delete job;
    // The form can outlive its closing and be shown again by "ACTIVATE"; a pointer left to the
    // deleted job would then be used by UpdateButtons and TakeCommand.
    job = nullptr;
    aEvent->accept();
}
