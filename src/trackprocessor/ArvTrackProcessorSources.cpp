// The wizard's sources (the editor's document, one file, appended files, a CD) and the scan of
// the document for its tracks.
#include "audiofiles/ArvLoadSave.h"
#include "controls/WindowOnScreen.h"
#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "cdtools/WavLoadAspiCD.h"
#include "controls/ArvProgressBar.h"
#include "filedialogs/FileFilters.h"
#include "filedialogs/WavOpenDialog.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "samplestore/WavTmpTempFiles.h"
#include "trackprocessor/AppendSourceFrames.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSortFiles.h"
#include "trackprocessor/ArvTrackProcessorTrackList.h"
#include "trackprocessor/ArvTrackProcessorSources.h"
#include "trackprocessor/ArvTrackProcessorWavLoadWrapper.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/TrackProcessorPageRules.h"
#include "trackprocessor/TrackProcessorSession.h"
#include "trackprocessor/TrackScan.h"
#include "trackprocessor/TrackSplit.h"
#include "trackprocessor/TrackSongInfo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using P = TTrackProcessorPageIndex;

constexpr int ScanReportMs = 20;
constexpr int ScanPanelLingerMs = 400;
constexpr int NextPageAfterScanMs = 100;
constexpr int SwitchAfterScanStopMs = 110;
constexpr int TogglePeaksMs = 500;
constexpr int PaintBoxPaintMs = 110;

// The progress window as the sink of the append of file Index of Count, of Frames frames.
class TAppendProgress final : public TProgressSink {
public:
    TAppendProgress(TProgressBarForm& aProgress, size_t aIndex, size_t aCount, int64_t aFrames)
        : progress(aProgress), index(aIndex), count(aCount), frames(aFrames)
    {
    }
    bool Report(const TTaskProgress& aProgress) override
    {
        progress.SetProgress(
            int(std::lround((double(aProgress.Position) / double(frames) + double(index)) / double(count) * 100)));
        QCoreApplication::processEvents();
        return !progress.Canceled();
    }

private:
    TProgressBarForm& progress;
    size_t index, count;
    int64_t frames;
};

// The scan's sink: the gauge and the program's title (so the percentage shows in the task bar
// too) at most every 20 ms, events meanwhile, and the wizard's cancel. The title comes back at
// the end.
class TWizardScanSink final : public TProgressSink {
public:
    TWizardScanSink(QProgressBar& aGauge, const bool& aCancelRequested)
        : gauge(aGauge), cancelRequested(aCancelRequested), savedTitle(ApplicationTitle())
    {
        clock.start();
    }
    ~TWizardScanSink() { SetApplicationTitle(savedTitle); }
    TWizardScanSink(const TWizardScanSink&) = delete;
    TWizardScanSink& operator=(const TWizardScanSink&) = delete;

    bool Report(const TTaskProgress& aProgress) override
    {
        if (clock.elapsed() >= ScanReportMs) {
            clock.restart();
            gauge.setValue(aProgress.Percent);
            SetApplicationTitle(savedTitle + '\n' + QString::number(aProgress.Percent) + '%');
            QCoreApplication::processEvents();
        }
        return !cancelRequested;
    }

private:
    QProgressBar& gauge;
    const bool& cancelRequested;
    const QString savedTitle;
    QElapsedTimer clock;
};

// Text with spaces appended until it is at least Width pixels wide in Button's font.
QString WidenedCaption(const QPushButton& aButton, QString aText, int aWidth)
{
    const QFontMetrics metrics(aButton.font());
    // A font whose space takes no room could never get there.
    while (metrics.horizontalAdvance(aText) < aWidth && metrics.horizontalAdvance(' ') > 0)
        aText += ' ';
    return aText;
}

int CaptionWidth(const QPushButton& aButton) { return QFontMetrics(aButton.font()).horizontalAdvance(aButton.text()); }

TSampleBufferSettings BufferSettings(const TCfg& aCfg)
{
    return {aCfg.TempFiles, aCfg.TempFileLimit, aCfg.WindowsWriteCache, aCfg.PathTemp};
}

QSpinBox* AddSpin(QFormLayout& aForm, QWidget* aParent, const char* aName, const QString& aLabel, int aMin, int aMax,
                  int aStep)
{
    auto* spin = new QSpinBox(aParent);
    spin->setObjectName(aName);
    spin->setRange(aMin, aMax);
    spin->setSingleStep(aStep);
    aForm.addRow(aLabel, spin);
    return spin;
}

}   // namespace

TTrackProcessorForm::TSourcesPage::TSourcesPage(TTrackProcessorForm& aForm, TState& aShared) : TPart(aForm, aShared)
{
    WaitForEndOfTogglePeaksTimer.setInterval(TogglePeaksMs);
    QObject::connect(&WaitForEndOfTogglePeaksTimer, &QTimer::timeout, &form, [this] {
        if (shared.editor.PeaksReady())
            WaitForEndOfTogglePeaksTimer.stop();
        RestartOverviewPaint();
    });
    PaintBoxPaintTimer.setSingleShot(true);
    PaintBoxPaintTimer.setInterval(PaintBoxPaintMs);
    QObject::connect(&PaintBoxPaintTimer, &QTimer::timeout, &form, [this] { PaintOverview(); });
}

TTrackProcessorForm::TSourcesPage::~TSourcesPage() = default;

void TTrackProcessorForm::TSourcesPage::BuildOverview()
{
    // Parked on the wizard, hidden, until a page takes it.
    overview = new QWidget(&form);
    overview->setObjectName("ScanView");
    overview->hide();
    auto* view = new QVBoxLayout(overview);
    view->setContentsMargins(0, 0, 0, 0);
    const auto repaint = [this] { RestartOverviewPaint(); };
    LPaintBox = new TOverviewBox("LPaintBox", overview, repaint);
    RPaintBox = new TOverviewBox("RPaintBox", overview, repaint);
    view->addWidget(LPaintBox, 1);
    view->addWidget(RPaintBox, 1);
    progressPanel = new QWidget(overview);
    progressPanel->setObjectName("ProgressPanel");
    auto* progress = new QHBoxLayout(progressPanel);
    progress->setContentsMargins(0, 0, 0, 0);
    ScanGauge = new QProgressBar(progressPanel);
    ScanGauge->setObjectName("ScanGauge");
    ScanGauge->setRange(0, 100);
    progress->addWidget(ScanGauge);
    progressPanel->hide();
    view->addWidget(progressPanel);
    lblUncoveredTail = new QLabel(overview);
    lblUncoveredTail->setObjectName("lblUncoveredTail");
    lblUncoveredTail->setWordWrap(true);
    lblUncoveredTail->hide();
    view->addWidget(lblUncoveredTail);
}

void TTrackProcessorForm::TSourcesPage::Build(TTrackProcessorPage& aPage)
{
    BuildOverview();
    auto* layout = new QHBoxLayout(&aPage);
    auto* left = new QVBoxLayout;
    BtnScan = new QPushButton(Text("StartTrackScan"), &aPage);
    BtnScan->setObjectName("BtnScan");
    BtnOnlyOneTrack = new QPushButton(Text("BtnOnlyOneTrack"), &aPage);
    BtnOnlyOneTrack->setObjectName("BtnOnlyOneTrack");
    BtnGotoEditor1 = new QPushButton(Text("BtnGotoEditor"), &aPage);
    BtnGotoEditor1->setObjectName("BtnGotoEditor1");
    for (QPushButton* button : {BtnScan, BtnOnlyOneTrack, BtnGotoEditor1})
        left->addWidget(button);
    auto* edits = new QFormLayout;
    sedPause = AddSpin(*edits, &aPage, "sedPause", Text("lblPause"), 500, 9999, 100);
    sedMinTrackLen = AddSpin(*edits, &aPage, "sedMinTrackLen", Text("lblMinTrackLen"), 1, 999, 1);
    sedTrigger = AddSpin(*edits, &aPage, "sedTrigger", Text("lblTrigger"), -90, -5, 1);
    cbTriggerLevelAuto = new QCheckBox(Text("Auto"), &aPage);
    cbTriggerLevelAuto->setObjectName("cbTriggerLevelAuto");
    edits->addRow(QString(), cbTriggerLevelAuto);
    left->addLayout(edits);
    left->addStretch();
    layout->addLayout(left);
    scanPageLayout = new QVBoxLayout;
    layout->addLayout(scanPageLayout, 1);

    QObject::connect(BtnScan, &QPushButton::clicked, &form, [this] { BtnScanClick(); });
    QObject::connect(BtnOnlyOneTrack, &QPushButton::clicked, &form, [this] { BtnOnlyOneTrackClick(); });
    QObject::connect(BtnGotoEditor1, &QPushButton::clicked, &form, [this] { BtnGotoEditor1Click(); });
    TTrackProcessorSettings& settings = shared.settings;
    QObject::connect(sedPause, &QSpinBox::valueChanged, &form,
                     [&settings](int aValue) { settings.ScanPause = aValue; });
    QObject::connect(sedMinTrackLen, &QSpinBox::valueChanged, &form,
                     [&settings](int aValue) { settings.ScanMinTrackLen = aValue; });
    QObject::connect(sedTrigger, &QSpinBox::valueChanged, &form,
                     [&settings](int aValue) { settings.ScanTriggerDB = aValue; });
    QObject::connect(cbTriggerLevelAuto, &QCheckBox::toggled, &form, [this](bool aOn) {
        shared.settings.ScanTriggerAuto = aOn;
        sedTrigger->setEnabled(!aOn);
    });
}

void TTrackProcessorForm::TSourcesPage::ShowSettings()
{
    const TTrackProcessorSettings& settings = shared.settings;
    sedPause->setValue(settings.ScanPause);
    sedMinTrackLen->setValue(settings.ScanMinTrackLen);
    sedTrigger->setValue(settings.ScanTriggerDB);
    cbTriggerLevelAuto->setChecked(settings.ScanTriggerAuto);
    sedTrigger->setEnabled(!settings.ScanTriggerAuto);
}

void TTrackProcessorForm::TSourcesPage::ScanPageShown()
{
    const std::initializer_list<QPushButton*> buttons{BtnScan, BtnOnlyOneTrack, BtnGotoEditor1};
    int widest = 0;
    for (const QPushButton* button : buttons)
        widest = std::max(widest, CaptionWidth(*button));
    for (QPushButton* button : buttons)
        button->setText(WidenedCaption(*button, button->text(), widest));
    BtnScan->setEnabled(shared.DocumentHasFrames());
    BtnOnlyOneTrack->setEnabled(shared.DocumentHasFrames());
    scanPageLayout->addWidget(overview, 1);
    RestartOverviewPaint();
}

void TTrackProcessorForm::TSourcesPage::ShowOnTrackPage(QVBoxLayout& aView)
{
    aView.insertWidget(0, overview, 1);
    RestartOverviewPaint();
}

void TTrackProcessorForm::TSourcesPage::SetOverviewVisible(bool aOn) { overview->setVisible(aOn); }

void TTrackProcessorForm::TSourcesPage::SetScanCaption(const char* aKey)
{
    BtnScan->setText(WidenedCaption(*BtnScan, Text(aKey), CaptionWidth(*BtnOnlyOneTrack)));
}

// Loading.

QMessageBox::StandardButton TTrackProcessorForm::TSourcesPage::AskOpenError(int aCode, const std::string& aFileName,
                                                                            QMessageBox::StandardButtons aButtons)
{
    const QString quoted = "\"" + QString::fromStdString(aFileName) + "\"";
    QString text;
    if (aCode == OpenFileNotFound)
        text = Text("file") + " " + quoted + " " + Text("notfound");
    else
        text = Text(aCode == OpenUnsupportedExtensible ? "ErrInvalidFileFormat" : "ErrReadFile") + " " + quoted;
    return QMessageBox::critical(&form, shared.ErrorCaption(), text, aButtons);
}

void TTrackProcessorForm::TSourcesPage::WarnDamaged(const std::string& aFileName, const std::string& aDamage)
{
    if (aDamage.empty())
        return;
    const QString text = Text("WarnSourceDamaged") + "\n\n\"" + QString::fromStdString(aFileName) + "\"\n\n" +
                         QString::fromStdString(aDamage);
    QMessageBox::warning(&form, form.Caption(), text);
}

void TTrackProcessorForm::TSourcesPage::DocumentLoaded()
{
    splitter.reset();
    shared.SelectInEditor(-1, -1);
    shared.editor.UpdateCaption();
    shared.editor.ReloadDocument();
    shared.editor.LengthChanged();
}

bool TTrackProcessorForm::TSourcesPage::LoadSourceFile(const std::string& aFileName)
{
    TWav& doc = shared.editor.Document();
    loadingFile = true;
    doc.Store->Close();
    std::unique_ptr<TWavLoad> loader;
    std::string damage;
    for (int code = OpenAudioFile(aFileName, doc, loader, &damage); code != OpenOk;
         code = OpenAudioFile(aFileName, doc, loader, &damage)) {
        if (AskOpenError(code, aFileName, QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry) {
            loadingFile = false;
            return false;
        }
    }
    WarnDamaged(aFileName, damage);
    doc.Modified = false;
    doc.Position = 0;
    const bool opened = OpenSampleBuffer(*doc.Store, std::move(loader), BufferSettings(shared.editor.Config()));
    if (opened)
        DocumentLoaded();
    else
        doc.Store->Close();
    WaitForPeaks();
    loadingFile = false;
    return opened;
}

bool TTrackProcessorForm::TSourcesPage::AppendSourceFiles(const std::vector<std::string>& aFiles)
{
    TTrackProcessorSettings& settings = shared.settings;
    TWav& doc = shared.editor.Document();
    TWavTmp& store = *doc.Store;
    appendingFiles = true;
    settings.SourceFiles.clear();
    TProgressBarForm progress(&form);
    progress.ShowProgress();
    doc.NumSamples = 0;
    bool cancelled = false;
    int64_t total = 0;
    for (size_t i = 0; i < aFiles.size() && !cancelled; ++i) {
        const std::string& file = aFiles[i];
        if (i == 0 && !OpenSampleBuffer(store, nullptr, BufferSettings(shared.editor.Config())))
            break;
        TWav source;
        InitWav(nullptr, source, file, 44100, 16, true, 1, 1, true);
        std::unique_ptr<TWavLoad> loader;
        std::string damage;
        bool skip = false;
        for (int code = OpenAudioFile(file, source, loader, &damage); code != OpenOk && !skip;
             code = OpenAudioFile(file, source, loader, &damage))
            skip = AskOpenError(code, file, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore) !=
                   QMessageBox::Retry;
        if (!skip)
            WarnDamaged(file, damage);
        if (!skip && settings.SourceFiles.empty()) {
            doc.Stereo = source.Stereo;
            doc.BitsPerSample = source.BitsPerSample;
            doc.Frequency = source.Frequency;
        } else if (!skip && source.Frequency != doc.Frequency) {
            skip = true;
            if (QMessageBox::critical(&form, Text("Error"), Text("ErrAppendNextFileTxtInvalidFrequency"),
                                      QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
                store.Close();
                settings.SourceFiles.clear();
                cancelled = true;
            }
        }
        if (!skip) {
            settings.SourceFiles.push_back(file);
            progress.SetCaption(Text("Loading") + " " + QString::fromStdString(file));
            const int64_t frames = source.NumSamples;
            TAppendProgress sink(progress, i, aFiles.size(), frames);
            const TTaskResult result = AppendSourceFrames(*loader, frames, store, total, sink, {});
            if (result == TTaskOutcome::Failed)
                QMessageBox::critical(&form, Text("Error"),
                                      Text("ErrReadFile") + "\n" + QString::fromStdString(file) + "\n\n" +
                                          QString::fromStdString(result.Reason()));
            cancelled = result != TTaskOutcome::Done;
            total += frames;
        }
        loader.reset();
        FreeWav(source);
    }
    const bool appended = !settings.SourceFiles.empty() && !cancelled && !store.Aborted();
    if (appended) {
        doc.NumSamples = total;
        doc.FileName = "noname00.wav";
        doc.FileType = FileTypeRiff;
        doc.FileFormat = 1;
        DocumentLoaded();
        WaitForPeaks();
    } else if (store.Opened()) {
        store.Truncate(0);
        doc.NumSamples = 0;
    }
    appendingFiles = false;
    return appended;
}

bool TTrackProcessorForm::TSourcesPage::LoadCDSource(const std::string& aText)
{
    const std::optional<TCDSourceText> cd = ParseCDSourceText(aText);
    if (!cd)
        return false;
    std::unique_ptr<TWavLoadAspiCD> disc;
    for (;;) {
        disc = std::make_unique<TWavLoadAspiCD>();
        disc->SetVolume(float(cd->VolumePercent / 100));
        QString text;
        if (!disc->Open(cd->DiscName))
            text = Text("ErrLoadAspiCD");
        else if (disc->NumSamples() != cd->Frames)
            text = Text("ErrWrongAspiCD") + "\n\n" + QString::fromStdString(cd->Description);
        else
            break;
        disc.reset();
        if (QMessageBox::critical(&form, shared.ErrorCaption(), text, QMessageBox::Retry | QMessageBox::Cancel) !=
            QMessageBox::Retry)
            return false;
    }
    const int32_t discFormat = disc->FormatType();
    // As a compressed source the store keeps every block it has read: the disc is read once.
    auto wrapper = std::make_unique<TTrackProcessorWavLoadWrapper>(std::move(disc));
    wrapper->SetFormatType(85);
    TTrackProcessorWavLoadWrapper& presented = *wrapper;
    TWav& doc = shared.editor.Document();
    doc.Frequency = wrapper->Frequency();
    doc.Stereo = wrapper->Stereo();
    doc.BitsPerSample = wrapper->BitsPerSample();
    doc.NumSamples = wrapper->NumSamples();
    doc.Modified = false;
    doc.Position = 0;
    doc.Store->Close();
    if (!OpenSampleBuffer(*doc.Store, std::move(wrapper), BufferSettings(shared.editor.Config()))) {
        doc.Store->Close();
        return false;
    }
    shared.editor.SetCDSource();
    DocumentLoaded();
    shared.fromCD = true;
    shared.cdDescription = cd->Description;
    shared.cdSource = CDSourceText(cd->DiscName, cd->Frames, cd->VolumePercent, cd->Description);
    presented.SetFormatType(discFormat);
    return true;
}

void TTrackProcessorForm::ApplyCDInfo()
{
    TState& s = *state;
    if (!s.cdInfo)
        return;
    const TTrackProcessorImportCDROMinfo& cd = *s.cdInfo;
    SetTrackCount(cd.TrackCount());
    for (int32_t i = 0; i < cd.TrackCount(); ++i) {
        SetTrackRange(i + 1, cd.GetTrackStart(i), cd.GetTrackStart(i) + cd.GetTrackLength(i) - 1);
        TTrackProcessorTrack& track = *s.tracks.Track(i + 1);
        track.OutputFileName = cd.GetTrackFileName(i);
        track.ID3v1Assigned = true;
        track.ID3v1->SetEnabled(true);
        track.ID3v2->SetEnabled(true);
        SetSongInfoField(track, TSongInfoField::Title, cd.GetTrackTitle(i));
        SetSongInfoField(track, TSongInfoField::Artist, cd.AlbumArtist);
        SetSongInfoField(track, TSongInfoField::Album, cd.AlbumTitle);
        SetSongInfoField(track, TSongInfoField::Year, std::to_string(cd.Year));
        SetSongInfoField(track, TSongInfoField::Comment, cd.ExtendedData);
    }
    RecomputeUseOutputFileNames(s.settings, s.tracks);
    RefreshTrackList();
    s.modified = false;
}

void TTrackProcessorForm::TSourcesPage::PrepareOpenDialog(TWavOpenDialog& aDialog, const QString& aTitle) const
{
    const TCfg& cfg = shared.editor.Config();
    aDialog.SetLanguage(GetAppLanguage());
    aDialog.SetAudioDriverMode(TWavIOFactoryType(cfg.DriverMode));
    aDialog.SetDevNr(cfg.PlaybackDevice);
    aDialog.SetAutoPlay(cfg.OpenDialogAutoPlay);
    aDialog.SetOnLoadFromThread(OpenPreviewLoader);
    std::vector<std::string> history;
    const std::string lastFolder = ReadDialogPath("TrkProFiles", &history);
    aDialog.ClearUserPaths();
    aDialog.AddUserPath(QString::fromStdString(cfg.PathLoad), Text("SynonymLoadPath"));
    aDialog.AddUserPath(QString::fromStdString(cfg.PathSave), Text("SynonymSavePath"));
    aDialog.AddUserPath(QString::fromStdString(cfg.PathRecorder), Text("SynonymRecorderPath"));
    QStringList folders;
    for (const std::string& folder : history)
        folders << QString::fromStdString(folder);
    aDialog.FolderPanel()->PathHistory = folders;
    aDialog.SetPathHistorySize(10);
    aDialog.PathHistoryAutoUpdate = true;
    aDialog.setFileMode(QFileDialog::ExistingFiles);
    aDialog.setDirectory(QString::fromStdString(lastFolder.empty() ? shared.settings.TargetFolder : lastFolder));
    aDialog.setNameFilters(OpenDialogFilters(Text("SupportedWaveFormats"), CodecPluginManager()));
    aDialog.setWindowTitle(QString(aTitle).remove('&'));
}

std::vector<std::string> TTrackProcessorForm::TSourcesPage::AddSourceFiles(const QString& aTitle)
{
    TWavOpenDialog dialog(&form);
    dialog.setObjectName("WavLoadDialog");
    PrepareOpenDialog(dialog, aTitle);
    std::vector<std::string> files;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (dialog.AutoPlay() != shared.editor.Config().OpenDialogAutoPlay)
        shared.editor.ChangeOpenDialogAutoPlay(dialog.AutoPlay());
    if (!accepted)
        return files;
    for (const QString& file : dialog.selectedFiles())
        files.push_back(file.toStdString());
    if (!files.empty()) {
        std::vector<std::string> folders;
        for (const QString& folder : dialog.PathHistory())
            folders.push_back(folder.toStdString());
        WriteDialogPath("TrkProFiles", files.front(), &folders);
    }
    return files;
}

bool TTrackProcessorForm::TSourcesPage::SelectSourceFiles()
{
    TArvTrkProSortFiles order(
        &form, [this](std::vector<std::string>& aFiles) { aFiles = AddSourceFiles(Text("itmLoadWaveFile")); });
    if (order.exec() != QDialog::Accepted)
        return false;
    const std::vector<std::string> files = order.Files();
    if (files.empty())
        return false;
    form.ResetSession();
    shared.BtnNext->setEnabled(false);
    shared.BtnCancel->setEnabled(false);
    const bool loaded = files.size() == 1 ? LoadSourceFile(files.front()) : AppendSourceFiles(files);
    shared.BtnNext->setEnabled(true);
    shared.BtnCancel->setEnabled(true);
    if (loaded)
        shared.startMethod = 0;
    return loaded;
}

// The scan.

void TTrackProcessorForm::TSourcesPage::ConfigureSplitter(TTrackSplit& aSplit) const
{
    aSplit.SetPauseLength(sedPause->value());
    aSplit.MinTrackLength = sedMinTrackLen->value() * 1000;
    aSplit.SetTriggerLevel(sedTrigger->value());
    aSplit.AutoTrigger = cbTriggerLevelAuto->isChecked();
}

void TTrackProcessorForm::TSourcesPage::BtnScanClick()
{
    if (scanning) {
        shared.cancelRequested = true;
        return;
    }
    shared.cancelRequested = false;
    if (shared.tracks.Count() > 0 &&
        QMessageBox::question(&form, form.Caption(), Text("AskOverwriteTrackList")) != QMessageBox::Yes)
        return;
    scanning = true;
    SetScanCaption("CancelTrackScan");
    progressPanel->show();
    lblUncoveredTail->hide();
    TTrackProcessorEditor& editor = shared.editor;
    editor.EnableEditing(false);
    shared.SelectInEditor(-1, -1);
    editor.ClearTrackMarks();
    form.ClearTracks();
    shared.BtnNext->setEnabled(false);
    shared.lblStatus->setText(Text("HintScanningTracks"));
    TWav& doc = editor.Document();
    TTaskResult result = TTaskResult::Done();
    if (splitter) {
        ConfigureSplitter(*splitter);
        splitter->Resplit();
    } else {
        splitter = std::make_unique<TTrackSplit>();
        splitter->GridSeconds = 1;
        splitter->GridDivisions = editor.Config().TimeGrid;
        splitter->SetSampleRate(doc.Frequency);
        splitter->Stereo = doc.Stereo;
        ConfigureSplitter(*splitter);
        splitter->OnTrackFound = [this](TTrackSplit&, int32_t aIndex, int64_t aStart, int64_t aStop) {
            SplitterTrackFound(aIndex, aStart, aStop);
        };
        TWizardScanSink sink(*ScanGauge, shared.cancelRequested);
        result = ScanTracks(*doc.Store, doc.NumSamples, *splitter, sink);
    }
    ScanGauge->setValue(100);
    if (result == TTaskOutcome::Failed)
        QMessageBox::critical(&form, shared.ErrorCaption(), QString::fromStdString(result.Reason()));
    ScanFinished(result != TTaskOutcome::Done);
}

void TTrackProcessorForm::TSourcesPage::ScanFinished(bool aCancelled)
{
    QTimer::singleShot(ScanPanelLingerMs, &form, [this] {
        if (!scanning)
            progressPanel->hide();
    });
    TTrackProcessorEditor& editor = shared.editor;
    TTrackProcessorTracks& tracks = shared.tracks;
    const int64_t frames = editor.Document().NumSamples;
    if (!aCancelled) {
        tracks.SetTrackCount(splitter->GetTrackCount(), TrackProcessorDefaults().Values());
        for (int32_t i = 0; i < splitter->GetTrackCount(); ++i)
            tracks.SetTrackRange(i + 1, std::min(splitter->GetTrackStart(i), frames - 2),
                                 std::min(splitter->GetTrackStop(i), frames - 1));
        form.MarkModified();
        form.RefreshTrackList();
        shared.ShowTrackCount();
        shared.ShowMarks();
        form.SelectTrack(tracks.Count() > 0 ? 1 : 0);
        ShowUncoveredTail();
    } else {
        splitter.reset();
        form.ClearTracks();
        editor.ClearTrackMarks();
        shared.SelectInEditor(-1, -1);
    }
    shared.trackList->EnableButtons();
    editor.EnableEditing(true);
    scanning = false;
    ScanGauge->setValue(0);
    shared.BtnNext->setEnabled(true);
    SetScanCaption("StartTrackScan");
    RestartOverviewPaint();
    if (tracks.Count() > 0)
        QTimer::singleShot(NextPageAfterScanMs, &form, [this] {
            if (form.ActivePage() != P::Scan)
                return;
            shared.GotoNextEnabledPage();
            shared.BtnNext->setFocus();
        });
}

void TTrackProcessorForm::TSourcesPage::ShowUncoveredTail()
{
    const TTrackSplit::TFrameRange tail = splitter->UncoveredTail();
    const int rate = std::max(shared.editor.Document().Frequency, 1);
    lblUncoveredTail->setVisible(tail.Start >= 0 && shared.tracks.Count() > 0);
    lblUncoveredTail->setText(
        QString::fromStdString(UncoveredTailText(Text("ScanUncoveredTail").toStdString(), tail, rate)));
}

void TTrackProcessorForm::TSourcesPage::SplitterTrackFound(int32_t aIndex, int64_t aStart, int64_t aStop)
{
    shared.editor.SetTrackMark(aIndex + 1, aStart, aStop);
    shared.SelectInEditor(aStart, aStop);
    shared.editor.RedrawWave();
    RestartOverviewPaint();
}

void TTrackProcessorForm::TSourcesPage::AskScanMode()
{
    QDialog dialog(&form);
    dialog.setObjectName("AskScanMode");
    dialog.setWindowTitle(Text("SelectScanMode"));
    auto* layout = new QVBoxLayout(&dialog);
    int choice = 0;
    int number = 0;
    for (QPushButton* source : {BtnScan, BtnOnlyOneTrack, BtnGotoEditor1}) {
        auto* button = new QPushButton(source->text(), &dialog);
        button->setObjectName(source->objectName());
        button->setEnabled(source->isEnabled());
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &choice, n = ++number] {
            choice = n;
            dialog.accept();
        });
    }
    dialog.adjustSize();
    const QPoint corner = shared.BtnNext->mapToGlobal(QPoint(shared.BtnNext->width(), 0));
    PlaceWindowOnScreen(dialog, corner - QPoint(dialog.width(), dialog.height()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    switch (choice) {
    case 1:
        BtnScanClick();
        break;
    case 2:
        BtnOnlyOneTrackClick();
        break;
    default:
        BtnGotoEditor1Click();
        break;
    }
}

void TTrackProcessorForm::TSourcesPage::BtnOnlyOneTrackClick()
{
    if (scanning)
        shared.cancelRequested = true;
    QTimer::singleShot(SwitchAfterScanStopMs, &form, [this] { form.MakeOneTrack(); });
}

void TTrackProcessorForm::TSourcesPage::BtnGotoEditor1Click()
{
    if (scanning)
        shared.cancelRequested = true;
    QTimer::singleShot(SwitchAfterScanStopMs, &form, [this] {
        form.GotoPage(P::Track);
        shared.GotoEditor();
    });
}

void TTrackProcessorForm::TSourcesPage::DiscardScanResult() { splitter.reset(); }

// The overview.

void TTrackProcessorForm::TSourcesPage::RestartOverviewPaint() { PaintBoxPaintTimer.start(); }

void TTrackProcessorForm::TSourcesPage::WaitForPeaks() { WaitForEndOfTogglePeaksTimer.start(); }

void TTrackProcessorForm::TSourcesPage::StopTimers()
{
    WaitForEndOfTogglePeaksTimer.stop();
    PaintBoxPaintTimer.stop();
}

void TTrackProcessorForm::TSourcesPage::PaintOverview()
{
    PaintBoxPaintTimer.stop();
    if (!overview->isVisible())
        return;
    const bool stereo = shared.editor.Document().Stereo;
    RPaintBox->setVisible(stereo);
    for (const auto& [box, channel] : {std::pair{LPaintBox, 0}, std::pair{RPaintBox, 1}}) {
        if (channel == 1 && !stereo)
            continue;
        box->Picture = QPixmap(box->size());
        box->Picture.fill(box->palette().color(QPalette::Base));
        QPainter painter(&box->Picture);
        shared.editor.PaintOverview(channel, painter, box->height(), box->width());
        painter.end();
        box->update();
    }
}

// What the form offers of its sources.

bool TTrackProcessorForm::LoadSourceFile(const std::string& aFileName)
{
    return state->sources->LoadSourceFile(aFileName);
}

bool TTrackProcessorForm::AppendSourceFiles(const std::vector<std::string>& aFiles)
{
    return state->sources->AppendSourceFiles(aFiles);
}

bool TTrackProcessorForm::LoadCDSource(const std::string& aText) { return state->sources->LoadCDSource(aText); }
void TTrackProcessorForm::DiscardScanResult() { state->sources->DiscardScanResult(); }
void TTrackProcessorForm::RestartOverviewPaint() { state->sources->RestartOverviewPaint(); }
bool TTrackProcessorForm::Scanning() const { return state->sources->Scanning(); }
