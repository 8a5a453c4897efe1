// The recording view: while a file is being recorded, a small window draws the recording as it
// grows. It keeps two envelope points (the lowest and the highest frame) for every 50 frames
// recorded in a store of its own, at a 25th of the rate, and shows the last half minute.
#include "mainwindow/MainRecorder.h"

#include "devices/RecordEngine.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainWindowLink.h"
#include "samplestore/WavTmp.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"
#include "waveview/WavTmpPeaksPaint.h"
#include "waveview/WavViewZoom.h"

#include <QMdiArea>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int EnvelopeFrames = 50;           // recorded frames per pair of envelope points
constexpr int ViewRateDivisor = 25;          // two points per 50 frames
constexpr int64_t ViewBlockFrames = 65536;   // the store's block
constexpr int ScrollEveryMs = 20000;
constexpr int CursorEveryMs = 100;
constexpr int ShownSeconds = 30;
constexpr int AheadSeconds = 25;   // room left after the newest point
constexpr int FreeDelayMs = 200;
constexpr int MostViewHeight = 300;
constexpr double SecondsPerDay = 86400;

}   // namespace

void TMainRecorder::CreateRecordView(int64_t aStartMs)
{
    if (recordView)
        return;
    const TWav& wav = documents.Slots().CurrentSlot();
    recordViewStore = std::make_unique<TWavTmp>();
    if (!recordViewStore->Open(std::string(), nullptr, false)) {
        recordViewStore.reset();
        return;   // the recording goes on without its picture
    }
    recordViewStore->SetPeaks(wav.Stereo ? 2 : 1);
    viewRate = std::max(1, wav.Frequency / ViewRateDivisor);
    auto* view = new TWavSubEditor(&window.Window());
    view->setObjectName("RecordView");
    view->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    view->setWindowTitle(QString::fromStdString(wav.FileName));
    const QMdiArea* area = window.MDIClient();
    const QPoint origin = area->mapToGlobal(QPoint(8, 8));
    view->setGeometry(origin.x(), origin.y(), std::max(200, area->width() - 20),
                      std::min(MostViewHeight, area->height() / 2));
    view->SetWav(recordViewStore.get());
    view->SetSampleRate(viewRate);
    view->SetStereo(wav.Stereo);
    view->SetNumSamples(0);
    view->SetViewOnly(true);
    view->Events.OnCloseRequest = [this](TWavSubEditor&, bool& aCanClose) {
        aCanClose = true;
        PostFreeRecordView();
    };
    recordView = view;
    view->show();
    viewCounter = 0;
    viewOffset = 0;
    viewWritePos = std::llround(double(aStartMs) / 1000 * viewRate);
    viewDrawnPos = viewWritePos;
    viewMin = {1.0f, 1.0f};
    viewMax = {-1.0f, -1.0f};
}

void TMainRecorder::FeedRecordView(std::span<const TStereoSample> aFrames)
{
    if (!recordViewStore)
        return;
    for (const TStereoSample& frame : aFrames) {
        viewMin = {std::min(viewMin.Left, frame.Left), std::min(viewMin.Right, frame.Right)};
        viewMax = {std::max(viewMax.Left, frame.Left), std::max(viewMax.Right, frame.Right)};
        if (++viewCounter < EnvelopeFrames)
            continue;
        recordViewStore->PutFrame(viewWritePos - viewOffset, viewMin);
        recordViewStore->PutFrame(viewWritePos - viewOffset + 1, viewMax);
        viewWritePos += 2;
        viewCounter = 0;
        viewMin = {1.0f, 1.0f};
        viewMax = {-1.0f, -1.0f};
    }
}

void TMainRecorder::ScrollRecordView()
{
    if (!recordView || !cfg.WaveFormDisplay)
        return;
    const int64_t time = engine->PlayTimeMs();
    if (time - lastScrollTime >= ScrollEveryMs) {
        lastScrollTime += ScrollEveryMs;
        const int64_t stop = viewWritePos + int64_t(AheadSeconds) * viewRate;
        int64_t start = std::max<int64_t>(0, stop - int64_t(ShownSeconds) * viewRate);
        // Whole blocks before what is shown are dropped, so the view's store stays small.
        const int64_t dropBlocks = (start - viewOffset) / ViewBlockFrames;
        if (dropBlocks > 0) {
            recordViewMoveBlock.resize(size_t(ViewBlockFrames));
            const int64_t usedBlocks = (viewWritePos - viewOffset) / ViewBlockFrames + 1;
            for (int64_t block = dropBlocks; block < usedBlocks; ++block) {
                recordViewStore->ReadBlock(int32_t(block), recordViewMoveBlock.data());
                recordViewStore->WriteBlock(int32_t(block - dropBlocks), recordViewMoveBlock.data());
            }
            viewOffset += dropBlocks * ViewBlockFrames;
            recordView->SetTimeOffset(double(viewOffset) / viewRate /
                                      SecondsPerDay);   // the ruler counts on from there
            recordView->CheckPeaksReady();
        }
        recordView->SetNumSamples(stop - viewOffset);
        recordView->Zoom().ZoomToRange(start - viewOffset, stop - viewOffset - 1);
        recordView->RedrawWave();
    }
    if (time - lastCursorTime >= CursorEveryMs) {
        lastCursorTime = time;
        recordView->SetCursor(std::llround(double(time) / 1000 * viewRate) - viewOffset);
        // A page drawn from the samples has no use for the store's peak records: keeping them
        // up to date would summarise the block being written twice a second.
        if (PageFromSamples(recordView->GetViewStart(), recordView->GetViewStop()))
            recordView->Zoom().NoticeMovedPage();
        else
            recordView->CheckPeaksReady();
        // Only the columns of the points written since are drawn again.
        recordView->RedrawFrames(viewDrawnPos - viewOffset, viewWritePos - viewOffset - 1);
        viewDrawnPos = viewWritePos;
        const QString caption = QString::fromStdString(documents.Slots().CurrentSlot().FileName);
        if (recordView->windowTitle() != caption)
            recordView->setWindowTitle(caption);
    }
}

void TMainRecorder::PostFreeRecordView() { QTimer::singleShot(FreeDelayMs, this, &TMainRecorder::FreeRecordView); }

void TMainRecorder::FreeRecordView()
{
    if (recordView) {
        recordView->Events.OnCloseRequest = nullptr;
        delete recordView.data();
    }
    recordViewStore.reset();
    recordViewMoveBlock = {};
}
