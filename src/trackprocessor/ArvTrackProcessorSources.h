#pragma once
// The wizard's sources and its scan page: loading the editor's document from one file, from
// appended files or from a CD, the scan of the document for its tracks with the scan page's
// settings, and the overview of the document that the scan and track pages show. Private to the
// wizard.
#include "trackprocessor/ArvTrackProcessorState.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TTrackSplit;
class TWavOpenDialog;

class TTrackProcessorForm::TSourcesPage : private TPart {
public:
    TSourcesPage(TTrackProcessorForm& aForm, TState& aShared);
    ~TSourcesPage();
    TSourcesPage(const TSourcesPage&) = delete;
    TSourcesPage& operator=(const TSourcesPage&) = delete;

    // The scan page's controls into Page; the overview, parked on the wizard until a page shows it.
    void Build(TTrackProcessorPage& aPage);
    void ScanPageShown();
    // The overview moves to the top of the track page's view.
    void ShowOnTrackPage(QVBoxLayout& aView);
    // The overview shows only for sources with samples.
    void SetOverviewVisible(bool aOn);
    // The session settings' scan values into the page.
    void ShowSettings();

    // The welcome page's "source files": the files in their order, loaded. False when cancelled
    // or not loaded.
    bool SelectSourceFiles();
    bool LoadSourceFile(const std::string& aFileName);
    bool AppendSourceFiles(const std::vector<std::string>& aFiles);
    bool LoadCDSource(const std::string& aText);
    // A file's load is under way: the wizard may not close.
    bool Loading() const { return loadingFile || appendingFiles; }
    void PrepareOpenDialog(TWavOpenDialog& aDialog, const QString& aTitle) const;

    bool Scanning() const { return scanning; }
    // Next on the scan page with no tracks: the three ways on, as buttons above Next.
    void AskScanMode();
    void DiscardScanResult();

    void RestartOverviewPaint();
    // The overview is painted again until the editor's peaks are ready.
    void WaitForPeaks();
    void StopTimers();

private:
    std::vector<std::string> AddSourceFiles(const QString& aTitle);
    QMessageBox::StandardButton AskOpenError(int aCode, const std::string& aFileName,
                                             QMessageBox::StandardButtons aButtons);
    // A damaged source opened with the part it holds: a warning names it and says where.
    void WarnDamaged(const std::string& aFileName, const std::string& aDamage);
    void DocumentLoaded();
    void BuildOverview();
    void BtnScanClick();
    void ScanFinished(bool aCancelled);
    void SplitterTrackFound(int32_t aIndex, int64_t aStart, int64_t aStop);
    void ConfigureSplitter(TTrackSplit& aSplit) const;
    void ShowUncoveredTail();
    void SetScanCaption(const char* aKey);
    void BtnOnlyOneTrackClick();
    void BtnGotoEditor1Click();
    void PaintOverview();

    // The detector of the last completed scan, kept so that other settings re-split its levels.
    std::unique_ptr<TTrackSplit> splitter;
    bool scanning = false;
    bool loadingFile = false;
    bool appendingFiles = false;

    QVBoxLayout* scanPageLayout = nullptr;
    QWidget* overview = nullptr;
    TOverviewBox* LPaintBox = nullptr;
    TOverviewBox* RPaintBox = nullptr;
    QWidget* progressPanel = nullptr;
    QProgressBar* ScanGauge = nullptr;
    QLabel* lblUncoveredTail = nullptr;
    QPushButton* BtnScan = nullptr;
    QPushButton* BtnOnlyOneTrack = nullptr;
    QPushButton* BtnGotoEditor1 = nullptr;
    QSpinBox* sedPause = nullptr;
    QSpinBox* sedMinTrackLen = nullptr;
    QSpinBox* sedTrigger = nullptr;
    QCheckBox* cbTriggerLevelAuto = nullptr;

    QTimer WaitForEndOfTogglePeaksTimer;
    QTimer PaintBoxPaintTimer;
};
