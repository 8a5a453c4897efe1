#include "trackprocessor/ArvTrackProcessor.h"

#include "controls/TxtRscAdapter.h"
#include "trackprocessor/TrackProcessorEditor.h"

#include <QStackedWidget>
#include <QVBoxLayout>

// A bare frame of the wizard: pages without content, so that the editor can dock it.
struct TTrackProcessorForm::TState {
    TTrackProcessorForm& form;
    TTrackProcessorEditor& editor;
    TTxtRscAdapter texts;
    TTrackProcessorTracks tracks;
    TTrackProcessorSettings settings;
    QStackedWidget* pages = nullptr;
    bool modified = false;

    TState(TTrackProcessorForm& aForm, TTrackProcessorEditor& aEditor)
        : form(aForm), editor(aEditor), texts(&aForm, "arvtrackprocessor.txr")
    {
    }
};

TTrackProcessorForm::TTrackProcessorForm(TTrackProcessorEditor& aEditor, QWidget* aParent)
    : QWidget(aParent), state(std::make_unique<TState>(*this, aEditor))
{
    setObjectName("TrackProcessorForm");
    auto* layout = new QVBoxLayout(this);
    state->pages = new QStackedWidget(this);
    for (int i = 0; i < TrackProcessorPageCount; ++i)
        state->pages->addWidget(new QWidget(state->pages));
    layout->addWidget(state->pages);
}

TTrackProcessorForm::~TTrackProcessorForm() = default;

void TTrackProcessorForm::Initialize(int, const TTrackProcessorImportCDROMinfo*) {}
int TTrackProcessorForm::TrackCount() const { return state->tracks.Count(); }
void TTrackProcessorForm::SetTrackCount(int aCount) { state->tracks.SetTrackCount(aCount, TrackProcessorDefaults().Values()); }
void TTrackProcessorForm::ClearTracks() { state->tracks.ClearTracks(); }
void TTrackProcessorForm::ResetSession() { ClearTracks(); }
void TTrackProcessorForm::GetTrackRange(int aNumber, int64_t& aStart, int64_t& aStop) const
{
    state->tracks.GetTrackRange(aNumber, aStart, aStop);
}
void TTrackProcessorForm::SetTrackRange(int aNumber, int64_t aStart, int64_t aStop)
{
    state->tracks.SetTrackRange(aNumber, aStart, aStop);
}
void TTrackProcessorForm::DeleteTrack(int) {}
void TTrackProcessorForm::DeleteCurrentTrack() {}
bool TTrackProcessorForm::IsLoadingSession() const { return false; }
void TTrackProcessorForm::NotifyTrackPageActive() { state->editor.TrackPageActive(false); }
void TTrackProcessorForm::DiscardScanResult() {}
void TTrackProcessorForm::RestartOverviewPaint() {}
bool TTrackProcessorForm::CloseWizard()
{
    state->editor.TrackProcessorClosed();
    deleteLater();
    return true;
}
TTrackProcessorTracks& TTrackProcessorForm::Tracks() { return state->tracks; }
TTrackProcessorSettings& TTrackProcessorForm::Settings() { return state->settings; }
TTrackProcessorEditor& TTrackProcessorForm::Editor() { return state->editor; }
const TTxtRscAdapter& TTrackProcessorForm::Texts() const { return state->texts; }
QWidget& TTrackProcessorForm::Window() { return *this; }
QString TTrackProcessorForm::Caption() const { return windowTitle(); }
int TTrackProcessorForm::GetCurrentTrack() const { return 0; }
void TTrackProcessorForm::SelectTrack(int) {}
bool TTrackProcessorForm::Modified() const { return state->modified; }
void TTrackProcessorForm::SetModified(bool aValue) { state->modified = aValue; }
void TTrackProcessorForm::MarkModified() { state->modified = true; }
void TTrackProcessorForm::MarkModifiedAndBurnList() { state->modified = true; }
void TTrackProcessorForm::ShowSessionSettings() {}
void TTrackProcessorForm::PlaceTrackList(QWidget&) {}
void TTrackProcessorForm::RefreshTrackList() {}
void TTrackProcessorForm::ShowTrackName(int) {}
void TTrackProcessorForm::SetStatusText(const QString&) {}
TTrackProcessorPageIndex TTrackProcessorForm::ActivePage() const
{
    return TTrackProcessorPageIndex(state->pages->currentIndex());
}
void TTrackProcessorForm::GotoPage(TTrackProcessorPageIndex aPage) { state->pages->setCurrentIndex(int(aPage)); }
void TTrackProcessorForm::SetPrevEnabled(bool) {}
void TTrackProcessorForm::SetNextEnabled(bool) {}
void TTrackProcessorForm::FocusNextButton() {}
bool TTrackProcessorForm::Scanning() const { return false; }
bool TTrackProcessorForm::Processing() const { return false; }
