// New documents made from an editor's document: its two channels apart, or one per track.
#include "mainwindow/MainDocuments.h"

#include "mainwindow/MainWindowLink.h"

#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "controls/TxtRscAdapter.h"
#include "editor/FrameCopy.h"
#include "editor/WavEditor.h"
#include "mainwindow/ProgressWindowSink.h"
#include "trackprocessor/TrackSplit.h"

#include <QApplication>
#include <QMdiArea>
#include <QMessageBox>

#include <array>
#include <filesystem>

namespace {

// The copy under a progress window over the main window Owner, closed when the copy ends.
TTaskResult CopyUnderProgress(QWidget& aOwner, int aProgressBarPosition, const QString& aCaption, TWavTmp& aSource,
                              int64_t aStart, int64_t aStop, std::span<TWavTmp* const> aTargets, const TFramePut& aPut)
{
    // The progress window lives as long as this local object, so it also closes when the copy is
    // cut short or fails.
    TProgressWindowSink progress(aOwner, aProgressBarPosition, aCaption);
    return CopyFrames(aSource, aStart, aStop, aTargets, aPut, progress);
}

// A document made only in part is closed without a question about its changes.
void DiscardDocument(TWavEditor& aEditor)
{
    // CopyDocumentFormat has set these flags, so both must be cleared before close() is called.
    aEditor.Wav->Modified = false;
    aEditor.Wav->TagsModified = false;
    aEditor.close();
}

}   // namespace

// Gives the target the tags, format, name and length of its part of the source, but no samples:
// the caller copies those afterwards.
void TMainDocuments::CopyDocumentFormat(const TWavEditor& aSource, TWavEditor& aTarget, int64_t aLength, bool aStereo,
                                        const std::string& aSuffix)
{
    const TWav& source = *aSource.Wav;
    TWav& target = *aTarget.Wav;
    target.HasTags = source.HasTags;
    // Tags are assigned into the target's own objects, and a kind missing on either side is passed
    // over.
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
    // The suffix goes between stem and extension, and the folder stays: song.wav with "_L_"
    // becomes song_L_.wav.
    name.replace_filename(name.stem().string() + aSuffix + name.extension().string());
    target.FileName = name.string();
    target.NumSamples = aLength;
    aTarget.SetCursorPosition(0);
    // Counts sample data only: 1000 frames of 16 bits in stereo give 1000 * 2 * 2 = 4000 bytes.
    target.FileSize = aLength * (target.BitsPerSample / 8) * (aStereo ? 2 : 1);
    // The new document exists on no disk yet, so it counts as changed from the start.
    target.Modified = true;
    aTarget.UpdateCaption();
}

void TMainDocuments::EditorSplitChannels(TWavEditor& aSender, bool aStereoDocuments, bool aMonoDiff)
{
    // New makes its document the current one, so each editor has to be fetched before the next
    // call moves the current slot on.
    BtnNewClick();
    TWavEditor* left = SlotEditor(documentSlots.Current);
    BtnNewClick();
    TWavEditor* right = SlotEditor(documentSlots.Current);
    // When New gets no slot, the current editor is still the sender or the left one; copying then
    // would write into a document already in use.
    if (!left || !right || left == &aSender || right == &aSender || left == right)
        return;
    CascadeEditors();
    for (TWavEditor* editor : {left, right}) {
        editor->Wav->Stereo = aStereoDocuments;
        editor->BindDocument(true);
    }
    int64_t start = 0, stop = 0;
    aSender.GetSelection(start, stop);
    // Both ends of the selection belong to it: 100 to 199 is 100 frames.
    const int64_t length = stop - start + 1;
    CopyDocumentFormat(aSender, *left, length, aStereoDocuments, aMonoDiff ? "_mono_" : "_L_");
    CopyDocumentFormat(aSender, *right, length, aStereoDocuments, aMonoDiff ? "_diff_" : "_R_");

    TWavTmp& leftStore = *left->Wav->Store;
    TWavTmp& rightStore = *right->Wav->Store;
    const QString caption = window.Texts().Text("SplitEditorLR");
    // The array of targets is a temporary that lives until this whole statement ends, long enough
    // for the copy that views it.
    const TTaskResult result =
        CopyUnderProgress(window.Window(), cfg.ProgressBarPosition, caption + " ...", *aSender.Wav->Store, start, stop,
                          std::array{&leftStore, &rightStore}, [&](int64_t aIndex, TStereoSample aFrame) {
                              // Half the sum and half the difference: left 0.6 and right 0.2 give
                              // 0.4 and 0.2. Their sum is the left channel again, their difference
                              // the right one, and the halving keeps the results within the range
                              // of the input.
                              const float a = aMonoDiff ? (aFrame.Left + aFrame.Right) * 0.5f : aFrame.Left;
                              const float b = aMonoDiff ? (aFrame.Left - aFrame.Right) * 0.5f : aFrame.Right;
                              // Both sides of a frame get the same value, so a stereo document
                              // carries its channel on both.
                              leftStore.PutFrame(aIndex, {a, a});
                              rightStore.PutFrame(aIndex, {b, b});
                          });
    const bool done = result == TTaskOutcome::Done;
    for (TWavEditor* editor : {left, right}) {
        if (!done) {
            DiscardDocument(*editor);
        } else {
            // Flushed first, so the editor is bound again to a store that has all its samples.
            editor->Wav->Store->Flush();
            editor->BindDocument(true);
        }
    }
    if (done)
        EditorLengthChanged();
    else
        MakeEditorCurrent(aSender);   // closing made another document current: the user goes on with the source
    window.UpdateControlStates(true);
    // Only a failure gets a message; any other unfinished result just closes the two documents.
    if (result == TTaskOutcome::Failed)
        ReportSplitFailure(caption, result.Reason());
}

void TMainDocuments::EditorSplitTracks(TWavEditor& aSender, const TTrackSplit& aTracks)
{
    const int64_t length = aSender.Wav->NumSamples;
    const int32_t count = aTracks.GetTrackCount();
    for (int32_t made = 0; made < count; ++made) {
        int64_t start = aTracks.GetTrackStart(made), stop = aTracks.GetTrackStop(made);
        // Track bounds may reach past the end. In 1000 frames a start of 999 becomes 998 and a
        // stop of 1000 becomes 999, so a track starting at the very end still has two frames.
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
        // Numbers start at 1 and have at least two digits, so the first track of song.wav is
        // song_track_01_.wav.
        CopyDocumentFormat(aSender, *track, stop - start + 1, aSender.Wav->Stereo,
                           "_track_" + QString::number(n).rightJustified(2, '0').toStdString() + "_");
        CascadeEditors();
        track->BindDocument(false);
        // The controls stay in this state during the copy, so each way out below has to call
        // UpdateControlStates(true).
        window.UpdateControlStates(false);
        TWavTmp& store = *track->Wav->Store;
        const QString caption = window.Texts().Text("SplitEditorTracks");
        const TTaskResult result = CopyUnderProgress(
            window.Window(), cfg.ProgressBarPosition, caption + QString("  ( %1 / %2 ) ...").arg(n).arg(count),
            *aSender.Wav->Store, start, stop, std::array{&store},
            [&](int64_t aIndex, TStereoSample aFrame) { store.PutFrame(aIndex, aFrame); });
        // Only the track in progress is discarded; those finished before it stay open, and no
        // further ones are made.
        if (result != TTaskOutcome::Done) {
            DiscardDocument(*track);
            MakeEditorCurrent(aSender);
            window.UpdateControlStates(true);
            if (result == TTaskOutcome::Failed)
                ReportSplitFailure(caption, result.Reason());
            return;
        }
        store.Flush();
        // The new track is the current document here, so playback takes over its length.
        EditorLengthChanged();
    }
    window.UpdateControlStates(true);
}

// Both splits call this after the controls are back, since the message box holds up the code until
// it is answered.
void TMainDocuments::ReportSplitFailure(const QString& aCaption, const std::string& aReason)
{
    QMessageBox::critical(&window.Window(), window.Texts().Text("Error"),
                          aCaption + "\n\n" + window.Texts().Text("ErrorSplitFailed") + "\n\n" +
                              QString::fromStdString(aReason));
}
