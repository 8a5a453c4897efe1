// The effects rack in the effects panel at the left of the window: opened and closed by the
// Effects button and the Tools menu, whose entries also switch its effects; laid out with the
// plug-in list by the window (MainPlugins), and run through while playing by playback. Playback
// runs on through whatever is switched: the effects join and leave it between blocks.
#include "mainwindow/MainForm.h"

#include "mainwindow/MainPlayback.h"
#include "mainwindow/MenuItems.h"

#include "controls/VclxToolBarButton.h"
#include "effects/rack/ArvMainEffects.h"

#include <QAction>
#include <QMenu>

namespace {

// The Tools entry of each rack row; the de-esser has none.
constexpr std::array<const char*, TEffectsRack::Count> EffectItemNames = {
    "MnuToolsEqualizer10",    "MnuToolsEqualizer", "MnuToolsReverb",       "MnuToolsEcho",    "MnuToolsStereoExpander",
    "MnuToolsVibratoTremolo", "MnuToolsDynamic",   "MnuToolsMultiDynamic", "MnuToolsLimiter", nullptr,
    "MnuToolsFFTDNR"};

}   // namespace

TEffectsForm* TMainForm::EffectsRack() const { return effectsForm; }

void TMainForm::BuildEffectsMenu(QMenu* aTools)
{
    mnuToolsEffects = AddMenu(aTools, "MnuToolsEffects");
    mnuToolsEffects->menuAction()->setCheckable(true);
    QMenu* configure = AddMenu(mnuToolsEffects, "MnuToolsEffectsConfigure");
    for (int row = 0; row < TEffectsRack::Count; ++row) {
        const char* name = EffectItemNames[size_t(row)];
        if (!name)
            continue;
        // The copy under Configure switches its effect on with the window shown.
        QAction* item = AddItem(mnuToolsEffects, name, TEffectsForm::TextKey(row));
        QAction* copy = AddItem(configure, "", TEffectsForm::TextKey(row));
        copy->setProperty("Tag", 1);
        for (QAction* entry : {item, copy}) {
            entry->setCheckable(entry == item);
            const QString why = TEffectsForm::Unavailable(row);
            entry->setEnabled(why.isEmpty());
            entry->setStatusTip(why);
            connect(entry, &QAction::triggered, this, [this, entry, row] { MnuToolsEffectsClick(entry, row); });
        }
        effectItems[size_t(row)] = item;
    }
    mnuToolsEffects->addSeparator();
    mnuToolsEffects->addMenu(configure);
    connect(AddItem(mnuToolsEffects, "MnuToolsEffectsOff", "MnuToolsEffectsOff"), &QAction::triggered, this,
            &TMainForm::MnuToolsEffectsOffClick);
    aTools->addMenu(mnuToolsEffects);
}

void TMainForm::BtnEffectsClick()
{
    if (btnEffects->Down()) {
        if (!effectsForm) {
            effectsForm = new TEffectsForm(masterEffectsPanel);   // frees itself when closed
            effectsForm->OnClose = [this] { EffectsRackClosed(); };
            effectsForm->OnChange = [this] { PostUpdateMenuChecks(); };
            playback.JoinEffectsRack(*effectsForm);
        }
        playback.BindSlotToPlayChain();
        cfg.EffectsOn = true;
        ShowEffectsPanel(true);
        effectsForm->show();
    } else if (effectsForm) {
        effectsForm->close();   // its close hides the panel unless the plug-in list stays
    }
    LayoutEffectsPanel();
}

void TMainForm::MnuToolsEffectsOffClick()
{
    if (effectsForm)
        effectsForm->close();
}

void TMainForm::MnuToolsEffectsClick(QAction* aItem, int aRow)
{
    if (!effectsForm) {
        btnEffects->SetDown(true);
        BtnEffectsClick();
    }
    // Playback goes on through the switched effect; a recording or the level monitoring stops.
    if (!playback.Playing())
        playback.StopAll();
    const bool configure = aItem != effectItems[size_t(aRow)];
    if (!effectsForm->SetEffectState(aRow, -2, 0))
        effectsForm->SetEffectState(aRow, 1, aItem->property("Tag").toInt());
    else if (configure)
        effectsForm->SetEffectState(aRow, 1, 1);   // its window opens, and it stays on
    else
        effectsForm->SetEffectState(aRow, 0, 0);
    UpdateEffectsChecks();
}

void TMainForm::EffectsRackClosed()
{
    if (effectsForm)
        TakeFocusFrom(*effectsForm);
    // Playback goes on without the effects: it passes over a closing rack.
    cfg.EffectsOn = false;
    btnEffects->SetDown(false);
    effectsForm = nullptr;   // it goes once its close is over
    PostUpdateMenuChecks();
    ShowEffectsPanel(HasEffectsForms());
    LayoutEffectsPanel();
}

void TMainForm::UpdateEffectsChecks()
{
    mnuToolsEffects->menuAction()->setChecked(effectsForm && effectsForm->Rack().HasActiveEffects());
    for (int row = 0; row < TEffectsRack::Count; ++row)
        if (QAction* item = effectItems[size_t(row)])
            item->setChecked(effectsForm && effectsForm->Rack().Effect(row));
}
