// The editor's volume page: automatic scaling through the loudness settings shown on it, the
// home places of its controls, and whether its tools also sit in the wave view's tool bar.
#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "editor/WavEditor.h"
#include "effects/loudness/ArvLoudness.h"
#include "effects/loudness/ArvLoudnessCfgDlg.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// This check box has its home fixed here instead of in its tag; the fade buttons are stacked below
// it from the same point.
constexpr QPoint FadeLogHome{24, 16};

// A home place kept in a control's tag: left in the low 16 bits, top in the high ones.
void SetHome(QWidget* aControl, int aLeft, int aTop)
{
    // Left must stay within 0 to 65535, or it spills into the top half. Home (24, 150) is stored
    // as 24 + 150 * 65536 = 9830424, and HomeOf reads back 9830424 & 0xFFFF = 24 and 9830424 >> 16
    // = 150.
    aControl->setProperty("Tag", aLeft + aTop * 65536);
}

// The control's size as its text needs it, at least Width wide.
void FitSize(QWidget* aControl, int aWidth = 0)
{
    const QSize hint = aControl->sizeHint();
    aControl->resize(std::max(hint.width(), aWidth), hint.height());
}

}   // namespace

QPoint TWavEditor::HomeOf(const QWidget* aControl)
{
    // A control whose home was never set has no Tag, which reads as 0 and gives (0, 0); homes must
    // therefore be set before they are used.
    const int tag = aControl->property("Tag").toInt();
    return {tag & 0xFFFF, tag >> 16};
}

void TWavEditor::BuildLoudness()
{
    loudness = std::make_unique<TArvLoudness>();
    // Section and key names are given before LoadSettings, which receives nothing but the file.
    loudness->SectionName = EditorSection;
    loudness->SetKeyName(0, "AutoScaleVolume");
    loudness->SetKeyName(1, "AutoScaleVolumeMode");
    loudness->SetKeyName(2, "AutoScaleVolumeHuman");
    loudness->SetKeyName(4, "AutoScaleVolumeMaintainStereoRatio");
    loudness->LoadSettings(TCacheIniFile(ConfigFileName()));
    loudnessDialog = new TArvLoudnessConfigDialog(this);
    loudnessDialog->SetData(loudness.get());
    loudnessDialog->MainPanel()->setParent(ui.TabVolScale);
    loudnessDialog->MainPanel()->move(16, 8);
    // Connected last, so that filling the dialog above does not cause the settings to be saved
    // again.
    connect(loudnessDialog, &TArvLoudnessConfigDialog::OnChanged, this, &TWavEditor::SaveLoudnessSettings);
}

bool TWavEditor::SaveLoudnessSettings()
{
    if (loudness->SaveSettingsToFile(ConfigFileName()))
        return true;
    ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    return false;
}

// Sizes come first, homes are worked out from them, and PlaceVolumeControlsHome then moves the
// controls. It needs loudnessDialog, so BuildLoudness has to run before it. It is meant for a
// single call: it gives VolScaleShowToolBarPanel a layout, and Qt accepts no second one.
void TWavEditor::LayoutVolumePages()
{
    constexpr int ButtonWidth = 120;
    QWidget* panel = loudnessDialog->MainPanel();
    panel->adjustSize();
    FitSize(ui.BtnAutoScale, ButtonWidth);
    SetHome(ui.BtnAutoScale, 16, panel->y() + panel->height() + 8);

    for (QWidget* w : {static_cast<QWidget*>(ui.cbFadeLog), static_cast<QWidget*>(ui.lblFadeInUnit),
                       static_cast<QWidget*>(ui.lblFadeOutUnit), static_cast<QWidget*>(ui.lblSilenceTimeUnit),
                       static_cast<QWidget*>(ui.rbZeroSamples), static_cast<QWidget*>(ui.rb80dbNoise)})
        FitSize(w);
    for (QWidget* w : {static_cast<QWidget*>(ui.sedFadeIn), static_cast<QWidget*>(ui.sedFadeOut),
                       static_cast<QWidget*>(ui.sedSilenceTime)})
        w->resize(w->width(), w->sizeHint().height());
    FitSize(ui.BtnFadeIn, ButtonWidth);
    FitSize(ui.BtnFadeOut, ButtonWidth);
    SetHome(ui.BtnFadeIn, FadeLogHome.x(), FadeLogHome.y() + ui.cbFadeLog->height() + 24);
    // With a check box 20 high, the first button's home is at 16 + 20 + 24 = 60; if that button is
    // 28 high, the second one lands at 60 + 28 + 16 = 104.
    SetHome(ui.BtnFadeOut, 24, HomeOf(ui.BtnFadeIn).y() + ui.BtnFadeIn->height() + 16);

    // The two silence choices stand beside the button, one under the other.
    FitSize(ui.BtnSilence, ButtonWidth);
    // Tall enough for both choices with 4 pixels between them: two of 20 need 44, so a button
    // hinted at 28 grows to 44.
    ui.BtnSilence->resize(ui.BtnSilence->width(), std::max(ui.BtnSilence->height(), 2 * ui.rbZeroSamples->height() + 4));
    FitSize(ui.BtnInsertSilence, ButtonWidth);
    SetHome(ui.BtnSilence, 24, 16);
    SetHome(ui.BtnInsertSilence, 24, 16 + ui.BtnSilence->height() + 24);
    PlaceVolumeControlsHome();

    // The tool-bar choices under what each page holds.
    const std::array<QWidget*, 3> lowest = {ui.BtnAutoScale, ui.BtnFadeOut, ui.BtnInsertSilence};
    for (size_t i = 0; i < lowest.size(); ++i) {
        const int top = HomeOf(lowest[i]).y() + lowest[i]->height() + 24;
        FitSize(ui.cbShowVolumeInToolBar[i]);
        FitSize(ui.cbShowVolumeInToolBarQuick[i]);
        ui.cbShowVolumeInToolBar[i]->move(HomeOf(lowest[i]).x(), top);
        ui.cbShowVolumeInToolBarQuick[i]->move(HomeOf(lowest[i]).x(), top + ui.cbShowVolumeInToolBar[i]->height() + 4);
    }
    auto* column = new QVBoxLayout(ui.VolScaleShowToolBarPanel);
    column->setContentsMargins(0, 0, 8, 0);
    column->addWidget(ui.cbShowVolumeInToolBar[3]);
    column->addWidget(ui.cbShowVolumeInToolBarQuick[3]);
    ui.VolScaleNoSelectPanel->adjustSize();
    ui.VolScaleNoSelectPanel->move(ui.pgcVol->pos());
    ui.VolScaleShowToolBarPanel->adjustSize();
    // bottom() of a QRect is y + height - 1: a panel at y 8 and 60 high gives 67, so this one
    // starts at 131.
    ui.VolScaleShowToolBarPanel->move(ui.pgcVol->x(), ui.VolScaleNoSelectPanel->geometry().bottom() + 64);
}

void TWavEditor::PlaceVolumeControlsHome()
{
    ui.cbFadeLog->move(FadeLogHome);
    // The buttons go home first because the edits, units and choices below are placed relative to
    // them.
    for (QWidget* w : {ui.BtnAutoScale, ui.BtnFadeIn, ui.BtnFadeOut, ui.BtnSilence, ui.BtnInsertSilence})
        w->move(HomeOf(w));
    for (auto [button, edit, unit] : {std::tuple<QWidget*, QWidget*, QWidget*>{ui.BtnFadeIn, ui.sedFadeIn, ui.lblFadeInUnit},
                                      std::tuple<QWidget*, QWidget*, QWidget*>{ui.BtnFadeOut, ui.sedFadeOut, ui.lblFadeOutUnit}}) {
        edit->move(button->x() + button->width() + 16, button->y() + 4);
        unit->move(edit->x() + edit->width() + 2, edit->y() + 4);
    }
    ui.sedSilenceTime->move(ui.BtnInsertSilence->x() + ui.BtnInsertSilence->width() + 16, ui.BtnInsertSilence->y() + 5);
    ui.lblSilenceTimeUnit->move(ui.sedSilenceTime->x() + ui.sedSilenceTime->width() + 2, ui.sedSilenceTime->y() + 4);
    ui.rbZeroSamples->move(ui.BtnSilence->x() + ui.BtnSilence->width() + 16, ui.BtnSilence->y());
    // Aligned with the button's lower edge: for a button at 16 that is 44 high and a choice 20
    // high, 16 + 44 - 20 = 40.
    ui.rb80dbNoise->move(ui.rbZeroSamples->x(), ui.BtnSilence->y() + ui.BtnSilence->height() - ui.rb80dbNoise->height());
}

void TWavEditor::TabVolCtrlResize()
{
    ui.pgcVol->resize(ui.TabVolCtrl->width() - 2 * ui.pgcVol->x(), ui.TabVolCtrl->height() - 2 * ui.pgcVol->y());
}

void TWavEditor::BtnAutoScaleClick()
{
    // The second channel counts only for stereo; a mono document with channel 0 off has nothing to
    // scale.
    if (!IsChannelSelected(0) && !(Wav->Stereo && IsChannelSelected(1)))
        return;
    CloseQuickPopup();
    GoToPage(TEditorPage::Editor);
    AutoScaleVolume();
    UpdateControlsSilently(ControlsEnabled);
    // Called by hand: if the editor page was current already, GoToPage changes no tab and no page
    // change would follow.
    PageEntered();
}

void TWavEditor::cbShowVolumeInToolBar1Click(bool aOn)
{
    for (QCheckBox* box : ui.cbShowVolumeInToolBar)
        box->setChecked(aOn);
    if (aOn)
        waveView->AddExtraControl(ui.EditVolumeControlPanel);
    else
        waveView->RemoveExtraControl(ui.EditVolumeControlPanel);
    if (Bound)
        WriteEditorBool("ShowVolumeInToolBar", aOn);
    for (QCheckBox* box : ui.cbShowVolumeInToolBarQuick)
        box->setVisible(aOn);
}

void TWavEditor::cbShowVolumeInToolBarQuick1Click(bool aOn)
{
    for (QCheckBox* box : ui.cbShowVolumeInToolBarQuick)
        box->setChecked(aOn);
    // Only a bound editor keeps the choice, in the settings and in the field; the check boxes
    // follow in either case.
    if (Bound) {
        WriteEditorBool("ShowVolumeInToolBarQuick", aOn);
        volumeToolBarQuick = aOn;
    }
}
