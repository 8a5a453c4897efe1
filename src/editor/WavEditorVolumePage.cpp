// The editor's volume page: automatic scaling through the loudness settings shown on it, the
// fades and the silence, the home places of the page's controls, and its tools in the wave
// view's tool bar, which run a page button at once with the settings last used or show that
// button with its settings in a small pop-up below the tool.
#include "editor/WavEditorVolumePage.h"

#include "controls/NamedComponent.h"
#include "controls/SettingsNotWritten.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "controls/VclxToolBarButton.h"
#include "editor/AutoScale.h"
#include "editor/EventHook.h"
#include "editor/SilenceFill.h"
#include "editor/WavEditor.h"
#include "editor/WavEditorEdits.h"
#include "effects/loudness/ArvLoudness.h"
#include "effects/loudness/ArvLoudnessCfgDlg.h"
#include "foundation/ArvCfg.h"
#include "foundation/CacheIniFile.h"
#include "platform/IniFile.h"
#include "samplestore/WavTmpDocument.h"
#include "waveview/WavSubEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>

namespace {

constexpr QPoint FadeLogHome{24, 16};
constexpr int CloseDelayMs = 50;
constexpr int DefaultSilenceMs = 2000;

// A home place kept in a control's tag: left in the low 16 bits, top in the high ones.
void SetHome(QWidget* aControl, int aLeft, int aTop) { aControl->setProperty("Tag", aLeft + aTop * 65536); }

// The control's size as its text needs it, at least Width wide.
void FitSize(QWidget* aControl, int aWidth = 0)
{
    const QSize hint = aControl->sizeHint();
    aControl->resize(std::max(hint.width(), aWidth), hint.height());
}

int Right(const QWidget* aControl) { return aControl->x() + aControl->width(); }
int Bottom(const QWidget* aControl) { return aControl->y() + aControl->height(); }

// Moves controls onto Parent, shown there.
void MoveOnto(QWidget* aParent, std::initializer_list<QWidget*> aControls)
{
    for (QWidget* w : aControls)
        if (w->parentWidget() != aParent) {
            w->setParent(aParent);
            w->show();
        }
}

// The fade volume of Percent of full level.
int PercentVolume(int aPercent) { return std::clamp(int(std::lround(aPercent / 100.0 * FullVolume)), 0, FullVolume); }

}   // namespace

TWavEditorVolumePage::TWavEditorVolumePage(TWavEditor& aEditor) : editor(aEditor) {}

TWavEditorVolumePage::~TWavEditorVolumePage()
{
    if (loudnessDialog)
        loudnessDialog->SetData(nullptr);   // the dialog, a child of the editor, outlives the loudness object
}

void TWavEditorVolumePage::BuildVolumePage()
{
    // The pages place their controls themselves (LayoutVolumePages): the quick pop-up takes them
    // away and puts them back at their home places.
    editor.ui.TabVolCtrl = NewPage(editor.ui.pgc, "TabVolCtrl", "#TabVolCtrl");
    editor.ui.pgcVol = NamedComponent(new QTabWidget(editor.ui.TabVolCtrl), "pgcVol");
    editor.ui.pgcVol->move(8, 8);
    editor.ui.VolScaleNoSelectPanel = NamedComponent(new QWidget(editor.ui.TabVolCtrl), "VolScaleNoSelectPanel");
    auto* noSelect = new QVBoxLayout(editor.ui.VolScaleNoSelectPanel);
    noSelect->addWidget(new QLabel("#NoSelection", editor.ui.VolScaleNoSelectPanel));
    editor.ui.BtnSelectAll3 = PageButton(editor.ui.VolScaleNoSelectPanel, "BtnSelectAll3", "#BtnSelectAllPage");
    noSelect->addWidget(editor.ui.BtnSelectAll3, 0, Qt::AlignLeft);
    editor.ui.VolScaleShowToolBarPanel = NamedComponent(new QWidget(editor.ui.TabVolCtrl), "VolScaleShowToolBarPanel");
    QObject::connect(editor.ui.BtnSelectAll3, &QAbstractButton::clicked, &editor, &TWavEditor::BtnSelectAll3Click);
    TEventHook::Install(editor.ui.TabVolCtrl, [this](QEvent& aEvent) {
        if (aEvent.type() == QEvent::Resize)
            TabVolCtrlResize();
        return false;
    });

    editor.ui.TabVolScale = NewPage(editor.ui.pgcVol, "TabVolScale", "#TabVolScale");
    editor.ui.BtnAutoScale = PageButton(editor.ui.TabVolScale, "BtnAutoScale", "#BtnScaleTo");
    QObject::connect(editor.ui.BtnAutoScale, &QAbstractButton::clicked, &editor, [this] { BtnAutoScaleClick(); });

    editor.ui.TabVolFade = NewPage(editor.ui.pgcVol, "TabVolFade", "#TabVolFade");
    editor.ui.cbFadeLog = NamedComponent(new QCheckBox("#cbFadeLog", editor.ui.TabVolFade), "cbFadeLog");
    for (auto [button, edit, unit, name, caption, editName, unitName] :
         {std::tuple{&editor.ui.BtnFadeIn, &editor.ui.sedFadeIn, &editor.ui.lblFadeInUnit, "BtnFadeIn", "#BtnFadeIn",
                     "sedFadeIn", "lblFadeInUnit"},
          std::tuple{&editor.ui.BtnFadeOut, &editor.ui.sedFadeOut, &editor.ui.lblFadeOutUnit, "BtnFadeOut",
                     "#BtnFadeOut", "sedFadeOut", "lblFadeOutUnit"}}) {
        *button = PageButton(editor.ui.TabVolFade, name, caption);
        *edit = NamedComponent(new TVclxSpinEditDouble(editor.ui.TabVolFade), editName);
        *unit = NamedComponent(new QLabel("%", editor.ui.TabVolFade), unitName);
        (*edit)->setFixedWidth(80);
        QAbstractButton* pressed = *button;
        TEventHook::Install(*edit, [pressed](QEvent& aEvent) { return PressOnEnter(aEvent, pressed); });
    }
    QObject::connect(editor.ui.BtnFadeIn, &QAbstractButton::clicked, &editor,
                     [this] { RunFromPage([this] { editor.FadeVolume(true, fadeInVolume); }); });
    QObject::connect(editor.ui.BtnFadeOut, &QAbstractButton::clicked, &editor,
                     [this] { RunFromPage([this] { editor.FadeVolume(false, fadeOutVolume); }); });
    QObject::connect(editor.ui.sedFadeIn, &TVclxCustomSpinEdit::OnChange, &editor, [this] {
        fadeInVolume = ShownToVolume(editor.ui.sedFadeIn->Value(), volumeMode);
        if (editor.isVisible() && editor.Bound)
            WriteEditorInt("FadeInVolume", fadeInVolume);
    });
    QObject::connect(editor.ui.sedFadeOut, &TVclxCustomSpinEdit::OnChange, &editor, [this] {
        fadeOutVolume = ShownToVolume(editor.ui.sedFadeOut->Value(), volumeMode);
        if (editor.isVisible() && editor.Bound)
            WriteEditorInt("FadeOutVolume", fadeOutVolume);
    });
    QObject::connect(editor.ui.cbFadeLog, &QCheckBox::clicked, &editor, [this](bool aOn) {
        if (editor.isVisible() && editor.Bound)
            WriteEditorBool("FadeLog", aOn);
    });

    editor.ui.TabVolSilence = NewPage(editor.ui.pgcVol, "TabVolSilence", "#TabVolSilence");
    editor.ui.BtnSilence = PageButton(editor.ui.TabVolSilence, "BtnSilence", "#BtnSilence");
    editor.ui.BtnInsertSilence = PageButton(editor.ui.TabVolSilence, "BtnInsertSilence", "#BtnInsertSilence");
    editor.ui.sedSilenceTime = NamedComponent(new TVclxSpinEdit(editor.ui.TabVolSilence), "sedSilenceTime");
    editor.ui.sedSilenceTime->SetMinValue(1);
    editor.ui.sedSilenceTime->SetMaxValue(99999);
    editor.ui.sedSilenceTime->SetIncrement(100);
    editor.ui.sedSilenceTime->setFixedWidth(80);
    editor.ui.lblSilenceTimeUnit = NamedComponent(new QLabel("ms", editor.ui.TabVolSilence), "lblSilenceTimeUnit");
    editor.ui.rbZeroSamples =
        NamedComponent(new QRadioButton("#rbZeroSamples", editor.ui.TabVolSilence), "rbZeroSamples");
    editor.ui.rb80dbNoise = NamedComponent(new QRadioButton("#rb80dbNoise", editor.ui.TabVolSilence), "rb80dbNoise");
    QObject::connect(editor.ui.BtnSilence, &QAbstractButton::clicked, &editor,
                     [this] { RunFromPage([this] { FillSilence(); }); });
    QObject::connect(editor.ui.BtnInsertSilence, &QAbstractButton::clicked, &editor,
                     [this] { RunFromPage([this] { editor.InsertSilence(); }); });
    TEventHook::Install(editor.ui.sedSilenceTime,
                        [this](QEvent& aEvent) { return PressOnEnter(aEvent, editor.ui.BtnInsertSilence); });
    QObject::connect(editor.ui.sedSilenceTime, &TVclxCustomSpinEdit::OnChange, &editor, [this] {
        if (editor.isVisible() && editor.Bound && editor.ui.sedSilenceTime->IsValueValid())
            WriteEditorInt("SilenceTime", editor.ui.sedSilenceTime->Value());
    });
    QObject::connect(editor.ui.rbZeroSamples, &QRadioButton::clicked, &editor, [this] {
        if (editor.isVisible() && editor.Bound)
            WriteEditorInt("SilenceMode", 0);
    });
    QObject::connect(editor.ui.rb80dbNoise, &QRadioButton::clicked, &editor, [this] {
        if (editor.isVisible() && editor.Bound)
            WriteEditorInt("SilenceMode", 1);
    });

    const std::array<QWidget*, 4> hosts = {editor.ui.TabVolScale, editor.ui.TabVolFade, editor.ui.TabVolSilence,
                                           editor.ui.VolScaleShowToolBarPanel};
    for (size_t i = 0; i < hosts.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        editor.ui.cbShowVolumeInToolBar[i] =
            NamedComponent(new QCheckBox("#cbShowVolumeInToolBar", hosts[i]), ("cbShowVolumeInToolBar" + n).c_str());
        editor.ui.cbShowVolumeInToolBarQuick[i] = NamedComponent(new QCheckBox("#cbShowVolumeInToolBarQuick", hosts[i]),
                                                                 ("cbShowVolumeInToolBarQuick" + n).c_str());
        QObject::connect(editor.ui.cbShowVolumeInToolBar[i], &QCheckBox::clicked, &editor,
                         [this](bool aOn) { cbShowVolumeInToolBar1Click(aOn); });
        QObject::connect(editor.ui.cbShowVolumeInToolBarQuick[i], &QCheckBox::clicked, &editor,
                         [this](bool aOn) { cbShowVolumeInToolBarQuick1Click(aOn); });
    }
    BuildLoudness();
}

void TWavEditorVolumePage::BuildVolumeTools()
{
    editor.ui.EditVolumeControlPanel = NamedComponent(new QWidget(editor.ui.EditPanel), "EditVolumeControlPanel");
    editor.ui.EditVolumeControlPanel->hide();
    auto* row = new QHBoxLayout(editor.ui.EditVolumeControlPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto tool = [this, row](const char* aName, const char* aCaption, const char* aHint,
                                  QAbstractButton* aPageButton) {
        auto* button = NamedComponent(new TVclxToolBarButton(editor.ui.EditVolumeControlPanel), aName);
        button->setText(aCaption);
        button->setToolTip(aHint);
        button->setProperty("Tag", 0);
        row->addWidget(button);
        // A press while a pop-up is open closes that pop-up (as its losing the focus does where
        // the window system moves it), and the click that follows must not open it again.
        TEventHook::Install(button, [this, button](QEvent& aEvent) {
            if (aEvent.type() == QEvent::MouseButtonPress && quickPopup) {
                button->setProperty("Tag", 1);
                CloseQuickPopupLater();
            }
            return false;
        });
        QObject::connect(button, &QAbstractButton::clicked, &editor, [this, button, aPageButton] {
            if (button->property("Tag").toInt() != 1)
                VolumeToolClick(button, aPageButton);
            button->setProperty("Tag", 0);
        });
        return button;
    };
    editor.ui.BtnToolBarAutoScale =
        tool("BtnToolBarAutoScale", "#BtnToolBarAutoScale", "#HintBtnToolBarAutoScale", editor.ui.BtnAutoScale);
    editor.ui.BtnLRSync = tool("BtnLRSync", "#BtnLRSync", "#HintBtnLRSync", editor.ui.BtnAutoScale);
    editor.ui.BtnToolBarFadeIn =
        tool("BtnToolBarFadeIn", "#BtnToolBarFadeIn", "#HintBtnToolBarFadeIn", editor.ui.BtnFadeIn);
    editor.ui.BtnToolBarFadeOut =
        tool("BtnToolBarFadeOut", "#BtnToolBarFadeOut", "#HintBtnToolBarFadeOut", editor.ui.BtnFadeOut);
    editor.ui.BtnToolBarSilence =
        tool("BtnToolBarSilence", "#BtnToolBarSilence", "#HintBtnToolBarSilence", editor.ui.BtnSilence);
    editor.ui.BtnToolBarInsertSilence = tool("BtnToolBarInsertSilence", "#BtnToolBarInsertSilence",
                                             "#HintBtnToolBarInsertSilence", editor.ui.BtnInsertSilence);
}

QPoint TWavEditorVolumePage::HomeOf(const QWidget* aControl)
{
    const int tag = aControl->property("Tag").toInt();
    return {tag & 0xFFFF, tag >> 16};
}

void TWavEditorVolumePage::BuildLoudness()
{
    loudness = std::make_unique<TArvLoudness>();
    loudness->SectionName = EditorSection;
    loudness->SetKeyName(0, "AutoScaleVolume");
    loudness->SetKeyName(1, "AutoScaleVolumeMode");
    loudness->SetKeyName(2, "AutoScaleVolumeHuman");
    loudness->SetKeyName(4, "AutoScaleVolumeMaintainStereoRatio");
    loudness->LoadSettings(TCacheIniFile(ConfigFileName()));
    loudnessDialog = new TArvLoudnessConfigDialog(&editor);
    loudnessDialog->SetData(loudness.get());
    loudnessDialog->MainPanel()->setParent(editor.ui.TabVolScale);
    loudnessDialog->MainPanel()->move(16, 8);
    QObject::connect(loudnessDialog, &TArvLoudnessConfigDialog::OnChanged, &editor, [this] { SaveLoudnessSettings(); });
}

bool TWavEditorVolumePage::SaveLoudnessSettings()
{
    if (loudness->SaveSettingsToFile(ConfigFileName()))
        return true;
    ShowSettingsNotWritten(&editor, editor.windowTitle(), ConfigFileName());
    return false;
}

void TWavEditorVolumePage::LayoutVolumePages()
{
    constexpr int ButtonWidth = 120;
    QWidget* panel = loudnessDialog->MainPanel();
    panel->adjustSize();
    FitSize(editor.ui.BtnAutoScale, ButtonWidth);
    SetHome(editor.ui.BtnAutoScale, 16, panel->y() + panel->height() + 8);

    for (QWidget* w :
         {static_cast<QWidget*>(editor.ui.cbFadeLog), static_cast<QWidget*>(editor.ui.lblFadeInUnit),
          static_cast<QWidget*>(editor.ui.lblFadeOutUnit), static_cast<QWidget*>(editor.ui.lblSilenceTimeUnit),
          static_cast<QWidget*>(editor.ui.rbZeroSamples), static_cast<QWidget*>(editor.ui.rb80dbNoise)})
        FitSize(w);
    for (QWidget* w : {static_cast<QWidget*>(editor.ui.sedFadeIn), static_cast<QWidget*>(editor.ui.sedFadeOut),
                       static_cast<QWidget*>(editor.ui.sedSilenceTime)})
        w->resize(w->width(), w->sizeHint().height());
    FitSize(editor.ui.BtnFadeIn, ButtonWidth);
    FitSize(editor.ui.BtnFadeOut, ButtonWidth);
    SetHome(editor.ui.BtnFadeIn, FadeLogHome.x(), FadeLogHome.y() + editor.ui.cbFadeLog->height() + 24);
    SetHome(editor.ui.BtnFadeOut, 24, HomeOf(editor.ui.BtnFadeIn).y() + editor.ui.BtnFadeIn->height() + 16);

    // The two silence choices stand beside the button, one under the other.
    FitSize(editor.ui.BtnSilence, ButtonWidth);
    editor.ui.BtnSilence->resize(editor.ui.BtnSilence->width(),
                                 std::max(editor.ui.BtnSilence->height(), 2 * editor.ui.rbZeroSamples->height() + 4));
    FitSize(editor.ui.BtnInsertSilence, ButtonWidth);
    SetHome(editor.ui.BtnSilence, 24, 16);
    SetHome(editor.ui.BtnInsertSilence, 24, 16 + editor.ui.BtnSilence->height() + 24);
    PlaceVolumeControlsHome();

    // The tool-bar choices under what each page holds.
    const std::array<QWidget*, 3> lowest = {editor.ui.BtnAutoScale, editor.ui.BtnFadeOut, editor.ui.BtnInsertSilence};
    for (size_t i = 0; i < lowest.size(); ++i) {
        const int top = HomeOf(lowest[i]).y() + lowest[i]->height() + 24;
        FitSize(editor.ui.cbShowVolumeInToolBar[i]);
        FitSize(editor.ui.cbShowVolumeInToolBarQuick[i]);
        editor.ui.cbShowVolumeInToolBar[i]->move(HomeOf(lowest[i]).x(), top);
        editor.ui.cbShowVolumeInToolBarQuick[i]->move(HomeOf(lowest[i]).x(),
                                                      top + editor.ui.cbShowVolumeInToolBar[i]->height() + 4);
    }
    auto* column = new QVBoxLayout(editor.ui.VolScaleShowToolBarPanel);
    column->setContentsMargins(0, 0, 8, 0);
    column->addWidget(editor.ui.cbShowVolumeInToolBar[3]);
    column->addWidget(editor.ui.cbShowVolumeInToolBarQuick[3]);
    editor.ui.VolScaleNoSelectPanel->adjustSize();
    editor.ui.VolScaleNoSelectPanel->move(editor.ui.pgcVol->pos());
    editor.ui.VolScaleShowToolBarPanel->adjustSize();
    editor.ui.VolScaleShowToolBarPanel->move(editor.ui.pgcVol->x(),
                                             editor.ui.VolScaleNoSelectPanel->geometry().bottom() + 64);
}

void TWavEditorVolumePage::PlaceVolumeControlsHome()
{
    editor.ui.cbFadeLog->move(FadeLogHome);
    for (QWidget* w : {editor.ui.BtnAutoScale, editor.ui.BtnFadeIn, editor.ui.BtnFadeOut, editor.ui.BtnSilence,
                       editor.ui.BtnInsertSilence})
        w->move(HomeOf(w));
    for (auto [button, edit, unit] :
         {std::tuple<QWidget*, QWidget*, QWidget*>{editor.ui.BtnFadeIn, editor.ui.sedFadeIn, editor.ui.lblFadeInUnit},
          std::tuple<QWidget*, QWidget*, QWidget*>{editor.ui.BtnFadeOut, editor.ui.sedFadeOut,
                                                   editor.ui.lblFadeOutUnit}}) {
        edit->move(button->x() + button->width() + 16, button->y() + 4);
        unit->move(edit->x() + edit->width() + 2, edit->y() + 4);
    }
    editor.ui.sedSilenceTime->move(editor.ui.BtnInsertSilence->x() + editor.ui.BtnInsertSilence->width() + 16,
                                   editor.ui.BtnInsertSilence->y() + 5);
    editor.ui.lblSilenceTimeUnit->move(editor.ui.sedSilenceTime->x() + editor.ui.sedSilenceTime->width() + 2,
                                       editor.ui.sedSilenceTime->y() + 4);
    editor.ui.rbZeroSamples->move(editor.ui.BtnSilence->x() + editor.ui.BtnSilence->width() + 16,
                                  editor.ui.BtnSilence->y());
    editor.ui.rb80dbNoise->move(editor.ui.rbZeroSamples->x(), editor.ui.BtnSilence->y() +
                                                                  editor.ui.BtnSilence->height() -
                                                                  editor.ui.rb80dbNoise->height());
}

void TWavEditorVolumePage::TabVolCtrlResize()
{
    editor.ui.pgcVol->resize(editor.ui.TabVolCtrl->width() - 2 * editor.ui.pgcVol->x(),
                             editor.ui.TabVolCtrl->height() - 2 * editor.ui.pgcVol->y());
}

void TWavEditorVolumePage::BtnAutoScaleClick()
{
    if (!editor.IsChannelSelected(0) && !(editor.Wav->Stereo && editor.IsChannelSelected(1)))
        return;
    CloseQuickPopup();
    RunFromPage([this] { AutoScaleVolume(); });
}

void TWavEditorVolumePage::cbShowVolumeInToolBar1Click(bool aOn)
{
    for (QCheckBox* box : editor.ui.cbShowVolumeInToolBar)
        box->setChecked(aOn);
    if (aOn)
        editor.waveView->AddExtraControl(editor.ui.EditVolumeControlPanel);
    else
        editor.waveView->RemoveExtraControl(editor.ui.EditVolumeControlPanel);
    if (editor.Bound)
        WriteEditorBool("ShowVolumeInToolBar", aOn);
    for (QCheckBox* box : editor.ui.cbShowVolumeInToolBarQuick)
        box->setVisible(aOn);
}

void TWavEditorVolumePage::cbShowVolumeInToolBarQuick1Click(bool aOn)
{
    for (QCheckBox* box : editor.ui.cbShowVolumeInToolBarQuick)
        box->setChecked(aOn);
    if (editor.Bound) {
        WriteEditorBool("ShowVolumeInToolBarQuick", aOn);
        volumeToolBarQuick = aOn;
    }
}

void TWavEditorVolumePage::VolumeToolClick(TVclxToolBarButton* aToolButton, QAbstractButton* aPageButton)
{
    if (aToolButton == editor.ui.BtnToolBarAutoScale || aToolButton == editor.ui.BtnLRSync) {
        loudness->SetScaleMode(aToolButton == editor.ui.BtnLRSync ? TArvLoudnessScaleMode::smSync
                                                                  : TArvLoudnessScaleMode::smScale);
        loudnessDialog->UpdateControls();
    }
    if (volumeToolBarQuick)
        aPageButton->click();
    else if (quickPopup)
        CloseQuickPopup();
    else
        OpenQuickPopup(aToolButton, aPageButton);
}

void TWavEditorVolumePage::OpenQuickPopup(QAbstractButton* aToolButton, QAbstractButton* aPageButton)
{
    CloseQuickPopup();
    auto* form = NamedComponent(new QWidget(&editor, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
                                "QuickPopupForm");
    quickPopup = form;
    TEventHook::Install(form, [this](QEvent& aEvent) {
        if (aEvent.type() == QEvent::WindowDeactivate)
            CloseQuickPopupLater();
        return false;
    });
    auto* outer = new QFrame(form);
    outer->setFrameStyle(QFrame::Box | QFrame::Plain);
    outer->setLineWidth(1);
    auto* inner = new QWidget(outer);

    int width = 0, height = 0;
    if (aPageButton == editor.ui.BtnAutoScale) {
        QWidget* panel = loudnessDialog->MainPanel();
        MoveOnto(inner, {panel, editor.ui.BtnAutoScale});
        loudnessDialog->SetAllowChangeScaleMode(false);
        editor.ui.BtnAutoScale->move(HomeOf(editor.ui.BtnAutoScale));
        width = Right(panel) + 16;
        height = HomeOf(editor.ui.BtnAutoScale).y() + editor.ui.BtnAutoScale->height() + 48;
    } else if (aPageButton == editor.ui.BtnFadeIn || aPageButton == editor.ui.BtnFadeOut) {
        const bool in = aPageButton == editor.ui.BtnFadeIn;
        QWidget* edit = in ? static_cast<QWidget*>(editor.ui.sedFadeIn) : editor.ui.sedFadeOut;
        QWidget* unit = in ? editor.ui.lblFadeInUnit : editor.ui.lblFadeOutUnit;
        MoveOnto(inner, {editor.ui.cbFadeLog, aPageButton, edit, unit});
        aPageButton->move(editor.ui.cbFadeLog->x(), Bottom(editor.ui.cbFadeLog) + 24);
        edit->move(Right(aPageButton) + 16, aPageButton->y() + 4);
        unit->move(Right(edit) + 2, edit->y() + 4);
        width = Right(unit) + 150;
        height = Bottom(aPageButton) + 48;
    } else {
        aPageButton->move(24, 24);
        if (aPageButton == editor.ui.BtnSilence) {
            MoveOnto(inner, {editor.ui.BtnSilence, editor.ui.rbZeroSamples, editor.ui.rb80dbNoise});
            editor.ui.rbZeroSamples->move(Right(editor.ui.BtnSilence) + 16, editor.ui.BtnSilence->y());
            editor.ui.rb80dbNoise->move(editor.ui.rbZeroSamples->x(),
                                        Bottom(editor.ui.BtnSilence) - editor.ui.rb80dbNoise->height());
            height = Bottom(editor.ui.BtnSilence) + 48;
        } else {
            MoveOnto(inner, {editor.ui.BtnInsertSilence, editor.ui.sedSilenceTime, editor.ui.lblSilenceTimeUnit,
                             editor.ui.rbZeroSamples, editor.ui.rb80dbNoise});
            editor.ui.sedSilenceTime->move(Right(editor.ui.BtnInsertSilence) + 16, editor.ui.BtnInsertSilence->y() + 5);
            editor.ui.lblSilenceTimeUnit->move(Right(editor.ui.sedSilenceTime) + 2, editor.ui.sedSilenceTime->y() + 4);
            editor.ui.rbZeroSamples->move(Right(editor.ui.BtnInsertSilence) + 16,
                                          Bottom(editor.ui.BtnInsertSilence) + 4);
            editor.ui.rb80dbNoise->move(editor.ui.rbZeroSamples->x(), Bottom(editor.ui.rbZeroSamples));
            height = Bottom(editor.ui.rb80dbNoise) + 48;
        }
        width = Right(editor.ui.rb80dbNoise) + 150;
    }

    auto* cancel = NamedComponent(new TVclxButton(inner), "BtnQuickCancel");
    cancel->setText(editor.texts->Text("Cancel"));
    cancel->setGeometry(width - 100 - 32, aPageButton->y(), 100, aPageButton->height());
    QObject::connect(cancel, &QAbstractButton::clicked, &editor, [this] { CloseQuickPopupLater(); });
    auto* doNotShow = NamedComponent(new QCheckBox(editor.texts->Text("DoNotShowAgainAndUseCurrentSettings"), inner),
                                     "cbDoNotShowAgain");
    doNotShow->setChecked(volumeToolBarQuick);
    const int boxHeight = doNotShow->sizeHint().height();
    doNotShow->setGeometry(aPageButton->x(), height - boxHeight - 24, width - 4 - aPageButton->x(), boxHeight);

    form->resize(width, height);
    outer->setGeometry(0, 0, width, height);
    inner->setGeometry(1, 1, width - 2, height - 2);

    // Below the tool, or above it when the work area ends first; never beyond its right edge.
    const QRect area = aToolButton->screen()->availableGeometry();
    QPoint at = aToolButton->mapToGlobal(QPoint(0, aToolButton->height()));
    if (at.y() + height > area.bottom() + 1)
        at.setY(aToolButton->mapToGlobal(QPoint(0, 0)).y() - height);
    if (at.x() + width > area.right() + 1)
        at.setX(area.right() + 1 - width);
    form->move(at);
    form->show();
}

void TWavEditorVolumePage::CloseQuickPopupLater()
{
    // Not inside the pop-up's own event: it may be the one that is closing it.
    QTimer::singleShot(CloseDelayMs, &editor, [this] { CloseQuickPopup(); });
}

void TWavEditorVolumePage::CloseQuickPopup()
{
    if (!quickPopup)
        return;
    if (const auto* box = quickPopup->findChild<QCheckBox*>("cbDoNotShowAgain");
        box && box->isChecked() != volumeToolBarQuick) {
        volumeToolBarQuick = box->isChecked();
        WriteEditorBool("ShowVolumeInToolBarQuick", volumeToolBarQuick);
        for (QCheckBox* quick : editor.ui.cbShowVolumeInToolBarQuick)
            quick->setChecked(volumeToolBarQuick);
    }
    QWidget* panel = loudnessDialog->MainPanel();
    if (panel->parentWidget() != editor.ui.TabVolScale) {
        MoveOnto(editor.ui.TabVolScale, {panel});
        panel->move(16, 8);
    }
    loudnessDialog->SetAllowChangeScaleMode(true);
    MoveOnto(editor.ui.TabVolScale, {editor.ui.BtnAutoScale});
    MoveOnto(editor.ui.TabVolFade, {editor.ui.cbFadeLog, editor.ui.BtnFadeIn, editor.ui.BtnFadeOut, editor.ui.sedFadeIn,
                                    editor.ui.sedFadeOut, editor.ui.lblFadeInUnit, editor.ui.lblFadeOutUnit});
    MoveOnto(editor.ui.TabVolSilence, {editor.ui.BtnSilence, editor.ui.BtnInsertSilence, editor.ui.sedSilenceTime,
                                       editor.ui.lblSilenceTimeUnit, editor.ui.rbZeroSamples, editor.ui.rb80dbNoise});
    PlaceVolumeControlsHome();
    // Freed once the event that closes it is over: the click of one of its buttons may be it.
    quickPopup->hide();
    quickPopup->deleteLater();
    quickPopup = nullptr;
}

void TWavEditorVolumePage::ReadSettings(const TIniFile& aIni)
{
    const auto ReadEditorInt = [&aIni](const char* aKey, int aDefault) {
        return aIni.ReadInteger(EditorSection, aKey, aDefault);
    };
    const auto ReadEditorBool = [&aIni](const char* aKey, bool aDefault) {
        return aIni.ReadBool(EditorSection, aKey, aDefault);
    };
    volumeMode = ReadEditorInt("VolumeMode", 0) == 1 ? 1 : 0;
    fadeInVolume = std::clamp(ReadEditorInt("FadeInVolume", 0), 0, FullVolume);
    fadeOutVolume = std::clamp(ReadEditorInt("FadeOutVolume", 0), 0, FullVolume);
    editor.ui.cbFadeLog->setChecked(ReadEditorBool("FadeLog", true));
    const int silenceMs = ReadEditorInt("SilenceTime", DefaultSilenceMs);
    editor.ui.sedSilenceTime->SetValue(silenceMs >= 1 && silenceMs <= 99999 ? silenceMs : DefaultSilenceMs);
    (ReadEditorBool("SilenceMode", true) ? editor.ui.rb80dbNoise : editor.ui.rbZeroSamples)->setChecked(true);
    ApplyVolumeMode();
    volumeToolBarQuick = ReadEditorBool("ShowVolumeInToolBarQuick", false);
    cbShowVolumeInToolBar1Click(ReadEditorBool("ShowVolumeInToolBar", true));
    cbShowVolumeInToolBarQuick1Click(volumeToolBarQuick);
}

void TWavEditorVolumePage::FollowDocument()
{
    if (editor.Wav) {
        loudness->SetFrequency(editor.Wav->Frequency);
        loudness->SetStereo(editor.Wav->Stereo);
    }
    loudnessDialog->UpdateControls();
}

void TWavEditorVolumePage::SetVolumeMode(int aMode)
{
    volumeMode = aMode;
    ApplyVolumeMode();
}

void TWavEditorVolumePage::ApplyVolumeMode()
{
    editor.ui.MnuAxisPercent->setChecked(volumeMode == 0);
    editor.ui.MnuAxisDB->setChecked(volumeMode == 1);
    editor.waveView->SetAxisMode(volumeMode);
    editor.ShowStatus({}, 0);
    const QString unit = volumeMode == 0 ? "%" : "dB";
    for (auto [edit, label, volume] : {std::tuple{editor.ui.sedFadeIn, editor.ui.lblFadeInUnit, fadeInVolume},
                                       std::tuple{editor.ui.sedFadeOut, editor.ui.lblFadeOutUnit, fadeOutVolume}}) {
        const QSignalBlocker quiet(edit);   // the amplitude stays as it is
        edit->SetMinValue(volumeMode == 0 ? 0.0 : VolumeDbFloor);
        edit->SetMaxValue(volumeMode == 0 ? 100.0 : 0.0);
        edit->SetValue(VolumeToShown(volume, volumeMode));
        label->setText(unit);
    }
    if (editor.isVisible() && editor.Bound)
        WriteEditorInt("VolumeMode", volumeMode);
}

void TWavEditorVolumePage::ScaleToPercent(int aPercent)
{
    if (!editor.ui.BtnAutoScale->isEnabled())
        return;
    if (!editor.ui.MnuAxisPercent->isChecked())
        editor.ui.MnuAxisPercent->trigger();
    loudness->SetVolume(float(aPercent) / 100.0f);
    loudnessDialog->UpdateControls();
    BtnAutoScaleClick();
}

void TWavEditorVolumePage::Fade(bool aFadeIn, int aPercent, bool aLogarithmic)
{
    TVclxButton* button = aFadeIn ? editor.ui.BtnFadeIn : editor.ui.BtnFadeOut;
    if (!button->isEnabled())
        return;
    if (!editor.ui.MnuAxisPercent->isChecked())
        editor.ui.MnuAxisPercent->trigger();
    (aFadeIn ? fadeInVolume : fadeOutVolume) = PercentVolume(aPercent);
    ApplyVolumeMode();
    editor.ui.cbFadeLog->setChecked(aLogarithmic);
    button->click();
}

void TWavEditorVolumePage::RunFromPage(const std::function<void()>& aCommand)
{
    editor.GoToPage(TEditorPage::Editor);
    aCommand();
    editor.UpdateControlsSilently(editor.ControlsEnabled);
    editor.PageEntered();
}

void TWavEditorVolumePage::AutoScaleVolume()
{
    editor.RunEdit("AutoScalingVolume", "AutoScaleVolume", editor.ChosenChannels(),
                   [this](TFilterRun& aRun) { return TAutoScale(*loudness).Run(aRun); });
}

void TWavEditorVolumePage::FillSilence()
{
    const TSilenceFillSettings settings{editor.ui.rb80dbNoise->isChecked()};
    editor.RunEdit("FillSilence", "FillSilence", editor.ChosenChannels(),
                   [&settings](TFilterRun& aRun) { return TSilenceFill(settings).Run(aRun); });
}
