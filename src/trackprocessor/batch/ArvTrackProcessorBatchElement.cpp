/*
 * Runs the page of one source file in the batch wizard: its information, overview drawing, track
 * list and output settings. Initialise must come first, as it supplies the texts and the
 * configuration; it opens the file just long enough to read its format. Showing the page opens the
 * file again, restarts an unfinished overview and starts the cursor timer, and hiding it lets go
 * of what is no longer in use. The open loader is owned here and lent to the other users through
 * waveFormData, whose pointer changes only under the loader lock. Most settings live both in a
 * control and in an index field, which the control's change handler keeps up to date.
 */
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "platform/MemIniFile.h"
#include "filedialogs/OpenDialogExUtils.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvUtils.h"
#include "samplestore/WavLoad.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpText.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchApply.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchNoTracks.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchScan.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchTrack.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormThread.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormZoom.h"
#include "waveview/ArvEditorTrackAssi.h"
#include "waveview/PaintBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Choices are remembered and copied between elements as positions in this list, so position 6
// means 44100. Inserting or reordering entries changes what a kept position selects.
constexpr std::array<const char*, 12> ResampleRateTexts = {"8000",  "11025", "16000", "22050", "24000",  "32000",
                                                           "44100", "48000", "88200", "96000", "176400", "192000"};
constexpr std::array<const char*, 3> ResampleBitsTexts = {"16", "24", "32"};
// The rate assumed while no file could be opened. LoadFile sets it before each attempt, so a
// failure doesn't leave the rate of an earlier file behind.
constexpr int NoFileRate = 44100;

// The "#" marks the rest of the caption as a text key. Such captions stay on the controls until
// Initialise hands the page to TranslateComponent.
QLabel* Label(QWidget* aParent, const char* aKey)
{
    return new QLabel(QStringLiteral("#") + QLatin1String(aKey), aParent);
}

}   // namespace

TTrackProcessorBatchElement::TTrackProcessorBatchElement(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("TrackProcessorBatchElement"));
    BuildLayout();
    BuildMenus();
    repaintWaveFormTimer.setInterval(220);
    waveFormCursorTimer.setInterval(330);
    // Unlike the two timers above, this one fires once and has to be started again for each use.
    startProcessTimer.setInterval(100);
    startProcessTimer.setSingleShot(true);
    connect(&repaintWaveFormTimer, &QTimer::timeout, this, [this] { RepaintWaveFormTimerTick(); });
    connect(&waveFormCursorTimer, &QTimer::timeout, this, [this] { WaveFormCursorTimerTick(); });
    connect(&startProcessTimer, &QTimer::timeout, this, [this] { StartProcessTimerTick(); });
}

// Activity ends before the data it uses goes away: first the pending start, then the overview
// thread, then the track editor. Only then is the loader released, which ReleaseLoader would
// refuse while one of its users was still active.
TTrackProcessorBatchElement::~TTrackProcessorBatchElement()
{
    startProcessTimer.stop();
    StopWaveFormThread();
    if (trackEditor) {
        trackEditor->StopAll();
        delete trackEditor;
        trackEditor = nullptr;
    }
    HideActivity();
    const auto guard = waveFormData.LockLoader();
    waveFormData.Loader = nullptr;
}

void TTrackProcessorBatchElement::BuildLayout()
{
    FileNameLabel = NamedComponent(new QLabel(this), "FileNameLabel");
    FileInfoLabel = NamedComponent(new QLabel(this), "FileInfoLabel");
    NumTracksLabel = NamedComponent(new QLabel(this), "NumTracksLabel");
    lblUncoveredTail = NamedComponent(new QLabel(this), "lblUncoveredTail");
    lblUncoveredTail->setWordWrap(true);
    lblUncoveredTail->hide();

    WaveFormPanel = NamedComponent(new QWidget(this), "WaveFormPanel");
    WaveFormPanel->setFixedHeight(64);
    WaveFormPaintBox = NamedComponent(new TPaintBox(WaveFormPanel), "WaveFormPaintBox");
    // Qt doesn't erase the background of an opaque widget, so the painting must cover the whole
    // box or old pixels stay visible.
    WaveFormPaintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    WaveFormPaintBox->installEventFilter(this);
    WaveFormGauge = NamedComponent(new QProgressBar(WaveFormPanel), "WaveFormGauge");
    WaveFormGauge->setTextVisible(false);
    WaveFormGauge->setFixedHeight(6);
    WaveFormGauge->hide();
    TrackScanPanel = NamedComponent(new QWidget(WaveFormPanel), "TrackScanPanel");
    auto* scanLayout = new QHBoxLayout(TrackScanPanel);
    scanLayout->setContentsMargins(4, 0, 4, 0);
    scanLayout->addWidget(Label(TrackScanPanel, "TrackScan"));
    TrackScanGauge = NamedComponent(new QProgressBar(TrackScanPanel), "TrackScanGauge");
    scanLayout->addWidget(TrackScanGauge, 1);
    TrackScanPanel->hide();
    auto* waveLayout = new QVBoxLayout(WaveFormPanel);
    waveLayout->setContentsMargins(0, 0, 0, 0);
    waveLayout->setSpacing(0);
    waveLayout->addWidget(WaveFormPaintBox, 1);
    waveLayout->addWidget(WaveFormGauge);
    waveLayout->addWidget(TrackScanPanel);

    MainPanel = NamedComponent(new QWidget(this), "MainPanel");
    auto* grid = new QGridLayout(MainPanel);
    sedFirstTrackNumber = NamedComponent(new TVclxSpinEdit(MainPanel), "sedFirstTrackNumber");
    sedFirstTrackNumber->SetMinValue(1);
    sedFirstTrackNumber->SetMaxValue(99);
    sedFirstTrackNumber->SetValue(1);
    sedFirstTrackNumber->setToolTip(QStringLiteral("#HintFirstTrackNumber"));
    connect(sedFirstTrackNumber, &TVclxSpinEdit::OnChange, this, [this] { FirstTrackNumberChange(); });

    // The two fixed entries come first and the pairs follow, so the pair at position n of
    // BatchSpeedPairs is list entry n + 2. SpeedChange compares the list position with
    // BatchSpeedNone and BatchSpeedUser, which ties the order to those constants.
    coboxSpeed = NamedComponent(new QComboBox(MainPanel), "coboxSpeed");
    coboxSpeed->addItems({QStringLiteral("#SpeedNone"), QStringLiteral("#SpeedUser")});
    for (const char* pair : BatchSpeedPairs)
        coboxSpeed->addItem(QString::fromLatin1(pair));
    SpeedUserSourcePanel = NamedComponent(new QLabel(MainPanel), "SpeedUserSourcePanel");
    SpeedHzArrowLabel = NamedComponent(new QLabel(QStringLiteral("Hz -->"), MainPanel), "SpeedHzArrowLabel");
    sedSpeedUserDestination = NamedComponent(new TVclxSpinEdit(MainPanel), "sedSpeedUserDestination");
    sedSpeedUserDestination->SetMinValue(1000);
    sedSpeedUserDestination->SetMaxValue(200000);
    sedSpeedUserDestination->SetValue(NoFileRate);
    SpeedHzLabel = NamedComponent(new QLabel(QStringLiteral("Hz"), MainPanel), "SpeedHzLabel");
    connect(coboxSpeed, &QComboBox::currentIndexChanged, this, [this] { SpeedChange(); });
    connect(sedSpeedUserDestination, &TVclxSpinEdit::OnChange, this, [this] { SpeedUserChange(); });
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(coboxSpeed);
    speedRow->addWidget(SpeedUserSourcePanel);
    speedRow->addWidget(SpeedHzArrowLabel);
    speedRow->addWidget(sedSpeedUserDestination);
    speedRow->addWidget(SpeedHzLabel);
    speedRow->addStretch();

    TrackListBox = NamedComponent(new QListWidget(MainPanel), "TrackListBox");
    TrackListBox->installEventFilter(this);
    // itemClicked comes from the mouse alone, not from a row set by code, so passing the choice on
    // to the track editor here can't start a loop of selections.
    connect(TrackListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* aItem) {
        const int index = TrackListBox->row(aItem);
        SelectTrack(index);
        if (trackEditor)
            trackEditor->SelectTrack(index);
    });
    TrackDetailsPanel = NamedComponent(new QWidget(MainPanel), "TrackDetailsPanel");
    // A layout created with a widget as its parent installs itself there, which is why the next
    // line can fetch it through layout().
    new QVBoxLayout(TrackDetailsPanel);
    TrackDetailsPanel->layout()->setContentsMargins(0, 0, 0, 0);
    TrackDetailsLabel = NamedComponent(Label(MainPanel, "TrackDetails"), "TrackDetailsLabel");
    TrackDetailsExLabel = NamedComponent(new QLabel(MainPanel), "TrackDetailsExLabel");
    BtnCopySongInfo = NamedComponent(new QPushButton(QStringLiteral("..."), MainPanel), "BtnCopySongInfo");
    BtnCopySongInfo->setToolTip(QStringLiteral("#HintCopySongInfo"));
    BtnCopySongInfo->setEnabled(false);
    connect(BtnCopySongInfo, &QPushButton::clicked, this, [this] { BtnCopySongInfoClick(); });
    BtnSongInfoCDDB =
        NamedComponent(new QPushButton(QStringLiteral("#InternetCDDBQuery"), MainPanel), "BtnSongInfoCDDB");
    connect(BtnSongInfoCDDB, &QPushButton::clicked, this, [this] { BtnSongInfoCDDBClick(); });

    cbResample = NamedComponent(new QCheckBox(QStringLiteral("#ResampleOutput"), MainPanel), "cbResample");
    ResamplePanel = NamedComponent(new QWidget(MainPanel), "ResamplePanel");
    coBoxResampleFrequency = NamedComponent(new QComboBox(ResamplePanel), "coBoxResampleFrequency");
    for (const char* rate : ResampleRateTexts)
        coBoxResampleFrequency->addItem(QString::fromLatin1(rate));
    coboxResampleBits = NamedComponent(new QComboBox(ResamplePanel), "coboxResampleBits");
    for (const char* bits : ResampleBitsTexts)
        coboxResampleBits->addItem(QString::fromLatin1(bits));
    cbResampleStereo = NamedComponent(new QCheckBox(QStringLiteral("#Stereo"), ResamplePanel), "cbResampleStereo");
    cbResampleStereo->setChecked(true);
    auto* resampleRow = new QHBoxLayout(ResamplePanel);
    resampleRow->setContentsMargins(0, 0, 0, 0);
    resampleRow->addWidget(coBoxResampleFrequency);
    resampleRow->addWidget(coboxResampleBits);
    resampleRow->addWidget(cbResampleStereo);
    resampleRow->addStretch();
    ResamplePanel->hide();
    connect(cbResample, &QCheckBox::toggled, this, [this] { ResampleClick(); });
    // Connected after the items were added. The first addItem moves the box from -1 to 0, and with
    // the handler already in place that would overwrite resampleRateIndex.
    connect(coBoxResampleFrequency, &QComboBox::currentIndexChanged, this,
            [this](int aIndex) { resampleRateIndex = aIndex; });
    connect(coboxResampleBits, &QComboBox::currentIndexChanged, this,
            [this](int aIndex) { resampleBitsIndex = aIndex; });

    coboxAudioFormat = NamedComponent(new QComboBox(MainPanel), "coboxAudioFormat");
    coboxAudioFormat->addItems({QStringLiteral("WAV"), QStringLiteral("MP3")});
    connect(coboxAudioFormat, &QComboBox::currentIndexChanged, this, [this](int aIndex) { formatIndex = aIndex; });
    edTargetDir = NamedComponent(new QLineEdit(MainPanel), "edTargetDir");
    BtnTargetDir = NamedComponent(new QPushButton(QStringLiteral("..."), MainPanel), "BtnTargetDir");
    connect(BtnTargetDir, &QPushButton::clicked, this, [this] { BtnTargetDirClick(); });
    coboxFilterTemplate = NamedComponent(new QComboBox(MainPanel), "coboxFilterTemplate");
    // currentIndexChanged also fires when code moves the selection, while activated fires only for
    // a choice by the user. The name of a session's missing template is therefore forgotten only
    // when the user picks an entry, not when the list is refilled or preset.
    connect(coboxFilterTemplate, &QComboBox::currentIndexChanged, this, [this] { FilterTemplateChange(); });
    connect(coboxFilterTemplate, &QComboBox::activated, this, [this] { missingSessionTemplate.clear(); });
    BtnFilterTemplate =
        NamedComponent(new QPushButton(QStringLiteral("#EditTemplate"), MainPanel), "BtnFilterTemplate");
    BtnFilterTemplate->setEnabled(false);
    connect(BtnFilterTemplate, &QPushButton::clicked, this, [this] { BtnFilterTemplateClick(); });

    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(Label(MainPanel, "FirstTrackNumber"));
    firstRow->addWidget(sedFirstTrackNumber);
    firstRow->addStretch();
    grid->addLayout(firstRow, 0, 0, 1, 3);
    grid->addWidget(Label(MainPanel, "SpeedCorrection"), 1, 0);
    grid->addLayout(speedRow, 1, 1, 1, 2);
    grid->addWidget(Label(MainPanel, "TrackList"), 2, 0);
    auto* detailsHead = new QHBoxLayout;
    detailsHead->addWidget(TrackDetailsLabel);
    detailsHead->addWidget(TrackDetailsExLabel, 1);
    detailsHead->addWidget(BtnCopySongInfo);
    detailsHead->addWidget(BtnSongInfoCDDB);
    grid->addLayout(detailsHead, 2, 1, 1, 2);
    grid->addWidget(TrackListBox, 3, 0);
    grid->addWidget(TrackDetailsPanel, 3, 1, 1, 2);
    grid->addWidget(cbResample, 4, 0);
    grid->addWidget(ResamplePanel, 4, 1, 1, 2);
    grid->addWidget(Label(MainPanel, "OutputFormat"), 5, 0);
    grid->addWidget(coboxAudioFormat, 5, 1);
    grid->addWidget(Label(MainPanel, "TargetDirectory"), 6, 0);
    grid->addWidget(edTargetDir, 6, 1);
    grid->addWidget(BtnTargetDir, 6, 2);
    grid->addWidget(Label(MainPanel, "FilterTemplate"), 7, 0);
    grid->addWidget(coboxFilterTemplate, 7, 1);
    grid->addWidget(BtnFilterTemplate, 7, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FileNameLabel);
    layout->addWidget(FileInfoLabel);
    layout->addWidget(NumTracksLabel);
    layout->addWidget(lblUncoveredTail);
    layout->addWidget(WaveFormPanel);
    layout->addWidget(MainPanel, 1);
    // The entries were added before the signal was connected, so the handler is run once by hand
    // to hide the speed fields and set the first ratio. It comes last because it reaches controls
    // created all through this method.
    SpeedChange();
}

// Gives the output controls a menu that offers their setting to all files, and the track list and
// the overview menus of their own.
void TTrackProcessorBatchElement::BuildMenus()
{
    const auto applyMenu = [this](QWidget* aWidget, TBatchApplySetting aWhat, QWidget* aBelow) {
        aWidget->setContextMenuPolicy(Qt::CustomContextMenu);
        // Everything is captured by value, since applyMenu and its parameters are gone long before
        // the menu is asked for.
        connect(aWidget, &QWidget::customContextMenuRequested, this, [this, aWidget, aWhat, aBelow](const QPoint& aAt) {
            QMenu menu(this);
            menu.addAction(Text("ApplySettingsToAllFiles"), this,
                           [this, aWhat, aBelow] { AskApplyToAll(aWhat, aBelow); });
            menu.exec(aWidget->mapToGlobal(aAt));
        });
    };
    // The five resampling controls count as one setting: a right click on any of them offers the
    // whole group, with the pop-up below the check box.
    for (QWidget* widget :
         {static_cast<QWidget*>(cbResample), ResamplePanel, static_cast<QWidget*>(coBoxResampleFrequency),
          static_cast<QWidget*>(coboxResampleBits), static_cast<QWidget*>(cbResampleStereo)})
        applyMenu(widget, TBatchApplySetting::Resample, cbResample);
    // A custom menu policy replaces the standard menu of a line edit, so this field no longer
    // shows the usual cut, copy and paste entries.
    applyMenu(edTargetDir, TBatchApplySetting::TargetPath, edTargetDir);
    applyMenu(coboxAudioFormat, TBatchApplySetting::Format, coboxAudioFormat);
    applyMenu(coboxFilterTemplate, TBatchApplySetting::Template, coboxFilterTemplate);

    TrackListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TrackListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
        QMenu menu(this);
        menu.addAction(Text("DeleteTrack"), this, [this] { DeleteTrack(TrackListBox->currentRow()); });
        menu.addAction(Text("DeleteAllTracks"), this, [this] { SetNumTracks(0); });
        menu.exec(TrackListBox->mapToGlobal(aAt));
    });
    WaveFormPaintBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(WaveFormPaintBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& aAt) {
        QMenu menu(this);
        // The entry is offered at all times but acts only while the editor shows its zoom button,
        // the same condition that a double click on the overview is held to.
        menu.addAction(Text("TrackScanZoom"), this, [this] {
            if (trackEditor && trackEditor->BtnTrackScanZoom->isVisible())
                trackEditor->OpenScanWindows();
        });
        menu.exec(WaveFormPaintBox->mapToGlobal(aAt));
    });
}

// Before Initialise there are no texts, and the key itself is returned.
QString TTrackProcessorBatchElement::Text(const char* aKey) const
{
    return texts ? TxtRscToQString(texts->GetText(aKey)) : QString::fromLatin1(aKey);
}

// Both references are kept as pointers and used for the rest of the element's life, so the texts
// and the configuration must outlive it. They are stored first because Text() and LoadFile below
// depend on them.
void TTrackProcessorBatchElement::Initialise(const TTxtRscAbstract& aTexts, const std::string& aFileName,
                                             int aSessionID, TTrackProcessorBatchCfg& aCfg)
{
    texts = &aTexts;
    cfg = &aCfg;
    sessionID = aSessionID;
    TranslateComponent(aTexts, this, true);
    templateTexts = {aTexts.GetText("fitNoFilter"), aTexts.GetText("fitDefault"), aTexts.GetText("fitUser"),
                     aTexts.GetText("fitNew")};
    nonameText = Text("noname");
    if (aCfg.OutputFormats) {
        // Without the blocker, clear() and the first addItem would run the change handler and
        // overwrite formatIndex before it is read below.
        const QSignalBlocker block(coboxAudioFormat);
        coboxAudioFormat->clear();
        for (const std::string& format : *aCfg.OutputFormats)
            coboxAudioFormat->addItem(QString::fromStdString(format));
        // A remembered position beyond the list selects the last format: with 2 formats, 3 becomes
        // 1. The signals are still blocked, so formatIndex itself keeps the 3.
        coboxAudioFormat->setCurrentIndex(std::clamp(formatIndex, 0, coboxAudioFormat->count() - 1));
    }
    WaveFormPanel->setAutoFillBackground(true);
    WaveFormPanel->setPalette(QPalette(aCfg.Colors.LeftBk));
    WaveFormPaintBox->SetColor(aCfg.Colors.LeftBk);
    edTargetDir->setText(QString::fromStdString(aCfg.SavePath));
    // Later refreshes of the template list are left to showEvent.
    if (firstInitialisation) {
        firstInitialisation = false;
        ListFilterTemplates();
    }
    // Neither kept open nor drawn: this reads the rate, length and format for the page and closes
    // the file again, so a long batch doesn't hold every file open.
    LoadFile(aFileName, false, false);
}

QString TTrackProcessorBatchElement::FileInfo() const { return FileInfoLabel->text(); }

// Opens the file unless a loader is already open, in which case the format read earlier still
// stands and fileLoadOk is returned unchanged. KeepOpen leaves a freshly opened file open for the
// overview and the editor; Rebuild discards the overview and starts a new one if the file loaded.
bool TTrackProcessorBatchElement::LoadFile(const std::string& aFileName, bool aKeepOpen, bool aRebuild)
{
    // The thread has to end before the overview is cleared, or it could go on adding to the
    // emptied data.
    if (aRebuild) {
        StopWaveFormThread();
        waveFormComplete = false;
        const auto guard = waveFormData.LockOverview();
        waveFormData.Overview.clear();
    }
    if (!loader) {
        fileLoadOk = false;
        fileName = aFileName;
        FileNameLabel->setText(QString::fromStdString(aFileName));
        if (!aFileName.empty()) {
            fileRate = NoFileRate;
            fileFrames = 0;
            TWav scratch;
            std::unique_ptr<TWavLoad> opened;
            // Emptied for each attempt, because ShowFileInfo adds a damage note for any text found
            // here.
            fileDamage.clear();
            switch (OpenAudioFile(aFileName, scratch, opened, &fileDamage)) {
            case OpenOk:
                fileLoadOk = true;
                fileRate = opened->Frequency();
                fileFrames = opened->NumSamples();
                fileBits = opened->BitsPerSample();
                fileStereo = opened->Stereo();
                loader = std::move(opened);
                ShowFileInfo();
                SpeedUserSourcePanel->setText(QString::number(fileRate));
                // The ratio is kept and the target follows the file's rate. At a ratio of 0.5, a
                // file of 44100 Hz shows 44100 / 0.5 = 88200 Hz.
                sedSpeedUserDestination->SetValue(int(std::lrint(fileRate / speedRatio)));
                break;
            case OpenFileNotFound:
                FileInfoLabel->setText(Text("ErrFileNotFound"));
                break;
            case OpenNoLoader:
                FileInfoLabel->setText(Text("ErrFileRead"));
                break;
            default:   // an unsupported kind keeps the text shown before
                break;
            }
            {
                // Other threads may read this pointer, so it is set under the lock. After a failed
                // opening loader is empty and the pointer becomes null.
                const auto guard = waveFormData.LockLoader();
                waveFormData.Loader = loader.get();
            }
            MainPanel->setEnabled(fileLoadOk);
        }
        // A file that no longer loads keeps its tracks: it may come back (a drive not mounted),
        // and a run must not stop at a question about them.
        if (!fileLoadOk || !aKeepOpen) {
            // The shared pointer is cleared before the loader is destroyed, and the lock is held
            // over both, so no holder of the lock ever finds a pointer to a freed loader.
            const auto guard = waveFormData.LockLoader();
            waveFormData.Loader = nullptr;
            loader.reset();
        }
        // An existing editor is set up again after every opening, as the loader in waveFormData
        // may have changed or gone.
        if (trackEditor)
            trackEditor->Init(*texts, *cfg, waveFormData);
    }
    if (aRebuild && fileLoadOk)
        StartWaveFormThread();
    return fileLoadOk;
}

bool TTrackProcessorBatchElement::ReloadFile() { return LoadFile(fileName, true, false); }

// Needs the values of a successful opening: the length divides by the file's rate.
void TTrackProcessorBatchElement::ShowFileInfo()
{
    // Frames over rate, in milliseconds, rounded and never below 0. 441000 frames at 44100 Hz give
    // 10000 ms; with a speed ratio of 0.5 the divisor is 22050 and the corrected length 20000 ms.
    const auto length = [this](double aRate) {
        return QString::fromStdString(FormatMinSec(std::max<int64_t>(0, std::llrint(fileFrames / aRate * 1000))));
    };
    QString info = Text("AudioFormat") + " = " + QString::number(fileRate) + " Hz; " + QString::number(fileBits) +
                   " Bit; " + (fileStereo ? Text("Stereo") : Text("Mono")) + ";   " + Text("Length") + " = " +
                   length(fileRate);
    if (speedRatio != 1.0)
        info += " (" + Text("corrected") + " = " + length(fileRate * speedRatio) + ")";
    // The job of a damaged file fails at its start; the page says so from the first.
    if (!fileDamage.empty())
        info += "\n" + Text("ErrFileDamaged") + "\n" + QString::fromStdString(fileDamage);
    FileInfoLabel->setText(info);
}

// With StopOverview false the overview thread runs on, and ReleaseLoader then leaves the file open
// for it.
void TTrackProcessorBatchElement::StopActivity(bool aStopOverview)
{
    if (trackEditor)
        trackEditor->StopAll();
    if (aStopOverview)
        StopWaveFormThread();
    waveFormCursorTimer.stop();
    ReleaseLoader();
}

// Closes the file once nobody reads it any more. It does nothing while the overview thread, a scan
// or the playback is active, so whoever ends the last of these has to call it again, or the file
// stays open.
void TTrackProcessorBatchElement::ReleaseLoader()
{
    if (waveFormThread || Scanning() || (trackEditor && trackEditor->Playing()))
        return;
    const auto guard = waveFormData.LockLoader();
    waveFormData.Loader = nullptr;
    loader.reset();
}

// Does not stop the overview thread: a drawing that has begun continues while the page is hidden,
// and the loader stays open as long as it does.
void TTrackProcessorBatchElement::HideActivity()
{
    waveFormCursorTimer.stop();
    if (trackEditor)
        trackEditor->HideAll();
    ReleaseLoader();
}

void TTrackProcessorBatchElement::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // A page shown before Initialise has no configuration, file or texts to work with.
    if (!cfg)
        return;
    ListFilterTemplates();
    // The remembered positions reach the controls only now, at the first show. Until then the
    // index fields, and not the boxes, hold the values to trust.
    if (firstShow) {
        firstShow = false;
        coboxSpeed->setCurrentIndex(std::clamp(speedIndex, 0, coboxSpeed->count() - 1));
        coBoxResampleFrequency->setCurrentIndex(resampleRateIndex);
        coboxResampleBits->setCurrentIndex(resampleBitsIndex);
        coboxAudioFormat->setCurrentIndex(std::clamp(formatIndex, 0, coboxAudioFormat->count() - 1));
        // A template position that the list doesn't have, or a negative one, falls back to the
        // first entry.
        const int chosen = templateIndex >= 0 && templateIndex < coboxFilterTemplate->count() ? templateIndex : 0;
        coboxFilterTemplate->setCurrentIndex(chosen);
        // Called directly because setCurrentIndex sends no signal when the position is already the
        // current one.
        FilterTemplateChange();
    }
    BtnFilterTemplate->setEnabled(templateIndex > 1);
    UpdateNoTracksPage();
    // An overview that isn't complete is stopped, cleared and drawn from the start again; a
    // complete one is kept and the file is merely reopened.
    LoadFile(fileName, true, !waveFormComplete);
    // After LoadFile, so that an editor created here finds the loader already in waveFormData.
    EnsureTrackEditor(false);
    waveFormCursorTimer.start();
    pageVisible = true;
}

void TTrackProcessorBatchElement::hideEvent(QHideEvent* aEvent)
{
    QWidget::hideEvent(aEvent);
    // Cleared before the activity ends, so that nothing called from there still takes the page for
    // visible.
    pageVisible = false;
    HideActivity();
}

// Handles the input of the track list and the overview box in one place. Only the release of the
// Delete key is swallowed; the mouse and resize events go on to the box as well.
bool TTrackProcessorBatchElement::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == TrackListBox && aEvent->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Delete) {
        DeleteTrack(TrackListBox->currentRow());
        return true;
    }
    if (aWatched == WaveFormPaintBox) {
        // Qt sends a press before every double click, so a double click also runs WaveFormClick
        // once before the scan windows are opened.
        if (aEvent->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(aEvent);
            if (mouse->button() == Qt::LeftButton)
                WaveFormClick(mouse->position().toPoint().x());
        } else if (aEvent->type() == QEvent::MouseButtonDblClick) {
            if (trackEditor && trackEditor->BtnTrackScanZoom->isVisible())
                trackEditor->OpenScanWindows();
        } else if (aEvent->type() == QEvent::Resize) {
            RepaintOverview();
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

// Settings --------------------------------------------------------------------------------------

void TTrackProcessorBatchElement::SpeedChange()
{
    // Each speed setting comes down to one target rate. "None" hides the fields, a fixed pair
    // shows its target read-only, and the user entry makes the field editable.
    speedIndex = coboxSpeed->currentIndex();
    const bool shown = speedIndex != BatchSpeedNone;
    for (QWidget* widget : {static_cast<QWidget*>(SpeedUserSourcePanel), static_cast<QWidget*>(SpeedHzArrowLabel),
                            static_cast<QWidget*>(sedSpeedUserDestination), static_cast<QWidget*>(SpeedHzLabel)})
        widget->setVisible(shown);
    sedSpeedUserDestination->setEnabled(speedIndex == BatchSpeedUser);
    // For the user entry the field is the source of the target, so it isn't written back;
    // otherwise the computed target is put into it.
    ApplySpeed(speedIndex != BatchSpeedUser);
}

// A disabled field is filled by code alone, so its changes are ignored here. That also holds while
// the whole panel is disabled because the file didn't load.
void TTrackProcessorBatchElement::SpeedUserChange()
{
    if (sedSpeedUserDestination->isEnabled())
        ApplySpeed(false);
}

// Derives the ratio from the selection, the entered rate and the file's rate, then brings the
// editor, the overview and the length text into line with it.
void TTrackProcessorBatchElement::ApplySpeed(bool aShowTarget)
{
    const int target = SpeedTargetFrequency(speedIndex, sedSpeedUserDestination->Value(), fileRate);
    speedRatio = SpeedRatioFor(fileRate, target);
    if (trackEditor)
        trackEditor->SetSpeedRatio(speedRatio);
    RepaintOverview();
    if (fileLoadOk)
        ShowFileInfo();
    if (aShowTarget) {
        // Keeps OnChange quiet, so that showing the computed target isn't taken for an entry by
        // the user.
        const QSignalBlocker block(sedSpeedUserDestination);
        sedSpeedUserDestination->SetValue(target);
    }
}

void TTrackProcessorBatchElement::ResampleClick() { ResamplePanel->setVisible(cbResample->isChecked()); }

// Lets the user choose the target folder, with the known folders as shortcuts and the earlier
// choices as history. On Cancel the field, the last folder and the stored history all stay as they
// were.
void TTrackProcessorBatchElement::BtnTargetDirClick()
{
    constexpr int HistoryLength = 10;
    const QString title = Text("SelectTargetDirectory");
    TOpenDialogEx dialog(this);
    dialog.setObjectName(QStringLiteral("TargetDirDialog"));
    dialog.setWindowTitle(title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.SetPathHistoryPrompt(Text("PathHistory"));
    const std::pair<const std::string*, const char*> shortcuts[] = {{&cfg->SavePath, "SynonymSavePath"},
                                                                    {&cfg->LoadPath, "SynonymLoadPath"},
                                                                    {&cfg->RecorderPath, "SynonymRecorderPath"},
                                                                    {&cfg->LastFolder, "SynonymLastPath"}};
    for (const auto& [folder, key] : shortcuts)
        if (!folder->empty())
            dialog.AddUserPath(QString::fromStdString(*folder), Text(key));
    for (const std::string& folder : LoadPathHistory())
        dialog.FolderPanel()->PathHistory << QString::fromStdString(folder);
    dialog.SetPathHistorySize(HistoryLength);
    dialog.PathHistoryAutoUpdate = true;
    const QString current = edTargetDir->text().trimmed();
    // A folder that was typed in but doesn't exist leaves the dialog at its own starting folder.
    if (!current.isEmpty() && QDir(current).exists())
        dialog.setDirectory(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string folder = BatchTargetPath(dialog.selectedFiles().front().toStdString());
    // Written to the shared configuration, so the next folder dialog of any element using it
    // offers this folder as a shortcut.
    cfg->LastFolder = folder;
    edTargetDir->setText(QString::fromStdString(folder));
    std::vector<std::string> kept;
    for (const QString& entry : dialog.PathHistory())
        kept.push_back(entry.toStdString());
    SavePathHistory(kept);
}

// Typed text passes through the same BatchTargetPath as a folder picked in the dialog, so callers
// get one form of path.
std::string TTrackProcessorBatchElement::TargetPath() const
{
    return BatchTargetPath(edTargetDir->text().toStdString());
}

std::string TTrackProcessorBatchElement::OutputExtension() const
{
    return BatchOutputExtension(coboxAudioFormat->currentText().toStdString());
}

int TTrackProcessorBatchElement::FirstTrackNumber() const { return sedFirstTrackNumber->Value(); }

// Returns at once; the question is answered later. The pop-up is a child of this element and goes
// with it, so the captured pointer can't outlive the page.
void TTrackProcessorBatchElement::AskApplyToAll(TBatchApplySetting aWhat, QWidget* aBelow)
{
    if (!texts)
        return;
    ShowApplySettings(this, *texts, aBelow->mapToGlobal(QPoint(0, aBelow->height())), std::nullopt, [this, aWhat] {
        if (OnApplyToAll)
            OnApplyToAll(this, aWhat);
    });
}

// Copies one group of settings from another element. Setting the controls runs their change
// handlers here, just as if the user had changed them.
void TTrackProcessorBatchElement::ApplySettingFrom(const TTrackProcessorBatchElement& aSource, TBatchApplySetting aWhat)
{
    switch (aWhat) {
    case TBatchApplySetting::Resample:
        cbResample->setChecked(aSource.cbResample->isChecked());
        coBoxResampleFrequency->setCurrentIndex(aSource.coBoxResampleFrequency->currentIndex());
        coboxResampleBits->setCurrentIndex(aSource.coboxResampleBits->currentIndex());
        cbResampleStereo->setChecked(aSource.cbResampleStereo->isChecked());
        // Copied after the boxes, whose handlers have just put the box positions into these
        // fields. In a source page that was never shown, the fields hold the remembered choice
        // while its boxes don't yet.
        resampleRateIndex = aSource.resampleRateIndex;
        resampleBitsIndex = aSource.resampleBitsIndex;
        break;
    case TBatchApplySetting::TargetPath:
        edTargetDir->setText(aSource.edTargetDir->text());
        break;
    case TBatchApplySetting::Format:
        coboxAudioFormat->setCurrentIndex(aSource.coboxAudioFormat->currentIndex());
        formatIndex = aSource.formatIndex;
        break;
    case TBatchApplySetting::Template: {
        // Named templates are the same for every element; the own template is copied.
        ownTemplate.reset();
        // Done before the selection below, since selecting a template runs FilterTemplateChange,
        // which should find the copied entries and none of the former ones.
        if (aSource.ownTemplate) {
            TMemIniFile& own = OwnTemplate();
            for (const std::string& line : aSource.ownTemplate->ReadSectionValues("FilterTemplate")) {
                // Split at the first "=" only, so a value may contain more of them: "a=b=c"
                // becomes key "a" with value "b=c". A line without "=" becomes a key with an empty
                // value.
                const size_t equals = line.find('=');
                own.WriteString("FilterTemplate", line.substr(0, equals),
                                equals == std::string::npos ? std::string() : line.substr(equals + 1));
            }
        }
        missingSessionTemplate = aSource.missingSessionTemplate;
        // Matched by name, because the same template may stand at another position in this list.
        // If the name isn't found, the present selection stays.
        const int index = FindText(aSource.coboxFilterTemplate->currentText().toStdString());
        if (index >= 0)
            coboxFilterTemplate->setCurrentIndex(index);
        break;
    }
    }
}
