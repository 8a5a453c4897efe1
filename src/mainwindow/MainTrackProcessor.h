#pragma once
// The track processor's commands of the main window: its tool button, its Tools entry and the
// pop-up menu they share, which start a new track processor on an empty document through the
// start-method forms or open the current editor's.
#include <QObject>

class QAction;
class QHBoxLayout;
class QMenu;
class QWidget;
class TMainDocuments;
class TMainWindowLink;
class TVclxToolBarButton;

class TMainTrackProcessor : public QObject {
public:
    TMainTrackProcessor(TMainWindowLink& aWindow, TMainDocuments& aDocuments);

    // The button in Bar right after Beside, and the Tools entry.
    void Build(QHBoxLayout* aBar, QWidget* aBeside, QMenu* aTools);
    QWidget* Button() const;
    // The Tools entry holds the two commands in editor mode.
    void Enable(bool aButton, bool aMenu);
    // The button's pop-up menu in editor mode (or while a new document waits), else a new track
    // processor; the guided and the start wizard ask for them too.
    void BtnTrackProcessorClick();
    void MnuTrkProNewClick();

private:
    void MnuTrkProEditClick();

    TMainWindowLink& window;
    TMainDocuments& documents;
    TVclxToolBarButton* btnTrackProcessor = nullptr;
    QAction* mnuToolsTrackProcessor = nullptr;
    QMenu* mnuToolsTrackProcessorItems = nullptr;
    QMenu* trackProcessorPopupMenu = nullptr;
};
