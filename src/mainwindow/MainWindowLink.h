#pragma once
// What the main window's playback and documents ask of the window itself: the parent of their
// boxes and dialogs, its texts, the document area, and the controls, menus and status line it
// keeps up to date. The window implements it; nothing else does.

#include <QStringList>

#include <string>

class QMdiArea;
class QWidget;
class TMenuStylerXP;
class TEffectsForm;
class TPluginListForm;
class TTxtRscAdapter;

class TMainWindowLink {
public:
    virtual QWidget& Window() = 0;
    virtual TTxtRscAdapter& Texts() = 0;
    // Enables the controls for what runs now; the answer: they are enabled and no seek button is held.
    virtual bool UpdateControlStates(bool aEnable) = 0;
    // Whether the last update enabled them.
    virtual bool ControlsEnabled() const = 0;
    virtual void PostUpdateMenuChecks() = 0;
    virtual void UpdateInfoTexts(bool aWithMs = false) = 0;
    virtual void SetStatusText(int aPanel, const QString& aText) = 0;
    // The plug-in list in the effects panel, while it is open.
    virtual TPluginListForm* PluginList() const = 0;
    // The effects rack in the effects panel, while it is open.
    virtual TEffectsForm* EffectsRack() const = 0;
    // Puts a file first in the history of the File menu and shows the history.
    virtual void UpdateFileHistory(const std::string& aFileName) = 0;
    // The document area that holds the editors, and the style of their menus.
    virtual QMdiArea* MDIClient() const = 0;
    virtual TMenuStylerXP* MenuStyler() const = 0;
    // The file-type lists of the open and save dialogs.
    virtual const QStringList& OpenFilters() const = 0;
    virtual const QStringList& SaveFilters() const = 0;
    // The close has begun: the window is going.
    virtual bool Closing() const = 0;
    // The command-line files have all played: the program ends.
    virtual void CloseAfterPlayList() = 0;
    // The settings dialog, opened on a page; true when it ended with OK.
    virtual bool ShowSetupDialog(int aInitialPage, bool aMainPagesFree, bool aAudioPagesFree) = 0;
    // The recording wizard or the recording view while one stays on top; null otherwise. A
    // window opened meanwhile goes above it (OpenAboveKept).
    virtual const QWidget* KeptAboveWindow() const = 0;

protected:
    ~TMainWindowLink() = default;
};
