/*
 * Shows the CD burning options of a track-processor session, keeps controls and settings in step,
 * asks a burner program for drives, speeds and disc state, writes burn lists and starts the burn.
 * The queries share one route: the program is given the name of an answer file in the temporary
 * folder, and the panel waits for that file and reads it. Drives must be read before speeds,
 * because the speed query names the selected drive. The filling flag is raised while code fills
 * the combo boxes, so that their change handlers do not store interim selections as the user's
 * choice.
 */
#include "trackprocessor/ArvTrackProcessorBurn.h"

#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/CdBurnerLink.h"
#include "platform/SaveBeside.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "filedialogs/OpenDialogExUtils.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/ArvCDBurnList.h"
#include "trackprocessor/ArvCDBurnerQueries.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char BurnDialogPath[] = "TrkProCDBurn";
constexpr int BurnPathHistoryLength = 10;

// A new temporary list's name, made for this process alone in the user's private folder.
std::string ReserveTemporaryList(const std::string& aTempFolder)
{
    const std::string folder = PrivateTempFolder(aTempFolder);
    if (folder.empty())
        return {};
    // The name alone reserves nothing; the exclusive open that follows does. An empty result tells
    // the caller that no list file could be made.
    const std::string name = MakeTempFileName(folder, ".tmp");
    // O_EXCL with O_CREAT fails if anything already has this name, a symbolic link included, so a
    // file that opens here was made by this call. Mode 0600 limits it to the user, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

// Turns a burn list answer into a message box button; a value other than yes or no becomes Cancel.
QMessageBox::StandardButton AnswerOf(int aAnswer)
{
    return aAnswer == TArvCDBurnList::AnswerYes  ? QMessageBox::Yes
           : aAnswer == TArvCDBurnList::AnswerNo ? QMessageBox::No
                                                 : QMessageBox::Cancel;
}

// The reverse of AnswerOf, found by trying its two named answers, so the pairs are written down in
// one place only. Any other button, such as the Cancel that Escape gives, ends as AnswerCancel.
int ButtonAnswer(QMessageBox::StandardButton aButton)
{
    for (const int answer : {TArvCDBurnList::AnswerYes, TArvCDBurnList::AnswerNo})
        if (AnswerOf(answer) == aButton)
            return answer;
    return TArvCDBurnList::AnswerCancel;
}

}   // namespace

// Type 1 gives the external wording and any other value the internal one. The constructor appends
// the result to the burn box's label.
QString CDBurnKindSuffix(const TTxtRscAdapter& aTexts, int aType)
{
    return "     ( " + aTexts.Text(aType == 1 ? "CDBurnKindExtern" : "CDBurnKindIntern") + " )";
}

TTrackProcessorBurnPanel::TTrackProcessorBurnPanel(TTrackProcessorHost& aHost, QWidget* aParent)
    : QWidget(aParent), host(aHost)
{
    setObjectName("CDBurnBox");
    const TTxtRscAdapter& texts = host.Texts();
    cbCDBurn = NamedComponent(new QCheckBox(texts.Text("cbCDBurn") + CDBurnKindSuffix(texts, ReadCDBurnType()), this),
                              "cbCDBurn");
    CDBurnPanel = NamedComponent(new QWidget(this), "CDBurnPanel");
    cbxCDBurnDrive = NamedComponent(new QComboBox(CDBurnPanel), "cbxCDBurnDrive");
    cbxCDBurnSpeed = NamedComponent(new QComboBox(CDBurnPanel), "cbxCDBurnSpeed");
    // Radio buttons exclude each other among siblings of one parent. The write mode pair and the
    // simulation pair therefore get a holder widget each; with a common parent, choosing
    // simulation would clear the write mode.
    auto* modes = new QWidget(CDBurnPanel);
    rbCDBurnTrackAtOnce =
        NamedComponent(new QRadioButton(texts.Text("rbCDBurnTrackAtOnce"), modes), "rbCDBurnTrackAtOnce");
    rbCDBurnDiscAtOnce =
        NamedComponent(new QRadioButton(texts.Text("rbCDBurnDiscAtOnce"), modes), "rbCDBurnDiscAtOnce");
    auto* kinds = new QWidget(CDBurnPanel);
    rbCDBurnSimulation =
        NamedComponent(new QRadioButton(texts.Text("rbCDBurnSimulation"), kinds), "rbCDBurnSimulation");
    rbCdBurnBurn = NamedComponent(new QRadioButton(texts.Text("rbCdBurnBurn"), kinds), "rbCdBurnBurn");
    cbCDBurnNoPause = NamedComponent(new QCheckBox(texts.Text("cbCDBurnNoPause"), CDBurnPanel), "cbCDBurnNoPause");
    cbCDBurnAutoStart =
        NamedComponent(new QCheckBox(texts.Text("cbCDBurnAutoStart"), CDBurnPanel), "cbCDBurnAutoStart");
    BtnCDBurnExport = NamedComponent(new QPushButton(texts.Text("BtnCDBurnExport"), CDBurnPanel), "BtnCDBurnExport");
    BtnCDBurnExportAdd =
        NamedComponent(new QPushButton(texts.Text("BtnCDBurnExportAdd"), CDBurnPanel), "BtnCDBurnExportAdd");
    lblCDBurnList = NamedComponent(new QLabel(this), "lblCDBurnList");

    auto* modeLayout = new QHBoxLayout(modes);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->addWidget(rbCDBurnTrackAtOnce);
    modeLayout->addWidget(rbCDBurnDiscAtOnce);
    modeLayout->addStretch();
    auto* kindLayout = new QHBoxLayout(kinds);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    kindLayout->addWidget(rbCDBurnSimulation);
    kindLayout->addWidget(rbCdBurnBurn);
    kindLayout->addStretch();
    auto* grid = new QGridLayout(CDBurnPanel);
    grid->setContentsMargins(16, 0, 0, 0);
    auto* driveLabel = NamedComponent(new QLabel(texts.Text("lblCDBurnDrive"), CDBurnPanel), "lblCDBurnDrive");
    auto* speedLabel = NamedComponent(new QLabel(texts.Text("lblCDBurnSpeed"), CDBurnPanel), "lblCDBurnSpeed");
    driveLabel->setBuddy(cbxCDBurnDrive);
    speedLabel->setBuddy(cbxCDBurnSpeed);
    grid->addWidget(driveLabel, 0, 0);
    grid->addWidget(cbxCDBurnDrive, 0, 1);
    grid->addWidget(speedLabel, 1, 0);
    grid->addWidget(cbxCDBurnSpeed, 1, 1);
    grid->addWidget(modes, 2, 0, 1, 2);
    grid->addWidget(cbCDBurnNoPause, 3, 0, 1, 2);
    grid->addWidget(kinds, 4, 0, 1, 2);
    grid->addWidget(cbCDBurnAutoStart, 5, 0, 1, 2);
    auto* exports = new QHBoxLayout;
    exports->addWidget(BtnCDBurnExport);
    exports->addWidget(BtnCDBurnExportAdd);
    exports->addStretch();
    grid->addLayout(exports, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cbCDBurn);
    layout->addWidget(CDBurnPanel);
    layout->addWidget(lblCDBurnList);

    // The check boxes use clicked, which setChecked does not emit, so ShowSettings can set them
    // without running these handlers.
    connect(cbCDBurn, &QCheckBox::clicked, this, &TTrackProcessorBurnPanel::cbCDBurnClick);
    connect(cbxCDBurnDrive, &QComboBox::currentIndexChanged, this, &TTrackProcessorBurnPanel::cbxCDBurnDriveChange);
    connect(cbxCDBurnSpeed, &QComboBox::currentIndexChanged, this, &TTrackProcessorBurnPanel::cbxCDBurnSpeedChange);
    connect(cbCDBurnNoPause, &QCheckBox::clicked, this, &TTrackProcessorBurnPanel::cbCDBurnNoPauseClick);
    // The radio buttons use toggled, which also fires when code switches them. One connection per
    // pair is enough, because choosing the other button toggles this one off and stores false.
    connect(rbCDBurnDiscAtOnce, &QRadioButton::toggled, this,
            [this](bool aOn) { host.Settings().KCDDiskAtOnce = aOn; });
    connect(rbCDBurnSimulation, &QRadioButton::toggled, this,
            [this](bool aOn) { host.Settings().KCDSimulation = aOn; });
    connect(cbCDBurnAutoStart, &QCheckBox::clicked, this, [this](bool aOn) { host.Settings().KCDAutoStart = aOn; });
    connect(BtnCDBurnExport, &QPushButton::clicked, this, [this] { BtnCDBurnExportClick(false); });
    connect(BtnCDBurnExportAdd, &QPushButton::clicked, this, [this] { BtnCDBurnExportClick(true); });
    // Comes last because it needs the finished controls and connections. With KCDBurn already set,
    // it queries the burner while the panel is still being constructed.
    ShowSettings();
}

TTrackProcessorBurnPanel::~TTrackProcessorBurnPanel() = default;

// Copies the settings into the controls, but can also change them: s refers to the live settings,
// and the radio buttons' handlers write there. With KCDNoPause on and KCDDiskAtOnce off, disc at
// once is selected, and its toggled signal then turns KCDDiskAtOnce on. A failed drive query at
// the end switches KCDBurn off again.
void TTrackProcessorBurnPanel::ShowSettings()
{
    const TTrackProcessorSettings& s = host.Settings();
    filling = true;
    cbCDBurnNoPause->setChecked(s.KCDNoPause);
    (s.KCDDiskAtOnce || s.KCDNoPause ? rbCDBurnDiscAtOnce : rbCDBurnTrackAtOnce)->setChecked(true);
    (s.KCDSimulation ? rbCDBurnSimulation : rbCdBurnBurn)->setChecked(true);
    cbCDBurnAutoStart->setChecked(s.KCDAutoStart);
    filling = false;
    ShowModeControls();
    // Read before setChecked changes it. Only a change from off to on queries the burner, so
    // showing the settings again while burning is on does not repeat the query.
    const bool wasOn = cbCDBurn->isChecked();
    cbCDBurn->setChecked(s.KCDBurn);
    CDBurnPanel->setVisible(s.KCDBurn);
    // Burning switched on by the session asks the burner, as a click on the box does.
    if (s.KCDBurn && !wasOn)
        cbCDBurnClick();
    ShowBurnListLabel();
}

// Burning without pauses goes with disc at once, so track at once cannot be chosen while that box
// is ticked.
void TTrackProcessorBurnPanel::ShowModeControls() { rbCDBurnTrackAtOnce->setEnabled(!cbCDBurnNoPause->isChecked()); }

// An empty KCDFile means that no list has been exported; the label then says temporary, since
// BtnCDBurnClick makes a list of its own for such a burn.
QString BurnListLabelText(const TTxtRscAdapter& aTexts, const TTrackProcessorSettings& aSettings)
{
    if (aSettings.KCDFile.empty())
        return aTexts.Text("CDBurnList") + " = (" + aTexts.Text("temporary") + ")";
    return aTexts.Text("CDBurnList") + " = " + QString::fromStdString(aSettings.KCDFile);
}

void TTrackProcessorBurnPanel::ShowBurnListLabel()
{
    lblCDBurnList->setText(BurnListLabelText(host.Texts(), host.Settings()));
}

void TTrackProcessorBurnPanel::ShowError(const char* aKey) const
{
    QMessageBox::critical(&host.Window(), host.Texts().Text("Error"), host.Texts().Text(aKey));
}

// The queries pass no file and do not activate the burner; the burn itself passes the list and
// does.
bool TTrackProcessorBurnPanel::RunBurner(const std::vector<std::string>& aArguments, const std::string& aFile,
                                         bool aActivate) const
{
    return RunCdBurner(aArguments, aFile, aActivate, BurnerProgramFolder);
}

// Fills the drive box from the burner's answer and returns false, with an error shown, when no
// answer could be had. The old entries are removed first, so after a failure no drive is selected
// and CheckBurnDisc refuses.
bool TTrackProcessorBurnPanel::QueryDrives()
{
    const TCDBurnerAnswerFolder answers(host.Editor().Config().PathTemp);
    const std::string file = answers.Ready() ? answers.NewName() : std::string();
    filling = true;
    cbxCDBurnDrive->clear();
    filling = false;
    // A burner that cannot be started is said at once, without waiting for its answer.
    if (file.empty() || !RunBurner(DriveListArguments(file), "", false) ||
        !TCDBurnerAnswerFolder::Wait({file}, AnswerTimeoutMs)) {
        ShowError("ErrActivateCDBurn");
        return false;
    }
    // An answer that cannot be read counts as an empty list: the box stays empty, yet the query
    // still succeeds.
    const auto lines = TakeBurnerAnswer(file);
    filling = true;
    for (const std::string& drive : OfferedBurnDrives(lines.value_or(std::vector<std::string>{})))
        cbxCDBurnDrive->addItem(QString::fromStdString(drive));
    // The settings hold the drive's position in this list, not its name. With two drives offered,
    // a stored 1 selects the second, while 2 or -1 selects none. The first addItem selects entry 0
    // by itself, so the index is set explicitly, still under filling to keep the stored value.
    const int index = host.Settings().KCDDriveIndex;
    cbxCDBurnDrive->setCurrentIndex(index >= 0 && index < cbxCDBurnDrive->count() ? index : -1);
    filling = false;
    return true;
}

// Runs for a click and is called directly by ShowSettings. Switching on keeps KCDBurn only if the
// drives could be read; switching off also forgets the exported list.
void TTrackProcessorBurnPanel::cbCDBurnClick()
{
    TTrackProcessorSettings& s = host.Settings();
    const bool on = cbCDBurn->isChecked();
    CDBurnPanel->setVisible(on);
    s.KCDBurn = on;
    if (on) {
        // Draws the opened panel now, because the drive query runs before control returns to the
        // event loop.
        repaint();
        if (!QueryDrives()) {
            // setChecked emits no clicked signal, so this does not enter the handler again; panel
            // and setting have to be reset by hand.
            cbCDBurn->setChecked(false);
            CDBurnPanel->setVisible(false);
            s.KCDBurn = false;
            return;
        }
        ShowBurnListLabel();
        RefreshBurnSpeeds();
        return;
    }
    // The stale mark belongs to the named list and goes with it. Without a named list there is
    // nothing to forget, and the session is not marked as modified here.
    if (!s.KCDFile.empty()) {
        s.KCDFile.clear();
        s.BurnListStale = false;
        lblCDBurnList->clear();
        host.MarkModified();
    }
}

void TTrackProcessorBurnPanel::cbxCDBurnDriveChange()
{
    if (filling)
        return;
    // The index is stored before the speeds are read again, as they depend on the drive. KCDSpeed
    // stays as it was, so the new drive is tried with the speed wanted before.
    host.Settings().KCDDriveIndex = cbxCDBurnDrive->currentIndex();
    RefreshBurnSpeeds();
    host.MarkModified();
}

void TTrackProcessorBurnPanel::cbxCDBurnSpeedChange()
{
    if (filling)
        return;
    host.Settings().KCDSpeed = GetBurnSpeed();
    host.MarkModified();
}

void TTrackProcessorBurnPanel::cbCDBurnNoPauseClick()
{
    TTrackProcessorSettings& s = host.Settings();
    s.KCDNoPause = cbCDBurnNoPause->isChecked();
    // Checking the button fires its toggled handler, which stores KCDDiskAtOnce too. Clearing the
    // box later enables track at once again but leaves disc at once selected.
    if (s.KCDNoPause)
        rbCDBurnDiscAtOnce->setChecked(true);
    ShowModeControls();
}

// Reads the speeds of the selected drive. With no drive, or with a query that fails, the box ends
// up empty and disabled, and no error is shown.
void TTrackProcessorBurnPanel::RefreshBurnSpeeds()
{
    filling = true;
    cbxCDBurnSpeed->clear();
    if (cbxCDBurnDrive->currentIndex() >= 0) {
        const TCDBurnerAnswerFolder answers(host.Editor().Config().PathTemp);
        const std::string file = answers.Ready() ? answers.NewName() : std::string();
        if (!file.empty() &&
            RunBurner(SpeedListArguments(cbxCDBurnDrive->currentText().toStdString(), file), "", false) &&
            TCDBurnerAnswerFolder::Wait({file}, AnswerTimeoutMs)) {
            for (const std::string& line : TakeBurnerAnswer(file).value_or(std::vector<std::string>{}))
                if (!line.empty())
                    cbxCDBurnSpeed->addItem(QString::fromStdString(line));
        }
    }
    // Selects the last entry before SelectBurnSpeed, which passes the current index on to
    // BurnSpeedIndex. Three speeds give index 2; an empty box gives -1, which means no selection.
    cbxCDBurnSpeed->setCurrentIndex(cbxCDBurnSpeed->count() - 1);
    cbxCDBurnSpeed->setEnabled(cbxCDBurnSpeed->count() > 0);
    SelectBurnSpeed(host.Settings().KCDSpeed);
    filling = false;
}

// Returns -1 when the box has no speeds; this value goes into the settings as well as into the
// burn command.
int TTrackProcessorBurnPanel::GetBurnSpeed() const
{
    if (cbxCDBurnSpeed->count() == 0)
        return -1;
    return BurnSpeedNumber(cbxCDBurnSpeed->currentText().toStdString());
}

void TTrackProcessorBurnPanel::SelectBurnSpeed(int aSpeed)
{
    std::vector<std::string> entries;
    for (int i = 0; i < cbxCDBurnSpeed->count(); ++i)
        entries.push_back(cbxCDBurnSpeed->itemText(i).toStdString());
    // Restored instead of cleared, because RefreshBurnSpeeds calls this while it is filling and
    // must stay guarded until it has finished.
    const bool wasFilling = filling;
    filling = true;
    cbxCDBurnSpeed->setCurrentIndex(BurnSpeedIndex(entries, aSpeed, cbxCDBurnSpeed->currentIndex()));
    filling = wasFilling;
}

// Returns true when the burn must not go on. A stale mark without a named list does not matter, as
// a temporary list is written afresh for the burn.
bool TTrackProcessorBurnPanel::RefuseStaleBurnList()
{
    const TTrackProcessorSettings& s = host.Settings();
    if (!s.BurnListStale || s.KCDFile.empty())
        return false;
    QMessageBox::warning(&host.Window(), host.Caption(),
                         QString::fromStdString(s.KCDFile) + "\n\n" + host.Texts().Text("MsgKCDFileMustRecreate"));
    return true;
}

// Shows the reason itself when it returns false, so a caller needs no message of its own.
bool TTrackProcessorBurnPanel::CheckBurnDisc()
{
    if (cbxCDBurnDrive->currentIndex() < 0) {
        ShowError("ErrNoCDBurnDriveSelected");
        return false;
    }
    const TCDBurnerAnswerFolder answers(host.Editor().Config().PathTemp);
    if (!answers.Ready()) {
        ShowError("ErrActivateCDBurn");
        return false;
    }
    // The burner answers in three separate files. The result of the wait is not looked at:
    // whatever is there afterwards goes to EvaluateBurnDisc, and its state picks the message.
    const std::string time = answers.NewName(), disk = answers.NewName(), empty = answers.NewName();
    if (!RunBurner(DiscStateArguments(cbxCDBurnDrive->currentText().toStdString(), time, disk, empty), "", false)) {
        ShowError("ErrActivateCDBurn");
        return false;
    }
    TCDBurnerAnswerFolder::Wait({time, disk, empty}, AnswerTimeoutMs);
    const TBurnDiscState state =
        EvaluateBurnDisc(TakeBurnerAnswer(time), TakeBurnerAnswer(disk), TakeBurnerAnswer(empty));
    if (state == TBurnDiscState::Ready)
        return true;
    ShowError(BurnDiscErrorKey(state));
    return false;
}

// Writes the tracks to a burn list. It returns false after a failure, which is reported, and after
// a cancel, which is not. A temporary list leaves the settings untouched.
bool TTrackProcessorBurnPanel::ExportBurnList(const std::string& aFileName, bool aAppend, bool aTemporary)
{
    TTrackProcessorSettings& s = host.Settings();
    const TTxtRscAdapter& texts = host.Texts();
    TArvCDBurnList list = MakeBurnList(s, host.Tracks(), SelectedOutputFormat(s, CodecPluginManager()).Extension);
    const QString caption = BtnCDBurnExportAdd->text().remove('&');
    const TTaskResult written =
        list.WriteList(aFileName, aAppend, [&](TArvCDBurnList&, const std::string& aFile, int& aAnswer) {
            // aAnswer works both ways: on entry it names the box's default button, on return it
            // carries the user's choice.
            aAnswer = ButtonAnswer(QMessageBox::question(
                &host.Window(), caption,
                QString::fromStdString(aFile) + "\n\n" + texts.Text("QueryFileAlreadyExistInList"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, AnswerOf(aAnswer)));
        });
    if (written == TTaskOutcome::Failed) {
        QMessageBox::critical(&host.Window(), texts.Text("Error"),
                              QString::fromStdString(written.Reason()) + "\n\n" + texts.Text("ErrBurnListNotWritten"));
        return false;
    }
    if (written == TTaskOutcome::Cancelled)
        return false;
    // Left out tracks only cause a warning; the list has been written and the export still counts
    // as done.
    if (list.LeftOut() > 0)
        QMessageBox::warning(
            &host.Window(), host.Caption(),
            texts.Text("MsgBurnListTracksLeftOut").replace("<count>", QString::number(list.LeftOut())));
    // Returning here keeps KCDFile empty, so the next burn again builds its list from the tracks
    // as they are then.
    if (aTemporary)
        return true;
    // Has to be compared before the assignment below. Writing the same file again does not mark
    // the session as modified here.
    if (aFileName != s.KCDFile)
        host.MarkModified();
    s.KCDFile = aFileName;
    s.BurnListStale = false;
    ShowBurnListLabel();
    return true;
}

void TTrackProcessorBurnPanel::BtnCDBurnExportClick(bool aAppend)
{
    TTrackProcessorSettings& s = host.Settings();
    const TCfg& cfg = host.Editor().Config();
    const TTxtRscAdapter& texts = host.Texts();
    const QPushButton* button = aAppend ? BtnCDBurnExportAdd : BtnCDBurnExport;
    TSaveDialogEx dialog(&host.Window());
    dialog.setObjectName("CDBurnListSaveDialog");
    dialog.setWindowTitle(button->text().remove('&'));
    dialog.setNameFilter("Aurivestra Audio CD List (*.kcd)");
    dialog.setDefaultSuffix("kcd");
    dialog.SetPathHistoryPrompt(texts.Text("PathHistory"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathSave), texts.Text("SynonymSavePath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathLoad), texts.Text("SynonymLoadPath"));
    dialog.AddUserPath(QString::fromStdString(cfg.PathRecorder), texts.Text("SynonymRecorderPath"));
    std::vector<std::string> history;
    const std::string previous = ReadDialogPath(BurnDialogPath, &history);
    for (const std::string& folder : history)
        dialog.FolderPanel()->PathHistory << QString::fromStdString(folder);
    dialog.SetPathHistorySize(BurnPathHistoryLength);
    dialog.PathHistoryAutoUpdate = true;
    const QFileInfo current(QString::fromStdString(s.KCDFile));
    // The dialog opens in the folder of the current list, otherwise in the one remembered from the
    // last export, and in the target folder if neither gives a path.
    QString start = s.KCDFile.empty() ? QString::fromStdString(previous) : current.absolutePath();
    if (start.isEmpty())
        start = QString::fromStdString(s.TargetFolder);
    dialog.setDirectory(start);
    if (!s.KCDFile.empty())
        dialog.selectFile(current.fileName());
    // Appending needs a list that exists and does not replace it, so the question about
    // overwriting is switched off.
    if (aAppend) {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string file = dialog.selectedFiles().front().toStdString();
    std::vector<std::string> folders;
    for (const QString& folder : dialog.PathHistory())
        folders.push_back(folder.toStdString());
    // Stored before the export, so the folder is remembered even if writing the list fails or is
    // cancelled.
    WriteDialogPath(BurnDialogPath, file, &folders);
    ExportBurnList(file, aAppend, false);
}

// Builds the command from the controls and starts the burner with the exported list, or with a
// temporary one when none is named. aFromRun tells a burn that follows a processing run from one
// asked for by hand.
void TTrackProcessorBurnPanel::BtnCDBurnClick(bool aFromRun)
{
    TTrackProcessorSettings& s = host.Settings();
    TCDBurnCommand command;
    if (cbxCDBurnDrive->currentIndex() >= 0)
        command.Drive = cbxCDBurnDrive->currentText().toStdString();
    command.NoPause = cbCDBurnNoPause->isChecked();
    command.DiscAtOnce = rbCDBurnDiscAtOnce->isChecked();
    command.Simulation = rbCDBurnSimulation->isChecked();
    command.Speed = GetBurnSpeed();
    // Starting by itself and shutting down apply only after a run; a burn asked for by hand gets
    // neither, whatever the settings say.
    command.AutoStart = aFromRun && cbCDBurnAutoStart->isChecked();
    command.Shutdown = aFromRun && s.Shutdown;
    std::string list = s.KCDFile;
    if (list.empty()) {
        // Lets go of the previous burn's temporary list before a new one is reserved, so the panel
        // holds one at most.
        temporaryList.reset();
        list = ReserveTemporaryList(host.Editor().Config().PathTemp);
        if (list.empty()) {
            ShowError("ErrBurnListNotWritten");
            return;
        }
        // Taken over before the export, so the file has an owner even if writing fails. The owner
        // is a member because the list must outlast this method for the burner to read it.
        temporaryList = std::make_unique<TRemoveFileOnExit>(list);
        if (!ExportBurnList(list, false, true))
            return;
    }
    if (!RunBurner(BurnArguments(command), list, true))
        ShowError("ErrActivateCDBurn");
}
