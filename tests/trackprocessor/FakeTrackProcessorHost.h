#pragma once
// A wizard and an editor as a page of the track processor sees them, for testing one page on its
// own: the tracks, the settings and a document are real; the navigation and the editor's view
// only note what they were asked to do.
#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"
#include "support/Patience.h"
#include "trackprocessor/ArvTrackProcessorDefaults.h"
#include "trackprocessor/ArvTrackProcessorNames.h"
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackProcessorEditor.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "trackprocessor/TrackProcessorPage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TFakeTrackProcessorEditor : public TTrackProcessorEditor {
public:
    TWav Doc;
    TCfg Cfg;
    QWidget Window;
    std::map<int, std::pair<int64_t, int64_t>> Marks;
    std::pair<int64_t, int64_t> Selection{-1, -1};
    bool EditingEnabled = true;
    bool RiaaPluginPresent = true;
    // How often the missing plug-in was explained (a check with messages that failed).
    int RiaaPluginMessages = 0;
    std::vector<TEqualizationCurve> Curves{{"RIAA", 0}, {"NAB", 1}, {"Columbia", 2}};
    std::vector<TPreProcessStep> PreProcessed;
    int Closed = 0;
    int TrackPageReports = 0;
    bool TrackPageIsActive = false;
    int LastTrackSelected = 0;

    TWav& Document() override { return Doc; }
    const TCfg& Config() const override { return Cfg; }
    void ChangeTimeGrid(int aTimeGrid, bool aTimeGridQuery) override
    {
        Cfg.TimeGrid = aTimeGrid;
        Cfg.TimeGridQuery = aTimeGridQuery;
    }
    QWidget& EditorWindow() override { return Window; }
    void UpdateCaption() override {}
    void ReloadDocument() override {}
    void SetCursorPosition(int64_t) override {}
    void ClearTrackMarks() override { Marks.clear(); }
    void SetTrackMark(int aNumber, int64_t aStart, int64_t aStop) override { Marks[aNumber] = {aStart, aStop}; }
    void SelectRange(int64_t aStart, int64_t aStop) override { Selection = {aStart, aStop}; }
    void RedrawWave() override {}
    void EnableEditing(bool aOn) override { EditingEnabled = aOn; }
    void UpdateControlsSilently(bool) override {}
    void ShowEditorPage() override {}
    void ShowTrackProcessorPage() override {}
    void SetCDSource() override {}
    bool PeaksReady() const override { return true; }
    void PaintOverview(int, QPainter&, int, int) override {}
    void PreviewTracks() override {}
    void CloseEditor() override { ++Closed; }
    bool CheckRiaaPlugin(bool aWithMessages) override
    {
        if (aWithMessages && !RiaaPluginPresent)
            ++RiaaPluginMessages;
        return RiaaPluginPresent;
    }
    std::vector<TEqualizationCurve> EqualizationCurves() override { return Curves; }
    TTaskResult PreProcess(TPreProcessStep aStep, const TPreProcessSettings&, TWav&, TProgressSink&, bool) override
    {
        PreProcessed.push_back(aStep);
        return TTaskResult::Done();
    }
    void PositionChanged(int64_t) override {}
    void LengthChanged() override {}
    bool StopPlayback() override { return true; }
    void SaveDocument() override {}
    void ReleaseAll() override {}
    void TrackProcessorClosed() override {}
    void TrackPageActive(bool aActive) override
    {
        ++TrackPageReports;
        TrackPageIsActive = aActive;
    }
    void TrackSelected(int aNumber) override { LastTrackSelected = aNumber; }
    void ChangeOpenDialogAutoPlay(bool aOn) override { Cfg.OpenDialogAutoPlay = aOn; }
};

class TFakeTrackProcessorHost : public TTrackProcessorHost {
public:
    TFakeTrackProcessorHost() : texts(&window, "arvtrackprocessor.txr")
    {
        texts.Load();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        List = new QListWidget(&window);
        layout->addWidget(List);
    }

    TTrackProcessorTracks TrackList;
    TTrackProcessorSettings Session;
    TFakeTrackProcessorEditor FakeEditor;
    QListWidget* List = nullptr;
    int Current = 0;
    bool IsModified = false;
    int BurnListMarks = 0;
    // The pages that ShowSessionSettings has show the session settings anew.
    std::vector<TTrackProcessorPage*> Pages;
    int SessionSettingsShown = 0;
    TTrackProcessorPageIndex Page = TTrackProcessorPageIndex::Welcome;
    bool PrevEnabled = false, NextEnabled = false;
    QString Status;

    // Count tracks with the built-in defaults, shown in the list, the first one selected.
    void MakeTracks(int aCount)
    {
        TrackList.SetTrackCount(aCount, TTrackProcessorDefaults());
        RefreshTrackList();
        Current = aCount > 0 ? 1 : 0;
    }

    TTrackProcessorTracks& Tracks() override { return TrackList; }
    TTrackProcessorSettings& Settings() override { return Session; }
    TTrackProcessorEditor& Editor() override { return FakeEditor; }
    const TTxtRscAdapter& Texts() const override { return texts; }
    QWidget& Window() override { return window; }
    QString Caption() const override { return "Track processor"; }
    int GetCurrentTrack() const override { return Current; }
    void SelectTrack(int aNumber) override { Current = aNumber; }
    bool Modified() const override { return IsModified; }
    void SetModified(bool aValue) override { IsModified = aValue; }
    void MarkModified() override { IsModified = true; }
    void MarkModifiedAndBurnList() override
    {
        IsModified = true;
        ++BurnListMarks;
        if (!Session.KCDFile.empty())
            Session.BurnListStale = true;
    }
    void ShowSessionSettings() override
    {
        ++SessionSettingsShown;
        for (TTrackProcessorPage* page : Pages)
            page->ShowSettings();
    }
    void PlaceTrackList(QWidget& aPanel) override
    {
        if (aPanel.layout())
            aPanel.layout()->addWidget(List);
    }
    void RefreshTrackList() override
    {
        List->clear();
        for (int i = 1; i <= TrackList.Count(); ++i)
            List->addItem(QString::fromStdString(TrackListLine(Session, *TrackList.Track(i), i)));
    }
    void ShowTrackName(int aNumber) override
    {
        if (QListWidgetItem* item = List->item(aNumber - 1))
            item->setText(QString::fromStdString(TrackListLine(Session, *TrackList.Track(aNumber), aNumber)));
    }
    void SetStatusText(const QString& aText) override { Status = aText; }
    TTrackProcessorPageIndex ActivePage() const override { return Page; }
    void GotoPage(TTrackProcessorPageIndex aPage) override { Page = aPage; }
    void SetPrevEnabled(bool aOn) override { PrevEnabled = aOn; }
    void SetNextEnabled(bool aOn) override { NextEnabled = aOn; }
    void FocusNextButton() override {}
    bool Scanning() const override { return false; }
    bool Processing() const override { return false; }
    // Counts the saves asked for and answers with SaveSucceeds.
    bool SaveSession() override
    {
        ++SessionSaves;
        if (SaveSucceeds)
            IsModified = false;
        return SaveSucceeds;
    }
    bool SessionListRunning() const override { return false; }
    bool StartNextSession() override { return false; }
    int SessionSaves = 0;
    bool SaveSucceeds = true;
    bool CheckBurnDisc() override
    {
        ++DiscChecks;
        return DiscReady;
    }
    void BurnCD(bool aFromRun) override { Burns.push_back(aFromRun); }
    // The disc checks asked and their answer, and each burn with whether a run started it.
    int DiscChecks = 0;
    bool DiscReady = true;
    std::vector<bool> Burns;

private:
    QWidget window;
    TTxtRscAdapter texts;
};

// A page on a stand-in wizard of its own, as one window: for the language files' checks.
template <class TPage>
class TFakeHostedPage : public QWidget {
public:
    TFakeHostedPage()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new TPage(Host, this));
    }
    TFakeTrackProcessorHost Host;
};

// A mouse click where a user clicks a button: near its left edge, on a check box's square.
inline void ClickPageButton(QAbstractButton* aButton)
{
    QTest::mouseClick(aButton, Qt::LeftButton, {}, QPoint(std::min(8, aButton->width() / 2), aButton->height() / 2));
}

// One page on the stand-in wizard's window, shown.
template <class TPage>
class TFakeHostPageTest : public testing::Test {
protected:
    TFakeHostPageTest()
    {
        page = new TPage(host, &host.Window());
        host.Pages.push_back(page);
        host.Window().layout()->addWidget(page);
        host.Window().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host.Window(), PatienceMs));
    }
    template <class T>
    T* Find(const char* aName) const
    {
        T* found = page->template findChild<T*>(aName);
        EXPECT_NE(found, nullptr) << aName;
        return found;
    }

    TFakeTrackProcessorHost host;
    TPage* page = nullptr;
};

// Answers the next message box with the first answer, its check box clicked first when Tick
// says so, and a second box after it with the second answer. The texts asked gather in the list.
inline std::shared_ptr<QStringList> AnswerPageQuestions(std::vector<QMessageBox::StandardButton> aAnswers, bool aTick)
{
    auto asked = std::make_shared<QStringList>();
    if (aAnswers.empty())
        return asked;
    AnswerNextMessageBox([asked, aAnswers, aTick](QMessageBox* aBox) {
        asked->append(aBox->text());
        if (aTick)
            ClickPageButton(aBox->checkBox());
        if (aAnswers.size() > 1) {
            const QMessageBox::StandardButton second = aAnswers[1];
            AnswerNextMessageBox([asked, second](QMessageBox* aSecond) {
                asked->append(aSecond->text());
                ClickMessageBox(aSecond, second);
            });
        }
        ClickMessageBox(aBox, aAnswers[0]);
    });
    return asked;
}
