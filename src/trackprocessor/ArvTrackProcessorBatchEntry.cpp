// The track processor's way into the batch wizard: the batch page's buttons and start methods 5
// and 6 open it with a configuration filled from the settings; its close ends the processor.
#include "audiofiles/ArvPluginManager.h"
#include "controls/SettingsNotWritten.h"
#include "filedialogs/FileFilters.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorState.h"
#include "trackprocessor/TrackProcessorBatchJob.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWizard.h"

#include <QThread>

namespace {

constexpr char BatchWizardSection[] = "Trackprocessor.BatchWizard";
constexpr char EntryAudioDialogPath[] = "TrkProFiles";
constexpr char EntrySessionDialogPath[] = "TrkProSession";

// The open dialog's file types as descriptions and patterns joined by "|", patterns by ";".
std::string BatchOpenFilter(const QString& aSupportedText)
{
    QStringList parts;
    for (const QString& entry : OpenDialogFilters(aSupportedText, CodecPluginManager())) {
        const qsizetype open = entry.lastIndexOf(" (");
        parts << entry.left(open) << entry.mid(open + 2).chopped(1).split(' ').join(';');
    }
    return parts.join('|').toStdString();
}

// The dialog-path memory keeps the folder part of what it is given.
std::string AsFolder(const std::string& aFolder)
{
    return aFolder.empty() || aFolder.back() == '/' ? aFolder : aFolder + "/";
}

}   // namespace

void TTrackProcessorForm::OpenBatchWizard(bool aLoad)
{
    TState& s = *state;
    QWidget* mainWindow = s.editor.EditorWindow().window();
    mainWindow->setEnabled(false);
    TPreProcessSettings& pre = s.settings.PreProcess;
    pre.iRIAA = pre.Resample = pre.Equalization = pre.AutoScale = false;
    s.settings.Resample = false;
    ShowSessionSettings();

    const TCfg& config = s.editor.Config();
    batchCfg = std::make_unique<TTrackProcessorBatchCfg>(ConfigFileName(), BatchWizardSection);
    TTrackProcessorBatchCfg& cfg = *batchCfg;
    cfg.PlaybackDevice = config.PlaybackDevice;
    cfg.DriverMode = TWavIOFactoryType(config.DriverMode);
    cfg.EndSignal = config.AcousticEndSignal;
    batchFormats.clear();
    for (const TTrackOutputFormat& format : TrackOutputFormats(CodecPluginManager()))
        batchFormats.push_back(format.Text);
    cfg.OutputFormats = &batchFormats;
    cfg.TempPath = config.PathTemp;
    cfg.TempFiles = config.TempFiles;
    cfg.TempFileLimit = config.TempFileLimit;
    cfg.TimeGrid = config.TimeGrid;
    cfg.LoadPath = config.PathLoad;
    cfg.SavePath = config.PathSave;
    cfg.RecorderPath = config.PathRecorder;
    cfg.LastAudioFolder = ReadDialogPath(EntryAudioDialogPath, nullptr);
    cfg.LastFolder = ReadDialogPath(EntrySessionDialogPath, nullptr);
    cfg.MainWindow = mainWindow;
    cfg.ParallelJobs = QThread::idealThreadCount();
    cfg.OnBeforeStart = [](QObject*) {};
    cfg.OnAfterLast = [](QObject*) {};
    cfg.MakeJobPlan = [this](TTrackProcessorBatchCfgProcessParams& aJob) { return MakeBatchPlan(aJob); };
    cfg.OnClose = [this](QObject*) { BatchWizardClosed(); };
    cfg.OpenFilter = BatchOpenFilter(s.Text("SupportedWaveFormats"));

    batchWizard = std::make_unique<TTrackProcessorBatchWizard>(cfg);
    if (aLoad)
        batchWizard->ShowAndLoadSession();
    else
        batchWizard->show();
}

TTrackProcessorBatchWizard* TTrackProcessorForm::BatchWizard() const { return batchWizard.get(); }

void TTrackProcessorForm::BatchWizardClosed()
{
    TTrackProcessorBatchCfg& cfg = *batchCfg;
    // The wizard's settings are flushed as they change, and a flush that fails is tried again at
    // the next: what still cannot be written is said once, when the wizard is gone.
    bool written = cfg.IniFile.UpdateFile();
    for (const auto& [name, folder] :
         {std::pair{EntryAudioDialogPath, cfg.LastAudioFolder}, std::pair{EntrySessionDialogPath, cfg.LastFolder}})
        if (!folder.empty())
            written = WriteDialogPath(name, AsFolder(folder), nullptr) && written;
    // The wizard is still closing when it tells; it goes once that has finished.
    QMetaObject::invokeMethod(
        this,
        [this, written] {
            batchWizard.reset();
            batchCfg.reset();
            QWidget* mainWindow = state->editor.EditorWindow().window();
            mainWindow->setEnabled(true);
            if (!written)
                ShowSettingsNotWritten(mainWindow, windowTitle(), ConfigFileName());
            GotoPage(TTrackProcessorPageIndex::BatchWizard);
            state->Close(true);
        },
        Qt::QueuedConnection);
}
