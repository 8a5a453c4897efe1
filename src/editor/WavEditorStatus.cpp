/*
 * Decides what the editor's status line shows and composes its texts. ShowStatus takes a run's
 * text and percentage, and keeps a progress window open while the percentage lies between 0 and
 * 100. An empty text leads on to ShowDefaultStatus, which collects levels, selection and view
 * range in a TStatusLevels for LevelStatusText to format. IsCancelled asks that same progress
 * window, so a cancel can be seen only while the window exists.
 */
#include "editor/WavEditorStatus.h"

#include "controls/ArvProgressBar.h"
#include "controls/TxtRscAdapter.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorManualClick.h"
#include "editor/WavEditorVolumePage.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A number with Decimals decimals, trailing zeros and then a trailing point removed.
std::string Trimmed(double aValue, int aDecimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", aDecimals, aValue);
    std::string s = text;
    // Only digits after a point may go: "2.50" becomes "2.5" and "2.00" becomes "2", while "100"
    // has no point and keeps its zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

std::string OneDecimal(double aValue)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", aValue);
    return text;
}

// "L=..% R=..%" for a stereo document, "=..%" for a mono one.
std::string Levels(const std::array<float, 2>& aLevels, bool aStereo, int aVolumeMode)
{
    const std::string unit = aVolumeMode == 0 ? "%" : "dB";
    // A mono document uses only the first level; the second is ignored.
    if (!aStereo)
        return "=" + LevelToText(aLevels[0], aVolumeMode) + unit;
    return " L=" + LevelToText(aLevels[0], aVolumeMode) + unit + " R=" + LevelToText(aLevels[1], aVolumeMode) + unit;
}

}   // namespace

// A level of 0.5 gives "50.0" in percent and, from 20 * log10(0.5), "-6.0" in dB. The unit is
// added by the caller.
std::string LevelToText(double aLevel, int aVolumeMode)
{
    if (aVolumeMode == 0)
        return OneDecimal(aLevel * 100);
    // The lower bound keeps silence finite: log10 of 0 would be minus infinity.
    return OneDecimal(20 * std::log10(std::max(aLevel, LowestLevel)));
}

// The decimals follow the unrounded factor: 2.5 is shown as "2.5", 12.34 as "12.3" and 150.4 as
// "150".
std::string ZoomFactorText(double aFactor) { return Trimmed(aFactor, aFactor < 10 ? 2 : aFactor < 100 ? 1 : 0); }

std::string LevelStatusText(const TStatusLevels& a, const TTxtRscAbstract& aTexts)
{
    static const std::string Separator = " \xE2\x80\xA2 ";   // a blank, a bullet, a blank
    const std::string samples = " " + aTexts.GetText("Samples");
    std::string s = aTexts.GetText("Total") + Levels(a.Document, a.Stereo, a.VolumeMode) +
                    " N=" + std::to_string(a.Length) + samples;
    if (a.HasSelection)
        s += Separator + aTexts.GetText("Selection") + Levels(a.Selection, a.Stereo, a.VolumeMode) +
             " N=" + std::to_string(a.SelectedFrames) + samples;
    s += Separator + aTexts.GetText("Zoom") + " " + ZoomFactorText(a.ZoomFactor) + " :1";
    if (!a.WholeVisible)
        s += " N=" + std::to_string(a.VisibleFrames) + samples;
    return s;
}

void TWavEditor::ShowStatus(const std::string& aText, int aPercent)
{
    if (!isVisible() || !Wav)
        return;
    // A lock outranks run texts and the default line, and returns before the progress window is
    // touched, so an open one stays as it is.
    if (StatusLocked) {
        ui.StatusTextPanel->setText(QString::fromStdString(texts->GetText(statusLockKey)));
        return;
    }
    const QString text = QString::fromStdString(aText).trimmed();
    StatusIsDefault = text.isEmpty();
    // 0 and 100 do not open the window and close an open one, so a run that wants to keep it has
    // to report 1 to 99.
    if (!text.isEmpty() && aPercent > 0 && aPercent < 100) {
        if (!progressForm) {
            // Must be read before the progress window appears, which may itself become the active
            // one.
            activeBeforeProgress = QApplication::activeWindow();
            progressForm = std::make_unique<TProgressBarForm>(this, window(), Cfg->ProgressBarPosition);
            progressForm->ShowProgress();
        }
    } else if (progressForm) {
        progressForm.reset();
        // A window system that activated the progress window leaves none active once it is gone:
        // the keys would go nowhere.
        if (activeBeforeProgress && !QApplication::activeWindow())
            activeBeforeProgress->activateWindow();
        activeBeforeProgress = nullptr;
    }
    if (!text.isEmpty()) {
        ui.StatusTextPanel->setText(text);
        if (progressForm) {
            progressForm->SetCaption(text);
            progressForm->SetProgress(aPercent);
        }
        return;
    }
    ShowDefaultStatus();
}

void TWavEditor::ShowDefaultStatus()
{
    const TEditorPage page = ActivePage();
    if (page != TEditorPage::Editor) {
        ui.StatusTextPanel->setText(page == TEditorPage::Wizard ? texts->Text("Wizard") : QString());
        return;
    }
    // Manual click removal may show a line of its own; true means it has done so.
    if (manualClick->ShowStatus())
        return;
    TStatusLevels levels;
    levels.Stereo = Wav->Stereo;
    levels.VolumeMode = volumePage->VolumeMode();
    levels.Document = waveView->GetPeakLevels();
    levels.Length = Wav->NumSamples;
    levels.HasSelection = HasSelection();
    if (levels.HasSelection) {
        levels.Selection = waveView->GetSelectionPeakLevels();
        // Both ends belong to the selection: frames 100 to 199 are 100 frames.
        levels.SelectedFrames = waveView->GetSelStop() - waveView->GetSelStart() + 1;
    }
    levels.ZoomFactor = waveView->Zoom().Factor();
    const int64_t viewStart = waveView->GetViewStart(), viewStop = waveView->GetViewStop();
    // The last frame is NumSamples - 1. When the view reaches both ends, the visible count is left
    // out of the line.
    levels.WholeVisible = viewStart <= 0 && viewStop >= Wav->NumSamples - 1;
    levels.VisibleFrames = viewStop - viewStart + 1;
    ui.StatusTextPanel->setText(QString::fromStdString(LevelStatusText(levels, *texts)));
}

bool TWavEditor::IsCancelled() const { return progressForm && progressForm->Canceled(); }
