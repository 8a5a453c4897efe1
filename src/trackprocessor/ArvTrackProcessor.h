#pragma once
// The track processor's wizard: pages with Previous and Next that lead a recording from its
// source through the scan for tracks, the tracks' options and filter chains, pre-processing,
// target and song information to the run and its end. One wizard belongs to one editor, docked
// into the editor's track-processor page; it owns the tracks and the session settings.
#include "trackprocessor/ArvTrackProcessorSettings.h"
#include "trackprocessor/ArvTrackProcessorTrack.h"
#include "trackprocessor/TrackProcessorPage.h"

#include <QWidget>

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TTrackProcessorBatchCfg;
class TTrackProcessorBatchCfgProcessParams;
struct TBatchJobPlan;
class TTrackProcessorBatchWizard;
class TTrackProcessorImportCDROMinfo;
class TTrackProcessorEditor;

class TTrackProcessorForm : public QWidget, public TTrackProcessorHost {
    Q_OBJECT

public:
    TTrackProcessorForm(TTrackProcessorEditor& aEditor, QWidget* aParent);
    ~TTrackProcessorForm() override;

    // A page counts as enabled while its Tag is 0 (-1: disabled).
    bool IsPageEnabled(TTrackProcessorPageIndex aPage) const;
    // Start method -1 (none) .. 6; CD information of an audio-CD import or none.
    void Initialize(int aStartMethod, const TTrackProcessorImportCDROMinfo* aCDInfo);

    // -1 none, 0 the editor's document, 1 source files, 2 a session, 3 whole files, 4 session
    // list, 5 new batch, 6 batch session.
    int StartMethod() const;
    void SetStartMethod(int aValue);
    // The help lines of the active page, for the quick help.
    const QStringList& HelpLines() const;

    // Sources. Each true when the document holds them afterwards.
    bool LoadSourceFile(const std::string& aFileName);
    bool AppendSourceFiles(const std::vector<std::string>& aFiles);
    // A session's CD source text.
    bool LoadCDSource(const std::string& aText);

    // The track list as the editor works on it.
    int TrackCount() const;
    void SetTrackCount(int aCount);
    void GetTrackRange(int aNumber, int64_t& aStart, int64_t& aStop) const;
    void SetTrackRange(int aNumber, int64_t aStart, int64_t aStop);
    void DeleteTrack(int aNumber);
    // The track page's delete command on the current track.
    void DeleteCurrentTrack();
    // A new track at Number (1..count + 1) before the tracks from there on, with the options and
    // the filter chain of the track before it (the first: of the one after it); the current
    // track stays the current one under its new number. The editor sets its range next.
    void InsertTrack(int aNumber);
    // The track list's clear command: no tracks, no marks, no selection in the editor.
    void ClearTrackList();
    bool IsLoadingSession() const;
    // Reads a session (asking for one when FileName is empty); CheckOnly loads no audio. True
    // when the session was taken over.
    bool LoadSession(const std::string& aFileName, bool aCheckOnly);

    // Told by the editor: its page shows the wizard again; the document changed; focus Next.
    void NotifyTrackPageActive();
    void DiscardScanResult();
    // The close question and, when accepted, the close: the editor is told and the wizard goes.
    // False when refused.
    bool CloseWizard();

    // TTrackProcessorHost
    TTrackProcessorTracks& Tracks() override;
    TTrackProcessorSettings& Settings() override;
    TTrackProcessorEditor& Editor() override;
    const TTxtRscAdapter& Texts() const override;
    QWidget& Window() override;
    QString Caption() const override;
    int GetCurrentTrack() const override;
    void SelectTrack(int aNumber) override;
    bool Modified() const override;
    void SetModified(bool aValue) override;
    void MarkModified() override;
    void MarkModifiedAndBurnList() override;
    void ShowSessionSettings() override;
    void PlaceTrackList(QWidget& aPanel) override;
    void RefreshTrackList() override;
    void ShowTrackName(int aNumber) override;
    void SetStatusText(const QString& aText) override;
    TTrackProcessorPageIndex ActivePage() const override;
    void GotoPage(TTrackProcessorPageIndex aPage) override;
    void SetPrevEnabled(bool aOn) override;
    void SetNextEnabled(bool aOn) override;
    void FocusNextButton() override;
    bool Scanning() const override;
    bool Processing() const override;
    bool SaveSession() override;
    bool SessionListRunning() const override;
    // The session list's next session is started after a pause; false when the list is empty.
    bool StartNextSession() override;
    bool CheckBurnDisc() override;
    void BurnCD(bool aFromRun) override;

private:
    // What the parts share, and the parts that own their controls and handlers.
    struct TState;
    class TPart;
    class TSourcesPage;
    class TTrackListPanel;
    class TSessions;
    std::unique_ptr<TState> state;

    // What the parts do to the wizard as a whole.
    void SetPageEnabled(TTrackProcessorPageIndex aPage, bool aOn);
    // The tracks from the CD import's information (none: nothing).
    void ApplyCDInfo();
    // True when the tracks may stay as they are or were moved onto the time grid.
    bool CheckTimeGrid(bool aAsk);
    // The whole recording as the one track.
    void MakeOneTrack();
    void ClearTracks();
    void ResetSession();
    void RestartOverviewPaint();

public:
    // The batch wizard, opened by the batch page and start methods 5 and 6; with Load it asks for
    // a session file first. The main window stays disabled while it is open. None while closed.
    void OpenBatchWizard(bool aLoad);
    TTrackProcessorBatchWizard* BatchWizard() const;

private:
    // The wizard has closed: the folders it chose are kept, it goes, and so does the processor.
    void BatchWizardClosed();
    // A batch element's job as the batch's workers run it: the session settings as they stand,
    // the output formats, the settings record, the texts and an engine for every filter.
    TBatchJobPlan MakeBatchPlan(TTrackProcessorBatchCfgProcessParams& aJob) const;
    std::vector<std::string> batchFormats;
    std::unique_ptr<TTrackProcessorBatchCfg> batchCfg;
    std::unique_ptr<TTrackProcessorBatchWizard> batchWizard;
};
