#pragma once
// The wizard behind the command that opens an audio CD: it finds the drives, reads the disc in the
// chosen one, names the disc and its tracks from the local CD database or a CDDB server, lets the
// user shape the names, tick the tracks and choose what becomes of them. Accepted, it leaves its
// loader open on the chosen drive, and the getters below tell the caller what to import and how
// to name it. Every setting lives in [Config] of "cddb.ini".
#include "cdtools/ArvImportCDROMFormConfig.h"
#include "cdtools/ArvImportCDROMFormNaming.h"
#include "cdtools/ArvImportCDROMFormPages.h"
#include "cdtools/CDROMDatabase.h"
#include "cdtools/CddbHttpInfo.h"
#include "cdtools/WavLoadAspiCD.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTimer;
class QWidget;
class TCDDBhttp;
class TTxtRscAdapter;

// The components of the CD import wizard, named as in its layout: the wizard creates them, with
// itself or one of them as their Qt parent, and reaches them as ui.Name.
struct TImportCDROMComponents {
    QStackedWidget* PageControl = nullptr;
    QPlainTextEdit* memoErrorNoDrives = nullptr;   // page 0
    QListWidget* lvDrives = nullptr;               // page 1
    QLabel* lblDriveInfo = nullptr;
    QPushButton* BtnEject = nullptr;
    QPushButton* BtnLoad = nullptr;
    QPushButton* BtnLocalCDDB = nullptr;
    QCheckBox* cbAspiNativeNT = nullptr;
    QLineEdit* edServer = nullptr;   // page 2
    QLineEdit* edProxy = nullptr;
    QLineEdit* edPort = nullptr;
    QPushButton* BtnQuery = nullptr;
    QPushButton* BtnStop = nullptr;
    QPushButton* BtnApply = nullptr;
    QPushButton* BtnServerDefault = nullptr;
    QCheckBox* cbIgnoreDiscID = nullptr;
    QListWidget* lbMatches = nullptr;
    QLabel* pnlDiscTitle = nullptr;   // page 3
    QPlainTextEdit* memoResult = nullptr;
    QLineEdit* edTrackFormat = nullptr;   // page 4
    QPushButton* BtnFormatDefault = nullptr;
    QRadioButton* rbConvertNone = nullptr;
    QRadioButton* rbConvertLower = nullptr;
    QRadioButton* rbConvertUpper = nullptr;
    QRadioButton* rbConvertFirstUpper = nullptr;
    QRadioButton* rbOneTrack = nullptr;   // page 5
    QRadioButton* rbSelectTracks = nullptr;
    QRadioButton* rbSelectAllTracks = nullptr;
    QWidget* pnlArtist = nullptr;
    QRadioButton* rbArtistFromTitle = nullptr;
    QRadioButton* rbArtistFromTrack = nullptr;
    QRadioButton* rbArtistAuto = nullptr;
    QLabel* lblModeInfo = nullptr;
    QListWidget* TrackCheckListBox = nullptr;   // page 6
    QRadioButton* rbEditMode = nullptr;         // page 7
    QRadioButton* rbFileMode = nullptr;
    QRadioButton* rbTrackProcessorMode = nullptr;
    QRadioButton* rbPlaybackMode = nullptr;
    QRadioButton* rbSaveAsOneTrack = nullptr;
    QCheckBox* cbCreateSubDir = nullptr;
    QLineEdit* edSubDir = nullptr;
    QWidget* pnlVolume = nullptr;
    QCheckBox* cbVolumeScale = nullptr;
    QSlider* tbVolume = nullptr;
    QLabel* lblVolume = nullptr;
    QLabel* lblOutputInfo = nullptr;
    QPushButton* BtnPrev = nullptr;
    QPushButton* BtnNext = nullptr;
    QPushButton* BtnCancel = nullptr;
};

class TImportCDROMForm : public QDialog {
    Q_OBJECT
public:
    // Database: "cddb.ini" (the configuration folder's by default).
    explicit TImportCDROMForm(QWidget* aOwner, const std::string& aDatabaseFile = TCDROMDatabase::DefaultFileName());
    ~TImportCDROMForm() override;

    // The CD reader. After OK it is open on the chosen drive, its volume set to GetVolumeScale.
    TWavLoadAspiCD& WavLoad() { return *loader; }
    // Hands the reader over to a caller that outlives the wizard (the track processor keeps
    // reading the disc); the wizard must not be shown again afterwards.
    std::unique_ptr<TWavLoadAspiCD> TakeWavLoad();

    // What the user chose.
    TImportTrackMode TrackMode() const;
    TImportOutputMode OutputMode() const;
    // The loader's track indices whose lines are ticked, in list order.
    std::vector<int> TickedTracks() const;

    // The output name of track n (no folder, no extension): shaped by the name format from the
    // disc's names, or "Track" and n + 1 in two digits. One file name of at most MaxFileNameBytes;
    // CutFileName(name, extension) keeps it so with the extension.
    std::string GetTrackFileName(int aTrack) const;
    // The title part of track n's title; the output name without one.
    std::string GetTrackTitle(int aTrack) const;
    std::string GetAlbumTitle() const;
    std::string GetAlbumArtist() const;
    std::string GetExtendedData() const;
    // The sub-folder of file mode followed by "/", or empty for none.
    std::string GetSubDirectory() const;
    int GetYear() const;             // 0 when unknown
    double GetVolumeScale() const;   // 1.0 unless volume scaling is ticked

    // The disc id of the disc read last (0: none) and its track count (-1: not counted).
    uint32_t DiscId() const { return discId; }
    int TrackCount() const { return trackCount; }

    // Components, named as in the layout.
    TImportCDROMComponents ui;

protected:
    // Refused while a request runs; otherwise stops writing settings and sets the loader's volume.
    void done(int aResult) override;

private:
    void BuildPages();
    void ConnectControls();

    void StartUp();
    void StartScan(bool aAtOnce);
    void Scan();
    int CountTracks();
    void FillTrackList();
    void ShowDriveInfo();
    void LoadLocalEntry();
    void LoadServerSettings();

    void BtnNextClick();
    void BtnPrevClick();
    void ShowPage(int aPage);
    void EnterPage(int aPage);
    void UpdateNavigation();

    void BtnQueryClick();
    void QueryFinished(bool aReceived);
    void ReadSelectedMatch();
    void CddbFinished(bool aReceived);
    void ReadFinished(bool aReceived);
    void StoreReadEntry();
    void SetRequestRunning(bool aRunning);
    void ProgressTick();

    void DriveSelected();
    void cbAspiNativeNTClick();
    void ApplyLayerSwitch();
    void BtnLocalCDDBClick();
    void BtnServerDefaultClick();
    void TrackModeClick();
    void ShowModeInfo();
    void ArtistModeClick();
    void ConvertModeClick();
    void FormatChanged();
    void OutputModeClick();
    void ShowOutputInfo();
    void VolumeChanged();
    void TrackTicked();

    TImportCDROMNameFormat NameFormat() const;
    TImportCharConversion Conversion() const;
    // The disc's names; none without CD information.
    const TCDDBhttpInfo* Names() const { return cdInfo ? &info : nullptr; }
    TImportCDROMFlowState FlowState() const;
    // The drive list's caption of the selected drive, "CDn name".
    std::string DriveCaption() const;
    void ErrorBox(const QString& aText);
    QString Text(const std::string& aKey) const;

    TCDROMDatabase database;
    TImportCDROMConfig config;
    std::unique_ptr<TWavLoadAspiCD> loader;
    TCDDBhttp* cddb;
    TTxtRscAdapter* texts;
    QTimer* startUpTimer;
    QTimer* scanTimer;
    QTimer* formatTimer;
    QTimer* layerTimer;
    QTimer* progressTimer;

    std::string defaultUrl;   // the CDDB client's own server address
    int drive = 0;            // the selected drive
    TCDDBhttpInfo info;       // the disc's names: from the local database or the last read
    int trackCount = -1;
    uint32_t discId = 0;
    int leadOut = 0;            // lead-out sector + 150
    std::vector<int> offsets;   // track starts + 150
    std::vector<TAspiCDTrackInfo> tracks;
    std::string localGenre;   // GENRE of the local entry
    bool layerAvailable = false;
    bool requestRunning = false;
    bool cdInfo = false;
    bool matches = false;
    bool ticksFresh = true;   // page 6 sets the ticks once after a new list or mode click
    int progressSeconds = 0;
    bool progressOfRead = false;   // the running request is a read, not a query
    QString readCategory;
};
