/*
 * Keeps a list of audio files, each list item pointing to an element widget that holds the file's
 * settings, and runs the ticked ones through a scan pass, a processing pass or both. Session text
 * is written from the elements and compared with a snapshot to decide whether closing has to ask.
 * A run starts in StartBatch, after which StartNext fills the free places and ElementDone frees
 * them again by way of StartNextTimer, until the last pass is through and RunEnded takes over.
 * While run.Active is set the list is disabled, the settings area shows the run window, and
 * closing is refused unless the computer is shutting down.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"

#include "controls/WindowOnScreen.h"
#include "controls/NamedComponent.h"
#include "devices/ArvEndSignal.h"
#include "platform/MemIniFile.h"
#include "filedialogs/OpenDialogExUtils.h"
#include "filedialogs/WavOpenDialog.h"
#include "filedialogs/WavOpenDialogWorker.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/ArvShutdownComputer.h"
#include "foundation/CacheIniFile.h"
#include "samplestore/WavLoad.h"
#include "trackprocessor/TrackProcessorBatchJobPool.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchPreviewElements.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchProcess.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrackData.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

// LoadMs, CloseMs, EndOfProcessMs and StartNextMs are single-shot delays: the work starts from the
// event loop, after the click or callback that asked for it has returned. ZOrderMs is the period
// of a repeating timer.
constexpr int LoadMs = 100;
constexpr int CloseMs = 100;
constexpr int EndOfProcessMs = 300;
constexpr int ZOrderMs = 500;
constexpr int StartNextMs = 100;
constexpr int ShutdownSeconds = 60;
constexpr int LoadingPauseMs = 200;
constexpr int WizardPathHistorySize = 10;
// In pixels. A stored rectangle that is not larger than this both ways, such as an absent or zero
// one, is ignored by showEvent, and the default place stands.
constexpr int MinStoredWizardSize = 30;
constexpr char WizardRectKey[] = "Wizard";
constexpr char WizardSessionDialogPath[] = "TrkProSession";
constexpr char WizardAudioDialogPath[] = "TrkProFiles";
constexpr char SnapshotName[] = "~.~.~.~";

QString QText(const std::string& aText) { return QString::fromStdString(aText); }

std::string FolderOf(const std::string& aFile)
{
    return aFile.empty() ? std::string() : std::filesystem::path(aFile).parent_path().string();
}

// The file part is missing or a pattern: the user chooses the file.
bool NeedsFileDialog(const std::string& aName)
{
    // An empty name and a name that ends in a folder separator both have an empty file part, so
    // they lead to the dialog just as a pattern does.
    const std::string part = std::filesystem::path(aName).filename().string();
    return part.empty() || part.find_first_of("*?") != std::string::npos;
}

QPushButton* PictureButton(QWidget* aParent, const char* aName, const char* aGlyph, const char* aHint)
{
    auto* button = NamedComponent(new QPushButton(QString::fromUtf8(aGlyph), aParent), aName);
    // The leading # marks a text key. The constructor runs TranslateComponent over the finished
    // layout, so widgets made later must take their text from Text() instead.
    button->setToolTip(QString("#") + aHint);
    button->setAutoDefault(false);
    return button;
}

QPushButton* TextButton(QWidget* aParent, const char* aName, const char* aKey)
{
    auto* button = NamedComponent(new QPushButton(QString("#") + aKey, aParent), aName);
    button->setAutoDefault(false);
    return button;
}

QString SnapshotText(TMemIniFile& aIni) { return QText(IniText(aIni.Contents())); }

}   // namespace

TTrackProcessorBatchWizard::TTrackProcessorBatchWizard(TTrackProcessorBatchCfg& aCfg)
    : QWidget(nullptr, Qt::Window), cfg(aCfg), texts(this, "arvtrackprocessorbatchwizard.txr"),
      random(std::random_device{}()), snapshot(std::make_unique<TMemIniFile>(SnapshotName))
{
    setObjectName("TrackProcessorBatchWizard");
    // Closing just hides the window; the object stays alive for its owner, and the elements are
    // freed by the destructor.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("#WizardCaption");
    // The flag is set before the power goes off, so that a close arriving during the shutdown
    // passes closeEvent and CheckSessionChanged without a question that nobody would answer.
    PowerOff = [] {
        ComputerShuttingDown = true;
        PowerOffComputer();
    };
    // The order matters: the layout creates the widgets with their keys, the translation replaces
    // the keys, and the status text is set afterwards because it is already translated.
    BuildLayout();
    TranslateComponent(texts, this, true);
    StatusPanel->setText(Text("NewSession"));
    resize(900, 640);
    PlaceDefault();

    for (auto [timer, ms] : {std::pair{&LoadTimer, LoadMs}, std::pair{&CloseTimer, CloseMs},
                             std::pair{&EndOfProcessTimer, EndOfProcessMs}, std::pair{&StartNextTimer, StartNextMs}}) {
        timer->setSingleShot(true);
        timer->setInterval(ms);
    }
    ZOrderTimer.setInterval(ZOrderMs);
    // An empty name makes LoadSession open its file dialog.
    connect(&LoadTimer, &QTimer::timeout, this, [this] { LoadSession({}); });
    // The close query may ask; the track processor hears of the close once it is accepted.
    connect(&CloseTimer, &QTimer::timeout, this, [this] { close(); });
    // A run without a shutdown countdown stays active until this point, behind the end panel.
    // EndRun then removes the run window and enables the buttons again, which has to happen before
    // the focus can go to one of them.
    connect(&EndOfProcessTimer, &QTimer::timeout, this, [this] {
        EndOfProcessPanel->hide();
        const bool scanOnly = run.Plan.ScanOnly;
        EndRun();
        QPushButton* next = scanOnly ? BtnTrackScan : BtnProcess;
        if (next->isEnabled())
            next->setFocus();
    });
    connect(&ZOrderTimer, &QTimer::timeout, this, [this] { ZOrderTimerTick(); });
    connect(&ShutdownTimer, &QTimer::timeout, this, [this] { ShutdownTimerTick(); });
    connect(&StartNextTimer, &QTimer::timeout, this, [this] { StartNext(); });
    UpdateButtons();
    // A new session as first shown: closing it untouched asks nothing.
    TakeSnapshot();
    // The job hooks are installed only when the configuration can make a job plan; the destructor
    // tests the same condition before it clears them. An abort before the first job finds no pool
    // and does nothing.
    if (cfg.MakeJobPlan) {
        cfg.OnProcessFile = [this](QObject* aElement, std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob) {
            ProcessFile(aElement, std::move(aJob));
        };
        cfg.OnAbort = [this](QObject* aElement) {
            if (jobs)
                jobs->Abort(aElement);
        };
    }
}

void TTrackProcessorBatchWizard::ProcessFile(QObject* aElement,
                                             std::unique_ptr<TTrackProcessorBatchCfgProcessParams> aJob)
{
    // The pool is created with the first job and kept for later ones, sized to the threads the
    // machine runs at once.
    if (!jobs)
        jobs = std::make_unique<TTrackProcessorBatchJobPool>(QThread::idealThreadCount());
    // The plan has to be made while the job is still here: the next line moves the job into the
    // pool.
    TBatchJobPlan plan = cfg.MakeJobPlan(*aJob);
    jobs->Start(aElement, std::move(aJob), std::move(plan));
}

TTrackProcessorBatchWizard::~TTrackProcessorBatchWizard()
{
    // The timers stop first, so that no handler of theirs can run on a wizard that is being taken
    // apart.
    for (QTimer* timer : {&LoadTimer, &CloseTimer, &EndOfProcessTimer, &ZOrderTimer, &ShutdownTimer, &StartNextTimer})
        timer->stop();
    // No job outlives the wizard, and the configuration, which does, no longer reaches it.
    jobs.reset();
    if (cfg.MakeJobPlan) {
        cfg.OnProcessFile = nullptr;
        cfg.OnAbort = nullptr;
    }
    // The elements stop their threads as they go; the list must not point at them meanwhile.
    shownPage = nullptr;
    ClearList();
}

// Builds the widgets, then the layouts, then the connections. The connections come last so that no
// handler runs while some of the buttons it reads are still unset.
void TTrackProcessorBatchWizard::BuildLayout()
{
    auto* listLabel = NamedComponent(new QLabel("#BatchListOfAudioFiles", this), "lblBatchList");
    cbBatchList = NamedComponent(new QListWidget(this), "cbBatchList");
    // The filter sees the keys before the list does, which lets eventFilter claim Shift+Up and
    // Shift+Down that the list would use for its own selection.
    cbBatchList->installEventFilter(this);
    // Room for a file name of ordinary length beside the buttons.
    cbBatchList->setMinimumWidth(cbBatchList->fontMetrics().averageCharWidth() * 28);
    BtnAdd = TextButton(this, "BtnAdd", "BtnAdd");
    BtnInsert = TextButton(this, "BtnInsert", "BtnInsert");
    BtnDelete = TextButton(this, "BtnDelete", "BtnDelete");
    BtnClear = TextButton(this, "BtnClear", "BtnClear");
    BtnSave = TextButton(this, "BtnSave", "BtnSave");
    BtnUp = PictureButton(this, "BtnUp", "\u25B2", "HintBtnUp");
    BtnDown = PictureButton(this, "BtnDown", "\u25BC", "HintBtnDown");
    BtnSelectAll = PictureButton(this, "BtnSelectAll", "\u2611", "HintBtnSelectAll");
    BtnSelectNone = PictureButton(this, "BtnSelectNone", "\u2610", "HintBtnSelectNone");
    BtnPreview = PictureButton(this, "BtnPreview", "\u25B6", "HintBtnPreview");
    BtnHelp = PictureButton(this, "BtnHelp", "?", "HintHelp");

    auto* listButtons = new QGridLayout;
    int row = 0;
    for (QPushButton* button : {BtnAdd, BtnInsert, BtnDelete, BtnClear, BtnSave})
        listButtons->addWidget(button, row++, 0, 1, 2);
    listButtons->addWidget(BtnUp, row, 0);
    listButtons->addWidget(BtnDown, row++, 1);
    listButtons->addWidget(BtnSelectAll, row, 0);
    listButtons->addWidget(BtnSelectNone, row++, 1);
    listButtons->addWidget(BtnPreview, row, 0);
    listButtons->addWidget(BtnHelp, row++, 1);
    listButtons->setRowStretch(row, 1);

    auto* listPanel = NamedComponent(new QWidget(this), "ListPanel");
    auto* listLayout = new QGridLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(listLabel, 0, 0);
    listLayout->addWidget(cbBatchList, 1, 0);
    listLayout->addLayout(listButtons, 1, 1);

    SettingsLabel = NamedComponent(new QLabel("#SettingsForSelectedFile", this), "SettingsLabel");
    auto* settingsArea = NamedComponent(new QWidget(this), "SettingsArea");
    auto* stack = new QStackedLayout(settingsArea);
    // Both panels lie on top of each other in this stack, and the code switches between them with
    // hide and show: SettingsPanel normally, ShutDownPanel during the countdown.
    stack->setStackingMode(QStackedLayout::StackAll);
    SettingsPanel = NamedComponent(new QWidget(settingsArea), "SettingsPanel");
    SettingsPanel->setAutoFillBackground(true);
    // The inner stack shows one page at a time: an element, or the run window during a run.
    // CreateElement, ShowPage and StartBatch reach it through SettingsPanel->layout().
    auto* pages = new QStackedLayout(SettingsPanel);
    pages->setContentsMargins(0, 0, 0, 0);
    ShutDownPanel = NamedComponent(new QWidget(settingsArea), "ShutDownPanel");
    auto* shutdownCaption = NamedComponent(new QLabel("#ShutdownComputer", ShutDownPanel), "lblShutDownPanel");
    ShutdownLabel = NamedComponent(new QLabel("60", ShutDownPanel), "ShutdownLabel");
    QFont big = ShutdownLabel->font();
    big.setPointSize(28);
    big.setBold(true);
    ShutdownLabel->setFont(big);
    BtnCancelShutdown = TextButton(ShutDownPanel, "BtnCancelShutdown", "Cancel");
    auto* shutdownLayout = new QVBoxLayout(ShutDownPanel);
    shutdownLayout->addWidget(shutdownCaption, 0, Qt::AlignHCenter);
    shutdownLayout->addStretch();
    shutdownLayout->addWidget(ShutdownLabel, 0, Qt::AlignHCenter);
    shutdownLayout->addSpacing(30);
    shutdownLayout->addWidget(BtnCancelShutdown, 0, Qt::AlignHCenter);
    // Button and space below it take 80 pixels together: a button 25 pixels high is followed by
    // 55.
    shutdownLayout->addSpacing(80 - BtnCancelShutdown->sizeHint().height());
    stack->addWidget(SettingsPanel);
    stack->addWidget(ShutDownPanel);
    ShutDownPanel->hide();

    BtnTrackScan = TextButton(this, "BtnTrackScan", "BtnTrackScan");
    BtnProcess = TextButton(this, "BtnProcess", "Start");
    BtnCancel = TextButton(this, "BtnCancel", "Cancel");
    BtnCancel->setToolTip("#HintBtnCancel");
    cbShutdownComputer = NamedComponent(new QCheckBox("#ShutdownComputer", this), "cbShutdownComputer");
    auto* runButtons = NamedComponent(new QWidget(this), "RunButtons");
    auto* runLayout = new QHBoxLayout(runButtons);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->addWidget(cbShutdownComputer);
    runLayout->addStretch();
    runLayout->addWidget(BtnTrackScan);
    runLayout->addWidget(BtnProcess);
    runLayout->addWidget(BtnCancel);

    // Covers the run buttons at the end of a run.
    auto* runArea = NamedComponent(new QWidget(this), "RunArea");
    auto* runStack = new QStackedLayout(runArea);
    runStack->setStackingMode(QStackedLayout::StackAll);
    EndOfProcessPanel = NamedComponent(new QWidget(runArea), "EndOfProcessPanel");
    // The panel shares its place with the run buttons, which stay visible underneath; without a
    // filled background they would show through.
    EndOfProcessPanel->setAutoFillBackground(true);
    auto* endText = NamedComponent(new QLabel("#InfoTextEndOfProcess", EndOfProcessPanel), "lblEndOfProcess");
    BtnEndOfProcess = TextButton(EndOfProcessPanel, "BtnEndOfProcess", "Ok");
    auto* endLayout = new QHBoxLayout(EndOfProcessPanel);
    endLayout->addWidget(endText, 1);
    endLayout->addWidget(BtnEndOfProcess);
    runStack->addWidget(runButtons);
    runStack->addWidget(EndOfProcessPanel);
    EndOfProcessPanel->hide();

    StatusBar = NamedComponent(new QStatusBar(this), "StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusPanel = NamedComponent(new QLabel(StatusBar), "StatusPanel0");
    StatusBar->addWidget(StatusPanel, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(SettingsLabel);
    right->addWidget(settingsArea, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(listPanel, 1);
    top->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(runArea);
    layout->addWidget(StatusBar);

    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(-1); });
    connect(BtnInsert, &QPushButton::clicked, this, [this] { BtnAddClick(cbBatchList->currentRow()); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveSession({}); });
    connect(BtnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(BtnSelectAll, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(BtnSelectNone, &QPushButton::clicked, this, [this] { TickAll(false); });
    // The button sends the window an F1 press and release, so help takes the same way as the key
    // itself.
    connect(BtnHelp, &QPushButton::clicked, this, [this] {
        QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
        QApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
    });
    connect(BtnTrackScan, &QPushButton::clicked, this, [this] {
        if (CheckScanModes())
            StartBatch(true, false);
    });
    connect(BtnProcess, &QPushButton::clicked, this, [this] { BtnProcessClick(); });
    connect(BtnPreview, &QPushButton::clicked, this, [this] { BtnPreviewClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // The run is still active while the end panel shows; once the timer has ended it, another
    // click starts nothing.
    connect(BtnEndOfProcess, &QPushButton::clicked, this, [this] {
        if (run.Active)
            EndOfProcessTimer.start();
    });
    connect(BtnCancelShutdown, &QPushButton::clicked, this, [this] { BtnCancelShutdownClick(); });
    connect(cbBatchList, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
}

QString TTrackProcessorBatchWizard::ErrorCaption() const { return Text("Error") + " - " + Text("ProcessCaption"); }

int TTrackProcessorBatchWizard::ElementCount() const { return cbBatchList->count(); }

TTrackProcessorBatchElement* TTrackProcessorBatchWizard::Element(int aIndex) const
{
    // A row outside the list, -1 for no selection included, has no item and gives a null element.
    // The static cast holds because InsertItem stores nothing but elements under this role.
    QListWidgetItem* item = cbBatchList->item(aIndex);
    return item ? static_cast<TTrackProcessorBatchElement*>(item->data(Qt::UserRole).value<QObject*>()) : nullptr;
}

bool TTrackProcessorBatchWizard::Ticked(int aIndex) const
{
    QListWidgetItem* item = cbBatchList->item(aIndex);
    return item && item->checkState() == Qt::Checked;
}

std::vector<int> TTrackProcessorBatchWizard::UsedSessionIDs() const
{
    std::vector<int> ids;
    for (int i = 0; i < ElementCount(); ++i)
        ids.push_back(Element(i)->SessionID());
    return ids;
}

// Showing, placing, stacking.

void TTrackProcessorBatchWizard::PlaceDefault()
{
    const QScreen* screen = QApplication::primaryScreen();
    if (screen)
        PlaceWindowOnScreen(*this, DefaultWizardPlace(screen->availableGeometry(), size()));
}

void TTrackProcessorBatchWizard::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    // A file's page with its tracks needs more room than the empty wizard was placed for: the
    // wizard moves up rather than hide its buttons below the screen's edge. Its floating windows
    // stay where they are, on the screen, instead of following it up past the top.
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    const QRect frame = frameGeometry();
    // Acts only when the window reaches below the work area, so ordinary resizing leaves its place
    // alone.
    if (frame.bottom() <= work.bottom())
        return;
    // With a work area of rows 0 .. 1039 and a frame 800 high, y becomes 240. A frame taller than
    // the area is put at its top. Because lastPos is set before the move, moveEvent computes a
    // shift of zero and the floating windows stay.
    lastPos = QPoint(x(), std::max(work.top(), work.bottom() + 1 - frame.height()));
    move(lastPos);
}

void TTrackProcessorBatchWizard::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // A spontaneous show comes from the window system, for instance when the window is restored.
    // It must not run the setup again: that would overwrite the remembered state of the main
    // window with the minimised one.
    if (aEvent->spontaneous())
        return;
    if (cfg.MainWindow) {
        // The state has to be read before minimising, since closeEvent gives it back to the main
        // window.
        mainWindowState = cfg.MainWindow->windowState();
        cfg.MainWindow->showMinimized();
    }
    BtnAdd->setFocus();
    UpdateButtons();
    const TCfgRect rect = ReadRect(cfg.IniFile, cfg.SubSection("Window"), WizardRectKey);
    // The size is only a test of whether the stored rectangle is usable; its position alone is
    // applied.
    if (rect.Right - rect.Left > MinStoredWizardSize && rect.Bottom - rect.Top > MinStoredWizardSize)
        PlaceWindowOnScreen(*this, {rect.Left, rect.Top});
    // Moves are measured from the place just taken, and clearing the flags keeps this placement
    // from being stored as if the user had moved the window.
    lastPos = pos();
    moved = false;
    zOrderTag = 0;
    ZOrderTimer.start();
}

void TTrackProcessorBatchWizard::ShowAndLoadSession()
{
    // The wizard is shown first and the load follows from the timer, so that the file dialog opens
    // over a window that is already there.
    show();
    LoadTimer.start();
}

void TTrackProcessorBatchWizard::moveEvent(QMoveEvent* aEvent)
{
    QWidget::moveEvent(aEvent);
    if (!isVisible())
        return;
    // The shift is captured by value for each queued call, so quick moves add up: going from x 100
    // to 110 to 125 delivers 10 and then 15. The shown page is looked up when the call runs,
    // because it may have changed or gone by then.
    const QPoint by = pos() - lastPos;
    lastPos = pos();
    moved = true;
    // The selected file's floating windows follow the wizard.
    QMetaObject::invokeMethod(
        this,
        [this, by] {
            if (shownPage)
                shownPage->MoveWindows(by.x(), by.y());
        },
        Qt::QueuedConnection);
}

void TTrackProcessorBatchWizard::StoreWindowRect()
{
    // A minimised or maximised window does not have the place the user gave it, so the last stored
    // one is kept. The stored corners are inclusive: x 100 with a width of 900 gives a right edge
    // of 999.
    if (!isVisible() || isMinimized() || isMaximized())
        return;
    WriteRect(cfg.IniFile, cfg.SubSection("Window"), WizardRectKey,
              TCfgRect{x(), y(), x() + width() - 1, y() + height() - 1});
}

void TTrackProcessorBatchWizard::ZOrderTimerTick()
{
    if (!isVisible())
        return;
    // Waits for the window to come to rest. A tick that finds a move sets the tag, and the next
    // tick without one stores the place. The file is thus written once for a drag, about half a
    // second to a second after its last move, not for each step.
    if (moved) {
        moved = false;
        zOrderTag = 1;
    } else if (zOrderTag == 1) {
        zOrderTag = 0;
        StoreWindowRect();
    }
}

void TTrackProcessorBatchWizard::DefaultLayout()
{
    // The whole section goes, with whatever else is stored in it besides the wizard's own
    // rectangle. The window's size is left as it is.
    cfg.IniFile.EraseSection(cfg.SubSection("Window"));
    PlaceDefault();
}

// The list.

void TTrackProcessorBatchWizard::UpdateButtons()
{
    // The states depend on run.Active, the number of files and the current row alone. Code that
    // changes one of these with the list's signals blocked has to call this itself, since
    // currentRowChanged does not arrive.
    const bool idle = !run.Active;
    const int count = ElementCount();
    const bool selected = cbBatchList->currentRow() >= 0;
    cbBatchList->setEnabled(idle);
    BtnAdd->setEnabled(idle);
    BtnUp->setEnabled(idle && count > 1 && selected);
    BtnDown->setEnabled(idle && count > 1 && selected);
    for (QPushButton* button :
         {BtnClear, BtnDelete, BtnSelectAll, BtnSelectNone, BtnSave, BtnTrackScan, BtnProcess, BtnPreview})
        button->setEnabled(idle && count > 0);
    BtnInsert->setEnabled(idle && count > 0 && selected);
    cbShutdownComputer->setEnabled(idle);
    // Stays enabled in both states because it has two uses: it aborts a run, or closes the wizard
    // when there is none.
    BtnCancel->setEnabled(true);
}

void TTrackProcessorBatchWizard::ShowSelected()
{
    UpdateButtons();
    // During a run the settings area belongs to the run window, so a change of row must not bring
    // a file's page forward.
    if (!run.Active)
        ShowPage(Element(cbBatchList->currentRow()));
}

void TTrackProcessorBatchWizard::ShowPage(TTrackProcessorBatchElement* aElement)
{
    // Calling again for the same page costs nothing. A null element hides the old page and shows
    // none, as for an empty list.
    if (aElement == shownPage)
        return;
    if (shownPage)
        shownPage->hide();
    shownPage = aElement;
    if (shownPage) {
        static_cast<QStackedLayout*>(SettingsPanel->layout())->setCurrentWidget(shownPage);
        shownPage->show();
    }
}

// Returns null, after a message, when a given file does not load. With an empty name no file is
// checked and the result is never null; LoadSession relies on this and loads the file through
// ReadSession. The caller puts the element into the list.
TTrackProcessorBatchElement* TTrackProcessorBatchWizard::CreateElement(int aSessionID, const std::string& aFile)
{
    auto* element = new TTrackProcessorBatchElement(SettingsPanel);
    element->hide();
    element->OnDefaultLayout = [this](TTrackProcessorBatchElement*) { DefaultLayout(); };
    element->OnApplyToAll = [this](TTrackProcessorBatchElement* aSource, TBatchApplySetting aWhat) {
        ApplyToAll(aSource, int(aWhat));
    };
    element->Initialise(texts, aFile, aSessionID, cfg);
    if (!aFile.empty() && !element->FileLoadOk()) {
        QMessageBox::critical(this, Text("Error"), QText(aFile) + "\n\n" + element->FileInfo());
        delete element;
        return nullptr;
    }
    element->setAutoFillBackground(true);
    // The element joins the page stack only after the load check, so one that failed can be
    // deleted before any page or list item refers to it.
    static_cast<QStackedLayout*>(SettingsPanel->layout())->addWidget(element);
    // A stacked layout makes the first widget it receives the current one, which can show it. It
    // is hidden again because ShowPage decides which page is seen.
    element->hide();
    return element;
}

void TTrackProcessorBatchWizard::InsertItem(TTrackProcessorBatchElement* aElement, int aPosition, bool aTicked)
{
    auto* item = new QListWidgetItem(QFileInfo(QText(aElement->FileName())).fileName());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(aTicked ? Qt::Checked : Qt::Unchecked);
    // Stored as a QObject pointer, the type that Element reads back. The item does not own the
    // element, so both have to be removed and deleted separately.
    item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(aElement));
    // Filling the list must not switch pages by itself; the callers select a row when they are
    // done. A negative position appends.
    const QSignalBlocker quiet(cbBatchList);
    cbBatchList->insertItem(aPosition < 0 ? cbBatchList->count() : aPosition, item);
}

bool TTrackProcessorBatchWizard::AddFile(const std::string& aFile, int aPosition)
{
    // The IDs already in the list are passed along so that the new one can differ from them.
    TTrackProcessorBatchElement* element = CreateElement(NewSessionID(UsedSessionIDs(), random), aFile);
    if (!element)
        return false;
    InsertItem(element, aPosition, true);
    UpdateButtons();
    return true;
}

void TTrackProcessorBatchWizard::PrepareFolders(TFileDialogEx& aDialog, const std::string& aLastFolder,
                                                const char* aMemory) const
{
    aDialog.ClearUserPaths();
    for (const auto& [folder, key] :
         {std::pair{cfg.LoadPath, "SynonymLoadPath"}, std::pair{cfg.SavePath, "SynonymSavePath"},
          std::pair{cfg.RecorderPath, "SynonymRecorderPath"}, std::pair{aLastFolder, "SynonymLastPath"}})
        if (!folder.empty())
            aDialog.AddUserPath(QText(folder), Text(key));
    std::vector<std::string> history;
    // Reads what RememberFolder wrote under the same key. Audio files and sessions use different
    // keys and so keep separate histories.
    ReadDialogPath(aMemory, &history);
    QStringList folders;
    for (const std::string& folder : history)
        folders << QText(folder);
    aDialog.FolderPanel()->PathHistory = folders;
    aDialog.SetPathHistorySize(WizardPathHistorySize);
    aDialog.PathHistoryAutoUpdate = true;
}

void TTrackProcessorBatchWizard::RememberFolder(const TFileDialogEx& aDialog, const char* aMemory,
                                                const std::string& aFile)
{
    std::vector<std::string> history;
    for (const QString& folder : aDialog.PathHistory())
        history.push_back(folder.toStdString());
    WriteDialogPath(aMemory, aFile, &history);
}

// A position of -1 appends the chosen files; a row number inserts them from that row on, in the
// dialog's order. Three files inserted at row 2 go to 2, 3 and 4 when all of them load.
void TTrackProcessorBatchWizard::BtnAddClick(int aPosition)
{
    TWavOpenDialog dialog(this);
    dialog.setObjectName("BatchAddDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.SetLanguage(GetAppLanguage());
    dialog.SetAutoPlay(cfg.AutoPlay);
    dialog.SetDevNr(cfg.PlaybackDevice);
    dialog.SetAudioDriverMode(cfg.DriverMode);
    dialog.SetOnLoadFromThread(OpenPreviewLoader);
    PrepareFolders(dialog, cfg.LastAudioFolder, WizardAudioDialogPath);
    dialog.setDirectory(QText(cfg.LastAudioFolder.empty() ? cfg.LoadPath : cfg.LastAudioFolder));
    const QStringList filters = BatchAddDialogFilters(cfg.OpenFilter, Text("AllSupportedAudioFormats"));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Taken over before the result is tested, so the auto-play choice is kept even when the dialog
    // is cancelled.
    cfg.AutoPlay = dialog.AutoPlay();
    if (!accepted || dialog.selectedFiles().isEmpty())
        return;
    const QStringList files = dialog.selectedFiles();
    cfg.LastAudioFolder = FolderOf(files.back().toStdString());
    RememberFolder(dialog, WizardAudioDialogPath, files.back().toStdString());
    bool lastAdded = false;
    for (int i = 0; i < files.size(); ++i)
        lastAdded = AddFile(files[i].toStdString(), aPosition < 0 ? -1 : aPosition + i);
    // Selecting a row reaches ShowSelected through the list's signal and brings up that file's
    // page.
    if (lastAdded)
        cbBatchList->setCurrentRow(aPosition < 0 ? ElementCount() - 1 : aPosition + int(files.size()) - 1);
    UpdateButtons();
}

void TTrackProcessorBatchWizard::BtnDeleteClick()
{
    const int row = cbBatchList->currentRow();
    TTrackProcessorBatchElement* element = Element(row);
    if (!element)
        return;
    // ShowPage hides the old page before it shows another, so the pointer has to be cleared before
    // the element is deleted.
    if (shownPage == element)
        shownPage = nullptr;
    {
        const QSignalBlocker quiet(cbBatchList);
        delete cbBatchList->takeItem(row);
        // The file that moves up into the row is selected, or the new last one: after deleting row
        // 4 of rows 0 .. 4 it is row 3, and after the only file it is -1. The signal is blocked so
        // that ShowSelected runs once, when the element is gone.
        cbBatchList->setCurrentRow(std::min(row, ElementCount() - 1));
    }
    delete element;
    ShowSelected();
}

void TTrackProcessorBatchWizard::ClearList()
{
    shownPage = nullptr;
    // The pointers are collected first because the list items are the way to find the elements.
    // Deleting the elements after the items means that Element() cannot return a dead one in
    // between.
    std::vector<TTrackProcessorBatchElement*> elements;
    for (int i = 0; i < ElementCount(); ++i)
        elements.push_back(Element(i));
    {
        const QSignalBlocker quiet(cbBatchList);
        cbBatchList->clear();
    }
    for (TTrackProcessorBatchElement* element : elements)
        delete element;
}

void TTrackProcessorBatchWizard::BtnClearClick()
{
    ClearList();
    UpdateButtons();
}

void TTrackProcessorBatchWizard::MoveSelected(int aBy)
{
    const int row = cbBatchList->currentRow();
    const int to = row + aBy;
    if (row < 0 || to < 0 || to >= ElementCount())
        return;
    {
        // Taking the current item out makes the list choose another row, which would flip the page
        // back and forth. The item carries its tick and its element along, so the shown page stays
        // right without a call to ShowPage.
        const QSignalBlocker quiet(cbBatchList);
        QListWidgetItem* item = cbBatchList->takeItem(row);
        cbBatchList->insertItem(to, item);
        cbBatchList->setCurrentRow(to);
    }
    UpdateButtons();
}

void TTrackProcessorBatchWizard::TickAll(bool aOn)
{
    for (int i = 0; i < ElementCount(); ++i)
        cbBatchList->item(i)->setCheckState(aOn ? Qt::Checked : Qt::Unchecked);
}

void TTrackProcessorBatchWizard::ApplyToAll(TTrackProcessorBatchElement* aSource, int aWhat)
{
    // Reaches all other files in the list, ticked or not.
    for (int i = 0; i < ElementCount(); ++i)
        if (Element(i) != aSource)
            Element(i)->ApplySettingFrom(*aSource, TBatchApplySetting(aWhat));
}

bool TTrackProcessorBatchWizard::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == cbBatchList && aEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(aEvent);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        QPushButton* target = nullptr;
        if (shift && key->key() == Qt::Key_Up)
            target = BtnUp;
        else if (shift && key->key() == Qt::Key_Down)
            target = BtnDown;
        else if (key->key() == Qt::Key_Insert)
            target = BtnInsert;
        else if (key->key() == Qt::Key_Delete)
            target = BtnDelete;
        if (target) {
            // A key whose button is disabled is still consumed; otherwise the list would act on
            // it, for example extend or move its selection on Shift+Up.
            if (target->isEnabled())
                target->click();
            return true;
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

// Session files.

void TTrackProcessorBatchWizard::ShowSessionName()
{
    StatusPanel->setText(cfg.SessionFileName.empty() ? Text("NewSession") : QText(cfg.SessionFileName));
}

// Returns an empty string when the dialog is cancelled. On success it also remembers the folder
// for the next time.
std::string TTrackProcessorBatchWizard::ChooseSessionFile(bool aSave, const std::string& aName)
{
    TFileDialogEx dialog(this, aSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setObjectName(aSave ? "BatchSessionSaveDialog" : "BatchSessionOpenDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(aSave ? BtnSave->text().remove('&') : QString());
    PrepareFolders(dialog, cfg.LastFolder, WizardSessionDialogPath);
    dialog.setNameFilter(Text("SessionOpenDialogFilter") + " (" + BatchSessionExtension + ") (*." +
                         BatchSessionExtension + ")");
    dialog.setDefaultSuffix(BatchSessionExtension);
    // The starting folder is taken from the given name, then, for opening, from the current
    // session, and last from the folder used before.
    std::string folder = FolderOf(aName);
    if (folder.empty() && !aSave)
        folder = FolderOf(cfg.SessionFileName);
    dialog.setDirectory(QText(folder.empty() ? cfg.LastFolder : folder));
    if (!aSave)
        dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const std::string chosen = dialog.selectedFiles().front().toStdString();
    cfg.LastFolder = FolderOf(chosen);
    RememberFolder(dialog, WizardSessionDialogPath, chosen);
    return chosen;
}

void TTrackProcessorBatchWizard::WriteSessionFile(TCustomIniFile& aIni)
{
    std::vector<TBatchSessionItem> items;
    // Saving, the snapshot and the comparison before closing all go through this routine, so what
    // counts as a change is exactly what a save would write, the order of the files and their
    // ticks included.
    aIni.WriteInteger("Batch", "Count", ElementCount());
    for (int i = 0; i < ElementCount(); ++i) {
        Element(i)->WriteSession(aIni);
        items.push_back({Element(i)->SessionID(), Ticked(i)});
    }
    WriteBatchSessionIndex(aIni, items);
}

void TTrackProcessorBatchWizard::TakeSnapshot()
{
    // A new ini object each time, so that sections of files deleted since then do not linger in
    // the comparison.
    snapshot = std::make_unique<TMemIniFile>(SnapshotName);
    WriteSessionFile(*snapshot);
}

// An empty name means the current session's own. The result is false when the user cancels the
// dialog or the write fails, and a close that asked for the save is then called off.
bool TTrackProcessorBatchWizard::SaveSession(const std::string& aFileName)
{
    std::string name = aFileName.empty() ? cfg.SessionFileName : aFileName;
    if (NeedsFileDialog(name)) {
        name = ChooseSessionFile(true, name);
        if (name.empty())
            return false;
    }
    // The name is taken over before the write, so after a failed write the wizard shows the new
    // name and the next save tries it again.
    cfg.SessionFileName = name;
    ShowSessionName();
    // The whole session goes into the file in one step: a failed write leaves the old file.
    TMemIniFile session(name);
    WriteSessionFile(session);
    if (const std::string why = SaveBatchSessionText(name, IniText(session.Contents())); !why.empty()) {
        QMessageBox::critical(this, Text("Error"),
                              Text("ErrBatchSessionNotSaved") + "\n\n" + QText(name) + "\n\n" + QText(why));
        return false;
    }
    // Reached only after a successful write: a session that could not be saved still counts as
    // changed.
    TakeSnapshot();
    return true;
}

bool TTrackProcessorBatchWizard::LoadSession(const std::string& aFileName)
{
    std::string name = aFileName;
    if (NeedsFileDialog(name)) {
        name = ChooseSessionFile(false, name);
        if (name.empty())
            return false;
    }
    // This test and the next one come before ClearList, so a file that cannot be read or is no
    // session costs the user nothing of the present list.
    if (!QFileInfo(QText(name)).isReadable()) {
        QMessageBox::critical(this, Text("Error"), Text("ErrBatchSessionNotRead") + "\n\n" + QText(name));
        return false;
    }
    const TIniFile ini(name);
    const TBatchSessionIndex index = ReadBatchSessionIndex(ini, random);
    if (index.NotASession) {
        // The list and the session's name stay: a save must not go over the other file.
        QMessageBox::critical(this, Text("Error"), Text("ErrBatchSessionNotASession") + "\n\n" + QText(name));
        return false;
    }
    ClearList();
    QWidget* listPanel = findChild<QWidget*>("ListPanel");
    // The event loop runs during the load to keep the window painted. The list and its buttons are
    // disabled so that a click handled there cannot change the list halfway through.
    listPanel->setEnabled(false);
    auto* loading = NamedComponent(new QLabel(Text("Loading"), SettingsPanel->parentWidget()), "LoadingPanel");
    QFont font = loading->font();
    font.setPointSize(20);
    font.setBold(true);
    loading->setFont(font);
    loading->move(16, 16);
    loading->adjustSize();
    loading->show();
    loading->raise();

    // A refusal is reported, but the load goes on with the items the index holds.
    if (index.Refused)
        QMessageBox::critical(this, Text("Error"), Text("ErrBatchSessionTooLarge") + "\n\n" + QText(name));
    for (size_t k = 0; k < index.Items.size(); ++k) {
        const TBatchSessionItem& item = index.Items[k];
        // The empty name defers the file to ReadSession, which is why the load result is tested
        // afterwards here rather than in CreateElement.
        TTrackProcessorBatchElement* element = CreateElement(item.SessionID, {});
        // A renumbered entry's sections cannot be told apart; it reads as an empty one.
        element->ReadSession(ini, index.OriginalIDs[k] ? index.OriginalIDs[k] : item.SessionID);
        if (element->FileLoadOk()) {
            InsertItem(element, -1, item.Selected);
            QApplication::processEvents();
        } else {
            // One file that fails does not stop the others: it is reported, dropped, and the loop
            // goes on.
            QMessageBox::critical(this, Text("Error"), QText(element->FileName()) + "\n\n" + element->FileInfo());
            delete element;
        }
    }
    QApplication::processEvents();
    QThread::msleep(LoadingPauseMs);
    delete loading;
    listPanel->setEnabled(true);
    if (ElementCount() > 0)
        cbBatchList->setCurrentRow(0);
    // Selecting row 0 has normally shown the page already, and a second call changes nothing. With
    // no file loaded this call still brings the buttons up to date.
    ShowSelected();
    cfg.SessionFileName = name;
    ShowSessionName();
    // Taken from the loaded list rather than from the file, so files dropped above do not make the
    // session look edited.
    TakeSnapshot();
    return true;
}

// True means that the wizard may close: nothing changed, the changes were saved, or the user gave
// them up.
bool TTrackProcessorBatchWizard::CheckSessionChanged()
{
    if (ComputerShuttingDown)
        return true;
    TMemIniFile now(std::string(SnapshotName) + ".comp.~");
    WriteSessionFile(now);
    if (SnapshotText(now) == SnapshotText(*snapshot))
        return true;
    switch (QMessageBox::question(this, Text("SaveChanges"), Text("MsgBoxQuerySaveChanges"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // Passes on the result of the save, so cancelling its file dialog or a failed write keeps
        // the wizard open.
        return SaveSession({});
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TTrackProcessorBatchWizard::closeEvent(QCloseEvent* aEvent)
{
    // The files at work still report to their pages: Cancel stops the run first.
    if (run.Active && !ComputerShuttingDown) {
        aEvent->ignore();
        return;
    }
    // All elements stop before the save question, not after it, so a close that is called off has
    // to give the shown page its file back below.
    for (int i = 0; i < ElementCount(); ++i)
        Element(i)->StopActivity(true);
    if (!CheckSessionChanged()) {
        // The user stays: the page shown gets its file back for its strip's player and scan.
        if (shownPage)
            shownPage->ReloadFile();
        aEvent->ignore();
        return;
    }
    // Only a wizard that goes takes the files' strips and floating windows with it: after
    // Cancel in the save question the user works on where he was.
    for (int i = 0; i < ElementCount(); ++i)
        Element(i)->HideActivity();
    // Has to run here, while the window is still visible; StoreWindowRect ignores a hidden one. It
    // also covers a move that ZOrderTimer has not stored yet.
    StoreWindowRect();
    ZOrderTimer.stop();
    if (cfg.MainWindow)
        cfg.MainWindow->setWindowState(mainWindowState);
    aEvent->accept();
    // Comes last, so that nothing in this handler touches the wizard after its owner has been
    // told.
    if (cfg.OnClose)
        cfg.OnClose(this);
}

// Runs.

std::vector<TBatchRunFile> TTrackProcessorBatchWizard::RunFiles() const
{
    std::vector<TBatchRunFile> files;
    for (int i = 0; i < ElementCount(); ++i) {
        const TTrackProcessorBatchElement& e = *Element(i);
        TBatchRunFile& f = files.emplace_back();
        f.Check.FileName = e.FileName();
        f.Check.Ticked = Ticked(i);
        f.TargetPath = e.TargetPath();
        // The path is joined as it stands, with no separator added, so TargetPath has to bring its
        // own.
        for (int t = 0; t < e.NumTracks(); ++t)
            f.Check.TrackPaths.push_back(f.TargetPath + e.Track(t).TrackData().OutputName + e.OutputExtension());
        f.ScanModeAdjusted = e.ScanModeAdjusted();
        f.ScanOk = e.ScanOk();
        f.NumTracks = e.NumTracks();
        f.MissingTemplate = e.MissingTemplateName();
    }
    return files;
}

// Runs one check over all files: aFinding returns the first offending index, or a negative one
// when there is none. The message counts from one, so index 2 reads "3 = name". aDetail names a
// text field of the entry to show below it and may be null.
bool TTrackProcessorBatchWizard::CheckTicked(int (*aFinding)(const std::vector<TBatchRunFile>&),
                                             const QString& aCaption, const char* aKey,
                                             std::string TBatchRunFile::*aDetail)
{
    const std::vector<TBatchRunFile> files = RunFiles();
    const int i = aFinding(files);
    if (i < 0)
        return true;
    const TBatchRunFile& file = files[size_t(i)];
    QString message = Text(aKey) + "\n\n" + QString::number(i + 1) + " = " + QText(file.Check.FileName);
    if (aDetail)
        message += "\n\n" + QText(file.*aDetail);
    QMessageBox::critical(this, aCaption, message);
    return false;
}

bool TTrackProcessorBatchWizard::CheckScanModes()
{
    return CheckTicked(FirstTickedWithoutScanMode, Text("ProcessCaption"), "MsgBoxTrackScanModeNotAdjusted");
}

bool TTrackProcessorBatchWizard::CheckDoubleFileNames()
{
    const std::vector<TBatchRunFile> files = RunFiles();
    const TBatchDoubleName d = FindDoubleFileName(BatchCheckFiles(files));
    if (!d.Found)
        return true;
    const TBatchCheckFile& a = files[size_t(d.FileA)].Check;
    const TBatchCheckFile& b = files[size_t(d.FileB)].Check;
    const QString track = Text("Track");
    QString message = Text("ErrDoubleFileName") + "\n\n" + QText(a.FileName) + "\n";
    // A clash within one file lists both tracks under a single file name; a clash between two
    // files names each with its track.
    if (d.FileA == d.FileB)
        message += "   " + track + " " + QString::number(d.TrackA + 1) + " = " + QText(a.TrackPaths[size_t(d.TrackA)]) +
                   "\n" + "   " + track + " " + QString::number(d.TrackB + 1) + " = " +
                   QText(a.TrackPaths[size_t(d.TrackB)]);
    else
        message += track + " " + QString::number(d.TrackA + 1) + " = " + QText(a.TrackPaths[size_t(d.TrackA)]) +
                   "\n\n" + QText(b.FileName) + "\n" + track + " " + QString::number(d.TrackB + 1) + " = " +
                   QText(b.TrackPaths[size_t(d.TrackB)]);
    QMessageBox::critical(this, ErrorCaption(), message);
    return false;
}

bool TTrackProcessorBatchWizard::CheckFilesExist()
{
    const std::vector<TBatchRunFile> files = RunFiles();
    // No existing output means no question. Otherwise the result is true only for Yes, so closing
    // the box counts as a refusal to overwrite.
    const std::vector<std::string> existing = ExistingOutputFiles(BatchCheckFiles(files));
    if (existing.empty())
        return true;
    QStringList lines;
    for (const std::string& path : existing)
        lines << QText(path);
    QStringList folders;
    for (const std::string& folder : TickedTargetFolders(files))
        folders << QText(folder);
    const QString message = Text("ErrFilesAlreadyExist") + "\n\n" + lines.join('\n') + "\n\n" + Text("TargetFolders") +
                            "\n" + folders.join('\n') + "\n\n" + Text("DoYouWantOverwriteTheseFiles");
    return QMessageBox::question(this, Text("ProcessCaption"), message, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// The checks stop at the first that fails, so the user sees one message at a time. The overwrite
// question comes last because it is worth asking only when the run could otherwise start.
void TTrackProcessorBatchWizard::BtnProcessClick()
{
    // A template that is gone would have the tracks written unfiltered.
    if (!CheckScanModes() ||
        !CheckTicked(FirstTickedWithoutTargetFolder, ErrorCaption(), "ErrTargetPathNotExist",
                     &TBatchRunFile::TargetPath) ||
        !CheckTicked(FirstTickedWithMissingTemplate, ErrorCaption(), "ErrBatchTemplateMissing",
                     &TBatchRunFile::MissingTemplate) ||
        !CheckDoubleFileNames() || !CheckFilesExist())
        return;
    // When all ticked files have their scan, the processing pass runs alone.
    if (!SomeTickedNotScanned(RunFiles())) {
        StartBatch(false, true);
        return;
    }
    switch (QMessageBox::question(this, Text("ProcessCaption"), Text("MsgBoxTrackScanNotOkForSomeFiles"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        StartBatch(true, true);
        break;
    case QMessageBox::No:
        // Without a scan, the ticked files that lack one are set to a single track; files with a
        // finished scan keep their tracks.
        for (int i = 0; i < ElementCount(); ++i)
            if (Ticked(i) && !Element(i)->ScanOk())
                Element(i)->SetSingleTrack();
        StartBatch(false, true);
        break;
    default:
        break;
    }
}

std::vector<bool> TTrackProcessorBatchWizard::TickedFiles() const
{
    std::vector<bool> ticked;
    for (int i = 0; i < ElementCount(); ++i)
        ticked.push_back(Ticked(i));
    return ticked;
}

void TTrackProcessorBatchWizard::BtnPreviewClick()
{
    // The first failing check ends the preview before the form is built.
    if (!CheckScanModes() || !CheckTicked(FirstTickedWithoutTracks, Text("ProcessCaption"), "MsgBoxNoTracksDefined"))
        return;
    std::vector<TBatchPreviewItem> items;
    for (int i = 0; i < ElementCount(); ++i)
        if (Ticked(i))
            items.push_back({cbBatchList->item(i)->text(), Element(i)});
    TTrackProcessorBatchPreviewForm preview(this);
    preview.Initialise(texts, cfg, std::make_unique<TBatchElementPreviewList>(items));
    // Just above the button, centred on it.
    const QPoint button = BtnPreview->mapToGlobal(QPoint(0, 0));
    const QSize size = preview.frameGeometry().size();
    // A button at x 500 and 40 wide with a form 300 wide gives x 370. Ten pixels stay free above
    // the button, and neither coordinate goes below 0.
    preview.move(std::max(0, button.x() + BtnPreview->width() / 2 - size.width() / 2),
                 std::max(0, button.y() - 10 - size.height()));
    preview.exec();
    if (TTrackProcessorBatchElement* selected = Element(cbBatchList->currentRow()))
        selected->ReloadFile();
}

void TTrackProcessorBatchWizard::StartBatch(bool aScan, bool aProcess)
{
    // A flag left from an earlier Cancel would keep StartNext from starting anything.
    run.Cancelled = false;
    const std::vector<bool> ticked = TickedFiles();
    // With nothing ticked the wizard is left as it was: no run state is set and no page hidden.
    if (std::ranges::find(ticked, true) == ticked.end()) {
        QMessageBox::information(this, Text("Information"), Text("MsgBoxNoFilesSelected"));
        return;
    }
    if (cfg.OnBeforeStart)
        cfg.OnBeforeStart(this);
    // Remembered for EndRun, which shows it again. With shownPage cleared, moving the wizard
    // during the run does not move that file's windows.
    run.PageBefore = shownPage;
    if (shownPage)
        shownPage->hide();
    shownPage = nullptr;
    run.Plan = BatchPassPlan(aScan, aProcess);
    run.Active = true;
    // Minus one stands for the place before the first row, so the search for the next ticked file
    // begins at row 0.
    run.LastStarted = -1;
    run.Working.clear();
    run.FilesDone = 0;
    // The count can serve for the whole run because the list is disabled and its ticks cannot
    // change.
    run.Ticked = int(std::ranges::count(ticked, true));
    runWindow = new TTrackProcessorBatchProcessForm(SettingsPanel);
    runWindow->Initialise(texts, cfg);
    runWindow->OnElementDone = [this](TTrackProcessorBatchProcessForm*, TTrackProcessorBatchElement* aElement) {
        ElementDone(aElement);
    };
    auto* pages = static_cast<QStackedLayout*>(SettingsPanel->layout());
    pages->addWidget(runWindow);
    pages->setCurrentWidget(runWindow);
    runWindow->show();
    runWindow->ClearLog();
    SettingsLabel->setText(Text("ProcessCaption"));
    UpdateButtons();
    // The first file starts from the timer, so the run window can be painted before the work
    // begins.
    StartNextTimer.start();
}

// Fills the free places, then decides how the run goes on. With three ticked files and two places,
// rows 0 and 1 start, row 2 follows when one of them is done, and the next pass begins from the
// top when all three are.
void TTrackProcessorBatchWizard::StartNext()
{
    if (!run.Active)
        return;
    // Up to ParallelJobs files work at once, in list order.
    const std::vector<bool> ticked = TickedFiles();
    // A setting of 0 or below still gives one place; with none the run would end without doing
    // anything.
    const size_t parallel = size_t(std::max(1, cfg.ParallelJobs));
    while (!run.Cancelled && run.Working.size() < parallel) {
        const int next = NextTickedFile(ticked, run.LastStarted);
        if (next < 0)
            break;
        run.LastStarted = next;
        // Marks the file in the list without a call to ShowSelected.
        const QSignalBlocker quiet(cbBatchList);
        cbBatchList->setCurrentRow(next);
        // Entered before the start, because ElementDone ignores an element that is not in this
        // list: a file reported done during the start call would otherwise be lost and hold its
        // place for good.
        run.Working.push_back(Element(next));
        StartElementInPass(*Element(next));
    }
    // Files still at work bring the run back here through ElementDone. After a cancel this is also
    // what waits for them to finish before the run ends.
    if (!run.Working.empty())
        return;
    // Reached with no file at work, so a pass never overlaps the one before it. A cancelled run
    // skips its remaining passes.
    if (!run.Cancelled && run.Plan.Current < run.Plan.Last) {
        ++run.Plan.Current;
        run.LastStarted = -1;
        StartNextTimer.start();
        return;
    }
    RunEnded();
}

void TTrackProcessorBatchWizard::StartElementInPass(TTrackProcessorBatchElement& aElement)
{
    // One step is one file in one pass: two passes over three files make six steps. FilesDone is
    // not reset between passes, so the second pass goes on from 3.
    const int steps = (run.Plan.Last - run.Plan.First + 1) * run.Ticked;
    runWindow->StartElement(&aElement, run.Plan.Current, steps, run.FilesDone);
}

void TTrackProcessorBatchWizard::ElementDone(TTrackProcessorBatchElement* aElement)
{
    const auto working = std::ranges::find(run.Working, aElement);
    // Ignores a report that comes after the run or for a file that is not at work, so that no file
    // is counted twice.
    if (!run.Active || working == run.Working.end())
        return;
    run.Working.erase(working);
    ++run.FilesDone;
    // The single-shot timer restarts, so files that finish close together share one call of
    // StartNext, which fills all free places at once.
    StartNextTimer.start();
}

// Ends in one of two ways. Without a countdown the end panel waits for the user and the run stays
// active until he confirms it; with one, EndRun comes at once, because nobody may be there to
// confirm.
void TTrackProcessorBatchWizard::RunEnded()
{
    runWindow->LogEnd();
    // This local hides the member of the same name, which holds the seconds left. A run that only
    // scans does not shut the computer down.
    const bool countdown = cbShutdownComputer->isChecked() && !run.Plan.ScanOnly;
    if (!countdown)
        ShowEndPanel();
    else
        EndRun();
    if (cfg.OnAfterLast)
        cfg.OnAfterLast(this);
    if (!countdown) {
        if (cfg.EndSignal)
            PlayEndSignal();
        return;
    }
    StartCountdown();
}

void TTrackProcessorBatchWizard::ShowEndPanel()
{
    EndOfProcessPanel->show();
    EndOfProcessPanel->raise();
    BtnEndOfProcess->setFocus();
}

void TTrackProcessorBatchWizard::EndRun()
{
    SettingsLabel->setText(Text("SettingsForSelectedFile"));
    if (runWindow) {
        // The window lets go of its elements before it is deleted; they live on in the list.
        runWindow->UnhookElement();
        delete runWindow;
        runWindow = nullptr;
    }
    // Cleared before UpdateButtons, which reads it to enable the list again.
    run.Active = false;
    StartNextTimer.stop();
    TTrackProcessorBatchElement* before = nullptr;
    int row = -1;
    for (int i = 0; i < ElementCount(); ++i)
        if (Element(i) == run.PageBefore) {
            before = run.PageBefore;
            row = i;
        }
    run.PageBefore = nullptr;
    {
        const QSignalBlocker quiet(cbBatchList);
        cbBatchList->setCurrentRow(row);
    }
    ShowPage(before);
    UpdateButtons();
}

void TTrackProcessorBatchWizard::StartCountdown()
{
    // The first tick comes one step later and shows 59; the sixtieth brings 0 and calls PowerOff.
    countdown = ShutdownSeconds;
    ShutdownLabel->setText(QString::number(countdown));
    ShutdownTimer.start(ShutdownStepMs);
    // The two panels share one place, so one has to go for the other to be seen.
    SettingsPanel->hide();
    ShutDownPanel->show();
    BtnCancelShutdown->setFocus();
}

void TTrackProcessorBatchWizard::ShutdownTimerTick()
{
    --countdown;
    ShutdownLabel->setText(QString::number(countdown));
    if (countdown > 0)
        return;
    // Stopped before the call, so that further ticks cannot call PowerOff again while the system
    // goes down.
    ShutdownTimer.stop();
    PowerOff();
}

void TTrackProcessorBatchWizard::BtnCancelShutdownClick()
{
    // RunEnded has already ended the run before the countdown, so nothing but the panels has to be
    // put back.
    ShutdownTimer.stop();
    ShutDownPanel->hide();
    SettingsPanel->show();
}

void TTrackProcessorBatchWizard::BtnCancelClick()
{
    // Set before the abort, so that a file reported done because of it does not make StartNext
    // begin another. The run then ends through ElementDone as usual.
    run.Cancelled = true;
    if (run.Active) {
        runWindow->AbortElement();
        return;
    }
    // With no run the button closes the wizard, through the timer and close(), so closeEvent still
    // gets to ask about changes.
    CloseTimer.start();
}
