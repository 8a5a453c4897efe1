// New documents made from an editor's document: its two channels apart.
#include "mainwindow/MainForm.h"

#include "controls/ArvProgressBar.h"
#include "audiofiles/MP3ID3v1.h"
#include "audiofiles/MP3ID3v2.h"
#include "controls/TxtRscAdapter.h"
#include "editor/WavEditor.h"

#include <QApplication>
#include <QMdiArea>

#include <cmath>
#include <filesystem>

namespace {

// The copy loops report and look for a cancel every this many frames.
constexpr int64_t ProgressStep = 65536;

}   // namespace

void TMainForm::CopyDocumentFormat(const TWavEditor& aSource, TWavEditor& aTarget, int64_t aLength, bool aStereo,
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

void TMainForm::EditorSplitChannels(TWavEditor& aSender, bool aStereoDocuments, bool aMonoDiff)
{
    BtnNewClick();
    TWavEditor* left = SlotEditor(documentSlots.Current);
    BtnNewClick();
    TWavEditor* right = SlotEditor(documentSlots.Current);
    if (!left || !right || left == &aSender || right == &aSender || left == right)
        return;
    mdiClient->cascadeSubWindows();
    for (TWavEditor* editor : {left, right}) {
        editor->Wav->Stereo = aStereoDocuments;
        editor->BindDocument(true);
    }
    int64_t start = 0, stop = 0;
    aSender.GetSelection(start, stop);
    const int64_t length = stop - start + 1;
    CopyDocumentFormat(aSender, *left, length, aStereoDocuments, aMonoDiff ? "_mono_" : "_L_");
    CopyDocumentFormat(aSender, *right, length, aStereoDocuments, aMonoDiff ? "_diff_" : "_R_");

    TWavTmp& source = *aSender.Wav->Store;
    TWavTmp& leftStore = *left->Wav->Store;
    TWavTmp& rightStore = *right->Wav->Store;
    bool cancelled = false;
    {
        TProgressBarForm progress(this);
        progress.SetCaption(texts->Text("SplitEditorLR") + " ...");
        progress.ShowProgress();
        for (int64_t i = start; i <= stop && !cancelled; ++i) {
            const TStereoSample frame = source.GetFrame(i);
            const float a = aMonoDiff ? (frame.Left + frame.Right) * 0.5f : frame.Left;
            const float b = aMonoDiff ? (frame.Left - frame.Right) * 0.5f : frame.Right;
            leftStore.PutFrame(i - start, {a, a});
            rightStore.PutFrame(i - start, {b, b});
            if ((i & (ProgressStep - 1)) == 0) {
                progress.SetProgress(int(std::lround(double(i - start + 1) / double(length) * 100.0)));
                QApplication::processEvents();
                cancelled = progress.Canceled() || source.Aborted() || leftStore.Aborted() || rightStore.Aborted();
            }
        }
    }
    for (TWavEditor* editor : {left, right}) {
        if (cancelled) {
            editor->Wav->Modified = false;
            editor->Wav->TagsModified = false;
            editor->close();
        } else {
            editor->Wav->Store->Flush();
            editor->BindDocument(true);
        }
    }
    if (!cancelled)
        EditorLengthChanged();
    UpdateControlStates(true);
}
