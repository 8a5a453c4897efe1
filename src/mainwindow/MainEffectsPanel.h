#pragma once
// The effects panel beside the master panel: the effects rack and the live plug-in list, each
// under its title, shown while either is open. The Effects and Plug-ins buttons and the Tools
// menu open and close them, and the Tools menu's effect entries switch the rack's effects;
// playback keeps them on the current document and runs through them while playing.
#include <QObject>
#include <QPointer>

#include <array>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QWidget;
struct TCfg;
class TEffectsForm;
class TMainFocusHold;
class TMainPlayback;
class TMainWindowLink;
class TPluginListForm;
class TVclxToolBarButton;

class TMainEffectsPanel : public QObject {
public:
    // The buttons sit in the master panel; the effects panel shows only beside it.
    TMainEffectsPanel(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TCfg& aCfg, TMainFocusHold& aFocusHold,
                      QWidget* aMasterPanel, TVclxToolBarButton* aBtnEffects, TVclxToolBarButton* aBtnPlugins);

    // The panel as Splitter's first part; the splitter gives it its width when it shows.
    void BuildPanel(QSplitter* aSplitter);
    // The Tools menu's plug-in entry, which holds the list's switches while it is open, and the
    // effects entries.
    void AddToolsItems(QMenu* aTools);
    // Start-up: the rack and the list come back when they were open at the last close.
    void Restore();
    // With the master panel: shown while a form is open, or hidden.
    void ShowPanel(bool aShow);
    // The menus' check marks follow the rack and the list.
    void UpdateMenuChecks();

    TPluginListForm* PluginList() const;
    TEffectsForm* EffectsRack() const;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void BtnPluginsClick();
    void MnuToolsPluginsClick();
    void ClosePluginList();
    void PluginListClosed();
    void PluginFailed(const std::string& aWhy);
    void BtnEffectsClick();
    void MnuToolsEffectsClick(QAction* aItem, int aRow);
    void MnuToolsEffectsOffClick();
    void EffectsRackClosed();
    void UpdateEffectsChecks();
    bool HasForms() const;
    void LayoutPanel();
    void FitPluginList();

    TMainWindowLink& window;
    TMainPlayback& playback;
    TCfg& cfg;
    TMainFocusHold& focusHold;
    QWidget* masterPanel;
    TVclxToolBarButton* btnEffects;
    TVclxToolBarButton* btnPlugins;
    QSplitter* splitter = nullptr;
    QWidget* panel = nullptr;
    QLabel* effectsTitle = nullptr;   // MasterEffectsVSplitPanel1
    QLabel* pluginsTitle = nullptr;   // MasterEffectsVSplitPanel2
    QMenu* mnuToolsPlugins = nullptr;
    QMenu* mnuToolsEffects = nullptr;
    std::array<QAction*, 11> effectItems{};   // the Tools entry of each rack row, none for the de-esser
    QPointer<TEffectsForm> effectsForm;
    QPointer<TPluginListForm> pluginList;
    int pluginListHeight = 0;   // its height when made: the most it gets
    // Added to the Tools menu's plug-in entry with the list, removed with it.
    std::vector<QAction*> pluginListItems;
};
