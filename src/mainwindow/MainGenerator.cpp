/*
 * Opens the signal generator window on demand and ties it to the rest of the main window. The
 * button and the menu entry both end in ShowGenerator, which stops playback, then closes the
 * window or creates it if needed and refreshes it. The window reports back through hooks, and its
 * close leads to GeneratorClosed, which hands the displays back to the current document.
 * BuildButton must run before the window is first opened or closed, since those paths use the
 * button unchecked.
 */
#include "mainwindow/MainGenerator.h"

#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/DrawingRoutines.h"
#include "controls/VclxToolBarButton.h"
#include "effects/generator/ArvSpecial.h"
#include "filedialogs/WavSaveDialogPCM.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Differs from 4, 5 and 8, used by other master panel buttons, so this one goes up and down alone.
constexpr int SpecialGroup = 9;

// A period of a sine: the button stands beside the displays' and the schedule's in a row too
// narrow for a third caption.
QImage SineGlyph(int aSize = 18)
{
    return PaintedGlyph(aSize, [aSize](QPainter& aPainter) {
        QPainterPath wave;
        const double middle = aSize / 2.0, swing = aSize / 2.0 - 2;
        wave.moveTo(1, middle);
        // With aSize 18 the middle is 9 and the swing 7: the curve peaks at y 2 for x 5, dips to
        // 16 at x 13 and is back at 9 for x 17. The minus is there because y grows downwards.
        for (int x = 2; x < aSize; ++x)
            wave.lineTo(x, middle - swing * std::sin(2 * std::numbers::pi * (x - 1) / (aSize - 2)));
        aPainter.drawPath(wave);
    });
}

}   // namespace

TMainGenerator::TMainGenerator(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TMainDocuments& aDocuments,
                               TMainDisplays& aDisplays, TCfg& aCfg, std::function<bool()> aPlaybackAvailable)
    : window(aWindow), playback(aPlayback), documents(aDocuments), displays(aDisplays), cfg(aCfg),
      playbackAvailable(std::move(aPlaybackAvailable))
{
}

TMainGenerator::~TMainGenerator()
{
    // The window belongs to the main window and may outlive this object, while both hooks capture
    // this.
    if (form) {
        form->OnCloseNotify = nullptr;
        form->OnBusy = nullptr;
    }
}

TVclxToolBarButton* TMainGenerator::BuildButton(QWidget* aParent)
{
    btnSpecial = new TVclxToolBarButton(aParent);
    btnSpecial->setObjectName("BtnSpecial");
    btnSpecial->SetGlyph(SineGlyph());
    btnSpecial->setFixedWidth(21);   // no wider than its glyph: the row's caption needs the room
    btnSpecial->setToolTip("#HintBtnSpecial");
    btnSpecial->SetGroupIndex(SpecialGroup);
    btnSpecial->SetAllowAllUp(true);
    connect(btnSpecial, &QAbstractButton::clicked, this, &TMainGenerator::BtnSpecialClick);
    return btnSpecial;
}

void TMainGenerator::AddToolsItem(QMenu* aTools)
{
    mnuToolsGenerator = AddItem(aTools, "MnuToolsGenerator", "MnuToolsGenerator");
    connect(mnuToolsGenerator, &QAction::triggered, this, &TMainGenerator::MnuToolsGeneratorClick);
}

void TMainGenerator::Enable(bool aEnable)
{
    // Either control may not be built yet when the states are first set.
    if (btnSpecial)
        btnSpecial->setEnabled(aEnable);
    if (mnuToolsGenerator)
        mnuToolsGenerator->setEnabled(aEnable);
}

// The click has already toggled the button, so Down() tells what the user wants now.
void TMainGenerator::BtnSpecialClick() { ShowGenerator(btnSpecial->Down() ? 0 : -1); }

void TMainGenerator::MnuToolsGeneratorClick()
{
    btnSpecial->SetDown(true);
    ShowGenerator(1);
}

void TMainGenerator::ShowGenerator(int aOpen)
{
    playback.StopAll();
    if (aOpen < 0) {
        CloseWindow();
        return;
    }
    // An open window is reused with its hooks; only the settings below are passed again.
    if (!form) {
        form = new TSpecialsForm(&window.Window());   // frees itself when closed
        form->OnCloseNotify = [this] { GeneratorClosed(); };
        form->OnBusy = [this](bool aIdle) { documents.EditorBusyChanged(aIdle); };
        form->ExecuteSaveDialog = [this](QWidget* aParent, int aRate, bool aStereo, int32_t& aFileType,
                                         int32_t& aFileFormat, TWavSaveOptions& aOptions) {
            const int bits = ReadDefaultBits();
            TWavSaveDialogPCMData pcm;
            // The extensible header needs more than 16 bits: at 16 the setting has no effect, at
            // 24 it decides.
            pcm.BuildFormat(aRate, bits, false, ReadExtensibleFormat() && bits > 16, aStereo);
            aOptions.PCMFormat = pcm.Format;
            aOptions.PCMSet = true;
            return documents.ExecuteSaveDialog({}, aFileType, aFileFormat, aOptions, aRate, {}, aParent);
        };
        form->FeedDisplays = [this](int aRate, TWavIO& aDevice) { displays.FeedFromGenerator(aRate, aDevice); };
    }
    btnSpecial->SetDown(true);
    form->SetSoundOutputAvailable(playbackAvailable());
    form->SetCfg(&cfg);
    form->SetDocument(&documents.Slots().CurrentSlot());
    form->show();
    form->raise();
    window.UpdateInfoTexts();
}

void TMainGenerator::CloseWindow()
{
    if (form)
        form->close();
}

void TMainGenerator::SetDocument(const TWav& aWav)
{
    if (form)
        form->SetDocument(&aWav);
}

void TMainGenerator::GeneratorClosed()
{
    btnSpecial->SetDown(false);
    // Cleared here rather than on deletion, so that reopening meanwhile builds a new window
    // instead of reviving the closing one.
    form = nullptr;   // it goes once its close is over
    displays.SourceChanged(documents.Slots().CurrentSlot());
    window.UpdateInfoTexts();
}
