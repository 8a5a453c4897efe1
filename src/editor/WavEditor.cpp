#include "editor/WavEditor.h"

#include "editor/ArvUndo.h"
#include "editor/WavSubEditor.h"
#include "samplestore/WavTmpDocument.h"

#include <QCloseEvent>


#include <algorithm>
#include <cmath>

TWavEditor::TWavEditor(QWidget* aOwner, const QRect& aRect)
    : QMdiSubWindow(aOwner), undo(std::make_unique<TArvUndo>()), savedRect(aRect) {
    setObjectName("WavEditor");
    setAttribute(Qt::WA_DeleteOnClose);
    waveView = new TWavSubEditor(this);
    setWidget(waveView);
    if (savedRect.width() > 0 && savedRect.height() > 0) setGeometry(savedRect);
}

TWavEditor::~TWavEditor() = default;

void TWavEditor::closeEvent(QCloseEvent* aEvent)
{
    if (Callbacks.OnEditorClose)
        Callbacks.OnEditorClose(*this);
    QMdiSubWindow::closeEvent(aEvent);
}

void TWavEditor::BindDocument(bool /*aLoadPeaks*/) {
    waveView->SetWav(Wav->Store.get());
    waveView->SetSampleRate(Wav->Frequency);
    waveView->SetStereo(Wav->Stereo);
    waveView->SetNumSamples(Wav->NumSamples);
    UpdateCaption();
    InitialZoom();
}

void TWavEditor::ReloadDocument() { BindDocument(true); }
void TWavEditor::UpdateCaption() { setWindowTitle(QString::fromStdString(Wav->FileName)); }
void TWavEditor::SetPlaying(bool aPlaying) { waveView->SetPlaying(aPlaying); }
void TWavEditor::ClearUndo() { undo->Clear(); }
void TWavEditor::ShowStatus(const std::string&, int) {}
void TWavEditor::RefreshView() { waveView->Reset(); }
void TWavEditor::SetCursorPosition(int64_t aFrame) { waveView->SetCursor(aFrame); }

void TWavEditor::SetCursorPositionMs(int64_t aMs) {
    SetCursorPosition(std::llround(double(aMs) / 1000.0 * Wav->Frequency));
}

int64_t TWavEditor::GetCursorPositionMs() const {
    return std::llround(double(waveView->CursorFrame()) / Wav->Frequency * 1000.0);
}

void TWavEditor::GetSelection(int64_t& aStart, int64_t& aStop) const {
    aStart = std::max<int64_t>(waveView->GetSelStart(), 0);
    aStop = waveView->GetSelStop() < 0 ? Wav->NumSamples - 1 : waveView->GetSelStop();
}

bool TWavEditor::HasSelection() const {
    return waveView->GetSelStart() >= 0 && waveView->GetSelStart() < waveView->GetSelStop();
}

void TWavEditor::SetSelection(int64_t aStart, int64_t aStop, bool aZoomOut) {
    waveView->SetSelection(aStart, aStop);
    if (aZoomOut) ZoomOutFull();
}

void TWavEditor::SelectRange(int64_t aStart, int64_t aStop) { SetSelection(aStart, aStop, true); }
bool TWavEditor::IsChannelSelected(int aChannel) const { return waveView->GetChannelSelect(aChannel); }
void TWavEditor::RedrawWave() { waveView->RedrawWave(); }
void TWavEditor::EnableEditing(bool aEnable) { UpdateControls(aEnable); }
void TWavEditor::UpdateControls(bool) {}
void TWavEditor::UpdateControlsSilently(bool aEnable) { UpdateControls(aEnable); }
void TWavEditor::ZoomOutFull() { waveView->ZoomOutFull(); }
void TWavEditor::InitialZoom() { ZoomOutFull(); }
void TWavEditor::ApplyConfigAgain() {}
void TWavEditor::ReloadColors() { waveView->ReloadColors(); }
void TWavEditor::CancelOperation() {}
