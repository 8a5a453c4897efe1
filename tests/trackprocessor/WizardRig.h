#pragma once
// The whole wizard on a stand-in editor whose document is real: a store in memory that files
// are loaded into, the editor's view calls noted.
#include "FakeTrackProcessorHost.h"
#include "trackprocessor/ArvTrackProcessor.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <string>

class TWizardRig {
public:
    TWizardRig()
    {
        InitWav(nullptr, Editor.Doc, "", 44100, 16, true, 1, 1, true);
        Editor.Doc.Store->Open("", nullptr, true);
        Form = new TTrackProcessorForm(Editor, nullptr);
        Form->resize(900, 600);
        Form->show();
    }
    ~TWizardRig() { delete Form.data(); }
    TWizardRig(const TWizardRig&) = delete;
    TWizardRig& operator=(const TWizardRig&) = delete;

    // A document of Frames silent frames at 44.1 kHz.
    void MakeSilentDocument(int64_t aFrames)
    {
        for (int64_t i = 0; i < aFrames; ++i)
            Editor.Doc.Store->PutFrame(i, {});
        Editor.Doc.NumSamples = aFrames;
        Editor.Doc.Frequency = 44100;
    }

    template <class T = QPushButton>
    T* Control(const char* aName) const
    {
        return Form->findChild<T*>(aName);
    }
    void Click(const char* aButton) const { QTest::mouseClick(Control(aButton), Qt::LeftButton); }
    // Types Value into a spin box as a user does: all selected, the digits, Enter.
    void Type(const char* aSpin, int aValue) const
    {
        QSpinBox* spin = Control<QSpinBox>(aSpin);
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(aValue));
        QTest::keyClick(spin, Qt::Key_Return);
    }
    std::vector<std::pair<int64_t, int64_t>> Ranges() const
    {
        std::vector<std::pair<int64_t, int64_t>> ranges;
        for (int i = 1; i <= Form->TrackCount(); ++i) {
            int64_t start = 0, stop = 0;
            Form->GetTrackRange(i, start, stop);
            ranges.emplace_back(start, stop);
        }
        return ranges;
    }

    TFakeTrackProcessorEditor Editor;
    QPointer<TTrackProcessorForm> Form;
};
