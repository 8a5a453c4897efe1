// Random scripts of the editor's edits (copy, cut, delete, paste, overwrite, undo, redo, a stop in
// the middle of a cut, a change of the undo depth) run on a document and on a plain array model of
// the same edits, compared frame for frame after every step.
#include "editor/ArvClipBoard.h"
#include "editor/ArvUndo.h"

#include "editor/EditorDocs.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

using TFrames = std::vector<TStereoSample>;

// What the document should be: its frames, its Modified flag, the clipboard and the snapshots
// that undo and redo give back.
struct TModel {
    struct TSnapshot {
        TFrames Frames;
        bool Modified;
        bool Insertion;   // undoing it ends every redo
    };
    TFrames Frames;
    bool Modified = false;
    TFrames Clip;
    std::deque<TSnapshot> Undo, Redo;
    int Depth = 1;

    void Push(std::deque<TSnapshot>& aStack, bool aInsertion)
    {
        aStack.push_back({Frames, Modified, aInsertion});
        while (int(aStack.size()) > Depth)
            aStack.pop_front();
    }
    // A fresh change.
    void Record(bool aInsertion)
    {
        Push(Undo, aInsertion);
        Redo.clear();
    }
};

struct TScriptCase {
    const char* Name;
    unsigned Seed;
    TStoreMode Mode;
    int UndoDepth;   // 0: the editor records no steps
    bool Redo;
};

class EditScript : public testing::TestWithParam<TScriptCase> {};

TEST_P(EditScript, DocumentFollowsThePlainModel)
{
    const TScriptCase& c = GetParam();
    const bool undoOn = c.UndoDepth > 0;
    TEditorDocs docs(c.Mode);
    TModel model;
    model.Frames = TEditorDocs::Pattern(150000, int(c.Seed));
    TWav wav;
    docs.Make(wav, model.Frames);
    TArvClipBoard clipboard;
    TArvUndo undo;
    undo.SetDepth(c.UndoDepth);
    undo.SetRedoEnabled(c.Redo);
    model.Depth = undo.Depth();
    std::mt19937 random(c.Seed);
    auto below = [&](int64_t aLimit) { return int64_t(std::uniform_int_distribution<int64_t>(0, aLimit - 1)(random)); };
    // A range somewhere in the document: mostly short, sometimes over several blocks.
    auto range = [&](int64_t& aStart, int64_t& aStop) {
        const int64_t length = int64_t(model.Frames.size());
        aStart = below(length);
        const int64_t span = below(4) == 0 ? below(120000) + 1 : below(3000) + 1;
        aStop = std::min(aStart + span - 1, length - 1);
    };

    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        docs.Host = TScriptedHost();
        TRangeJob job = docs.Job();
        const int64_t length = int64_t(model.Frames.size());
        int64_t start = 0, stop = 0;
        const int op = int(below(100));
        SCOPED_TRACE("op " + std::to_string(op) + " length " + std::to_string(length) + " undo " +
                     std::to_string(undo.Count()));
        if (length == 0 && op < 60) {
            continue;           // nothing to select in an empty document
        } else if (op < 12) {   // copy
            range(start, stop);
            ASSERT_EQ(clipboard.Copy(wav, start, stop, job).Frames, stop - start + 1);
            model.Clip.assign(model.Frames.begin() + start, model.Frames.begin() + stop + 1);
        } else if (op < 42) {   // cut or delete, some of them stopped in the middle of the move
            range(start, stop);
            const bool copy = op < 28;
            const bool stopped = op % 3 == 0;
            if (undoOn) {
                ASSERT_EQ(undo.SaveRange(wav, start, stop, 0, length - 1, true, job), TTaskOutcome::Done);
            }
            if (stopped) {
                docs.Host.StopCaption = "CutOutSelReg";
                docs.Host.StopAtReport = below(3);
            }
            const TRangeResult r =
                copy ? clipboard.Cut(wav, start, stop, job) : clipboard.DeleteRange(wav, start, stop, job);
            if (r.Frames < 0) {
                // A stop before the end of the move: the document is as it was, the step it
                // took is dropped again.
                ASSERT_TRUE(stopped);
                ASSERT_EQ(r.Task.Outcome(), TTaskOutcome::Cancelled);
                if (undoOn)
                    undo.DropLastStep();
                if (copy)
                    model.Clip.clear();
            } else {
                ASSERT_EQ(r.Frames, stop - start + 1);
                if (undoOn)
                    model.Record(false);
                if (copy)
                    model.Clip.assign(model.Frames.begin() + start, model.Frames.begin() + stop + 1);
                model.Frames.erase(model.Frames.begin() + start, model.Frames.begin() + stop + 1);
                model.Modified = true;
            }
        } else if (op < 62) {   // paste at the cursor, or after the last frame
            const int64_t at = below(length + 1);
            const int64_t count = clipboard.Length();
            if (count == 0)
                continue;
            if (undoOn) {
                undo.BeginStep(wav, at, at + count - 1, 0, length - 1);
                model.Record(true);
            }
            ASSERT_EQ(clipboard.Paste(wav, at, job).Frames, count);
            model.Frames.insert(model.Frames.begin() + at, model.Clip.begin(), model.Clip.end());
            model.Modified = true;
        } else if (op < 72) {   // a range rewritten in place, here with the clipboard's frames
            const int64_t at = below(std::max<int64_t>(length, 1));
            const int64_t count = std::min(clipboard.Length(), length - at);
            if (count <= 0)
                continue;
            if (undoOn) {
                ASSERT_EQ(undo.SaveRange(wav, at, at + count - 1, 0, length - 1, false, job), TTaskOutcome::Done);
                model.Record(false);
            }
            ASSERT_EQ(OverwriteRange(wav, &clipboard.Buffer(), at, at + count - 1, TRangeCaptions::Plain, job).Frames,
                      count);
            wav.Modified = true;
            std::copy(model.Clip.begin(), model.Clip.begin() + count, model.Frames.begin() + at);
            model.Modified = true;
        } else if (op < 88) {   // undo
            ASSERT_EQ(undo.CanUndo(), !model.Undo.empty());
            if (model.Undo.empty())
                continue;
            TUndoSelection selection;
            ASSERT_EQ(undo.Undo(wav, job, selection), TTaskOutcome::Done);
            TModel::TSnapshot back = std::move(model.Undo.back());
            model.Undo.pop_back();
            if (back.Insertion)
                model.Redo.clear();
            else if (c.Redo)
                model.Push(model.Redo, false);
            model.Frames = std::move(back.Frames);
            model.Modified = back.Modified;
        } else if (op < 96) {   // redo
            ASSERT_EQ(undo.CanRedo(), !model.Redo.empty());
            if (model.Redo.empty())
                continue;
            TUndoSelection selection;
            ASSERT_EQ(undo.Redo(wav, job, selection), TTaskOutcome::Done);
            TModel::TSnapshot again = std::move(model.Redo.back());
            model.Redo.pop_back();
            model.Push(model.Undo, false);
            model.Frames = std::move(again.Frames);
            model.Modified = again.Modified;
        } else if (undoOn) {   // the depth changes in the settings
            model.Depth = int(below(6)) + 1;
            undo.SetDepth(model.Depth);
            while (int(model.Undo.size()) > model.Depth)
                model.Undo.pop_front();
            while (int(model.Redo.size()) > model.Depth)
                model.Redo.pop_front();
        }
        ASSERT_TRUE(HoldsFrames(wav, model.Frames));
        ASSERT_EQ(wav.Modified, model.Modified);
        ASSERT_EQ(undo.Count(), int(model.Undo.size()));
        ASSERT_EQ(undo.CanRedo(), !model.Redo.empty());
        ASSERT_EQ(clipboard.Length(), int64_t(model.Clip.size()));
        for (size_t i = 0; i < model.Clip.size(); ++i)
            ASSERT_TRUE(SameFrame(clipboard.Buffer().GetFrame(int64_t(i)), model.Clip[i])) << "clipboard frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EditScript,
                         testing::Values(TScriptCase{"UndoOffMemory", 11, TStoreMode::Memory, 0, false},
                                         TScriptCase{"UndoOffTempFiles", 12, TStoreMode::TempFiles, 0, false},
                                         TScriptCase{"Depth1WithRedoMemory", 13, TStoreMode::Memory, 1, true},
                                         TScriptCase{"Depth3WithRedoMemory", 14, TStoreMode::Memory, 3, true},
                                         TScriptCase{"Depth10WithRedoTempFiles", 15, TStoreMode::TempFiles, 10, true},
                                         TScriptCase{"Depth5NoRedoTempFiles", 16, TStoreMode::TempFiles, 5, false},
                                         TScriptCase{"Depth50WithRedoMemory", 17, TStoreMode::Memory, 50, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}   // namespace
