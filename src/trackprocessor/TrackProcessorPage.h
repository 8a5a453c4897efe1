#pragma once
// A page of the track processor's wizard and what it reaches of the wizard. A page owns its
// controls and their handlers and edits the tracks and the session settings in place; the wizard
// owns them, the shared track list, the navigation and the questions' owner.
#include <QString>
#include <QWidget>

class TTrackProcessorEditor;
class TTrackProcessorTracks;
class TTxtRscAdapter;
struct TTrackProcessorSettings;

// The wizard's pages in their order.
enum class TTrackProcessorPageIndex {
    Welcome,
    User,
    Scan,
    Track,
    Params,
    PreProcessing,
    Target,
    SongInfo,
    Prepare,
    ReadyForStart,
    Process,
    Done,
    SessionList,
    SessionListInfo,
    BatchWizard,
};
inline constexpr int TrackProcessorPageCount = 15;

class TTrackProcessorHost {
public:
    virtual TTrackProcessorTracks& Tracks() = 0;
    virtual TTrackProcessorSettings& Settings() = 0;
    virtual TTrackProcessorEditor& Editor() = 0;
    // "arvtrackprocessor.txr" in the program's language.
    virtual const TTxtRscAdapter& Texts() const = 0;
    // The wizard: the owner of its questions, whose caption titles them.
    virtual QWidget& Window() = 0;
    virtual QString Caption() const = 0;

    // 0 when the list is empty, else the selected track's number.
    virtual int GetCurrentTrack() const = 0;
    virtual void SelectTrack(int aNumber) = 0;
    virtual bool Modified() const = 0;
    // Restores the flag after a display that changed nothing of the session.
    virtual void SetModified(bool aValue) = 0;
    virtual void MarkModified() = 0;
    // The same, and a saved burn list is out of date.
    virtual void MarkModifiedAndBurnList() = 0;
    // The session settings were replaced as a whole: every page shows them (ShowSettings).
    virtual void ShowSessionSettings() = 0;

    // The shared track list moves into Panel (at the top of its layout).
    virtual void PlaceTrackList(QWidget& aPanel) = 0;
    // Every line of the list anew, the run's range with it; the selection stays.
    virtual void RefreshTrackList() = 0;
    // One track's line anew.
    virtual void ShowTrackName(int aNumber) = 0;
    // The middle label over the pages: progress and status texts.
    virtual void SetStatusText(const QString& aText) = 0;

    virtual TTrackProcessorPageIndex ActivePage() const = 0;
    virtual void GotoPage(TTrackProcessorPageIndex aPage) = 0;
    virtual void SetPrevEnabled(bool aOn) = 0;
    virtual void SetNextEnabled(bool aOn) = 0;
    virtual void FocusNextButton() = 0;
    // A scan or a run is going on.
    virtual bool Scanning() const = 0;
    virtual bool Processing() const = 0;
    // Asks for a session file and writes the session; false when cancelled or not written.
    virtual bool SaveSession() = 0;
    // The run belongs to the session list, whose check asked the run's questions already.
    virtual bool SessionListRunning() const = 0;
    // Called after a run of the session list: true when its next session has been started, so
    // that the run shows no end.
    virtual bool StartNextSession() = 0;
    // The CD burner's disc check before a run that burns by itself; false (said why) stops it.
    virtual bool CheckBurnDisc() = 0;
    // Hands the burn list to the CD burner; FromRun: the end of a run started the burn.
    virtual void BurnCD(bool aFromRun) = 0;

protected:
    ~TTrackProcessorHost() = default;
};

class TTrackProcessorPage : public QWidget {
public:
    TTrackProcessorPage(TTrackProcessorHost& aHost, QWidget* aParent) : QWidget(aParent), host(aHost) {}

    // The page became the active one.
    virtual void PageShown() {}
    // Next was pressed on the page: false keeps the wizard here (a question was cancelled).
    virtual bool LeavePage() { return true; }
    // The current track changed (or the list was rebuilt); 0: none.
    virtual void TrackSelected(int aNumber) { (void)aNumber; }
    // The session settings were replaced (a session read, the defaults reset): show them.
    virtual void ShowSettings() {}

protected:
    TTrackProcessorHost& host;
};
