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

constexpr QPoint FadeLogHome{24, 16};

// A home place kept in a control's tag: left in the low 16 bits, top in the high ones.
void SetHome(QWidget* aControl, int aLeft, int aTop)
{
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
    const int tag = aControl->property("Tag").toInt();
    return {tag & 0xFFFF, tag >> 16};
}

void TWavEditor::BuildLoudness()
{
    loudness = std::make_unique<TArvLoudness>();
    loudness->SectionName = EditorSection;
    loudness->SetKeyName(0, "AutoScaleVolume");
    loudness->SetKeyName(1, "AutoScaleVolumeMode");
    loudness->SetKeyName(2, "AutoScaleVolumeHuman");
    loudness->SetKeyName(4, "AutoScaleVolumeMaintainStereoRatio");
    loudness->LoadSettings(TCacheIniFile(ConfigFileName()));
    loudnessDialog = new TArvLoudnessConfigDialog(this);
    loudnessDialog->SetData(loudness.get());
    loudnessDialog->MainPanel()->setParent(TabVolScale);
    loudnessDialog->MainPanel()->move(16, 8);
    connect(loudnessDialog, &TArvLoudnessConfigDialog::OnChanged, this, &TWavEditor::SaveLoudnessSettings);
}

bool TWavEditor::SaveLoudnessSettings()
{
    if (loudness->SaveSettingsToFile(ConfigFileName()))
        return true;
    ShowSettingsNotWritten(this, windowTitle(), ConfigFileName());
    return false;
}

void TWavEditor::LayoutVolumePages()
{
    constexpr int ButtonWidth = 120;
    QWidget* panel = loudnessDialog->MainPanel();
    panel->adjustSize();
    FitSize(BtnAutoScale, ButtonWidth);
    SetHome(BtnAutoScale, 16, panel->y() + panel->height() + 8);

    for (QWidget* w : {static_cast<QWidget*>(cbFadeLog), static_cast<QWidget*>(lblFadeInUnit),
                       static_cast<QWidget*>(lblFadeOutUnit), static_cast<QWidget*>(lblSilenceTimeUnit),
                       static_cast<QWidget*>(rbZeroSamples), static_cast<QWidget*>(rb80dbNoise)})
        FitSize(w);
    for (QWidget* w : {static_cast<QWidget*>(sedFadeIn), static_cast<QWidget*>(sedFadeOut),
                       static_cast<QWidget*>(sedSilenceTime)})
        w->resize(w->width(), w->sizeHint().height());
    FitSize(BtnFadeIn, ButtonWidth);
    FitSize(BtnFadeOut, ButtonWidth);
    SetHome(BtnFadeIn, FadeLogHome.x(), FadeLogHome.y() + cbFadeLog->height() + 24);
    SetHome(BtnFadeOut, 24, HomeOf(BtnFadeIn).y() + BtnFadeIn->height() + 16);

    // The two silence choices stand beside the button, one under the other.
    FitSize(BtnSilence, ButtonWidth);
    BtnSilence->resize(BtnSilence->width(), std::max(BtnSilence->height(), 2 * rbZeroSamples->height() + 4));
    FitSize(BtnInsertSilence, ButtonWidth);
    SetHome(BtnSilence, 24, 16);
    SetHome(BtnInsertSilence, 24, 16 + BtnSilence->height() + 24);
    PlaceVolumeControlsHome();

    // The tool-bar choices under what each page holds.
    const std::array<QWidget*, 3> lowest = {BtnAutoScale, BtnFadeOut, BtnInsertSilence};
    for (size_t i = 0; i < lowest.size(); ++i) {
        const int top = HomeOf(lowest[i]).y() + lowest[i]->height() + 24;
        FitSize(cbShowVolumeInToolBar[i]);
        FitSize(cbShowVolumeInToolBarQuick[i]);
        cbShowVolumeInToolBar[i]->move(HomeOf(lowest[i]).x(), top);
        cbShowVolumeInToolBarQuick[i]->move(HomeOf(lowest[i]).x(), top + cbShowVolumeInToolBar[i]->height() + 4);
    }
    auto* column = new QVBoxLayout(VolScaleShowToolBarPanel);
    column->setContentsMargins(0, 0, 8, 0);
    column->addWidget(cbShowVolumeInToolBar[3]);
    column->addWidget(cbShowVolumeInToolBarQuick[3]);
    VolScaleNoSelectPanel->adjustSize();
    VolScaleNoSelectPanel->move(pgcVol->pos());
    VolScaleShowToolBarPanel->adjustSize();
    VolScaleShowToolBarPanel->move(pgcVol->x(), VolScaleNoSelectPanel->geometry().bottom() + 64);
}

void TWavEditor::PlaceVolumeControlsHome()
{
    cbFadeLog->move(FadeLogHome);
    for (QWidget* w : {BtnAutoScale, BtnFadeIn, BtnFadeOut, BtnSilence, BtnInsertSilence})
        w->move(HomeOf(w));
    for (auto [button, edit, unit] : {std::tuple<QWidget*, QWidget*, QWidget*>{BtnFadeIn, sedFadeIn, lblFadeInUnit},
                                      std::tuple<QWidget*, QWidget*, QWidget*>{BtnFadeOut, sedFadeOut, lblFadeOutUnit}}) {
        edit->move(button->x() + button->width() + 16, button->y() + 4);
        unit->move(edit->x() + edit->width() + 2, edit->y() + 4);
    }
    sedSilenceTime->move(BtnInsertSilence->x() + BtnInsertSilence->width() + 16, BtnInsertSilence->y() + 5);
    lblSilenceTimeUnit->move(sedSilenceTime->x() + sedSilenceTime->width() + 2, sedSilenceTime->y() + 4);
    rbZeroSamples->move(BtnSilence->x() + BtnSilence->width() + 16, BtnSilence->y());
    rb80dbNoise->move(rbZeroSamples->x(), BtnSilence->y() + BtnSilence->height() - rb80dbNoise->height());
}

void TWavEditor::TabVolCtrlResize()
{
    pgcVol->resize(TabVolCtrl->width() - 2 * pgcVol->x(), TabVolCtrl->height() - 2 * pgcVol->y());
}

void TWavEditor::BtnAutoScaleClick()
{
    if (!IsChannelSelected(0) && !(Wav->Stereo && IsChannelSelected(1)))
        return;
    CloseQuickPopup();
    GoToPage(TEditorPage::Editor);
    AutoScaleVolume();
    UpdateControlsSilently(ControlsEnabled);
    PageEntered();
}

void TWavEditor::cbShowVolumeInToolBar1Click(bool aOn)
{
    for (QCheckBox* box : cbShowVolumeInToolBar)
        box->setChecked(aOn);
    if (aOn)
        waveView->AddExtraControl(EditVolumeControlPanel);
    else
        waveView->RemoveExtraControl(EditVolumeControlPanel);
    if (Bound)
        WriteEditorBool("ShowVolumeInToolBar", aOn);
    for (QCheckBox* box : cbShowVolumeInToolBarQuick)
        box->setVisible(aOn);
}

void TWavEditor::cbShowVolumeInToolBarQuick1Click(bool aOn)
{
    for (QCheckBox* box : cbShowVolumeInToolBarQuick)
        box->setChecked(aOn);
    if (Bound) {
        WriteEditorBool("ShowVolumeInToolBarQuick", aOn);
        volumeToolBarQuick = aOn;
    }
}
