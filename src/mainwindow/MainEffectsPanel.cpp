/*
 * Runs a side panel that stacks the effects rack above the plug-in list, and keeps the toolbar
 * buttons, the Tools menu and the EffectsOn and PluginsOn settings in step with these two forms.
 * BuildPanel and AddToolsItems must come before Restore or a click, as the handlers use the panel
 * and the menus without a null check. The menu entries and Restore open a form by setting its
 * button down and running the button's handler. However a form closes, its OnClose callback clears
 * the pointer, the setting and the button and lays the panel out again.
 */
#include "mainwindow/MainEffectsPanel.h"

#include "controls/MenuStylerXP.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "editor/ArvEditorPreProcessConfig.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/ArvMainPlugins.h"
#include "foundation/ArvCfg.h"
#include "mainwindow/MainFocusHold.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>

#include <algorithm>

namespace {

constexpr int EffectsPanelWidth = 130;

// The Tools entry of each rack row; the de-esser has none.
constexpr std::array<const char*, TEffectsRack::Count> EffectItemNames = {
    "MnuToolsEqualizer10",    "MnuToolsEqualizer", "MnuToolsReverb",       "MnuToolsEcho",    "MnuToolsStereoExpander",
    "MnuToolsVibratoTremolo", "MnuToolsDynamic",   "MnuToolsMultiDynamic", "MnuToolsLimiter", nullptr,
    "MnuToolsFFTDNR"};

}   // namespace

TMainEffectsPanel::TMainEffectsPanel(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TCfg& aCfg,
                                     TMainFocusHold& aFocusHold, QWidget* aMasterPanel, TVclxToolBarButton* aBtnEffects,
                                     TVclxToolBarButton* aBtnPlugins)
    : QObject(&aWindow.Window()), window(aWindow), playback(aPlayback), cfg(aCfg), focusHold(aFocusHold),
      masterPanel(aMasterPanel), btnEffects(aBtnEffects), btnPlugins(aBtnPlugins)
{
    // Both handlers read the button's Down() to tell opening from closing, so other callers set
    // the button before they run them.
    connect(btnEffects, &QAbstractButton::clicked, this, &TMainEffectsPanel::BtnEffectsClick);
    connect(btnPlugins, &QAbstractButton::clicked, this, &TMainEffectsPanel::BtnPluginsClick);
}

void TMainEffectsPanel::BuildPanel(QSplitter* aSplitter)
{
    splitter = aSplitter;
    panel = new QWidget(splitter);
    panel->setObjectName("MasterEffectsPanel");
    // The panel's resizes arrive in eventFilter, which refits the plug-in list to the new height.
    panel->installEventFilter(this);
    const auto titlePanel = [this](const char* aName, const char* aCaption) {
        auto* title = new QLabel(QString("#") + aCaption, panel);
        title->setObjectName(aName);
        title->setFrameShape(QFrame::Panel);
        title->setFrameShadow(QFrame::Raised);
        title->setAlignment(Qt::AlignCenter);
        title->hide();
        return title;
    };
    effectsTitle = titlePanel("MasterEffectsVSplitPanel1", "Effects");
    pluginsTitle = titlePanel("MasterEffectsVSplitPanel2", "Plugins");
    panel->hide();
}

void TMainEffectsPanel::AddToolsItems(QMenu* aTools)
{
    // Opening the entry opens the plug-in list, whose switches it then holds.
    mnuToolsPlugins = AddMenu(aTools, "MnuToolsPlugins");
    mnuToolsPlugins->menuAction()->setCheckable(true);
    connect(mnuToolsPlugins, &QMenu::aboutToShow, this, &TMainEffectsPanel::MnuToolsPluginsClick);
    aTools->addMenu(mnuToolsPlugins);

    // The header writes the size as a plain 11. EffectItemNames alone would not show a changed row
    // count: missing names would become null and their rows would be skipped.
    static_assert(std::tuple_size_v<decltype(effectItems)> == TEffectsRack::Count);
    mnuToolsEffects = AddMenu(aTools, "MnuToolsEffects");
    mnuToolsEffects->menuAction()->setCheckable(true);
    QMenu* configure = AddMenu(mnuToolsEffects, "MnuToolsEffectsConfigure");
    for (int row = 0; row < TEffectsRack::Count; ++row) {
        const char* name = EffectItemNames[size_t(row)];
        // A row without a name keeps a null place in effectItems, which UpdateEffectsChecks tests
        // for.
        if (!name)
            continue;
        // The copy under Configure switches its effect on with the window shown.
        QAction* item = AddItem(mnuToolsEffects, name, TEffectsForm::TextKey(row));
        QAction* copy = AddItem(configure, "", TEffectsForm::TextKey(row));
        // MnuToolsEffectsClick passes this on as the last argument of SetEffectState. The plain
        // entry has no Tag, and a missing property reads as 0.
        copy->setProperty("Tag", 1);
        for (QAction* entry : {item, copy}) {
            entry->setCheckable(entry == item);
            const QString why = TEffectsForm::Unavailable(row);
            entry->setEnabled(why.isEmpty());
            entry->setStatusTip(why);
            connect(entry, &QAction::triggered, this, [this, entry, row] { MnuToolsEffectsClick(entry, row); });
        }
        // Only the plain entry is kept, for its check mark. MnuToolsEffectsClick knows the copy by
        // its not being the one stored here.
        effectItems[size_t(row)] = item;
    }
    mnuToolsEffects->addSeparator();
    mnuToolsEffects->addMenu(configure);
    connect(AddItem(mnuToolsEffects, "MnuToolsEffectsOff", "MnuToolsEffectsOff"), &QAction::triggered, this,
            &TMainEffectsPanel::MnuToolsEffectsOffClick);
    aTools->addMenu(mnuToolsEffects);
}

void TMainEffectsPanel::Restore()
{
    // The button goes down first: with it up, the handler would take its closing branch and open
    // nothing.
    if (cfg.EffectsOn) {
        btnEffects->SetDown(true);
        BtnEffectsClick();
    }
    if (cfg.PluginsOn)
        MnuToolsPluginsClick();
}

void TMainEffectsPanel::UpdateMenuChecks()
{
    // The two marks follow different things: this one shows that the list is open, the effects one
    // that the rack has an active effect. A rack that is open with nothing switched on leaves its
    // entry unmarked.
    mnuToolsPlugins->menuAction()->setChecked(btnPlugins->Down());
    UpdateEffectsChecks();
}

TPluginListForm* TMainEffectsPanel::PluginList() const { return pluginList; }

TEffectsForm* TMainEffectsPanel::EffectsRack() const { return effectsForm; }

bool TMainEffectsPanel::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == panel && aEvent->type() == QEvent::Resize)
        FitPluginList();
    return QObject::eventFilter(aWatched, aEvent);
}

void TMainEffectsPanel::BtnPluginsClick()
{
    if (btnPlugins->Down()) {
        if (!pluginList) {
            pluginList = new TPluginListForm(panel);   // frees itself when closed
            // Taken before any layout shrinks the list, so FitPluginList can give the full height
            // back when there is room again.
            pluginListHeight = pluginList->height();
            pluginList->OnChange = [this] { playback.RestartPlaybackIfRunning(); };
            pluginList->OnClose = [this] { PluginListClosed(); };
            pluginList->OnFailure = [this](const std::string& aWhy) { PluginFailed(aWhy); };
            pluginList->OnSetup = [this](const TPluginFilterForm& aPlugin, const std::string& aPath) {
                return ConfigureRiaaPlugin(&window.Window(), aPlugin, aPath);
            };
            pluginList->AttachMenu(mnuToolsPlugins);
            window.MenuStyler()->StyleMenu(pluginList->ConfigMenu);
            playback.BindLiveEffects();
            cfg.PluginsOn = true;
            // The separator and the switch-off entry are kept so that PluginListClosed can delete
            // them; otherwise every reopening would add another pair.
            pluginListItems.push_back(mnuToolsPlugins->addSeparator());
            QAction* off = mnuToolsPlugins->addAction(window.Texts().Text("MnuToolsPluginsSwitchOff"));
            off->setObjectName("MnuToolsPluginsSwitchOff");
            connect(off, &QAction::triggered, this, &TMainEffectsPanel::ClosePluginList);
            pluginListItems.push_back(off);
        }
        // Comes after the list is made, because ShowPanel shows nothing without a form, and before
        // LayoutPanel, which does nothing on a hidden panel.
        ShowPanel(true);
        pluginList->show();
        LayoutPanel();
    } else {
        ClosePluginList();   // its close hides and lays out the panel
    }
}

void TMainEffectsPanel::MnuToolsPluginsClick()
{
    // This also runs each time the submenu is about to show, so a list that is already open is
    // left alone.
    if (btnPlugins->Down())
        return;
    btnPlugins->SetDown(true);
    BtnPluginsClick();
}

void TMainEffectsPanel::ClosePluginList()
{
    if (pluginList)
        pluginList->close();
}

void TMainEffectsPanel::PluginListClosed()
{
    if (pluginList)
        focusHold.TakeFocusFrom(*pluginList);
    // Playback that ran through the list's plug-ins goes on without them.
    const bool restart = playback.PlaysThroughPlugins();
    // The answer was taken while the list was still set; the restart further down needs it after
    // the pointer is gone.
    if (restart)
        playback.StopPlayback();
    for (QAction* item : pluginListItems)
        delete item;   // the menu forgets a deleted entry
    pluginListItems.clear();
    // Cleared by hand, as a QPointer turns null only when its object is destroyed. HasForms below
    // would otherwise still count the closing list and keep an empty panel on screen.
    pluginList = nullptr;
    btnPlugins->SetDown(false);
    window.PostUpdateMenuChecks();
    // Asked for only once the pointer is null, so PluginList() no longer offers the closing list.
    if (restart)
        playback.PostPlayAgain();
    cfg.PluginsOn = false;
    ShowPanel(HasForms());
    LayoutPanel();
}

void TMainEffectsPanel::PluginFailed(const std::string& aWhy)
{
    QMessageBox::warning(&window.Window(), window.Texts().Text("Plugins"),
                         window.Texts().Text("PluginFailed") + "\n\n" + QString::fromStdString(aWhy));
}

void TMainEffectsPanel::BtnEffectsClick()
{
    if (btnEffects->Down()) {
        if (!effectsForm) {
            effectsForm = new TEffectsForm(panel);   // frees itself when closed
            effectsForm->OnClose = [this] { EffectsRackClosed(); };
            effectsForm->OnChange = [this] { window.PostUpdateMenuChecks(); };
            playback.JoinEffectsRack(*effectsForm);
        }
        // Runs each time the button goes down, also when the rack exists already.
        playback.BindSlotToPlayChain();
        cfg.EffectsOn = true;
        ShowPanel(true);
        effectsForm->show();
    } else if (effectsForm) {
        effectsForm->close();   // its close hides the panel unless the plug-in list stays
    }
    LayoutPanel();
}

void TMainEffectsPanel::MnuToolsEffectsOffClick()
{
    if (effectsForm)
        effectsForm->close();
}

void TMainEffectsPanel::MnuToolsEffectsClick(QAction* aItem, int aRow)
{
    // The rack has to exist before a state can be set, so choosing an effect opens it.
    if (!effectsForm) {
        btnEffects->SetDown(true);
        BtnEffectsClick();
    }
    // Playback goes on through the switched effect; a recording or the level monitoring stops.
    if (!playback.Playing())
        playback.StopAll();
    const bool configure = aItem != effectItems[size_t(aRow)];
    // The answer to -2 picks the branch. On false, state 1 is set, with 0 from the plain entry or
    // 1 from its copy under Configure. On true, the copy sets state 1 again and the plain entry
    // sets 0, so only the plain entry toggles.
    if (!effectsForm->SetEffectState(aRow, -2, 0))
        effectsForm->SetEffectState(aRow, 1, aItem->property("Tag").toInt());
    else if (configure)
        effectsForm->SetEffectState(aRow, 1, 1);   // its window opens, and it stays on
    else
        effectsForm->SetEffectState(aRow, 0, 0);
    // Qt has already flipped the clicked entry's mark by itself; this sets it to what the rack
    // really holds.
    UpdateEffectsChecks();
}

void TMainEffectsPanel::EffectsRackClosed()
{
    if (effectsForm)
        focusHold.TakeFocusFrom(*effectsForm);
    // Playback goes on without the effects: it passes over a closing rack.
    cfg.EffectsOn = false;
    btnEffects->SetDown(false);
    effectsForm = nullptr;   // it goes once its close is over
    window.PostUpdateMenuChecks();
    ShowPanel(HasForms());
    LayoutPanel();
}

void TMainEffectsPanel::UpdateEffectsChecks()
{
    // With no rack the tests stop at the null pointer, which clears the marks.
    mnuToolsEffects->menuAction()->setChecked(effectsForm && effectsForm->Rack().HasActiveEffects());
    for (int row = 0; row < TEffectsRack::Count; ++row)
        if (QAction* item = effectItems[size_t(row)])
            item->setChecked(effectsForm && effectsForm->Rack().Effect(row));
}

bool TMainEffectsPanel::HasForms() const { return pluginList != nullptr || effectsForm != nullptr; }

void TMainEffectsPanel::ShowPanel(bool aShow)
{
    if (aShow) {
        // True is only a request: the master panel must be visible and a form open. In Qt,
        // isVisible() is also false while the window itself is hidden, so a form restored before
        // then needs another ShowPanel(true) later.
        const bool visible = masterPanel->isVisible() && HasForms();
        panel->setVisible(visible);
        if (visible)
            splitter->setSizes({EffectsPanelWidth, std::max(1, window.Window().width() - EffectsPanelWidth)});
    } else {
        // The titles are hidden here because LayoutPanel returns early on a hidden panel and would
        // leave them set to show.
        panel->hide();
        effectsTitle->hide();
        pluginsTitle->hide();
    }
}

void TMainEffectsPanel::LayoutPanel()
{
    if (!panel->isVisible())
        return;
    // Both titles start hidden, so the title of a form that has closed does not stay behind.
    effectsTitle->hide();
    pluginsTitle->hide();
    // Each form under its title across the full width: the rack at the top, the list below it.
    int top = 0;
    // Places a title and its form at top and moves top below them. With titles of 20 and a rack of
    // 200, the rack lands at 20, the second title at 220 and the list at 240.
    const auto stack = [&](QLabel* aTitle, QWidget* aForm) {
        const int titleHeight = aTitle->sizeHint().height();
        aTitle->setGeometry(0, top, panel->width(), titleHeight);
        aTitle->show();
        top += titleHeight;
        aForm->move(0, top);
        aForm->resize(panel->width(), aForm->height());
        top += aForm->height();
    };
    if (effectsForm)
        stack(effectsTitle, effectsForm);
    if (pluginList)
        stack(pluginsTitle, pluginList);
    FitPluginList();
}

void TMainEffectsPanel::FitPluginList()
{
    if (!pluginList)
        return;
    // With titles of 20, a rack of 300 and a full list height of 250, a panel of 500 leaves the
    // list 160. A panel of 800 would leave 460, cut to 250, and one of 300 would leave -40, raised
    // to 0.
    int height = panel->height() - pluginsTitle->height();
    if (effectsForm)
        height -= effectsForm->height() + effectsTitle->height();
    pluginList->resize(panel->width(), std::clamp(height, 0, pluginListHeight));
}
