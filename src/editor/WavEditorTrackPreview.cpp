// The track preview: the beginning and the end of every marked track played in turn through the
// main window, so the user hears each cut before the tracks are split.
#include "editor/WavEditor.h"

#include "controls/TxtRscAdapter.h"
#include "editor/ArvEditorTrackAssi.h"
#include "editor/WavSubEditor.h"
#include "samplestore/WavTmpDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

constexpr int PauseMs = 1000;          // before the beginning and between beginning and end
constexpr int PartMs = 8000;           // played of each beginning and end
constexpr int64_t EndSeconds = PartMs / 1000;
constexpr int FirstStopCheckMs = 2000; // from then on a cursor that stands still means playback ended
constexpr int StopCheckMs = 500;

int Percent(double aValue) { return std::clamp(int(std::lround(aValue)), 1, 99); }

}   // namespace

bool TWavEditor::PreviewGoesOn() const { return trackScanTag < 2 && !PreviewBackRequest && !PreviewForwardRequest; }

void TWavEditor::PreviewSkipForward()
{
    PreviewForwardRequest = true;
    PreviewBackRequest = false;
}

void TWavEditor::PreviewSkipBack()
{
    PreviewBackRequest = true;
    PreviewForwardRequest = false;
}

void TWavEditor::PreviewPause(int aMs, const std::string& aCaption, double aPercent)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < aMs && PreviewGoesOn()) {
        ShowStatus(aCaption, Percent(aPercent));
        QCoreApplication::processEvents();
        QThread::msleep(1);
        if (IsCancelled())
            trackScanTag = 2;
    }
}

void TWavEditor::PreviewPart(int64_t aFrom, const std::string& aCaption, double aFromPercent, double aSpanPercent)
{
    if (Callbacks.OnPositionChanged)
        Callbacks.OnPositionChanged(*this, aFrom);
    QCoreApplication::processEvents();
    Notify(Callbacks.OnStartPlayback);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    int64_t watched = -1;
    qint64 nextCheck = FirstStopCheckMs;
    while (clock.elapsed() < PartMs && PreviewGoesOn()) {
        const qint64 elapsed = clock.elapsed();
        ShowStatus(aCaption, Percent(aFromPercent + double(elapsed) / PartMs * aSpanPercent));
        QCoreApplication::processEvents();
        QThread::msleep(1);
        if (IsCancelled())
            trackScanTag = 2;
        if (elapsed >= nextCheck) {
            const int64_t cursor = waveView->CursorFrame();
            if (cursor == watched)
                break;   // playback stopped by itself
            watched = cursor;
            nextCheck = elapsed + StopCheckMs;
        }
    }
    Notify(Callbacks.OnStopPlayback);
}

QMessageBox::StandardButton TWavEditor::PreviewTracks()
{
    const int count = waveView->GetTrackMarkCount();
    if (count <= 0)
        return QMessageBox::Cancel;
    PreviewingTracks = true;
    trackScanTag = 0;
    QWidget* const page = ui.pgc->currentWidget();
    GoToPage(TEditorPage::Editor);
    // The window's pages and the assistant wait; the progress window and the main window's
    // transport buttons stay usable to stop the preview or move among the tracks.
    const bool enabled = ui.pgc->isEnabled();
    ui.pgc->setEnabled(false);
    if (expressAssistant)
        expressAssistant->setEnabled(false);

    QMessageBox::StandardButton result = QMessageBox::Yes;
    const std::string text = texts->GetText("ExtraPreviewTrack");
    const double share = 100.0 / count;
    int i = 0;
    while (i < count) {
        const int n = i + 1;
        const TWavTmpPeaksTrack track = waveView->GetTrackMark(n);
        if (expressAssistant)
            expressAssistant->SelectTrack(n);
        PreviewBackRequest = PreviewForwardRequest = false;
        const std::string caption = text + "  ( " + std::to_string(n) + " / " + std::to_string(count) + " ) ...";
        const double from = i * share;
        if (track.Start >= 0) {
            SetSelection(track.Start, track.Stop, false);
            SetCursorPosition(track.Start);
            PreviewPause(PauseMs, caption, from);
            if (PreviewGoesOn())
                PreviewPart(track.Start, caption, from, share / 2);
            if (PreviewGoesOn())
                PreviewPause(PauseMs, caption, from + share / 2);
            // A track shorter than a part plays its beginning only.
            const int64_t end = track.Stop - int64_t(Wav->Frequency) * EndSeconds;
            if (PreviewGoesOn() && track.Start < end)
                PreviewPart(end, caption, from + share / 2, share / 2);
        }
        if (trackScanTag > 1) {
            result = QMessageBox::Cancel;
            break;
        }
        if (PreviewBackRequest)
            i = std::max(i - 1, 0);
        else if (PreviewForwardRequest)
            i = std::min(i + 1, count - 1);
        else
            i = n;
    }
    ShowStatus({}, 0);
    if (expressAssistant)
        expressAssistant->setEnabled(true);
    ui.pgc->setCurrentWidget(page);
    ui.pgc->setEnabled(enabled);
    PreviewingTracks = PreviewBackRequest = PreviewForwardRequest = false;
    trackScanTag = 0;
    return result;
}
