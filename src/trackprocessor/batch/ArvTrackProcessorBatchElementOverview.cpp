// The batch element's overview strip: the file's levels with its tracks and the editor's cursor.
#include "trackprocessor/batch/ArvTrackProcessorBatchElement.h"

#include "controls/VclxSpinEdit.h"
#include "foundation/ArvUtils.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchCfg.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormEdit.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormPaint.h"
#include "trackprocessor/batch/ArvTrackProcessorBatchWaveFormThread.h"
#include "waveview/PaintBox.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include <cmath>

namespace {

// Draws the levels of the whole file into a small strip and keeps it current while they are still
// being gathered. A thread is started on waveFormData, a timer repaints from that data and shows
// the progress, and the tick that finds the thread finished takes it down. Each full repaint
// layers track spans, levels, markers and cursor into the paint box's image. Frames and columns
// are converted in the same proportion both ways, so the editor's position moves the cursor and a
// click moves the editor.
const QColor CursorColor(0, 0, 255);
const QColor MarkerColor(0, 0, 0);

// Frame 441000 of 1764000 on a width of 400 gives column 100. A file without frames gives 0, which
// avoids the division.
int Column(int64_t aFrame, int64_t aFrames, int aWidth)
{
    return aFrames > 0 ? int(std::lrint(double(aFrame) / double(aFrames) * aWidth)) : 0;
}

}   // namespace

void TTrackProcessorBatchElement::StartWaveFormThread()
{
    if (waveFormThread)
        return;
    WaveFormGauge->setValue(0);
    WaveFormGauge->show();
    // The width can still be 0 before the page is laid out, so at least one column is asked for.
    waveFormThread =
        std::make_unique<TTrackProcessorBatchWaveFormThread>(waveFormData, std::max(1, WaveFormPaintBox->width()));
    waveFormThread->Start();
    repaintWaveFormTimer.start();
}

void TTrackProcessorBatchElement::StopWaveFormThread()
{
    if (!waveFormThread)
        return;
    // The timer stops first so that no further tick looks at the thread, and the object is
    // released only after WaitFor.
    repaintWaveFormTimer.stop();
    waveFormThread->Terminate();
    waveFormThread->WaitFor();
    waveFormThread.reset();
    if (pageVisible)
        RepaintOverview();
    else
        ReleaseLoader();
    WaveFormGauge->hide();
    WaveFormGauge->setValue(0);
}

void TTrackProcessorBatchElement::RepaintWaveFormTimerTick()
{
    if (!waveFormThread)
        return;
    // A hidden page skips the drawing, but the check for the end below still runs.
    if (pageVisible) {
        WaveFormGauge->setValue(waveFormThread->Progress());
        RepaintOverview();
    }
    if (waveFormThread->Finished()) {
        // Set only here, so a thread stopped early does not mark the levels as complete.
        waveFormComplete = true;
        StopWaveFormThread();
    }
}

void TTrackProcessorBatchElement::RepaintOverview()
{
    if (cfg)
        PaintWaveForm();
    // The note follows the markers as the strip does.
    ShowUncoveredTail();
}

void TTrackProcessorBatchElement::ShowUncoveredTail()
{
    const TTrackSplit::TFrameRange tail = UncoveredTail();
    lblUncoveredTail->setVisible(tail.Start >= 0);
    if (tail.Start >= 0)
        lblUncoveredTail->setText(QString::fromStdString(
            UncoveredTailText(Text("ScanUncoveredTail").toStdString(), tail, fileRate * speedRatio)));
}

void TTrackProcessorBatchElement::PaintWaveForm()
{
    TCanvas& canvas = WaveFormPaintBox->Canvas();
    QImage& image = canvas.Image();
    if (image.isNull())
        return;
    const int width = image.width();
    const int height = image.height();
    QPainter painter(&image);
    const TWavEditorColors& colors = cfg->Colors;
    painter.fillRect(image.rect(), colors.LeftBk);
    const TWavTmpPeaksTrackList* markers = trackEditor && fileLoadOk ? &trackEditor->Tracks() : nullptr;
    const bool spans = markers && !markers->empty();
    if (spans)
        for (size_t i = 0; i < markers->size(); ++i) {
            const int start = Column((*markers)[i].Start, fileFrames, width);
            const int stop = Column((*markers)[i].Stop, fileFrames, width);
            // Index 0 is the first track and takes the odd colour. A span narrower than one column
            // is still drawn one column wide.
            painter.fillRect(QRect(start, 0, std::max(1, stop - start), height),
                             i % 2 == 0 ? colors.TrackOdd : colors.TrackEven);
        }
    // With spans on the image an invalid colour is passed as background, since LeftBk would belong
    // over them no more.
    PaintWaveFormOverview(painter, width, height, waveFormData, colors.LeftFill, colors.LeftFrame,
                          spans ? QColor() : colors.LeftBk);
    if (markers) {
        const QFontMetrics metrics(painter.font());
        for (size_t i = 0; i < markers->size(); ++i) {
            const TWavTmpPeaksTrack& track = (*markers)[i];
            // A negative end means the marker is not set. Numbers follow the index, so with a
            // first number of 5, index 2 is labelled 7 even if index 1 is skipped here.
            if (track.Start < 0 || track.Stop < 0)
                continue;
            const int start = Column(track.Start, fileFrames, width);
            const int stop = Column(track.Stop, fileFrames, width);
            painter.setPen(MarkerColor);
            painter.drawLine(start, 0, start, height - 1);
            painter.drawLine(stop, 0, stop, height - 1);
            const QString number = QString::number(FirstTrackNumber() + int(i));
            const QRect label(start + 1, 0, metrics.horizontalAdvance(number) + 2, metrics.height());
            painter.fillRect(label, colors.TrackLabel);
            painter.drawText(label, Qt::AlignCenter, number);
            // Times count at the corrected rate: frame 441000 at 44100 is 10000 ms with a ratio of
            // 1, and 8000 ms with a ratio of 1.25.
            const int64_t ms = std::llrint(double(track.Start) / (fileRate * speedRatio) * 1000);
            QString time = QString::fromStdString(FormatMinSecMs(ms));
            // The text starts two columns in and one is kept for the stop line. If the long form
            // does not fit, the short one is tried, and failing that no time is drawn.
            const int room = stop - start - 3;
            if (metrics.horizontalAdvance(time) > room)
                time = QString::fromStdString(FormatMinSec(ms));
            if (metrics.horizontalAdvance(time) <= room)
                painter.drawText(start + 2, height - metrics.descent() - 1, time);
        }
    }
    painter.setPen(CursorColor);
    painter.drawLine(cursorColumn, 0, cursorColumn, height - 1);
    // A full repaint leaves the cursor visible, so the next blink tick has to begin with the
    // hidden phase.
    cursorShown = true;
    painter.end();
    canvas.Changed(image.rect());
}

void TTrackProcessorBatchElement::WaveFormCursorTimerTick()
{
    QImage& image = WaveFormPaintBox->Canvas().Image();
    if (image.isNull() || !cfg)
        return;
    cursorShown = !cursorShown;
    QPainter painter(&image);
    painter.setPen(cursorShown ? CursorColor : cfg->Colors.LeftBk);
    painter.drawLine(cursorColumn, 0, cursorColumn, image.height() - 1);
    painter.end();
    WaveFormPaintBox->Canvas().Changed(QRect(cursorColumn, 0, 1, image.height()));
}

void TTrackProcessorBatchElement::EditorPositionChanged()
{
    const int column = Column(trackEditor->Position(), fileFrames, WaveFormPaintBox->width());
    // Many positions share a column, 4410 frames each for 1764000 frames on 400 columns, so most
    // small moves need no repaint.
    if (column == cursorColumn)
        return;
    cursorColumn = column;
    RepaintOverview();
}

void TTrackProcessorBatchElement::WaveFormClick(int aX)
{
    const int width = WaveFormPaintBox->width();
    // The inverse of Column: a click at 100 of 400 in 1764000 frames goes to frame 441000.
    if (trackEditor && width > 0)
        trackEditor->SetPosition(std::llrint(double(aX) / width * double(fileFrames)));
}
