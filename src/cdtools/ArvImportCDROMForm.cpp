/*
 * Guides the user page by page from choosing a CD drive to choosing what to import. StartUp
 * settles the drive layer and lists the drives; a scan then copies the disc's tracks, offsets and
 * id into members. Disc names sit in info and count only while cdInfo is set; they come from the
 * local database or a CDDB server, and the track list is built from both. Next and Prev ask free
 * functions for the step to take. Accepting leaves the disc open in the loader, which the caller
 * then takes over.
 */
#include "cdtools/ArvImportCDROMForm.h"

#include "cdtools/ArvCDROMDBEditor.h"
#include "cdtools/CddbHttp.h"
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QIntValidator>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The start-up, scan, format and layer delays drive single-shot timers: starting one that is still
// waiting restarts the wait, so a burst of clicks or keystrokes ends in one run.
constexpr int StartUpDelayMs = 500;
constexpr int ScanDelayMs = 1000;
constexpr int FormatDelayMs = 500;
constexpr int LayerDelayMs = 500;
constexpr int DoubleClickDelayMs = 100;
constexpr int ProgressIntervalMs = 1000;
constexpr int CddbOffset = 150;   // sectors of the lead-in that CDDB offsets count
constexpr int MaxVolumeSlider = 100;
constexpr int ErrTextNoAspiCdromNeroLines = 6;

// At most Count characters of a UTF-8 text.
std::string CutCharacters(const std::string& aText, int aCount)
{
    size_t i = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut never splits
    // one. With a count of 2, the bytes 61 C3 A9 62 stop at index 3, before the third character,
    // and 61 C3 A9 is returned. A shorter text comes back whole.
    for (int n = 0; i < aText.size(); ++i)
        if ((static_cast<unsigned char>(aText[i]) & 0xC0) != 0x80 && n++ == aCount)
            break;
    return aText.substr(0, i);
}

// hh:mm:ss of a number of 44.1 kHz frames, the milliseconds taken to the nearest.
QString FramesToTimeText(int64_t aFrames)
{
    // Rounding to milliseconds first keeps a product just below a full second from losing that
    // second. The rest is then dropped: 66150 frames are 1500 ms and show as 00:00:01.
    const auto ms = int64_t(std::nearbyint(double(aFrames) / 44100.0 * 1000.0));
    const int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The CDDB offsets of an open disc's tracks: start sectors with the lead-in added.
std::vector<int> CddbOffsets(const TWavLoadAspiCD& aDisc)
{
    std::vector<int> offsets;
    // A track that starts at sector 0 gets the offset 150.
    for (int i = 0; i < aDisc.GetTrackCount(); ++i)
        offsets.push_back(aDisc.GetTrackInfo(i).StartSector + CddbOffset);
    return offsets;
}

int CddbLeadOut(const TWavLoadAspiCD& aDisc)
{
    // The lead-out is the end of the last track with the lead-in added: a start of 200000 and
    // 15000 sectors give 215150. A disc without tracks gives 0.
    const int last = aDisc.GetTrackCount() - 1;
    return last < 0 ? 0 : aDisc.GetTrackInfo(last).StartSector + aDisc.GetTrackInfo(last).SectorCount + CddbOffset;
}

// Wants the disc open. CountTracks and the closing step in BtnNextClick both take the id from
// here, so the two can be compared.
uint32_t DiscIdOf(const TWavLoadAspiCD& aDisc)
{
    return CddbDiscId(aDisc.GetTrackCount(), CddbOffsets(aDisc), CddbLeadOut(aDisc));
}

QString FromUtf8(const std::string& aText) { return QString::fromStdString(aText); }

QRadioButton* Radio(QWidget* aOwner, const char* aName, const char* aCaption)
{
    return NamedComponent(new QRadioButton(QString::fromLatin1(aCaption), aOwner), aName);
}

}   // namespace

TImportCDROMForm::TImportCDROMForm(QWidget* aOwner, const std::string& aDatabaseFile)
    : QDialog(aOwner), database(aDatabaseFile), config(database.Ini()), loader(std::make_unique<TWavLoadAspiCD>()),
      cddb(new TCDDBhttp(this))
{
    setObjectName(QStringLiteral("ImportCDROMForm"));
    setWindowTitle(QStringLiteral("#Caption"));
    setModal(true);
    // Comes before everything that reads or sets a control, as the ui pointers are filled in here.
    BuildPages();
    startUpTimer = new QTimer(this);
    scanTimer = new QTimer(this);
    formatTimer = new QTimer(this);
    layerTimer = new QTimer(this);
    progressTimer = new QTimer(this);
    // The progress timer is left out because it has to repeat while a request runs.
    for (QTimer* t : {startUpTimer, scanTimer, formatTimer, layerTimer})
        t->setSingleShot(true);
    startUpTimer->setInterval(StartUpDelayMs);
    scanTimer->setInterval(ScanDelayMs);
    formatTimer->setInterval(FormatDelayMs);
    layerTimer->setInterval(LayerDelayMs);
    progressTimer->setInterval(ProgressIntervalMs);

    texts = new TTxtRscAdapter(this, "arvimportcdromform.txr");
    texts->Load();

    // The client's address before any query is the default server. It is kept because the queries
    // overwrite cddb->URL.
    defaultUrl = cddb->URL.toStdString();
    const TImportCDROMSettings s = config.Read(defaultUrl);
    ui.cbAspiNativeNT->setChecked(s.Native);
    ui.edTrackFormat->setText(FromUtf8(s.NameFormat()));
    ui.cbCreateSubDir->setChecked(s.SubDir);
    // The stored value is used as the index, so the order here must match that of
    // TImportCharConversion.
    const std::array<QRadioButton*, 4> conversions{ui.rbConvertNone, ui.rbConvertLower, ui.rbConvertUpper,
                                                   ui.rbConvertFirstUpper};
    conversions[size_t(s.ConvertChar)]->setChecked(true);
    ui.cbIgnoreDiscID->setChecked(s.IgnoreDiscID);
    ui.cbVolumeScale->setChecked(s.VolumeScale);
    ui.pnlVolume->setVisible(s.VolumeScale);
    ui.tbVolume->setValue(s.Volume);
    ui.lblVolume->setText(QStringLiteral("%1%").arg(s.Volume));
    drive = s.Drive;

    // Connected only after the controls have their stored values, so filling them does not run the
    // handlers that write settings or start timers.
    ConnectControls();
    // The first page stands in while the timer waits; the drives are looked for in StartUp, so the
    // constructor returns without touching them.
    ShowPage(pgErrorNoDrives);
    startUpTimer->start();
    resize(600, 460);
}

TImportCDROMForm::~TImportCDROMForm()
{
    // The controls and the CDDB client outlive this object's members while the dialog deletes
    // them: nothing they say on the way out may reach a handler any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TImportCDROMForm::BuildPages()
{
    ui.PageControl = NamedComponent(new QStackedWidget(this), "PageControl");
    // A page's index is the order in which this is called, and the pg constants given to ShowPage
    // must agree with it.
    const auto page = [this](const char* aName) {
        auto* w = NamedComponent(new QWidget(ui.PageControl), aName);
        ui.PageControl->addWidget(w);
        return w;
    };
    const auto label = [](QWidget* aOwner, const char* aName, const char* aCaption) {
        auto* l = NamedComponent(new QLabel(QString::fromLatin1(aCaption), aOwner), aName);
        l->setWordWrap(true);
        return l;
    };
    const auto button = [](QWidget* aOwner, const char* aName, const char* aCaption) {
        return NamedComponent(new QPushButton(QString::fromLatin1(aCaption), aOwner), aName);
    };

    // 0: start-up and error texts
    QWidget* p0 = page("tsErrorNoDrives");
    ui.memoErrorNoDrives = NamedComponent(new QPlainTextEdit(p0), "memoErrorNoDrives");
    ui.memoErrorNoDrives->setReadOnly(true);
    (new QVBoxLayout(p0))->addWidget(ui.memoErrorNoDrives);

    // 1: drives
    QWidget* p1 = page("tsSelectDrive");
    ui.lvDrives = NamedComponent(new QListWidget(p1), "lvDrives");
    ui.lvDrives->setViewMode(QListView::IconMode);
    ui.lvDrives->setIconSize(QSize(48, 48));
    ui.lvDrives->setMovement(QListView::Static);
    ui.lblDriveInfo = label(p1, "lblDriveInfo", "");
    ui.lblDriveInfo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    ui.BtnEject = button(p1, "BtnEject", "#Eject");
    ui.BtnLoad = button(p1, "BtnLoad", "#Load");
    ui.BtnLocalCDDB = button(p1, "BtnLocalCDDB", "#LocalCDDB");
    ui.cbAspiNativeNT = NamedComponent(new QCheckBox(QStringLiteral("#cbAspiNativeNT"), p1), "cbAspiNativeNT");
    auto* g1 = new QGridLayout(p1);
    g1->addWidget(label(p1, "lblCDROMDrives", "#CDROMDrives"), 0, 0, 1, 3);
    g1->addWidget(ui.lvDrives, 1, 0, 1, 3);
    g1->addWidget(ui.lblDriveInfo, 2, 0, 1, 3);
    g1->addWidget(ui.BtnEject, 3, 0);
    g1->addWidget(ui.BtnLoad, 3, 1);
    g1->addWidget(ui.BtnLocalCDDB, 3, 2);
    g1->addWidget(ui.cbAspiNativeNT, 4, 0, 1, 3);
    g1->setRowStretch(2, 1);

    // 2: server
    QWidget* p2 = page("tsServer");
    ui.edServer = NamedComponent(new QLineEdit(p2), "edServer");
    ui.edProxy = NamedComponent(new QLineEdit(p2), "edProxy");
    ui.edPort = NamedComponent(new QLineEdit(p2), "edPort");
    // The validator still lets the field be empty; BtnQueryClick falls back to the default port
    // then.
    ui.edPort->setValidator(new QIntValidator(0, 65535, ui.edPort));
    ui.BtnQuery = button(p2, "BtnQuery", "#DBQuery");
    ui.BtnStop = button(p2, "BtnStop", "#Stop");
    ui.BtnApply = button(p2, "BtnApply", "#Apply");
    // Stays off until a query has brought an answer.
    ui.BtnApply->setEnabled(false);
    ui.BtnServerDefault = button(p2, "BtnServerDefault", "#Default");
    ui.cbIgnoreDiscID = NamedComponent(new QCheckBox(QStringLiteral("#cbIgnoreDiscID"), p2), "cbIgnoreDiscID");
    ui.lbMatches = NamedComponent(new QListWidget(p2), "lbMatches");
    auto* g2 = new QGridLayout(p2);
    g2->addWidget(label(p2, "lblServer", "#Server"), 0, 0);
    g2->addWidget(ui.edServer, 0, 1, 1, 3);
    g2->addWidget(ui.BtnServerDefault, 0, 4);
    g2->addWidget(label(p2, "lblProxy", "#Proxy"), 1, 0);
    g2->addWidget(ui.edProxy, 1, 1);
    g2->addWidget(label(p2, "lblPort", "#Port"), 1, 2);
    g2->addWidget(ui.edPort, 1, 3);
    g2->addWidget(ui.cbIgnoreDiscID, 2, 0, 1, 5);
    g2->addWidget(ui.BtnQuery, 3, 0);
    g2->addWidget(ui.BtnStop, 3, 1);
    g2->addWidget(ui.BtnApply, 3, 4);
    g2->addWidget(ui.lbMatches, 4, 0, 1, 5);
    g2->setRowStretch(4, 1);
    g2->setColumnStretch(1, 1);

    // 3: the entry read
    QWidget* p3 = page("tsResults");
    ui.pnlDiscTitle = label(p3, "pnlDiscTitle", "");
    ui.pnlDiscTitle->setFrameShape(QFrame::Panel);
    ui.memoResult = NamedComponent(new QPlainTextEdit(p3), "memoResult");
    ui.memoResult->setReadOnly(true);
    auto* v3 = new QVBoxLayout(p3);
    v3->addWidget(ui.pnlDiscTitle);
    v3->addWidget(ui.memoResult);

    // 4: name format
    QWidget* p4 = page("tsTrackFormat");
    ui.edTrackFormat = NamedComponent(new QLineEdit(p4), "edTrackFormat");
    ui.BtnFormatDefault = button(p4, "BtnFormatDefault", "#Default");
    auto* gbConvert = NamedComponent(new QGroupBox(QStringLiteral("#ConvertChars"), p4), "gbConvertChars");
    ui.rbConvertNone = Radio(gbConvert, "rbConvertNone", "#rbConvertNone");
    ui.rbConvertLower = Radio(gbConvert, "rbConvertLower", "#rbConvertLower");
    ui.rbConvertUpper = Radio(gbConvert, "rbConvertUpper", "#rbConvertUpper");
    ui.rbConvertFirstUpper = Radio(gbConvert, "rbConvertFirstUpper", "#rbConvertFirstUpper");
    auto* vConvert = new QVBoxLayout(gbConvert);
    for (QRadioButton* rb : {ui.rbConvertNone, ui.rbConvertLower, ui.rbConvertUpper, ui.rbConvertFirstUpper})
        vConvert->addWidget(rb);
    auto* g4 = new QGridLayout(p4);
    g4->addWidget(label(p4, "lblTrackNameFormat", "#TrackNameFormat"), 0, 0, 1, 2);
    g4->addWidget(ui.edTrackFormat, 1, 0);
    g4->addWidget(ui.BtnFormatDefault, 1, 1);
    g4->addWidget(label(p4, "lblTrackNameFormatInfo", "#TrackNameFormatInfo"), 2, 0, 1, 2);
    g4->addWidget(gbConvert, 3, 0, 1, 2);
    g4->setRowStretch(4, 1);

    // 5: track and artist mode
    QWidget* p5 = page("tsSelectMode");
    auto* gbTrackMode = NamedComponent(new QGroupBox(QStringLiteral("#TrackMode"), p5), "gbTrackMode");
    ui.rbOneTrack = Radio(gbTrackMode, "rbOneTrack", "#rbOneTrack");
    ui.rbSelectTracks = Radio(gbTrackMode, "rbSelectTracks", "#rbSelectTracks");
    ui.rbSelectAllTracks = Radio(gbTrackMode, "rbSelectAllTracks", "#rbSelectAllTracks");
    auto* vMode = new QVBoxLayout(gbTrackMode);
    for (QRadioButton* rb : {ui.rbOneTrack, ui.rbSelectTracks, ui.rbSelectAllTracks})
        vMode->addWidget(rb);
    ui.pnlArtist = NamedComponent(new QGroupBox(QStringLiteral("#ArtistMode"), p5), "pnlArtist");
    ui.rbArtistFromTitle = Radio(ui.pnlArtist, "rbArtistFromTitle", "#rbArtistFromTitle");
    ui.rbArtistFromTrack = Radio(ui.pnlArtist, "rbArtistFromTrack", "#rbArtistFromTrack");
    ui.rbArtistAuto = Radio(ui.pnlArtist, "rbArtistAuto", "#rbArtistAuto");
    // The artist choice is not read from the settings, so it starts out as automatic each time.
    ui.rbArtistAuto->setChecked(true);
    auto* vArtist = new QVBoxLayout(ui.pnlArtist);
    for (QRadioButton* rb : {ui.rbArtistFromTitle, ui.rbArtistFromTrack, ui.rbArtistAuto})
        vArtist->addWidget(rb);
    ui.lblModeInfo = label(p5, "lblModeInfo", "");
    auto* v5 = new QVBoxLayout(p5);
    v5->addWidget(gbTrackMode);
    v5->addWidget(ui.pnlArtist);
    v5->addWidget(ui.lblModeInfo);
    v5->addStretch();

    // 6: tracks
    QWidget* p6 = page("tsSelectTrack");
    ui.TrackCheckListBox = NamedComponent(new QListWidget(p6), "TrackCheckListBox");
    auto* v6 = new QVBoxLayout(p6);
    v6->addWidget(label(p6, "lblSelectTracks", "#SelectTracksToImport"));
    v6->addWidget(ui.TrackCheckListBox);

    // 7: output
    QWidget* p7 = page("tsOptions");
    auto* gbOutput = NamedComponent(new QGroupBox(QStringLiteral("#OutputMode"), p7), "gbOutput");
    ui.rbEditMode = Radio(gbOutput, "rbEditMode", "#rbEditMode");
    ui.rbFileMode = Radio(gbOutput, "rbFileMode", "#rbFileMode");
    ui.rbTrackProcessorMode = Radio(gbOutput, "rbTrackProcessorMode", "#rbTrackProcessorMode");
    ui.rbPlaybackMode = Radio(gbOutput, "rbPlaybackMode", "#rbPlaybackMode");
    ui.rbSaveAsOneTrack = Radio(gbOutput, "rbSaveAsOneTrack", "#rbSaveAsOneTrack");
    ui.cbCreateSubDir = NamedComponent(new QCheckBox(QStringLiteral("#cbCreateSubDir"), gbOutput), "cbCreateSubDir");
    ui.edSubDir = NamedComponent(new QLineEdit(gbOutput), "edSubDir");
    // What the file name refuses cannot be typed.
    ui.edSubDir->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\x00-\\x1f\\x7f\"%'*/:;<>?\\\\|]*")), ui.edSubDir));
    auto* vOutput = new QVBoxLayout(gbOutput);
    for (QRadioButton* rb : {ui.rbEditMode, ui.rbFileMode})
        vOutput->addWidget(rb);
    auto* subDir = new QHBoxLayout;
    subDir->addSpacing(20);
    subDir->addWidget(ui.cbCreateSubDir);
    subDir->addWidget(ui.edSubDir, 1);
    vOutput->addLayout(subDir);
    for (QRadioButton* rb : {ui.rbTrackProcessorMode, ui.rbPlaybackMode, ui.rbSaveAsOneTrack})
        vOutput->addWidget(rb);
    ui.cbVolumeScale = NamedComponent(new QCheckBox(QStringLiteral("#cbVolumeScale"), p7), "cbVolumeScale");
    ui.pnlVolume = NamedComponent(new QWidget(p7), "pnlVolume");
    ui.tbVolume = NamedComponent(new QSlider(Qt::Horizontal, ui.pnlVolume), "tbVolume");
    // The slider counts in percent; GetVolumeScale turns it into a factor.
    ui.tbVolume->setRange(0, MaxVolumeSlider);
    ui.lblVolume = NamedComponent(new QLabel(ui.pnlVolume), "lblVolume");
    auto* hVolume = new QHBoxLayout(ui.pnlVolume);
    hVolume->setContentsMargins(0, 0, 0, 0);
    hVolume->addWidget(ui.tbVolume, 1);
    hVolume->addWidget(ui.lblVolume);
    ui.lblOutputInfo = label(p7, "lblOutputInfo", "");
    auto* v7 = new QVBoxLayout(p7);
    v7->addWidget(gbOutput);
    v7->addWidget(ui.cbVolumeScale);
    v7->addWidget(ui.pnlVolume);
    v7->addWidget(ui.lblOutputInfo);
    v7->addStretch();

    ui.BtnPrev = button(this, "BtnPrev", "#Prev");
    ui.BtnNext = button(this, "BtnNext", "#Next");
    ui.BtnNext->setDefault(true);
    ui.BtnCancel = button(this, "BtnCancel", "#Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ui.BtnPrev);
    buttons->addWidget(ui.BtnNext);
    buttons->addWidget(ui.BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ui.PageControl, 1);
    layout->addLayout(buttons);
}

void TImportCDROMForm::ConnectControls()
{
    connect(startUpTimer, &QTimer::timeout, this, &TImportCDROMForm::StartUp);
    connect(scanTimer, &QTimer::timeout, this, &TImportCDROMForm::Scan);
    connect(formatTimer, &QTimer::timeout, this, &TImportCDROMForm::FillTrackList);
    connect(layerTimer, &QTimer::timeout, this, &TImportCDROMForm::ApplyLayerSwitch);
    connect(progressTimer, &QTimer::timeout, this, &TImportCDROMForm::ProgressTick);
    // Queued: the answer may show a box, which must not run inside the network reply's own call
    // (an abort finishes the reply synchronously).
    connect(cddb, &TCDDBhttp::Finished, this, &TImportCDROMForm::CddbFinished, Qt::QueuedConnection);

    connect(ui.BtnNext, &QPushButton::clicked, this, &TImportCDROMForm::BtnNextClick);
    connect(ui.BtnPrev, &QPushButton::clicked, this, &TImportCDROMForm::BtnPrevClick);
    connect(ui.BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(ui.lvDrives, &QListWidget::currentRowChanged, this, &TImportCDROMForm::DriveSelected);
    // The double click takes the same way as Next after a short wait. BtnNextClick checks by
    // itself whether the button is enabled.
    connect(ui.lvDrives, &QListWidget::itemDoubleClicked, this,
            [this] { QTimer::singleShot(DoubleClickDelayMs, this, &TImportCDROMForm::BtnNextClick); });
    connect(ui.BtnEject, &QPushButton::clicked, this, [this] {
        // After the tray has moved, the known tracks no longer count: StartScan forgets them and
        // reads the drive again after its delay.
        loader->EjectDrive(ui.lvDrives->currentRow());
        StartScan(false);
    });
    connect(ui.BtnLoad, &QPushButton::clicked, this, [this] {
        loader->LoadDrive(ui.lvDrives->currentRow());
        StartScan(false);
    });
    connect(ui.BtnLocalCDDB, &QPushButton::clicked, this, &TImportCDROMForm::BtnLocalCDDBClick);
    // clicked comes from the user only, so StartUp can set or clear the box without starting
    // another layer switch.
    connect(ui.cbAspiNativeNT, &QCheckBox::clicked, this, &TImportCDROMForm::cbAspiNativeNTClick);

    connect(ui.BtnQuery, &QPushButton::clicked, this, &TImportCDROMForm::BtnQueryClick);
    connect(ui.BtnStop, &QPushButton::clicked, cddb, &TCDDBhttp::CddbAbort);
    connect(ui.BtnApply, &QPushButton::clicked, this, &TImportCDROMForm::ReadSelectedMatch);
    connect(ui.BtnServerDefault, &QPushButton::clicked, this, &TImportCDROMForm::BtnServerDefaultClick);
    // textEdited leaves out changes made by code, so LoadServerSettings can fill these fields
    // without writing them back one by one.
    for (QLineEdit* edit : {ui.edServer, ui.edProxy, ui.edPort})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            config.WriteServer(ui.edServer->text().trimmed().toStdString(), ui.edProxy->text().trimmed().toStdString(),
                               ui.edPort->text().toInt());
        });
    connect(ui.cbIgnoreDiscID, &QCheckBox::clicked, this, [this](bool aOn) { config.WriteIgnoreDiscID(aOn); });

    // textChanged is wanted here, unlike for the server fields: the Default button sets the text
    // by code, and that too must be stored and shown in the track list.
    connect(ui.edTrackFormat, &QLineEdit::textChanged, this, &TImportCDROMForm::FormatChanged);
    connect(ui.BtnFormatDefault, &QPushButton::clicked, this,
            [this] { ui.edTrackFormat->setText(FromUtf8(std::string(TImportCDROMNameFormat::Default))); });
    for (QRadioButton* rb : {ui.rbConvertNone, ui.rbConvertLower, ui.rbConvertUpper, ui.rbConvertFirstUpper})
        connect(rb, &QRadioButton::clicked, this, &TImportCDROMForm::ConvertModeClick);

    for (QRadioButton* rb : {ui.rbOneTrack, ui.rbSelectTracks, ui.rbSelectAllTracks})
        connect(rb, &QRadioButton::clicked, this, &TImportCDROMForm::TrackModeClick);
    for (QRadioButton* rb : {ui.rbArtistFromTitle, ui.rbArtistFromTrack, ui.rbArtistAuto})
        connect(rb, &QRadioButton::clicked, this, &TImportCDROMForm::ArtistModeClick);
    // This signal also fires for ticks set by code, so FillTrackList and EnterPage block it while
    // they work on the list.
    connect(ui.TrackCheckListBox, &QListWidget::itemChanged, this, &TImportCDROMForm::TrackTicked);

    for (QRadioButton* rb :
         {ui.rbEditMode, ui.rbFileMode, ui.rbTrackProcessorMode, ui.rbPlaybackMode, ui.rbSaveAsOneTrack})
        connect(rb, &QRadioButton::clicked, this, &TImportCDROMForm::OutputModeClick);
    connect(ui.cbCreateSubDir, &QCheckBox::clicked, this, [this](bool aOn) {
        config.WriteSubDir(aOn);
        ShowOutputInfo();
    });
    connect(ui.cbVolumeScale, &QCheckBox::clicked, this, [this](bool aOn) {
        config.WriteVolumeScale(aOn);
        ui.pnlVolume->setVisible(aOn);
    });
    connect(ui.tbVolume, &QSlider::valueChanged, this, &TImportCDROMForm::VolumeChanged);
}

QString TImportCDROMForm::Text(const std::string& aKey) const { return texts->Text(aKey); }

void TImportCDROMForm::ErrorBox(const QString& aText) { QMessageBox::critical(this, windowTitle(), aText); }

// --- start-up and scan ---------------------------------------------------------------------

void TImportCDROMForm::StartUp()
{
    {
        // Clearing the list changes the current row, which would otherwise reach DriveSelected and
        // store -1 as the drive.
        const QSignalBlocker quiet(ui.lvDrives);
        ui.lvDrives->clear();
    }
    QStringList page0{QString(), Text("Initializing"), QString(), Text("PleaseWait")};
    ui.memoErrorNoDrives->setPlainText(page0.join(QLatin1Char('\n')));

    // ApplyLayerSwitch drops the loader before it starts this again.
    if (!loader)
        loader = std::make_unique<TWavLoadAspiCD>();
    const bool nativeWanted = ui.cbAspiNativeNT->isChecked();
    TWavLoadAspiCD::SetASPINativeNTLib(nativeWanted);
    layerAvailable = TWavLoadAspiCD::AspiAvailable();
    QStringList notes;
    // The layer asked for is not always the one in use. If the native one is active although the
    // box is clear, the box is ticked; if the native one was asked for but is not available, the
    // other is set and tested instead. Both cases leave a note for the user.
    if (!nativeWanted && layerAvailable && TWavLoadAspiCD::ASPINativeNTLib()) {
        notes << Text("ErrAspiDLLUseNative");
        ui.cbAspiNativeNT->setChecked(true);
    } else if (nativeWanted && !layerAvailable) {
        notes << Text("ErrAspiNativeNT");
        ui.cbAspiNativeNT->setChecked(false);
        TWavLoadAspiCD::SetASPINativeNTLib(false);
        layerAvailable = TWavLoadAspiCD::AspiAvailable();
    }
    const int driveCount = layerAvailable ? loader->GetDriveCount() : 0;
    // The stored drive may no longer exist: with two drives, a stored 2 or -1 falls back to 0.
    const bool driveReset = driveCount > 0 && (drive < 0 || drive >= driveCount);
    if (driveCount > 0) {
        {
            // Selecting a row here would run DriveSelected, which stores the drive and scans at
            // once, before start-up has finished.
            const QSignalBlocker quiet(ui.lvDrives);
            for (int i = 0; i < driveCount; ++i)
                new QListWidgetItem(style()->standardIcon(QStyle::SP_DriveCDIcon),
                                    QStringLiteral("CD%1 %2").arg(i + 1).arg(FromUtf8(loader->GetDriveName(i))),
                                    ui.lvDrives);
            if (driveReset)
                drive = 0;
            ui.lvDrives->setCurrentRow(drive);
        }
        ui.BtnEject->setEnabled(true);
        ui.BtnLoad->setEnabled(true);
        // With a note to read, the first page stays up and shows it instead of giving way to the
        // drive list.
        if (notes.isEmpty()) {
            ShowPage(pgSelectDrive);
            ui.lvDrives->setFocus();
        } else
            ui.memoErrorNoDrives->setPlainText(notes.join(QLatin1Char('\n')));
    } else {
        ui.BtnEject->setEnabled(false);
        ui.BtnLoad->setEnabled(false);
        notes << Text("ErrTextNoDrivesFound") << QString() << Text("ErrTextProblem");
        if (layerAvailable)
            notes << Text("ErrTextNoASPICDROM");
        else
            notes << Text("ErrTextNoASPIDLL1") << QString() << Text("ErrTextNoASPIDLL2") << QString()
                  << Text("ErrTextNoASPIDLL3");
        notes << Text("ErrTextNoASPICDROMNERO");
        for (int i = 1; i <= ErrTextNoAspiCdromNeroLines; ++i)
            notes << Text("ErrTextNoASPICDROMNERO" + std::to_string(i));
        ui.memoErrorNoDrives->setPlainText(notes.join(QLatin1Char('\n')));
        ShowPage(pgErrorNoDrives);
        ui.BtnNext->setEnabled(true);
        ui.BtnPrev->setEnabled(false);
    }
    // Makes the next CountTracks read the disc instead of returning an earlier count.
    trackCount = -1;
    // Ends by calling config.SetWriting(true); the settings written below rely on coming after it.
    LoadServerSettings();
    // What start-up itself settled is kept even on the first run, before any control changed.
    if (ui.cbAspiNativeNT->isChecked() != nativeWanted)
        config.WriteNative(ui.cbAspiNativeNT->isChecked());
    if (driveReset)
        config.WriteDrive(drive);
    // On the drive page ShowPage has already begun this wait, and a second start only restarts it,
    // so one scan follows. When notes keep the first page up, this call is the one that gets the
    // scan going.
    if (driveCount > 0)
        StartScan(false);
}

void TImportCDROMForm::LoadServerSettings()
{
    // Runs before the read, so that after BtnServerDefaultClick has deleted the server settings
    // the fields are filled from fresh defaults.
    config.SeedServerSettings(defaultUrl);
    const TImportCDROMSettings s = config.Read(defaultUrl);
    ui.edServer->setText(FromUtf8(s.URL));
    ui.edProxy->setText(FromUtf8(s.Proxy));
    ui.edPort->setText(QString::number(s.Port));
    // The stored mode is the index, so the order must match TImportTrackMode.
    const std::array<QRadioButton*, 3> modes{ui.rbOneTrack, ui.rbSelectTracks, ui.rbSelectAllTracks};
    modes[size_t(s.Mode)]->setChecked(true);
    // Indexed by the stored output mode, so saving as one track stands before playback here,
    // although the page lists them the other way round.
    const std::array<QRadioButton*, 5> outputs{ui.rbEditMode, ui.rbFileMode, ui.rbTrackProcessorMode,
                                               ui.rbSaveAsOneTrack, ui.rbPlaybackMode};
    outputs[size_t(s.Output)]->setChecked(true);
    config.SetWriting(true);
}

// Forgets the known disc and holds both navigation buttons until the scan ends in ShowDriveInfo,
// which sets them again. Changes that need time, such as a moving tray, use the delay; a second
// call during it restarts the wait.
void TImportCDROMForm::StartScan(bool aAtOnce)
{
    ui.lblDriveInfo->setText(Text("ScanningCDROM"));
    ui.BtnNext->setEnabled(false);
    ui.BtnPrev->setEnabled(false);
    trackCount = -1;
    discId = 0;
    if (aAtOnce)
        Scan();
    else
        scanTimer->start();
}

// The loader opens a drive by the caption StartUp gave its line, for example CD1 followed by the
// drive's name.
std::string TImportCDROMForm::DriveCaption() const
{
    const QListWidgetItem* item = ui.lvDrives->currentItem();
    return item ? item->text().toStdString() : std::string();
}

int TImportCDROMForm::CountTracks()
{
    // A count of 0 or more is a kept result and is returned without touching the drive. Callers
    // that need a fresh reading set trackCount to -1 first.
    if (trackCount >= 0 || !loader)
        return trackCount;
    tracks.clear();
    // When the disc cannot be opened the count stays at -1 and the track list stays empty; callers
    // test for a count above 0, so this is handled like a disc without tracks.
    if (!loader->Open(DriveCaption()))
        return trackCount;
    trackCount = loader->GetTrackCount();
    for (int i = 0; i < trackCount; ++i)
        tracks.push_back(loader->GetTrackInfo(i));
    // Everything that depends on the open disc is copied before Close, so a later query can send
    // these values without opening the drive again.
    offsets = CddbOffsets(*loader);
    leadOut = CddbLeadOut(*loader);
    discId = DiscIdOf(*loader);
    loader->Close();
    return trackCount;
}

void TImportCDROMForm::Scan()
{
    // A scan run at once makes a waiting one needless.
    scanTimer->stop();
    if (CountTracks() > 0) {
        ticksFresh = true;
        // Has to come first: the album title and the track names below are made from info and
        // cdInfo.
        LoadLocalEntry();
        ui.edSubDir->setText(FromUtf8(CleanFileName(GetAlbumTitle())));
        FillTrackList();
    } else {
        // Without tracks there are no disc names either, and the album getters then return empty
        // values.
        cdInfo = false;
        ui.TrackCheckListBox->clear();
    }
    ShowDriveInfo();
}

void TImportCDROMForm::LoadLocalEntry()
{
    // An id of 0 means that no disc was read and is not looked up.
    const std::optional<TCDROMDBEntry> entry = discId ? database.Entry(discId) : std::nullopt;
    cdInfo = entry.has_value();
    localGenre.clear();
    if (!entry)
        return;
    // The conversion works on a copy; the database keeps the text as stored. It is done before the
    // cut, so the limit holds for the converted text.
    const auto convert = [conversion = Conversion()](const std::string& aText) {
        return CutCharacters(ConvertChars(aText, conversion), TCDDBhttpInfo::MaxText);
    };
    // Empties what an earlier server read may have left, so that two discs' data do not mix.
    info.Clear();
    info.DTitle = convert(entry->DTitle);
    info.Extd = convert(entry->Extd);
    for (size_t i = 0; i < info.TrackTitles.size(); ++i)
        info.TrackTitles[i] = convert(entry->TrackTitles[i]);
    localGenre = entry->Genre;
}

void TImportCDROMForm::ShowDriveInfo()
{
    QStringList lines{QStringLiteral("ASPI Interface: ") + FromUtf8(TWavLoadAspiCD::GetAspiLayerName()), QString()};
    if (ui.lvDrives->currentItem())
        lines << QStringLiteral("CDROM: ") + ui.lvDrives->currentItem()->text();
    const auto value = [this](const char* aKey, const QString& aValue) { return Text(aKey) + " = " + aValue; };
    // Covers both -1, a disc that could not be opened, and 0, a disc without tracks. The drive's
    // icon turns into a warning until a later scan finds tracks.
    if (trackCount <= 0) {
        lines << Text("ErrNoTracksFound");
        if (QListWidgetItem* item = ui.lvDrives->currentItem())
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    } else {
        if (QListWidgetItem* item = ui.lvDrives->currentItem())
            item->setIcon(style()->standardIcon(QStyle::SP_DriveCDIcon));
        if (cdInfo) {
            lines << value("CDTitle", FromUtf8(info.DTitle)) << QString();
            // The title from the local database takes the place of the matches listed before.
            ui.lbMatches->clear();
            ui.lbMatches->addItem(FromUtf8(info.DTitle));
        }
        // 75 sectors make a second, and the lead-out includes the 150 sectors of lead-in. A
        // lead-out of 215150 gives 2868 seconds and shows as 47:48; minutes are not turned into
        // hours.
        const int seconds = int(int64_t(leadOut) * 1000 / 75 / 1000);
        lines << value("Length", QStringLiteral("%1:%2")
                                     .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                     .arg(seconds % 60, 2, 10, QLatin1Char('0')))
              << value("Tracks", QString::number(trackCount)) << value("Ident", FromUtf8(CddbDiscIdText(discId)));
        if (cdInfo) {
            if (!info.Extd.empty())
                lines << value("ExtdInfo", FromUtf8(info.Extd));
            if (!localGenre.empty())
                lines << value("Genre", FromUtf8(localGenre));
        } else
            lines << QString() << Text("NotFoundInLocalCDDB");
    }
    ui.lblDriveInfo->setText(lines.join(QLatin1Char('\n')));
    // Order matters: UpdateNavigation turns Next on again after StartScan, and TrackTicked may
    // then turn it off on the pages that need a ticked track.
    UpdateNavigation();
    TrackTicked();
}

void TImportCDROMForm::FillTrackList()
{
    // Each tick set below would otherwise call TrackTicked while the list is half built.
    const QSignalBlocker quiet(ui.TrackCheckListBox);
    std::vector<bool> ticked;
    for (int i = 0; i < ui.TrackCheckListBox->count(); ++i)
        ticked.push_back(ui.TrackCheckListBox->item(i)->checkState() == Qt::Checked);
    ui.TrackCheckListBox->clear();
    // The list is also rebuilt when only the names change, so ticks are carried over by position
    // as long as the number of tracks is the same. Going from 12 tracks to 10 clears them all. For
    // a new disc of equal length, ticksFresh makes EnterPage set them anew.
    const bool sameList = ticked.size() == tracks.size();
    for (size_t i = 0; i < tracks.size(); ++i) {
        const TAspiCDTrackInfo& t = tracks[i];
        auto* item = new QListWidgetItem(FramesToTimeText(t.StartFrame) + "   " + FramesToTimeText(t.FrameCount) +
                                             "   " + FromUtf8(GetTrackFileName(int(i))),
                                         ui.TrackCheckListBox);
        // A data track is shown for the disc's order but holds no sound to import.
        item->setFlags(t.Data ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(sameList && ticked[i] && !t.Data ? Qt::Checked : Qt::Unchecked);
    }
}

// --- navigation ------------------------------------------------------------------------------

TImportCDROMFlowState TImportCDROMForm::FlowState() const
{
    // Filled by position, so the order must follow the members of TImportCDROMFlowState.
    return {ui.PageControl->currentIndex(), requestRunning, trackCount, matches, ui.rbOneTrack->isChecked()};
}

void TImportCDROMForm::BtnNextClick()
{
    // A double click on a drive gets here without the button, so the button's state has to be
    // checked.
    if (!ui.BtnNext->isEnabled())
        return;
    // The disc may have been changed since the last scan, so it is read again before the next step
    // is chosen from the track count.
    if (ui.PageControl->currentIndex() == pgSelectDrive && !requestRunning) {
        trackCount = -1;
        Scan();
    }
    const TImportCDROMStep step = ImportCDROMNext(FlowState());
    switch (step.Kind) {
    case TImportCDROMStep::TKind::Stay:
        return;
    case TImportCDROMStep::TKind::NoTracks:
        ErrorBox(Text("ErrNoTracksFound"));
        return;
    case TImportCDROMStep::TKind::ReadMatch:
        ReadSelectedMatch();
        return;
    case TImportCDROMStep::TKind::Close:
        // When the disc opens and is still the same, it is left open on purpose: the caller gets
        // it with the loader through TakeWavLoad. A drive that cannot be opened ends the dialog as
        // cancelled.
        if (!loader || !loader->Open(DriveCaption()))
            reject();
        else if (DiscIdOf(*loader) != discId) {
            // Another disc went in since the tracks were listed: their names and ticks are not
            // this disc's.
            loader->Close();
            ErrorBox(Text("ErrDiscChanged"));
            ShowPage(pgSelectDrive);
            // ShowPage may have begun a delayed scan; this one runs at once and stops that timer.
            StartScan(true);
        } else
            accept();
        return;
    case TImportCDROMStep::TKind::Go:
        ShowPage(step.Page);
        return;
    }
}

void TImportCDROMForm::BtnPrevClick()
{
    const TImportCDROMStep step = ImportCDROMPrev(FlowState());
    if (step.Kind == TImportCDROMStep::TKind::Go)
        ShowPage(step.Page);
}

// The page is switched first because what follows reads the current index. EnterPage comes last,
// since it may turn off buttons that UpdateNavigation has just turned on.
void TImportCDROMForm::ShowPage(int aPage)
{
    ui.PageControl->setCurrentIndex(aPage);
    UpdateNavigation();
    EnterPage(aPage);
}

void TImportCDROMForm::UpdateNavigation()
{
    const int page = ui.PageControl->currentIndex();
    ui.BtnPrev->setEnabled(!requestRunning && ImportCDROMPrevOffered(page));
    ui.BtnNext->setText(Text(page == pgOptions ? "Ok" : "Next"));
    // Looks at the running request only. Whether a track is ticked is TrackTicked's concern, which
    // therefore has to run after this.
    ui.BtnNext->setEnabled(!requestRunning);
}

void TImportCDROMForm::EnterPage(int aPage)
{
    switch (aPage) {
    case pgSelectDrive:
        // Without a drive layer there is nothing to scan.
        if (layerAvailable)
            StartScan(false);
        break;
    case pgSelectMode:
        ShowModeInfo();
        break;
    case pgSelectTrack:
        // The starting ticks are set once per disc or mode change: all tracks for the whole list,
        // none for a selection. Leaving the page and coming back then keeps what the user ticked.
        if (ticksFresh && (ui.rbSelectAllTracks->isChecked() || ui.rbSelectTracks->isChecked())) {
            const QSignalBlocker quiet(ui.TrackCheckListBox);
            for (int i = 0; i < ui.TrackCheckListBox->count(); ++i) {
                QListWidgetItem* item = ui.TrackCheckListBox->item(i);
                // Data tracks cannot be ticked by the user and are passed over here too.
                if (item->flags() & Qt::ItemIsUserCheckable)
                    item->setCheckState(ui.rbSelectAllTracks->isChecked() ? Qt::Checked : Qt::Unchecked);
            }
            ticksFresh = false;
        }
        TrackTicked();
        break;
    case pgOptions: {
        const bool one = ui.rbOneTrack->isChecked();
        // Separate files make sense only for single tracks; playback and saving as one track only
        // for the whole disc.
        ui.rbFileMode->setVisible(!one);
        ui.rbPlaybackMode->setVisible(one);
        ui.rbSaveAsOneTrack->setVisible(one);
        // The chosen output may be one that was just hidden. With separate files chosen and the
        // whole disc wanted, saving as one track is taken. setChecked does not emit clicked, so
        // the stored choice is not overwritten.
        if (one && !(ui.rbEditMode->isChecked() || ui.rbTrackProcessorMode->isChecked() ||
                     ui.rbPlaybackMode->isChecked() || ui.rbSaveAsOneTrack->isChecked()))
            ui.rbSaveAsOneTrack->setChecked(true);
        if (!one && !(ui.rbEditMode->isChecked() || ui.rbTrackProcessorMode->isChecked() || ui.rbFileMode->isChecked()))
            ui.rbFileMode->setChecked(true);
        ShowOutputInfo();
        TrackTicked();
        break;
    }
    default:
        break;
    }
}

// --- CDDB --------------------------------------------------------------------------------------

void TImportCDROMForm::SetRequestRunning(bool aRunning)
{
    // Query, Next, Prev, Cancel and Apply are off while a request runs, and done() refuses to
    // close. Stop is left enabled, so the user can still end the wait.
    requestRunning = aRunning;
    for (QPushButton* b : {ui.BtnQuery, ui.BtnNext, ui.BtnCancel})
        b->setEnabled(!aRunning);
    if (aRunning) {
        ui.BtnPrev->setEnabled(false);
        ui.BtnApply->setEnabled(false);
        progressSeconds = 0;
        // Shows the first line at once instead of after a second. It picks the page by
        // progressOfRead, so callers must set that before calling this.
        ProgressTick();
        progressTimer->start();
    } else {
        progressTimer->stop();
        // Prev and Next go back to what the current page allows, and not simply to enabled.
        UpdateNavigation();
    }
}

void TImportCDROMForm::ProgressTick()
{
    // Counts seconds against the time limit: with a Timeout of 30000 the numbers run 0 of 30, 1 of
    // 30 and so on.
    const QString line = Text("PleaseWait") + " " + QString::number(progressSeconds++) + " " + Text("of") + " " +
                         QString::number(cddb->Timeout / 1000);
    if (progressOfRead)
        ui.memoResult->setPlainText(QStringLiteral("\n") + line);
    else {
        ui.lbMatches->clear();
        ui.lbMatches->addItems({QStringLiteral("..."), line});
    }
}

void TImportCDROMForm::BtnQueryClick()
{
    if (requestRunning)
        return;
    // The disc is read again, so that the query carries the offsets of the one in the drive now.
    trackCount = -1;
    if (CountTracks() <= 0)
        return;
    // The former names are dropped only once the disc has proved readable.
    cdInfo = false;
    matches = false;
    ui.memoResult->clear();
    ui.pnlDiscTitle->clear();
    ui.lbMatches->clear();
    ui.lbMatches->addItems({QStringLiteral("..."), Text("PleaseWait")});
    cddb->URL = ui.edServer->text().trimmed();
    cddb->Proxy = ui.edProxy->text().trimmed();
    bool number = false;
    const int port = ui.edPort->text().toInt(&number);
    // An empty port field does not convert to a number and gives the default port.
    cddb->ProxyPort = number ? port : TImportCDROMSettings().Port;
    progressOfRead = false;
    SetRequestRunning(true);
    // When the request cannot be started, the handler is called directly; otherwise the buttons
    // would stay off and the progress timer would run on.
    if (!cddb->CddbQuery(trackCount, offsets, ui.cbIgnoreDiscID->isChecked(), leadOut))
        CddbFinished(false);
}

void TImportCDROMForm::CddbFinished(bool aReceived)
{
    // One signal serves both kinds of request, and progressOfRead tells which one was running, so
    // it must keep its value until the answer is handled.
    if (progressOfRead)
        ReadFinished(aReceived);
    else
        QueryFinished(aReceived);
}

void TImportCDROMForm::QueryFinished(bool aReceived)
{
    // Comes before the list is filled and before any box is shown, so the progress timer can no
    // longer write over them.
    SetRequestRunning(false);
    ui.lbMatches->clear();
    ui.BtnApply->setEnabled(aReceived);
    if (aReceived) {
        for (const std::string& item : cddb->Items())
            ui.lbMatches->addItem(FromUtf8(item));
        // An answer without items leaves matches false, so the next step does not count on a match
        // to read.
        if (ui.lbMatches->count() > 0) {
            ui.lbMatches->setCurrentRow(0);
            matches = true;
        }
    } else {
        ui.lbMatches->addItem(Text("ErrFreeDBQuery"));
        ErrorBox(Text("ErrFreeDBQuery"));
    }
}

void TImportCDROMForm::ReadSelectedMatch()
{
    if (requestRunning || !ui.lbMatches->currentItem())
        return;
    // A match line begins with the category and the disc id, followed by the title. From the line
    // rock 940aac0c Some Title, rock and 940aac0c go to the server.
    const QStringList words =
        ui.lbMatches->currentItem()->text().trimmed().split(QRegularExpression(QStringLiteral("[ \\t]+")));
    // Lines such as the three dots shown while waiting have no id and are ignored.
    if (words.size() < 2)
        return;
    // Must precede SetRequestRunning: ShowPage sets the buttons as if no request were running, and
    // they are turned off afterwards.
    ShowPage(pgResults);
    cdInfo = false;
    ui.pnlDiscTitle->clear();
    ui.memoResult->setPlainText(QStringLiteral("\n") + Text("PleaseWait"));
    cddb->URL = ui.edServer->text().trimmed();
    cddb->Proxy = ui.edProxy->text().trimmed();
    progressOfRead = true;
    SetRequestRunning(true);
    // Becomes the genre in StoreReadEntry. The answer arrives through a queued signal, so the
    // category is set before ReadFinished can use it.
    readCategory = words[0];
    if (!cddb->CddbRead(words[0], words[1]))
        CddbFinished(false);
}

void TImportCDROMForm::ReadFinished(bool aReceived)
{
    SetRequestRunning(false);
    progressOfRead = false;
    if (!aReceived) {
        // cdInfo was cleared when the read began, so after a failure the import goes on without
        // disc names.
        ui.memoResult->setPlainText(Text("ErrFreeDBRead"));
        ErrorBox(Text("ErrFreeDBRead"));
        return;
    }
    info = cddb->Info();
    cdInfo = true;
    // This match has been read; the next successful query turns the button on again.
    ui.BtnApply->setEnabled(false);
    ui.pnlDiscTitle->setText(FromUtf8(info.DTitle));
    QStringList memo{FromUtf8(info.DTitle), FromUtf8(info.Extd), QString()};
    // The numbers count from 0, as the TTITLE fields of a CDDB entry do, and empty titles are left
    // out.
    for (size_t n = 0; n < info.TrackTitles.size(); ++n)
        if (!info.TrackTitles[n].empty())
            memo << QString::number(n) + " " + FromUtf8(info.TrackTitles[n]);
    memo << QString() << QString() << QStringLiteral("Comments:");
    for (const std::string& comment : info.Comments)
        if (!comment.empty())
            memo << FromUtf8(comment);
    ui.memoResult->setPlainText(memo.join(QLatin1Char('\n')));
    ui.memoResult->moveCursor(QTextCursor::Start);
    // Whatever the user answers there about overwriting, the names just read stay in info and are
    // used for this import.
    StoreReadEntry();
    ticksFresh = true;
    ui.edSubDir->setText(FromUtf8(CleanFileName(GetAlbumTitle())));
    FillTrackList();
}

void TImportCDROMForm::StoreReadEntry()
{
    // Stored under the id of the disc in the drive: a match found with the fixed id, or the
    // entry of a similar disc, names this disc from now on.
    if (discId == 0)
        return;
    // An entry that already exists is replaced only after a Yes.
    if (const std::optional<TCDROMDBEntry> stored = database.Entry(discId)) {
        const QString question = Text("CDIdentExists") + "\n\n" + FromUtf8(CddbDiscIdText(discId)) + "\n" +
                                 FromUtf8(stored->DTitle) + "\n\n" + Text("CDIdentExistsQueryOverwrite");
        if (QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return;
    }
    TCDROMDBEntry entry;
    entry.DTitle = info.DTitle;
    entry.TrackTitles = info.TrackTitles;
    entry.Extd = info.Extd;
    entry.Genre = readCategory.toStdString();
    // A failed write is only reported: the import can go on with the names in memory.
    if (!database.WriteEntry(discId, entry))
        ShowSettingsNotWritten(this, windowTitle(), database.FileName());
}

// --- controls --------------------------------------------------------------------------------

void TImportCDROMForm::DriveSelected()
{
    // Names, matches and ticks belong to the disc in the former drive, so they are dropped before
    // the new drive is scanned.
    drive = ui.lvDrives->currentRow();
    ui.lbMatches->clear();
    ui.memoResult->clear();
    cdInfo = false;
    matches = false;
    ticksFresh = true;
    config.WriteDrive(drive);
    StartScan(true);
}

// The box is read when the wait is over, so after two quick clicks only its final state is
// applied.
void TImportCDROMForm::cbAspiNativeNTClick() { layerTimer->start(); }

void TImportCDROMForm::ApplyLayerSwitch()
{
    const bool native = ui.cbAspiNativeNT->isChecked();
    config.WriteNative(native);
    TWavLoadAspiCD::SetASPINativeNTLib(native);
    // The loader was in use with the former layer. It is dropped and the waiting scan stopped, so
    // nothing reads a drive until StartUp has made a new one.
    loader.reset();
    scanTimer->stop();
    ShowPage(pgErrorNoDrives);
    startUpTimer->start();
}

void TImportCDROMForm::BtnLocalCDDBClick()
{
    // The editor works on this window's own database object, so the next scan finds what was
    // changed there.
    TCDROMDBEditorForm editor(this, database);
    editor.CurrentDiscId = discId;
    // The count is -1 when no disc could be read; the editor gets 0 then.
    editor.CurrentTrackCount = std::max(trackCount, 0);
    editor.exec();
    if (editor.Modified())
        StartScan(true);
}

void TImportCDROMForm::BtnServerDefaultClick()
{
    config.DeleteServerSettings();
    LoadServerSettings();
}

void TImportCDROMForm::TrackModeClick()
{
    // The ticks that suit the new mode are set when the track page is next entered.
    ticksFresh = true;
    config.WriteMode(TrackMode());
    ShowModeInfo();
}

void TImportCDROMForm::ShowModeInfo()
{
    const bool one = ui.rbOneTrack->isChecked();
    // Choosing where the artist comes from matters for single tracks only.
    ui.pnlArtist->setVisible(!one);
    ui.lblModeInfo->setText(Text(one                              ? "OneTrackInfo"
                                 : ui.rbSelectTracks->isChecked() ? "SelectTracksInfo"
                                                                  : "SelectAllTracksInfo"));
}

// The track names are rebuilt after a short wait, and the choice is not stored.
void TImportCDROMForm::ArtistModeClick() { formatTimer->start(); }

TImportCharConversion TImportCDROMForm::Conversion() const
{
    return ui.rbConvertNone->isChecked()    ? TImportCharConversion::None
           : ui.rbConvertLower->isChecked() ? TImportCharConversion::Lower
           : ui.rbConvertUpper->isChecked() ? TImportCharConversion::Upper
                                            : TImportCharConversion::FirstUpper;
}

void TImportCDROMForm::ConvertModeClick()
{
    const TImportCharConversion conversion = Conversion();
    config.WriteConvertChar(conversion);
    ui.edSubDir->setText(FromUtf8(ConvertChars(ui.edSubDir->text().toStdString(), conversion)));
    // Reads the local entry again, because info holds text that is already converted: once a title
    // is in capitals, its former spelling can be had only from the database.
    StartScan(true);
}

void TImportCDROMForm::FormatChanged()
{
    // Each keystroke is stored, but the track list is rebuilt only when typing has paused for half
    // a second.
    config.WriteFormat(ui.edTrackFormat->text().toStdString());
    formatTimer->start();
}

void TImportCDROMForm::OutputModeClick()
{
    config.WriteOutput(OutputMode());
    ShowOutputInfo();
}

void TImportCDROMForm::ShowOutputInfo()
{
    const bool file = ui.rbFileMode->isChecked() && !ui.rbOneTrack->isChecked();
    ui.cbCreateSubDir->setVisible(!ui.rbOneTrack->isChecked() && file);
    // isVisible is true only when the page itself is on show, so this must run after the page was
    // switched, as ShowPage does.
    ui.edSubDir->setVisible(ui.cbCreateSubDir->isVisible() && ui.cbCreateSubDir->isChecked());
    ui.lblOutputInfo->setText(ui.rbOneTrack->isChecked()             ? QString()
                              : file                                 ? Text("FileModeInfo")
                              : ui.rbTrackProcessorMode->isChecked() ? Text("TrackProcessorModeInfo")
                                                                     : Text("EditModeInfo"));
}

void TImportCDROMForm::VolumeChanged()
{
    ui.lblVolume->setText(QStringLiteral("%1%").arg(ui.tbVolume->value()));
    config.WriteVolume(ui.tbVolume->value());
}

void TImportCDROMForm::TrackTicked()
{
    const int page = ui.PageControl->currentIndex();
    // On the other pages the state of Next is not decided by ticks, and during a request it has to
    // stay off.
    if (requestRunning || (page != pgSelectTrack && page != pgOptions))
        return;
    // The whole disc needs no ticked track.
    ui.BtnNext->setEnabled((page == pgOptions && ui.rbOneTrack->isChecked()) || !TickedTracks().empty());
}

// --- closing and results ------------------------------------------------------------------

void TImportCDROMForm::done(int aResult)
{
    // Escape and the window's close button come here as well, so a running request keeps the
    // dialog open until it ends or is stopped.
    if (requestRunning)
        return;
    config.SetWriting(false);
    // A timer firing later could open and close the disc in Scan, or drop the loader in
    // ApplyLayerSwitch, after accepting has left both ready for the caller.
    for (QTimer* t : {startUpTimer, scanTimer, formatTimer, layerTimer, progressTimer})
        t->stop();
    if (loader)
        loader->SetVolume(float(GetVolumeScale()));
    // Runs on cancel too, so entries and settings changed in the dialog are kept either way. A
    // failure is reported but does not stop the closing.
    if (!database.Ini().UpdateFile())
        ShowSettingsNotWritten(this, windowTitle(), database.FileName());
    QDialog::done(aResult);
}

// Passes ownership to the caller and leaves this object without a loader, so a second call gives
// null. After accepting, the disc is open and its volume has been set by done().
std::unique_ptr<TWavLoadAspiCD> TImportCDROMForm::TakeWavLoad() { return std::move(loader); }

TImportTrackMode TImportCDROMForm::TrackMode() const
{
    return ui.rbOneTrack->isChecked()       ? TImportTrackMode::OneTrack
           : ui.rbSelectTracks->isChecked() ? TImportTrackMode::SelectTracks
                                            : TImportTrackMode::AllTracks;
}

// Edit is also the answer when no button is checked.
TImportOutputMode TImportCDROMForm::OutputMode() const
{
    return ui.rbFileMode->isChecked()             ? TImportOutputMode::File
           : ui.rbTrackProcessorMode->isChecked() ? TImportOutputMode::TrackProcessor
           : ui.rbSaveAsOneTrack->isChecked()     ? TImportOutputMode::SaveAsOneTrack
           : ui.rbPlaybackMode->isChecked()       ? TImportOutputMode::Playback
                                                  : TImportOutputMode::Edit;
}

// The indexes count from 0 and are those of tracks as well, because FillTrackList adds a line for
// each track, data tracks included.
std::vector<int> TImportCDROMForm::TickedTracks() const
{
    std::vector<int> ticked;
    for (int i = 0; i < ui.TrackCheckListBox->count(); ++i)
        if (ui.TrackCheckListBox->item(i)->checkState() == Qt::Checked)
            ticked.push_back(i);
    return ticked;
}

// Read from the controls on each call, so the list shown and the names handed out later follow the
// same format.
TImportCDROMNameFormat TImportCDROMForm::NameFormat() const
{
    TImportCDROMNameFormat format;
    format.Format = ui.edTrackFormat->text().toStdString();
    format.ArtistMode = ui.rbArtistFromTitle->isChecked()   ? TImportArtistMode::FromTitle
                        : ui.rbArtistFromTrack->isChecked() ? TImportArtistMode::FromTrack
                                                            : TImportArtistMode::Auto;
    return format;
}

std::string TImportCDROMForm::GetTrackFileName(int aTrack) const
{
    // The leading colons pick the free function; without them the name would be looked up as this
    // member.
    return ::GetTrackFileName(NameFormat(), Names(), aTrack);
}

std::string TImportCDROMForm::GetTrackTitle(int aTrack) const { return ::GetTrackTitle(NameFormat(), Names(), aTrack); }

// cdInfo has to be asked first: when it is cleared, info may still hold the names of an earlier
// disc.
std::string TImportCDROMForm::GetAlbumTitle() const
{
    return cdInfo ? SplitDiscTitle(info.DTitle).Title : std::string();
}

std::string TImportCDROMForm::GetAlbumArtist() const
{
    return cdInfo ? SplitDiscTitle(info.DTitle).Artist : std::string();
}

std::string TImportCDROMForm::GetExtendedData() const { return cdInfo ? info.Extd : std::string(); }

// Gives 0 while no disc names are known.
int TImportCDROMForm::GetYear() const { return cdInfo ? CddbGetYear(info) : 0; }

std::string TImportCDROMForm::GetSubDirectory() const
{
    if (!ui.cbCreateSubDir->isChecked())
        return {};
    // Text set by code passes by the field's validator, so the name is cleaned here again and then
    // cut to length. My Album becomes My Album/, while an empty name gives no directory at all, as
    // a lone slash would mean the root.
    const std::string name = CutFileName(CleanFileName(ui.edSubDir->text().trimmed().toStdString()));
    return name.empty() ? std::string() : name + "/";
}

double TImportCDROMForm::GetVolumeScale() const
{
    // A slider at 80 gives 0.8; with the box clear the factor is 1.0, whatever the slider says.
    return ui.cbVolumeScale->isChecked() ? ui.tbVolume->value() / 100.0 : 1.0;
}
