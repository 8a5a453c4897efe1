#pragma once
// An editor window on a document of the test, shown offscreen: what the window tests share.
#include "editor/ArvClipBoard.h"
#include "editor/EditorDocs.h"
#include "editor/WavEditor.h"
#include "waveview/WavSubEditor.h"
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/WavIOFactoryType.h"
#include "support/AlsaTestConfig.h"
#include "support/Patience.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using TFrames = std::vector<TStereoSample>;

inline std::string EditorText(const std::string& aKey)
{
    return TTxtRscAdapter(nullptr, "arveditor.txr").GetText(aKey);
}

// Playback for a preview heard on the test sound server: the default device of the sound
// card layer, through PulseAudio, at 16 bits.
inline void PlayThroughPulse(TAlsaTestConfig& aAlsa, TCfg& aCfg)
{
    aAlsa.Use(TAlsaTestConfig::DefaultThroughPulse());
    aCfg.DriverMode = uint8_t(TWavIOFactoryType::Pcm);
    aCfg.PlaybackDevice = -1;
    aCfg.PlayBits = 16;
}

// An editor window on a document of the test, shown offscreen, with its own settings record
// (edits keep their stores in memory) and clipboard. The settings file the editor and the test
// write is gone before and after each test, so that no test reads what one before it stored.
class EditorWindow : public testing::Test {
protected:
    explicit EditorWindow(TStoreMode aMode = TStoreMode::Memory) : docs(aMode)
    {
        std::filesystem::remove(ConfigFileName());
        cfg.TempFiles = 0;
    }
    ~EditorWindow() override
    {
        delete editor.data();
        std::filesystem::remove(ConfigFileName());
    }

    void Open(const TFrames& aFrames, bool aStereo = true)
    {
        docs.Make(wav, aFrames, aStereo);
        Show();
    }
    // The editor on the document the test has made.
    void Show()
    {
        wav.FileName = docs.Dir.File("take.wav");
        editor = new TWavEditor(nullptr, QRect());
        editor->Cfg = &cfg;
        editor->Wav = &wav;
        editor->ClipBoard = &clip;
        editor->Callbacks.OnEndLongOperation = [this](TWavEditor&) { ++ended; };
        editor->resize(1000, 500);
        editor->show();
        editor->BindDocument(false);
        ASSERT_TRUE(QTest::qWaitFor([this] { return editor->WaveView().Shown(); }, PatienceMs));
    }

    void Select(int64_t aStart, int64_t aStop)
    {
        editor->SetSelection(aStart, aStop, false);
        editor->UpdateControls(true);
    }
    std::pair<int64_t, int64_t> Selection() const
    {
        return {editor->WaveView().GetSelStart(), editor->WaveView().GetSelStop()};
    }
    void Click(QAbstractButton* aButton)
    {
        ASSERT_TRUE(aButton->isEnabled()) << aButton->objectName().toStdString();
        aButton->click();
    }
    QString Status() const { return editor->ui.StatusTextPanel->text(); }
    // The edit marked the document changed, and its undo brings back Original.
    void ExpectUndoRestores(const TFrames& aOriginal)
    {
        EXPECT_TRUE(wav.Modified);
        Click(editor->ui.BtnUndo);
        EXPECT_TRUE(HoldsFrames(wav, aOriginal));
    }

    TEditorDocs docs;
    TWav wav;
    TCfg cfg;
    TArvClipBoard clip;
    QPointer<TWavEditor> editor;
    int ended = 0;
};
