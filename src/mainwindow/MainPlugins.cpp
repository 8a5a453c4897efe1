// The plug-in list in the effects panel at the left of the window: opened and closed by the
// Plug-ins button and the Tools menu and laid out under its title by the window; kept on the
// current document, and run through while playing, by playback.
#include "mainwindow/MainForm.h"

#include "mainwindow/MainPlayback.h"

#include "controls/MenuStylerXP.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxToolBarButton.h"
#include "devices/PlayEngine.h"
#include "editor/ArvEditorPreProcessConfig.h"
#include "effects/rack/ArvMainEffects.h"
#include "filters/catalogue/ArvMainPlugins.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSplitter>

#include <algorithm>

namespace {

// Only the starting width: ShowEffectsPanel gives the rest of the window to the other side of the
// splitter.
constexpr int EffectsPanelWidth = 130;

}   // namespace

TPluginListForm* TMainForm::PluginList() const { return pluginList; }

// Runs after the button has changed state, so Down() means open. An existing list is only shown
// again, and releasing the button goes through the list's own close, so PluginListClosed does the
// cleaning up however the list is closed.
void TMainForm::BtnPluginsClick()
{
    if (btnPlugins->Down()) {
        if (!pluginList) {
            pluginList = new TPluginListForm(masterEffectsPanel);   // frees itself when closed
            // Taken before any layout resizes the form; MasterEffectsPanelResize uses it as the
            // greatest height of the list.
            pluginListHeight = pluginList->height();
            pluginList->OnChange = [this] { playback.RestartPlaybackIfRunning(); };
            pluginList->OnClose = [this] { PluginListClosed(); };
            pluginList->OnFailure = [this](const std::string& aWhy) { PluginFailed(aWhy); };
            pluginList->OnSetup = [this](const TPluginFilterForm& aPlugin, const std::string& aPath) {
                return ConfigureRiaaPlugin(this, aPlugin, aPath);
            };
            pluginList->AttachMenu(mnuToolsPlugins);
            menuStyler->StyleMenu(pluginList->ConfigMenu);
            // Reaches the new list through PluginList(), so pluginList has to be set before this
            // call.
            playback.BindLiveEffects();
            cfg.PluginsOn = true;
            pluginListItems.push_back(mnuToolsPlugins->addSeparator());
            QAction* off = mnuToolsPlugins->addAction(texts->Text("MnuToolsPluginsSwitchOff"));
            off->setObjectName("MnuToolsPluginsSwitchOff");
            connect(off, &QAction::triggered, this, &TMainForm::ClosePluginList);
            pluginListItems.push_back(off);
        }
        ShowEffectsPanel(true);
        pluginList->show();
        LayoutEffectsPanel();
    } else {
        ClosePluginList();   // its close hides and lays out the panel
    }
}

void TMainForm::MnuToolsPluginsClick()
{
    if (btnPlugins->Down())
        return;
    // BtnPluginsClick decides by the button's state, so the button goes down before the handler is
    // called.
    btnPlugins->SetDown(true);
    BtnPluginsClick();
}

void TMainForm::ClosePluginList()
{
    if (pluginList)
        pluginList->close();
}

void TMainForm::PluginListClosed()
{
    if (pluginList)
        TakeFocusFrom(*pluginList);
    // Playback that ran through the list's plug-ins goes on without them.
    const bool restart = playback.PlaysThroughPlugins();
    if (restart)
        playback.StopPlayback();
    for (QAction* item : pluginListItems)
        delete item;   // the menu forgets a deleted entry
    // The pointers are dead now; the next opening appends its new separator and entry to the same
    // list.
    pluginListItems.clear();
    pluginList = nullptr;
    btnPlugins->SetDown(false);
    PostUpdateMenuChecks();
    if (restart)
        playback.PostPlayAgain();
    cfg.PluginsOn = false;
    // pluginList is already null here, so the panel stays open only if the effects rack still
    // needs it.
    ShowEffectsPanel(HasEffectsForms());
    LayoutEffectsPanel();
}

void TMainForm::PluginFailed(const std::string& aWhy)
{
    QMessageBox::warning(this, texts->Text("Plugins"),
                         texts->Text("PluginFailed") + "\n\n" + QString::fromStdString(aWhy));
}

// Plays on in the same direction and at the same speed, so a changed plug-in is taken up; does
// nothing when playback is stopped.
void TMainPlayback::RestartPlaybackIfRunning()
{
    if (Playing())
        PostPlay(playEngine->Backward(), playEngine->SpeedFactor());
}

bool TMainPlayback::PlaysThroughPlugins() const { return liveChain.RunsPlugins() && Playing(); }

// Lets a rack join playback that is already under way; when nothing plays there is no running
// chain to join.
void TMainPlayback::JoinEffectsRack(TEffectsForm& aRack)
{
    if (Playing())
        liveChain.BeginEffects(aRack, playBufferFrames);
}

bool TMainForm::HasEffectsForms() const { return pluginList != nullptr || effectsForm != nullptr; }

void TMainForm::ShowEffectsPanel(bool aShow)
{
    if (aShow) {
        const bool visible = masterPanel->isVisible() && HasEffectsForms();
        masterEffectsPanel->setVisible(visible);
        // A window 1000 wide gives 130 and 870; the lower limit of 1 keeps the second size
        // positive in a very narrow window.
        if (visible)
            masterEffectsHSplitPanel->setSizes({EffectsPanelWidth, std::max(1, width() - EffectsPanelWidth)});
    } else {
        masterEffectsPanel->hide();
        masterEffectsVSplitPanel1->hide();
        masterEffectsVSplitPanel2->hide();
    }
}

void TMainForm::LayoutEffectsPanel()
{
    if (!masterEffectsPanel->isVisible())
        return;
    masterEffectsVSplitPanel1->hide();
    masterEffectsVSplitPanel2->hide();
    // Each form under its title across the full width: the rack at the top, the list below it.
    int top = 0;
    // top is captured by reference, so each call goes on where the one before it ended. The form
    // keeps its height and takes the panel's width.
    const auto stack = [&](QLabel* aTitle, QWidget* aForm) {
        const int titleHeight = aTitle->sizeHint().height();
        aTitle->setGeometry(0, top, masterEffectsPanel->width(), titleHeight);
        aTitle->show();
        top += titleHeight;
        aForm->move(0, top);
        aForm->resize(masterEffectsPanel->width(), aForm->height());
        top += aForm->height();
    };
    if (effectsForm)
        stack(masterEffectsVSplitPanel1, effectsForm);
    if (pluginList)
        stack(masterEffectsVSplitPanel2, pluginList);
    // The list was stacked at its old height; this fits it to the space that is left.
    MasterEffectsPanelResize();
}

void TMainForm::MasterEffectsPanelResize()
{
    if (!pluginList)
        return;
    int height = masterEffectsPanel->height() - masterEffectsVSplitPanel2->height();
    if (effectsForm)
        height -= effectsForm->height() + masterEffectsVSplitPanel1->height();
    // With a panel 600 high, two titles of 20 and a rack of 250, the list gets 310, or
    // pluginListHeight if that is less. Too little room gives 0, not a negative height.
    pluginList->resize(masterEffectsPanel->width(), std::clamp(height, 0, pluginListHeight));
}

bool TMainPlayback::PseudoStereoChecked() const
{
    const TPluginListForm* pluginList = window.PluginList();
    if (!pluginList)
        return false;
    // MatchFixedString alone ignores case, so the second flag is needed for an exact match.
    const QList<QListWidgetItem*> items =
        pluginList->PluginCheckListBox->findItems("Pseudostereo", Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return std::any_of(items.begin(), items.end(),
                       [](const QListWidgetItem* aItem) { return aItem->checkState() == Qt::Checked; });
}

// Hands the current document's store, rate and channels to whichever of the list and the rack is
// open. A mono document counts as stereo when pseudo stereo is on, but only while PlayStereo
// allows it.
void TMainPlayback::BindLiveEffects()
{
    const TWav& wav = CurrentWav();
    const bool stereo = (wav.Stereo || pseudoStereo) && cfg.PlayStereo;
    if (TPluginListForm* pluginList = window.PluginList()) {
        pluginList->SetWavTmp(wav.Store.get());
        pluginList->SetFrequency(wav.Frequency);
        pluginList->SetStereo(stereo);
    }
    if (TEffectsForm* rack = window.EffectsRack()) {
        rack->Rack().SetWavTmp(wav.Store.get());
        rack->Rack().SetFrequency(wav.Frequency);
        rack->Rack().SetStereo(stereo);
    }
    UpdateEffectsLength();
}

void TMainPlayback::UpdateEffectsLength()
{
    if (TPluginListForm* pluginList = window.PluginList())
        pluginList->SetWaveLength(CurrentWav().NumSamples);
    if (TEffectsForm* rack = window.EffectsRack())
        rack->Rack().SetWaveLength(CurrentWav().NumSamples);
}
