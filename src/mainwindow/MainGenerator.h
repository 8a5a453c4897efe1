#pragma once
// The specials window with the signal generators as the main window opens it: the special
// button on the master panel and the Tools entry, the window's hooks into the save dialog, the
// displays and the control states, and its document.

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TMainDisplays;
class TMainDocuments;
class TMainPlayback;
class TMainWindowLink;
class TSpecialsForm;
class TVclxToolBarButton;
struct TCfg;
struct TWav;

class TMainGenerator : public QObject {
public:
    TMainGenerator(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TMainDocuments& aDocuments,
                   TMainDisplays& aDisplays, TCfg& aCfg, std::function<bool()> aPlaybackAvailable);
    ~TMainGenerator() override;

    TVclxToolBarButton* BuildButton(QWidget* aParent);
    void AddToolsItem(QMenu* aTools);
    void Enable(bool aEnable);

    // Below 0 closes the window; 0 and 1 open it.
    void ShowGenerator(int aOpen);
    void BtnSpecialClick();
    void MnuToolsGeneratorClick();
    // A document was loaded: the window closes, and nothing else stops.
    void CloseWindow();
    // The current document changed: the window's signal takes its rate.
    void SetDocument(const TWav& aWav);

private:
    void GeneratorClosed();

    TMainWindowLink& window;
    TMainPlayback& playback;
    TMainDocuments& documents;
    TMainDisplays& displays;
    TCfg& cfg;
    std::function<bool()> playbackAvailable;
    TVclxToolBarButton* btnSpecial = nullptr;
    QAction* mnuToolsGenerator = nullptr;
    QPointer<TSpecialsForm> form;
};
