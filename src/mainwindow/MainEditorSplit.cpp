// New documents made from an editor's document: its two channels apart, or one per track.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainWindowLink.h"

#include "controls/ArvProgressBar.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "controls/TxtRscAdapter.h"
#include "editor/WavEditor.h"
#include "trackprocessor/TrackSplit.h"

#include <QApplication>
#include <QMdiArea>

#include <cmath>
#include <functional>
#include <filesystem>

namespace {

// The copy loops report and look for a cancel every this many frames.
constexpr int64_t ProgressStep = 65536;

// Hands frames Start..Stop of Source to Put under a progress window over the main window Owner;
// false when the user cancelled or a store gave up.
bool CopyFrames(QWidget* aOwner, int aProgressBarPosition, const QString& aCaption, TWavTmp& aSource, int64_t aStart,
                int64_t aStop, const std::function<void(int64_t, TStereoSample)>& aPut,
                const std::function<bool()>& aAborted)
{
    TProgressBarForm progress(aOwner, aOwner, aProgressBarPosition);
    progress.SetCaption(aCaption);
    progress.ShowProgress();
    const double length = double(aStop - aStart + 1);
    for (int64_t i = aStart; i <= aStop; ++i) {
        aPut(i - aStart, aSource.GetFrame(i));
        if ((i & (ProgressStep - 1)) == 0) {
            progress.SetProgress(int(std::lround(double(i - aStart + 1) / length * 100.0)));
            QApplication::processEvents();
            if (progress.Canceled() || aSource.Aborted() || aAborted())
                return false;
        }
    }
    return true;
}

// A document made only in part is closed without a question about its changes.
void DiscardDocument(TWavEditor& aEditor)
{
    aEditor.Wav->Modified = false;
    aEditor.Wav->TagsModified = false;
    aEditor.close();
}

}   // namespace

void TMainDocuments::CopyDocumentFormat(const TWavEditor& aSource, TWavEditor& aTarget, int64_t aLength, bool aStereo,
                                        const std::string& aSuffix)
{
    const TWav& source = *aSource.Wav;
    TWav& target = *aTarget.Wav;
    target.HasTags = source.HasTags;
    if (source.HasTags) {
        if (source.ID3v1 && target.ID3v1)
            target.ID3v1->Assign(*source.ID3v1);
        if (source.ID3v2 && target.ID3v2)
            target.ID3v2->Assign(*source.ID3v2);
        target.TagsModified = true;
    }
    target.Frequency = source.Frequency;
    target.BitsPerSample = source.BitsPerSample;
    target.FileType = source.FileType;
    target.FileFormat = source.FileFormat;
    target.Stereo = aStereo;
    std::filesystem::path name(source.FileName);
    name.replace_filename(name.stem().string() + aSuffix + name.extension().string());
    target.FileName = name.string();
    target.NumSamples = aLength;
    aTarget.SetCursorPosition(0);
    target.FileSize = aLength * (target.BitsPerSample / 8) * (aStereo ? 2 : 1);
    target.Modified = true;
    aTarget.UpdateCaption();
}

void TMainDocuments::EditorSplitChannels(TWavEditor& aSender, bool aStereoDocuments, bool aMonoDiff)
{
    BtnNewClick();
    TWavEditor* left = SlotEditor(documentSlots.Current);
    BtnNewClick();
    TWavEditor* right = SlotEditor(documentSlots.Current);
    if (!left || !right || left == &aSender || right == &aSender || left == right)
        return;
    CascadeEditors();
    for (TWavEditor* editor : {left, right}) {
        editor->Wav->Stereo = aStereoDocuments;
        editor->BindDocument(true);
    }
    int64_t start = 0, stop = 0;
    aSender.GetSelection(start, stop);
    const int64_t length = stop - start + 1;
    CopyDocumentFormat(aSender, *left, length, aStereoDocuments, aMonoDiff ? "_mono_" : "_L_");
    CopyDocumentFormat(aSender, *right, length, aStereoDocuments, aMonoDiff ? "_diff_" : "_R_");

    TWavTmp& leftStore = *left->Wav->Store;
    TWavTmp& rightStore = *right->Wav->Store;
    const bool cancelled = !CopyFrames(
        &window.Window(), cfg.ProgressBarPosition, window.Texts().Text("SplitEditorLR") + " ...", *aSender.Wav->Store, start, stop,
        [&](int64_t aIndex, TStereoSample aFrame) {
            const float a = aMonoDiff ? (aFrame.Left + aFrame.Right) * 0.5f : aFrame.Left;
            const float b = aMonoDiff ? (aFrame.Left - aFrame.Right) * 0.5f : aFrame.Right;
            leftStore.PutFrame(aIndex, {a, a});
            rightStore.PutFrame(aIndex, {b, b});
        },
        [&] { return leftStore.Aborted() || rightStore.Aborted(); });
    for (TWavEditor* editor : {left, right}) {
        if (cancelled) {
            DiscardDocument(*editor);
        } else {
            editor->Wav->Store->Flush();
            editor->BindDocument(true);
        }
    }
    if (!cancelled)
        EditorLengthChanged();
    window.UpdateControlStates(true);
}

void TMainDocuments::EditorSplitTracks(TWavEditor& aSender, const TTrackSplit& aTracks)
{
    const int64_t length = aSender.Wav->NumSamples;
    const int32_t count = aTracks.GetTrackCount();
    for (int32_t made = 0; made < count; ++made) {
        int64_t start = aTracks.GetTrackStart(made), stop = aTracks.GetTrackStop(made);
        if (start >= length - 1)
            start = length - 2;
        if (stop >= length)
            stop = length - 1;
        BtnNewClick();
        QApplication::processEvents();
        TWavEditor* track = SlotEditor(documentSlots.Current);
        if (!track || track == &aSender)
            break;   // no slot was free: New has said so
        const int n = made + 1;
        CopyDocumentFormat(aSender, *track, stop - start + 1, aSender.Wav->Stereo,
                           "_track_" + QString::number(n).rightJustified(2, '0').toStdString() + "_");
        CascadeEditors();
        track->BindDocument(false);
        window.UpdateControlStates(false);
        TWavTmp& store = *track->Wav->Store;
        const bool copied = CopyFrames(
            &window.Window(), cfg.ProgressBarPosition, window.Texts().Text("SplitEditorTracks") + QString("  ( %1 / %2 ) ...").arg(n).arg(count),
            *aSender.Wav->Store, start, stop,
            [&](int64_t aIndex, TStereoSample aFrame) { store.PutFrame(aIndex, aFrame); },
            [&] { return store.Aborted(); });
        if (!copied) {
            DiscardDocument(*track);
            break;
        }
        store.Flush();
        EditorLengthChanged();
    }
    window.UpdateControlStates(true);
}
