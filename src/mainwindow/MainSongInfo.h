#pragma once
// The song information of the current document: the two tag lines at the bottom of the window,
// and the dialog that edits its tags, opened by the Edit menu or a double click on a line. A
// change is saved like any other, into the tags alone when the document is otherwise unchanged.
#include <QObject>

class QAction;
class QMenu;
class QWidget;
struct TCfg;
class TMainDocuments;
class TMainWindowLink;
class TTagLinePanel;

class TMainSongInfo : public QObject {
public:
    // The lines go into Body's column, above the control bar Bar while that is at the bottom.
    TMainSongInfo(TMainWindowLink& aWindow, TMainDocuments& aDocuments, TCfg& aCfg, QWidget* aBody, QWidget* aBar);

    void AddEditItem(QMenu* aEdit);
    // The entry is enabled while the controls are and the current document has samples.
    void UpdateEditItem();
    // The lines of the current document, shown when Show and the settings say so.
    void UpdateTagLines(bool aShow);

private:
    bool Available();
    void MnuEditSongInfoClick();

    TMainWindowLink& window;
    TMainDocuments& documents;
    TCfg& cfg;
    QWidget* body;
    QWidget* bar;
    QAction* mnuEditSongInfo = nullptr;
    TTagLinePanel* tagLineV2Panel = nullptr;   // made on first need
    TTagLinePanel* tagLineV1Panel = nullptr;
};
