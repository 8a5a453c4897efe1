#include "mainwindow/MainGenerator.h"

#include "mainwindow/MainDisplays.h"
#include "mainwindow/MainDocuments.h"
#include "mainwindow/MainPlayback.h"
#include "mainwindow/MainWindowLink.h"
#include "mainwindow/MenuItems.h"

#include "audiofiles/ArvLoadSave.h"
#include "controls/VclxToolBarButton.h"
#include "effects/generator/ArvSpecial.h"
#include "filedialogs/WavSaveDialogPCM.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "samplestore/WavTmpDocument.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr int SpecialGroup = 9;

}   // namespace

TMainGenerator::TMainGenerator(TMainWindowLink& aWindow, TMainPlayback& aPlayback, TMainDocuments& aDocuments,
                               TMainDisplays& aDisplays, TCfg& aCfg, std::function<bool()> aPlaybackAvailable)
    : window(aWindow),
      playback(aPlayback),
      documents(aDocuments),
      displays(aDisplays),
      cfg(aCfg),
      playbackAvailable(std::move(aPlaybackAvailable))
{
}

TMainGenerator::~TMainGenerator()
{
    if (form) {
        form->OnCloseNotify = nullptr;
        form->OnBusy = nullptr;
    }
}

TVclxToolBarButton* TMainGenerator::BuildButton(QWidget* aParent)
{
    btnSpecial = new TVclxToolBarButton(aParent);
    btnSpecial->setObjectName("BtnSpecial");
    btnSpecial->setText("#BtnSpecial");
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
    if (btnSpecial)
        btnSpecial->setEnabled(aEnable);
    if (mnuToolsGenerator)
        mnuToolsGenerator->setEnabled(aEnable);
}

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
    if (!form) {
        form = new TSpecialsForm(&window.Window());   // frees itself when closed
        form->OnCloseNotify = [this] { GeneratorClosed(); };
        form->OnBusy = [this](bool aIdle) { documents.EditorBusyChanged(aIdle); };
        form->ExecuteSaveDialog = [this](int aRate, int32_t& aFileType, int32_t& aFileFormat,
                                         TWavSaveOptions& aOptions) {
            const int bits = ReadDefaultBits();
            TWavSaveDialogPCMData pcm;
            pcm.BuildFormat(aRate, bits, false, ReadExtensibleFormat() && bits > 16, false);
            aOptions.PCMFormat = pcm.Format;
            aOptions.PCMSet = true;
            return documents.ExecuteSaveDialog({}, aFileType, aFileFormat, aOptions, aRate, {});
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
    form = nullptr;   // it goes once its close is over
    displays.SourceChanged(documents.Slots().CurrentSlot());
    window.UpdateInfoTexts();
}
