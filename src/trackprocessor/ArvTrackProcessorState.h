#pragma once
// What the wizard's parts share of it: the tracks and the session settings, the flags of its
// life, the pages and the navigation, and the parts themselves (the sources with the scan page,
// the track list panel, the sessions), which reach each other through it. Private to the wizard.
#include "controls/TxtRscAdapter.h"
#include "trackprocessor/ArvTrackProcessor.h"
#include "trackprocessor/ArvTrackProcessorImportCDROMinfo.h"

#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class TTrackProcessorHelp;
class TTrackProcessorRunPage;

// A paint box of the scan view: shows the picture the editor last painted into it.
class TOverviewBox : public QWidget {
public:
    TOverviewBox(const QString& aName, QWidget* aParent, std::function<void()> aResized);
    QPixmap Picture;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    std::function<void()> resized;
};

struct TTrackProcessorForm::TState {
    TState(TTrackProcessorForm& aForm, TTrackProcessorEditor& aEditor);
    ~TState();

    TTrackProcessorForm& form;
    TTrackProcessorEditor& editor;
    TTxtRscAdapter texts;
    TTrackProcessorTracks tracks;
    TTrackProcessorSettings settings;
    std::unique_ptr<TTrackProcessorImportCDROMinfo> cdInfo;

    int startMethod = -1;
    bool fromCD = false;
    std::string cdDescription;
    // The disc a session's CD source named, as a later session names it again.
    std::string cdSource;
    bool keepDocument = true;
    bool modified = false;
    bool done = false;
    bool cancelRequested = false;
    bool loadingSession = false;
    bool closeConfirmed = false;
    // The wizard itself moves the editor's selection: the editor's echo is not a user's change.
    bool movingSelection = false;
    QStringList helpLines;

    // The parts.
    std::unique_ptr<TSourcesPage> sources;
    std::unique_ptr<TTrackListPanel> trackList;
    std::unique_ptr<TSessions> sessions;

    // Controls.
    QLabel* lblPage = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblTrackCount = nullptr;
    QStackedWidget* pgc = nullptr;
    std::array<TTrackProcessorPage*, TrackProcessorPageCount> pages{};
    QLabel* StatusMemo = nullptr;
    QWidget* userPanel = nullptr;
    QWidget* trackPagePanel = nullptr;
    QVBoxLayout* trackPageViewLayout = nullptr;
    QPushButton* BtnQuickHelp = nullptr;
    QPushButton* BtnPrev = nullptr;
    QPushButton* BtnNext = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPointer<TTrackProcessorHelp> quickHelp;

    QTimer PostBtnNextTimer;
    QTimer WantCloseTimer;

    // ArvTrackProcessor.cpp: layout, navigation, the bottom bar.
    void BuildPages();
    void BuildBottomBar(QVBoxLayout& aLayout);
    TTrackProcessorPage* Page(TTrackProcessorPageIndex aPage) const { return pages[size_t(aPage)]; }
    TTrackProcessorRunPage& RunPage() const;
    QString Text(const char* aKey) const { return texts.Text(aKey); }
    QString ErrorCaption() const;
    void PageChanged();
    void GotoNextEnabledPage();
    void ShowTrackCount();
    bool Close(bool aCloseEditor);
    bool DocumentHasFrames() const;
    // The time-grid question with its "don't show again" box; a ticked box is kept in the settings.
    QMessageBox::StandardButton AskTimeGrid(const char* aKey, const char* aCaptionKey, QMessageBox::Icon aIcon);

    // The wizard and the editor in step: the editor's selection moved by the wizard (-1, -1
    // selects nothing), the tracks' marks, the current track everywhere.
    void SelectInEditor(int64_t aStart, int64_t aStop);
    void ShowMarks();
    void NotifyTrackSelected(int aNumber);
    // Both page tabs, the editor's wave page active.
    void GotoEditor();

private:
    // The navigation's own.
    bool PageChanging();
    void BtnNextClick();
    void BtnPrevClick();
    bool NextFromWelcome();
    void UpdateNavigation();
    bool CloseQuery();
    void BtnQuickHelpClick();
    void BtnCancelClick();
};

// What a part of the wizard reaches: the form, and what the parts share.
class TTrackProcessorForm::TPart {
protected:
    TPart(TTrackProcessorForm& aForm, TState& aShared) : form(aForm), shared(aShared) {}
    QString Text(const char* aKey) const { return shared.Text(aKey); }

    TTrackProcessorForm& form;
    TState& shared;
};

// Runs Action when the Delete key goes up in the watched list.
class TDeleteKeyUp final : public QObject {
public:
    TDeleteKeyUp(QObject* aParent, std::function<void()> aAction);

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    std::function<void()> action;
};

// A named button at the end of Layout.
QPushButton* AddButton(QLayout& aLayout, QWidget* aParent, const char* aName, const QString& aText);
