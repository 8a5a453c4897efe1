// The editor's volume page: automatic scaling through the loudness settings shown on it, the
// fades and the silence, the home places of the page's controls, and its tools in the wave
// view's tool bar, which run a page button at once with the settings last used or show that
// button with its settings in a small pop-up below the tool.
#include "editor/WavEditorVolumePage.h"

#include "controls/WindowOnScreen.h"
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
#include "editor/EditorFrame.h"
#include "editor/WavEditorComponents.h"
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

// Both the layout and the return from the pop-up use this point, so the check box needs no home in
// its tag.
constexpr QPoint FadeLogHome{24, 16};
// The wait between a request to close the quick pop-up and the closing itself, long enough for the
// event that made the request to finish first.
constexpr int CloseDelayMs = 50;
// Stands in both for a missing setting and for a stored one outside the range of the time field.
constexpr int DefaultSilenceMs = 2000;

// A home place kept in a control's tag: left in the low 16 bits, top in the high ones.
void SetHome(QWidget* aControl, int aLeft, int aTop) { aControl->setProperty("Tag", aLeft + aTop * 65536); }

// The control's size as its text needs it, at least Width wide.
void FitSize(QWidget* aControl, int aWidth = 0)
{
    // Only the width has a lower bound; the height is the hint's. With aWidth 120, a hint of 90 by
    // 25 gives 120 by 25, and a hint of 140 by 25 stays as it is.
    const QSize hint = aControl->sizeHint();
    aControl->resize(std::max(hint.width(), aWidth), hint.height());
}

// The first pixel past the control, one more than QRect::right() would give: x 24 and width 120
// make 144, not 143. Gaps added to it are therefore exact.
int Right(const QWidget* aControl) { return aControl->x() + aControl->width(); }
int Bottom(const QWidget* aControl) { return aControl->y() + aControl->height(); }

// Moves controls onto Parent, shown there.
void MoveOnto(QWidget* aParent, std::initializer_list<QWidget*> aControls)
{
    // Controls already on aParent are skipped, so CloseQuickPopup can name all the controls of a
    // page without knowing which of them the pop-up had borrowed.
    for (QWidget* w : aControls)
        if (w->parentWidget() != aParent) {
            // Qt hides a widget when its parent changes, hence the show() that follows; without it
            // the control would be missing on its new parent.
            w->setParent(aParent);
            w->show();
        }
}

// The fade volume of Percent of full level.
int PercentVolume(int aPercent) { return std::clamp(int(std::lround(aPercent / 100.0 * FullVolume)), 0, FullVolume); }

}   // namespace

// Only the reference is kept, so the editor must outlive this object. The controls do not exist
// yet: BuildVolumePage makes them, and BuildVolumeTools after it.
TWavEditorVolumePage::TWavEditorVolumePage(TEditorFrame& aEditor) : editor(aEditor) {}

TWavEditorVolumePage::~TWavEditorVolumePage()
{
    if (loudnessDialog)
        loudnessDialog->SetData(nullptr);   // the dialog, a child of the editor, outlives the loudness object
}

// Has to run before BuildVolumeTools, which hands the page buttons made here to the tools by
// pointer. Sizes and places are not settled here but in LayoutVolumePages.
void TWavEditorVolumePage::BuildVolumePage()
{
    // The pages place their controls themselves (LayoutVolumePages): the quick pop-up takes them
    // away and puts them back at their home places.
    editor.Ui().TabVolCtrl = NewPage(editor.Ui().pgc, "TabVolCtrl", "#TabVolCtrl");
    editor.Ui().pgcVol = NamedComponent(new QTabWidget(editor.Ui().TabVolCtrl), "pgcVol");
    // This offset is also the margin that TabVolCtrlResize keeps on the right and at the bottom.
    editor.Ui().pgcVol->move(8, 8);
    editor.Ui().VolScaleNoSelectPanel = NamedComponent(new QWidget(editor.Ui().TabVolCtrl), "VolScaleNoSelectPanel");
    auto* noSelect = new QVBoxLayout(editor.Ui().VolScaleNoSelectPanel);
    noSelect->addWidget(new QLabel("#NoSelection", editor.Ui().VolScaleNoSelectPanel));
    editor.Ui().BtnSelectAll3 = PageButton(editor.Ui().VolScaleNoSelectPanel, "BtnSelectAll3", "#BtnSelectAllPage");
    noSelect->addWidget(editor.Ui().BtnSelectAll3, 0, Qt::AlignLeft);
    editor.Ui().VolScaleShowToolBarPanel =
        NamedComponent(new QWidget(editor.Ui().TabVolCtrl), "VolScaleShowToolBarPanel");
    // The second GoToPage brings this page back in case selecting has led away from it; if the
    // page is still current, the call changes no tab.
    QObject::connect(editor.Ui().BtnSelectAll3, &QAbstractButton::clicked, &editor.Window(), [this] {
        editor.GoToPage(TEditorPage::VolCtrl);
        editor.SelectAll();
        editor.GoToPage(TEditorPage::VolCtrl);
    });
    // The tab has no layout that would stretch pgcVol with it, so the resize is passed on by hand.
    TEventHook::Install(editor.Ui().TabVolCtrl, [this](QEvent& aEvent) {
        if (aEvent.type() == QEvent::Resize)
            TabVolCtrlResize();
        return false;
    });

    editor.Ui().TabVolScale = NewPage(editor.Ui().pgcVol, "TabVolScale", "#TabVolScale");
    editor.Ui().BtnAutoScale = PageButton(editor.Ui().TabVolScale, "BtnAutoScale", "#BtnScaleTo");
    QObject::connect(editor.Ui().BtnAutoScale, &QAbstractButton::clicked, &editor.Window(),
                     [this] { BtnAutoScaleClick(); });

    editor.Ui().TabVolFade = NewPage(editor.Ui().pgcVol, "TabVolFade", "#TabVolFade");
    editor.Ui().cbFadeLog = NamedComponent(new QCheckBox("#cbFadeLog", editor.Ui().TabVolFade), "cbFadeLog");
    // The tuples hold the addresses of the Ui fields, not their values, because the controls are
    // only made in the loop body and stored through those addresses.
    for (auto [button, edit, unit, name, caption, editName, unitName] :
         {std::tuple{&editor.Ui().BtnFadeIn, &editor.Ui().sedFadeIn, &editor.Ui().lblFadeInUnit, "BtnFadeIn",
                     "#BtnFadeIn", "sedFadeIn", "lblFadeInUnit"},
          std::tuple{&editor.Ui().BtnFadeOut, &editor.Ui().sedFadeOut, &editor.Ui().lblFadeOutUnit, "BtnFadeOut",
                     "#BtnFadeOut", "sedFadeOut", "lblFadeOutUnit"}}) {
        *button = PageButton(editor.Ui().TabVolFade, name, caption);
        *edit = NamedComponent(new TVclxSpinEditDouble(editor.Ui().TabVolFade), editName);
        *unit = NamedComponent(new QLabel("%", editor.Ui().TabVolFade), unitName);
        (*edit)->setFixedWidth(80);
        // The event hook is used long after the loop has ended, so it captures a plain copy of the
        // button pointer instead of the loop's own binding.
        QAbstractButton* pressed = *button;
        TEventHook::Install(*edit, [pressed](QEvent& aEvent) { return PressOnEnter(aEvent, pressed); });
    }
    // The inner lambda reads fadeInVolume when the button is clicked, so it uses the volume as it
    // is then, not the one at the time of connecting.
    QObject::connect(editor.Ui().BtnFadeIn, &QAbstractButton::clicked, &editor.Window(),
                     [this] { RunFromPage([this] { editor.FadeVolume(true, fadeInVolume); }); });
    QObject::connect(editor.Ui().BtnFadeOut, &QAbstractButton::clicked, &editor.Window(),
                     [this] { RunFromPage([this] { editor.FadeVolume(false, fadeOutVolume); }); });
    // The field keeps an amplitude whatever the unit shown, so the value is converted by
    // volumeMode first. It is updated in each case, but written to the settings only for a
    // visible, bound editor; values set while the window is still hidden do not overwrite what is
    // stored.
    QObject::connect(editor.Ui().sedFadeIn, &TVclxCustomSpinEdit::OnChange, &editor.Window(), [this] {
        fadeInVolume = ShownToVolume(editor.Ui().sedFadeIn->Value(), volumeMode);
        if (editor.Window().isVisible() && editor.IsBound())
            WriteEditorInt("FadeInVolume", fadeInVolume);
    });
    QObject::connect(editor.Ui().sedFadeOut, &TVclxCustomSpinEdit::OnChange, &editor.Window(), [this] {
        fadeOutVolume = ShownToVolume(editor.Ui().sedFadeOut->Value(), volumeMode);
        if (editor.Window().isVisible() && editor.IsBound())
            WriteEditorInt("FadeOutVolume", fadeOutVolume);
    });
    // clicked comes from a press of the box and not from setChecked, so the value that
    // ReadSettings or Fade puts into the box is not written by this handler.
    QObject::connect(editor.Ui().cbFadeLog, &QCheckBox::clicked, &editor.Window(), [this](bool aOn) {
        if (editor.Window().isVisible() && editor.IsBound())
            WriteEditorBool("FadeLog", aOn);
    });

    editor.Ui().TabVolSilence = NewPage(editor.Ui().pgcVol, "TabVolSilence", "#TabVolSilence");
    editor.Ui().BtnSilence = PageButton(editor.Ui().TabVolSilence, "BtnSilence", "#BtnSilence");
    editor.Ui().BtnInsertSilence = PageButton(editor.Ui().TabVolSilence, "BtnInsertSilence", "#BtnInsertSilence");
    editor.Ui().sedSilenceTime = NamedComponent(new TVclxSpinEdit(editor.Ui().TabVolSilence), "sedSilenceTime");
    // ReadSettings tests the stored time against the same limits, 1 and 99999; change them in both
    // places.
    editor.Ui().sedSilenceTime->SetMinValue(1);
    editor.Ui().sedSilenceTime->SetMaxValue(99999);
    editor.Ui().sedSilenceTime->SetIncrement(100);
    editor.Ui().sedSilenceTime->setFixedWidth(80);
    editor.Ui().lblSilenceTimeUnit = NamedComponent(new QLabel("ms", editor.Ui().TabVolSilence), "lblSilenceTimeUnit");
    editor.Ui().rbZeroSamples =
        NamedComponent(new QRadioButton("#rbZeroSamples", editor.Ui().TabVolSilence), "rbZeroSamples");
    editor.Ui().rb80dbNoise =
        NamedComponent(new QRadioButton("#rb80dbNoise", editor.Ui().TabVolSilence), "rb80dbNoise");
    QObject::connect(editor.Ui().BtnSilence, &QAbstractButton::clicked, &editor.Window(),
                     [this] { RunFromPage([this] { FillSilence(); }); });
    QObject::connect(editor.Ui().BtnInsertSilence, &QAbstractButton::clicked, &editor.Window(),
                     [this] { RunFromPage([this] { editor.InsertSilence(); }); });
    TEventHook::Install(editor.Ui().sedSilenceTime,
                        [this](QEvent& aEvent) { return PressOnEnter(aEvent, editor.Ui().BtnInsertSilence); });
    // While a number is being typed the field may hold something that is no valid time;
    // IsValueValid keeps that out of the settings.
    QObject::connect(editor.Ui().sedSilenceTime, &TVclxCustomSpinEdit::OnChange, &editor.Window(), [this] {
        if (editor.Window().isVisible() && editor.IsBound() && editor.Ui().sedSilenceTime->IsValueValid())
            WriteEditorInt("SilenceTime", editor.Ui().sedSilenceTime->Value());
    });
    // SilenceMode is 0 for zero samples and 1 for noise. ReadSettings reads the same key as a yes
    // or no, where yes selects the noise, so the two numbers must keep this meaning.
    QObject::connect(editor.Ui().rbZeroSamples, &QRadioButton::clicked, &editor.Window(), [this] {
        if (editor.Window().isVisible() && editor.IsBound())
            WriteEditorInt("SilenceMode", 0);
    });
    QObject::connect(editor.Ui().rb80dbNoise, &QRadioButton::clicked, &editor.Window(), [this] {
        if (editor.Window().isVisible() && editor.IsBound())
            WriteEditorInt("SilenceMode", 1);
    });

    // The same pair of boxes appears in four places: on the three pages and on the panel outside
    // them. LayoutVolumePages relies on this order, taking 0 to 2 for the pages and 3 for the
    // panel.
    const std::array<QWidget*, 4> hosts = {editor.Ui().TabVolScale, editor.Ui().TabVolFade, editor.Ui().TabVolSilence,
                                           editor.Ui().VolScaleShowToolBarPanel};
    for (size_t i = 0; i < hosts.size(); ++i) {
        // Component names count from 1 while the arrays count from 0: element 0 is named
        // cbShowVolumeInToolBar1.
        const std::string n = std::to_string(i + 1);
        editor.Ui().cbShowVolumeInToolBar[i] =
            NamedComponent(new QCheckBox("#cbShowVolumeInToolBar", hosts[i]), ("cbShowVolumeInToolBar" + n).c_str());
        editor.Ui().cbShowVolumeInToolBarQuick[i] = NamedComponent(
            new QCheckBox("#cbShowVolumeInToolBarQuick", hosts[i]), ("cbShowVolumeInToolBarQuick" + n).c_str());
        // Connected to clicked and not to toggled: the handler sets all four boxes with
        // setChecked, which emits toggled but not clicked, so it does not call itself through the
        // other boxes.
        QObject::connect(editor.Ui().cbShowVolumeInToolBar[i], &QCheckBox::clicked, &editor.Window(),
                         [this](bool aOn) { cbShowVolumeInToolBar1Click(aOn); });
        QObject::connect(editor.Ui().cbShowVolumeInToolBarQuick[i], &QCheckBox::clicked, &editor.Window(),
                         [this](bool aOn) { cbShowVolumeInToolBarQuick1Click(aOn); });
    }
    // Last, because it puts the loudness panel onto TabVolScale, which has to exist by then.
    BuildLoudness();
}

// Each tool stands for one page button and leaves the work to it. The page buttons are captured by
// value here, so BuildVolumePage must have made them already. The panel starts hidden and comes
// into view through cbShowVolumeInToolBar1Click.
void TWavEditorVolumePage::BuildVolumeTools()
{
    editor.Ui().EditVolumeControlPanel = NamedComponent(new QWidget(editor.Ui().EditPanel), "EditVolumeControlPanel");
    editor.Ui().EditVolumeControlPanel->hide();
    auto* row = new QHBoxLayout(editor.Ui().EditVolumeControlPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const auto tool = [this, row](const char* aName, const char* aCaption, const char* aHint,
                                  QAbstractButton* aPageButton) {
        auto* button = NamedComponent(new TVclxToolBarButton(editor.Ui().EditVolumeControlPanel), aName);
        button->setText(aCaption);
        button->setToolTip(aHint);
        // On a tool, Tag is a flag and not a home place: 1 means that the coming click belongs to
        // a press that closed a pop-up.
        button->setProperty("Tag", 0);
        row->addWidget(button);
        // A press while a pop-up is open closes that pop-up (as its losing the focus does where
        // the window system moves it), and the click that follows must not open it again.
        TEventHook::Install(button, [this, button](QEvent& aEvent) {
            // With a pop-up open, the press sets Tag to 1 and asks for the closing; the click on
            // release sees 1, opens nothing and sets Tag back to 0. With no pop-up open Tag stays
            // 0 and the click goes to VolumeToolClick.
            if (aEvent.type() == QEvent::MouseButtonPress && quickPopup) {
                button->setProperty("Tag", 1);
                CloseQuickPopupLater();
            }
            return false;
        });
        QObject::connect(button, &QAbstractButton::clicked, &editor.Window(), [this, button, aPageButton] {
            if (button->property("Tag").toInt() != 1)
                VolumeToolClick(button, aPageButton);
            button->setProperty("Tag", 0);
        });
        return button;
    };
    editor.Ui().BtnToolBarAutoScale =
        tool("BtnToolBarAutoScale", "#BtnToolBarAutoScale", "#HintBtnToolBarAutoScale", editor.Ui().BtnAutoScale);
    // Shares its page button with BtnToolBarAutoScale; VolumeToolClick tells the two apart and
    // sets the scale mode to match.
    editor.Ui().BtnLRSync = tool("BtnLRSync", "#BtnLRSync", "#HintBtnLRSync", editor.Ui().BtnAutoScale);
    editor.Ui().BtnToolBarFadeIn =
        tool("BtnToolBarFadeIn", "#BtnToolBarFadeIn", "#HintBtnToolBarFadeIn", editor.Ui().BtnFadeIn);
    editor.Ui().BtnToolBarFadeOut =
        tool("BtnToolBarFadeOut", "#BtnToolBarFadeOut", "#HintBtnToolBarFadeOut", editor.Ui().BtnFadeOut);
    editor.Ui().BtnToolBarSilence =
        tool("BtnToolBarSilence", "#BtnToolBarSilence", "#HintBtnToolBarSilence", editor.Ui().BtnSilence);
    editor.Ui().BtnToolBarInsertSilence = tool("BtnToolBarInsertSilence", "#BtnToolBarInsertSilence",
                                               "#HintBtnToolBarInsertSilence", editor.Ui().BtnInsertSilence);
}

QPoint TWavEditorVolumePage::HomeOf(const QWidget* aControl)
{
    // The reverse of SetHome: a tag of 16 + 166 * 65536 = 10878992 gives left 16 and top 166.
    // Without a Tag the result is (0, 0), so LayoutVolumePages has to set the homes before this is
    // asked.
    const int tag = aControl->property("Tag").toInt();
    return {tag & 0xFFFF, tag >> 16};
}

// Makes the loudness settings and the dialog that edits them, but shows only the dialog's main
// panel, placed on the scaling page. The object is owned here and the dialog merely points to it,
// which is why the destructor detaches it.
void TWavEditorVolumePage::BuildLoudness()
{
    loudness = std::make_unique<TArvLoudness>();
    // LoadSettings is given only the file, so the section and the key names have to be in place
    // before it is called.
    loudness->SectionName = EditorSection;
    loudness->SetKeyName(0, "AutoScaleVolume");
    loudness->SetKeyName(1, "AutoScaleVolumeMode");
    loudness->SetKeyName(2, "AutoScaleVolumeHuman");
    loudness->SetKeyName(4, "AutoScaleVolumeMaintainStereoRatio");
    loudness->LoadSettings(TCacheIniFile(ConfigFileName()));
    loudnessDialog = new TArvLoudnessConfigDialog(&editor.Window());
    loudnessDialog->SetData(loudness.get());
    loudnessDialog->MainPanel()->setParent(editor.Ui().TabVolScale);
    // CloseQuickPopup puts the panel back at this same point; the two must stay equal, since the
    // home of BtnAutoScale is worked out from the panel's place.
    loudnessDialog->MainPanel()->move(16, 8);
    // Connected after the settings are loaded and handed over, so neither step leads to a save.
    QObject::connect(loudnessDialog, &TArvLoudnessConfigDialog::OnChanged, &editor.Window(),
                     [this] { SaveLoudnessSettings(); });
}

bool TWavEditorVolumePage::SaveLoudnessSettings()
{
    // A failed write is reported to the user and returned as false; the settings in memory stay as
    // they were changed.
    if (loudness->SaveSettingsToFile(ConfigFileName()))
        return true;
    ShowSettingsNotWritten(&editor.Window(), editor.Window().windowTitle(), ConfigFileName());
    return false;
}

// Works in a fixed order: sizes, then the homes worked out from them, then the moves. It has to
// follow BuildVolumePage and is meant for one call, as a second QVBoxLayout on
// VolScaleShowToolBarPanel would be refused by Qt.
void TWavEditorVolumePage::LayoutVolumePages()
{
    constexpr int ButtonWidth = 120;
    QWidget* panel = loudnessDialog->MainPanel();
    panel->adjustSize();
    FitSize(editor.Ui().BtnAutoScale, ButtonWidth);
    // A panel at y 8 that is 150 high puts the button's home at 8 + 150 + 8 = 166, which is why
    // the panel's size is adjusted first.
    SetHome(editor.Ui().BtnAutoScale, 16, panel->y() + panel->height() + 8);

    for (QWidget* w :
         {static_cast<QWidget*>(editor.Ui().cbFadeLog), static_cast<QWidget*>(editor.Ui().lblFadeInUnit),
          static_cast<QWidget*>(editor.Ui().lblFadeOutUnit), static_cast<QWidget*>(editor.Ui().lblSilenceTimeUnit),
          static_cast<QWidget*>(editor.Ui().rbZeroSamples), static_cast<QWidget*>(editor.Ui().rb80dbNoise)})
        FitSize(w);
    // These keep the fixed width they were made with; only the height follows the hint.
    for (QWidget* w : {static_cast<QWidget*>(editor.Ui().sedFadeIn), static_cast<QWidget*>(editor.Ui().sedFadeOut),
                       static_cast<QWidget*>(editor.Ui().sedSilenceTime)})
        w->resize(w->width(), w->sizeHint().height());
    FitSize(editor.Ui().BtnFadeIn, ButtonWidth);
    FitSize(editor.Ui().BtnFadeOut, ButtonWidth);
    SetHome(editor.Ui().BtnFadeIn, FadeLogHome.x(), FadeLogHome.y() + editor.Ui().cbFadeLog->height() + 24);
    // Read back from the home set on the line before, not from the button's position, because the
    // buttons are not moved until PlaceVolumeControlsHome.
    SetHome(editor.Ui().BtnFadeOut, 24, HomeOf(editor.Ui().BtnFadeIn).y() + editor.Ui().BtnFadeIn->height() + 16);

    // The two silence choices stand beside the button, one under the other.
    FitSize(editor.Ui().BtnSilence, ButtonWidth);
    // Room for the two choices and 4 pixels between them: choices 20 high need 2 * 20 + 4 = 44, so
    // a lower button is stretched to 44 and a higher one stays.
    editor.Ui().BtnSilence->resize(
        editor.Ui().BtnSilence->width(),
        std::max(editor.Ui().BtnSilence->height(), 2 * editor.Ui().rbZeroSamples->height() + 4));
    FitSize(editor.Ui().BtnInsertSilence, ButtonWidth);
    SetHome(editor.Ui().BtnSilence, 24, 16);
    SetHome(editor.Ui().BtnInsertSilence, 24, 16 + editor.Ui().BtnSilence->height() + 24);
    PlaceVolumeControlsHome();

    // The tool-bar choices under what each page holds.
    const std::array<QWidget*, 3> lowest = {editor.Ui().BtnAutoScale, editor.Ui().BtnFadeOut,
                                            editor.Ui().BtnInsertSilence};
    for (size_t i = 0; i < lowest.size(); ++i) {
        // For a button with its home at 166 and a height of 28, the first box goes to 166 + 28 +
        // 24 = 218 and the second below it by the first one's height plus 4.
        const int top = HomeOf(lowest[i]).y() + lowest[i]->height() + 24;
        FitSize(editor.Ui().cbShowVolumeInToolBar[i]);
        FitSize(editor.Ui().cbShowVolumeInToolBarQuick[i]);
        editor.Ui().cbShowVolumeInToolBar[i]->move(HomeOf(lowest[i]).x(), top);
        editor.Ui().cbShowVolumeInToolBarQuick[i]->move(HomeOf(lowest[i]).x(),
                                                        top + editor.Ui().cbShowVolumeInToolBar[i]->height() + 4);
    }
    auto* column = new QVBoxLayout(editor.Ui().VolScaleShowToolBarPanel);
    column->setContentsMargins(0, 0, 8, 0);
    column->addWidget(editor.Ui().cbShowVolumeInToolBar[3]);
    column->addWidget(editor.Ui().cbShowVolumeInToolBarQuick[3]);
    editor.Ui().VolScaleNoSelectPanel->adjustSize();
    // Same corner as pgcVol, so the panel takes the place of the pages and does not stand beside
    // them.
    editor.Ui().VolScaleNoSelectPanel->move(editor.Ui().pgcVol->pos());
    editor.Ui().VolScaleShowToolBarPanel->adjustSize();
    editor.Ui().VolScaleShowToolBarPanel->move(editor.Ui().pgcVol->x(),
                                               editor.Ui().VolScaleNoSelectPanel->geometry().bottom() + 64);
}

// Needs the homes and sizes from LayoutVolumePages. CloseQuickPopup calls it again to undo the
// places that the pop-up gave the controls, so a control that the pop-up moves must also be placed
// here.
void TWavEditorVolumePage::PlaceVolumeControlsHome()
{
    editor.Ui().cbFadeLog->move(FadeLogHome);
    // Buttons first: the edits, units and choices below take their places from where the buttons
    // now stand.
    for (QWidget* w : {editor.Ui().BtnAutoScale, editor.Ui().BtnFadeIn, editor.Ui().BtnFadeOut, editor.Ui().BtnSilence,
                       editor.Ui().BtnInsertSilence})
        w->move(HomeOf(w));
    for (auto [button, edit, unit] :
         {std::tuple<QWidget*, QWidget*, QWidget*>{editor.Ui().BtnFadeIn, editor.Ui().sedFadeIn,
                                                   editor.Ui().lblFadeInUnit},
          std::tuple<QWidget*, QWidget*, QWidget*>{editor.Ui().BtnFadeOut, editor.Ui().sedFadeOut,
                                                   editor.Ui().lblFadeOutUnit}}) {
        // A button at x 24 that is 120 wide puts the edit at 24 + 120 + 16 = 160; with the edit 80
        // wide, the unit follows at 242.
        edit->move(button->x() + button->width() + 16, button->y() + 4);
        unit->move(edit->x() + edit->width() + 2, edit->y() + 4);
    }
    editor.Ui().sedSilenceTime->move(editor.Ui().BtnInsertSilence->x() + editor.Ui().BtnInsertSilence->width() + 16,
                                     editor.Ui().BtnInsertSilence->y() + 5);
    editor.Ui().lblSilenceTimeUnit->move(editor.Ui().sedSilenceTime->x() + editor.Ui().sedSilenceTime->width() + 2,
                                         editor.Ui().sedSilenceTime->y() + 4);
    editor.Ui().rbZeroSamples->move(editor.Ui().BtnSilence->x() + editor.Ui().BtnSilence->width() + 16,
                                    editor.Ui().BtnSilence->y());
    // Sits on the button's lower edge while the other choice is level with its top, so the height
    // reserved in LayoutVolumePages leaves the gap between them.
    editor.Ui().rb80dbNoise->move(editor.Ui().rbZeroSamples->x(), editor.Ui().BtnSilence->y() +
                                                                      editor.Ui().BtnSilence->height() -
                                                                      editor.Ui().rb80dbNoise->height());
}

void TWavEditorVolumePage::TabVolCtrlResize()
{
    // Twice the offset leaves equal margins on both sides: with pgcVol at (8, 8), a tab of 400 by
    // 300 gives 384 by 284.
    editor.Ui().pgcVol->resize(editor.Ui().TabVolCtrl->width() - 2 * editor.Ui().pgcVol->x(),
                               editor.Ui().TabVolCtrl->height() - 2 * editor.Ui().pgcVol->y());
}

void TWavEditorVolumePage::BtnAutoScaleClick()
{
    // The second channel is asked about only for a stereo document; with no usable channel
    // selected the pop-up stays open and nothing runs.
    if (!editor.IsChannelSelected(0) && !(editor.Document().Stereo && editor.IsChannelSelected(1)))
        return;
    // Closed before the command, so that the panel and the button are back on their page while the
    // scaling runs.
    CloseQuickPopup();
    RunFromPage([this] { AutoScaleVolume(); });
}

// Brings the four copies of the box, the tool panel in the wave view and the visibility of the
// quick boxes to one state. ReadSettings calls it too, so the start takes the same path as a
// click.
void TWavEditorVolumePage::cbShowVolumeInToolBar1Click(bool aOn)
{
    for (QCheckBox* box : editor.Ui().cbShowVolumeInToolBar)
        box->setChecked(aOn);
    if (aOn)
        editor.WaveView().AddExtraControl(editor.Ui().EditVolumeControlPanel);
    else
        editor.WaveView().RemoveExtraControl(editor.Ui().EditVolumeControlPanel);
    if (editor.IsBound())
        WriteEditorBool("ShowVolumeInToolBar", aOn);
    // The quick choice concerns only the tools, so its boxes are shown only while the tools are.
    for (QCheckBox* box : editor.Ui().cbShowVolumeInToolBarQuick)
        box->setVisible(aOn);
}

void TWavEditorVolumePage::cbShowVolumeInToolBarQuick1Click(bool aOn)
{
    for (QCheckBox* box : editor.Ui().cbShowVolumeInToolBarQuick)
        box->setChecked(aOn);
    // Without a bound editor the boxes change but the field does not, which is why ReadSettings
    // assigns volumeToolBarQuick itself before it calls this.
    if (editor.IsBound()) {
        WriteEditorBool("ShowVolumeInToolBarQuick", aOn);
        volumeToolBarQuick = aOn;
    }
}

// Either runs the page button at once or opens the pop-up around it, as volumeToolBarQuick says.
// An open pop-up is closed instead of being replaced.
void TWavEditorVolumePage::VolumeToolClick(TVclxToolBarButton* aToolButton, QAbstractButton* aPageButton)
{
    // Both scaling tools end at the same page button, so the mode has to be set before that button
    // runs or is shown; UpdateControls then brings the panel in line with it.
    if (aToolButton == editor.Ui().BtnToolBarAutoScale || aToolButton == editor.Ui().BtnLRSync) {
        loudness->SetScaleMode(aToolButton == editor.Ui().BtnLRSync ? TArvLoudnessScaleMode::smSync
                                                                    : TArvLoudnessScaleMode::smScale);
        loudnessDialog->UpdateControls();
    }
    // click() goes through the page button's own handler, and Qt ignores it while the button is
    // disabled, so a tool cannot run what the page would not.
    if (volumeToolBarQuick)
        aPageButton->click();
    else if (quickPopup)
        CloseQuickPopup();
    else
        OpenQuickPopup(aToolButton, aPageButton);
}

// Borrows the real controls of the page instead of making copies, so their values, handlers and
// enabled state carry over. They must all be returned by CloseQuickPopup before the form is
// deleted, for Qt deletes child widgets with their parent.
void TWavEditorVolumePage::OpenQuickPopup(QAbstractButton* aToolButton, QAbstractButton* aPageButton)
{
    CloseQuickPopup();
    auto* form = NamedComponent(
        new QWidget(&editor.Window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), "QuickPopupForm");
    quickPopup = form;
    // Losing the activation counts as closing, but the form is still handling its own event here,
    // so the closing is put off.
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
    if (aPageButton == editor.Ui().BtnAutoScale) {
        QWidget* panel = loudnessDialog->MainPanel();
        MoveOnto(inner, {panel, editor.Ui().BtnAutoScale});
        // The tool that was pressed has already chosen between scaling and syncing, so the mode is
        // locked until CloseQuickPopup releases it.
        loudnessDialog->SetAllowChangeScaleMode(false);
        editor.Ui().BtnAutoScale->move(HomeOf(editor.Ui().BtnAutoScale));
        width = Right(panel) + 16;
        // With the button's home at 166 and a height of 28 this gives 242. The 48 pixels below the
        // button hold the box made further down and its margin of 24.
        height = HomeOf(editor.Ui().BtnAutoScale).y() + editor.Ui().BtnAutoScale->height() + 48;
    } else if (aPageButton == editor.Ui().BtnFadeIn || aPageButton == editor.Ui().BtnFadeOut) {
        const bool in = aPageButton == editor.Ui().BtnFadeIn;
        QWidget* edit = in ? static_cast<QWidget*>(editor.Ui().sedFadeIn) : editor.Ui().sedFadeOut;
        QWidget* unit = in ? editor.Ui().lblFadeInUnit : editor.Ui().lblFadeOutUnit;
        MoveOnto(inner, {editor.Ui().cbFadeLog, aPageButton, edit, unit});
        // Placed right under the check box for both directions. The fade-out button would
        // otherwise keep its lower place on the page and leave a gap where the fade-in button
        // stands.
        aPageButton->move(editor.Ui().cbFadeLog->x(), Bottom(editor.Ui().cbFadeLog) + 24);
        edit->move(Right(aPageButton) + 16, aPageButton->y() + 4);
        unit->move(Right(edit) + 2, edit->y() + 4);
        // The 150 pixels make room for the cancel button: with the unit ending at 260 the form is
        // 410 wide, and the button spans 278 to 378.
        width = Right(unit) + 150;
        height = Bottom(aPageButton) + 48;
    } else {
        aPageButton->move(24, 24);
        if (aPageButton == editor.Ui().BtnSilence) {
            MoveOnto(inner, {editor.Ui().BtnSilence, editor.Ui().rbZeroSamples, editor.Ui().rb80dbNoise});
            editor.Ui().rbZeroSamples->move(Right(editor.Ui().BtnSilence) + 16, editor.Ui().BtnSilence->y());
            editor.Ui().rb80dbNoise->move(editor.Ui().rbZeroSamples->x(),
                                          Bottom(editor.Ui().BtnSilence) - editor.Ui().rb80dbNoise->height());
            height = Bottom(editor.Ui().BtnSilence) + 48;
        } else {
            // The two noise choices serve filling and inserting alike, so either pop-up borrows
            // the same pair; here they go below the button because the time field stands beside
            // it.
            MoveOnto(inner, {editor.Ui().BtnInsertSilence, editor.Ui().sedSilenceTime, editor.Ui().lblSilenceTimeUnit,
                             editor.Ui().rbZeroSamples, editor.Ui().rb80dbNoise});
            editor.Ui().sedSilenceTime->move(Right(editor.Ui().BtnInsertSilence) + 16,
                                             editor.Ui().BtnInsertSilence->y() + 5);
            editor.Ui().lblSilenceTimeUnit->move(Right(editor.Ui().sedSilenceTime) + 2,
                                                 editor.Ui().sedSilenceTime->y() + 4);
            editor.Ui().rbZeroSamples->move(Right(editor.Ui().BtnInsertSilence) + 16,
                                            Bottom(editor.Ui().BtnInsertSilence) + 4);
            editor.Ui().rb80dbNoise->move(editor.Ui().rbZeroSamples->x(), Bottom(editor.Ui().rbZeroSamples));
            height = Bottom(editor.Ui().rb80dbNoise) + 48;
        }
        width = Right(editor.Ui().rb80dbNoise) + 150;
    }

    auto* cancel = NamedComponent(new TVclxButton(inner), "BtnQuickCancel");
    cancel->setText(editor.Texts().Text("Cancel"));
    cancel->setGeometry(width - 100 - 32, aPageButton->y(), 100, aPageButton->height());
    QObject::connect(cancel, &QAbstractButton::clicked, &editor.Window(), [this] { CloseQuickPopupLater(); });
    auto* doNotShow = NamedComponent(new QCheckBox(editor.Texts().Text("DoNotShowAgainAndUseCurrentSettings"), inner),
                                     "cbDoNotShowAgain");
    // Starts from the current choice; CloseQuickPopup compares against that same field to see
    // whether the user changed it.
    doNotShow->setChecked(volumeToolBarQuick);
    const int boxHeight = doNotShow->sizeHint().height();
    // Measured up from the bottom edge: in a form 242 high a box of 20 starts at 242 - 20 - 24 =
    // 198.
    doNotShow->setGeometry(aPageButton->x(), height - boxHeight - 24, width - 4 - aPageButton->x(), boxHeight);

    form->resize(width, height);
    outer->setGeometry(0, 0, width, height);
    // One pixel in on each side, so that the inner widget does not cover the frame's line.
    inner->setGeometry(1, 1, width - 2, height - 2);

    // Below the tool, or above it when the work area ends first; never beyond its right edge.
    const QRect area = aToolButton->screen()->availableGeometry();
    // In a work area that ends at 1040, a pop-up 200 high below a tool whose lower edge is at 900
    // would reach 1100. It goes above instead: with the tool's top at 870 it starts at 670. The +
    // 1 is there because QRect's bottom() and right() name the last pixel inside.
    QPoint at = aToolButton->mapToGlobal(QPoint(0, aToolButton->height()));
    if (at.y() + height > area.bottom() + 1)
        at.setY(aToolButton->mapToGlobal(QPoint(0, 0)).y() - height);
    if (at.x() + width > area.right() + 1)
        at.setX(area.right() + 1 - width);
    PlaceWindowOnScreen(*form, at);
    form->show();
}

// More than one request can be under way, for instance from a press on a tool and from the lost
// activation; the later one finds quickPopup null and does nothing. With the editor window as
// context, Qt drops the call if the window is gone first.
void TWavEditorVolumePage::CloseQuickPopupLater()
{
    // Not inside the pop-up's own event: it may be the one that is closing it.
    QTimer::singleShot(CloseDelayMs, &editor.Window(), [this] { CloseQuickPopup(); });
}

// Saves a changed choice, returns the borrowed controls and only then lets go of the form. It may
// be called at any time: without a pop-up it returns at once.
void TWavEditorVolumePage::CloseQuickPopup()
{
    if (!quickPopup)
        return;
    // Looked up by object name while the form still exists. Cancelling comes through here as well,
    // so a ticked box counts even if the command was not run.
    if (const auto* box = quickPopup->findChild<QCheckBox*>("cbDoNotShowAgain");
        box && box->isChecked() != volumeToolBarQuick) {
        volumeToolBarQuick = box->isChecked();
        WriteEditorBool("ShowVolumeInToolBarQuick", volumeToolBarQuick);
        for (QCheckBox* quick : editor.Ui().cbShowVolumeInToolBarQuick)
            quick->setChecked(volumeToolBarQuick);
    }
    QWidget* panel = loudnessDialog->MainPanel();
    // Moved only if it was borrowed, which is the case for the two scaling tools.
    if (panel->parentWidget() != editor.Ui().TabVolScale) {
        MoveOnto(editor.Ui().TabVolScale, {panel});
        panel->move(16, 8);
    }
    loudnessDialog->SetAllowChangeScaleMode(true);
    // All controls go back before the form is given up, since what is still on it would be deleted
    // with it. The lists name whole pages because MoveOnto passes over controls that never left.
    MoveOnto(editor.Ui().TabVolScale, {editor.Ui().BtnAutoScale});
    MoveOnto(editor.Ui().TabVolFade,
             {editor.Ui().cbFadeLog, editor.Ui().BtnFadeIn, editor.Ui().BtnFadeOut, editor.Ui().sedFadeIn,
              editor.Ui().sedFadeOut, editor.Ui().lblFadeInUnit, editor.Ui().lblFadeOutUnit});
    MoveOnto(editor.Ui().TabVolSilence,
             {editor.Ui().BtnSilence, editor.Ui().BtnInsertSilence, editor.Ui().sedSilenceTime,
              editor.Ui().lblSilenceTimeUnit, editor.Ui().rbZeroSamples, editor.Ui().rb80dbNoise});
    PlaceVolumeControlsHome();
    // Freed once the event that closes it is over: the click of one of its buttons may be it.
    quickPopup->hide();
    // The pointer is cleared at once although the form lives on until the event loop deletes it,
    // so a further call does not touch it and a new pop-up can be opened.
    quickPopup->deleteLater();
    quickPopup = nullptr;
}

// Assigns the fields before the calls that show them: the mode and both fade volumes before
// ApplyVolumeMode, the quick choice before the two click handlers.
void TWavEditorVolumePage::ReadSettings(const TIniFile& aIni)
{
    const auto ReadEditorInt = [&aIni](const char* aKey, int aDefault) {
        return aIni.ReadInteger(EditorSection, aKey, aDefault);
    };
    const auto ReadEditorBool = [&aIni](const char* aKey, bool aDefault) {
        return aIni.ReadBool(EditorSection, aKey, aDefault);
    };
    // A stored value other than 1 falls back to 0, so the rest of the class deals with just these
    // two modes.
    volumeMode = ReadEditorInt("VolumeMode", 0) == 1 ? 1 : 0;
    fadeInVolume = std::clamp(ReadEditorInt("FadeInVolume", 0), 0, FullVolume);
    fadeOutVolume = std::clamp(ReadEditorInt("FadeOutVolume", 0), 0, FullVolume);
    editor.Ui().cbFadeLog->setChecked(ReadEditorBool("FadeLog", true));
    const int silenceMs = ReadEditorInt("SilenceTime", DefaultSilenceMs);
    // A time outside the field's range is replaced, not clamped: 0 and 100000 both become 2000.
    editor.Ui().sedSilenceTime->SetValue(silenceMs >= 1 && silenceMs <= 99999 ? silenceMs : DefaultSilenceMs);
    (ReadEditorBool("SilenceMode", true) ? editor.Ui().rb80dbNoise : editor.Ui().rbZeroSamples)->setChecked(true);
    ApplyVolumeMode();
    volumeToolBarQuick = ReadEditorBool("ShowVolumeInToolBarQuick", false);
    cbShowVolumeInToolBar1Click(ReadEditorBool("ShowVolumeInToolBar", true));
    cbShowVolumeInToolBarQuick1Click(volumeToolBarQuick);
}

// Hands the document's sample rate and channel count to the loudness settings. The controls are
// refreshed even when there is no document.
void TWavEditorVolumePage::FollowDocument()
{
    if (editor.HasDocument()) {
        loudness->SetFrequency(editor.Document().Frequency);
        loudness->SetStereo(editor.Document().Stereo);
    }
    loudnessDialog->UpdateControls();
}

void TWavEditorVolumePage::SetVolumeMode(int aMode)
{
    volumeMode = aMode;
    ApplyVolumeMode();
}

// Changes only how volumes are shown, 0 for percent and 1 for decibels; the stored amplitudes are
// untouched. Call it after changing volumeMode, fadeInVolume or fadeOutVolume.
void TWavEditorVolumePage::ApplyVolumeMode()
{
    editor.Ui().MnuAxisPercent->setChecked(volumeMode == 0);
    editor.Ui().MnuAxisDB->setChecked(volumeMode == 1);
    editor.WaveView().SetAxisMode(volumeMode);
    editor.ShowStatus({}, 0);
    const QString unit = volumeMode == 0 ? "%" : "dB";
    for (auto [edit, label, volume] : {std::tuple{editor.Ui().sedFadeIn, editor.Ui().lblFadeInUnit, fadeInVolume},
                                       std::tuple{editor.Ui().sedFadeOut, editor.Ui().lblFadeOutUnit, fadeOutVolume}}) {
        // New limits or a new value would otherwise fire OnChange, and its handler would turn the
        // rounded or not yet converted number back into an amplitude and overwrite the field.
        const QSignalBlocker quiet(edit);   // the amplitude stays as it is
        edit->SetMinValue(volumeMode == 0 ? 0.0 : VolumeDbFloor);
        edit->SetMaxValue(volumeMode == 0 ? 100.0 : 0.0);
        edit->SetValue(VolumeToShown(volume, volumeMode));
        label->setText(unit);
    }
    // The window test keeps the call from ReadSettings from writing the mode back while the window
    // is still hidden.
    if (editor.Window().isVisible() && editor.IsBound())
        WriteEditorInt("VolumeMode", volumeMode);
}

void TWavEditorVolumePage::ScaleToPercent(int aPercent)
{
    if (!editor.Ui().BtnAutoScale->isEnabled())
        return;
    // The volume is given in percent, so the axis is switched to percent first, through its menu
    // action and only if it is not checked already.
    if (!editor.Ui().MnuAxisPercent->isChecked())
        editor.Ui().MnuAxisPercent->trigger();
    // The loudness object takes a fraction: 80 percent becomes 0.8.
    loudness->SetVolume(float(aPercent) / 100.0f);
    loudnessDialog->UpdateControls();
    BtnAutoScaleClick();
}

// Puts the given values into the page's own controls and then presses its button, so the fade runs
// as it would by hand. A disabled button means that nothing is changed.
void TWavEditorVolumePage::Fade(bool aFadeIn, int aPercent, bool aLogarithmic)
{
    TVclxButton* button = aFadeIn ? editor.Ui().BtnFadeIn : editor.Ui().BtnFadeOut;
    if (!button->isEnabled())
        return;
    if (!editor.Ui().MnuAxisPercent->isChecked())
        editor.Ui().MnuAxisPercent->trigger();
    (aFadeIn ? fadeInVolume : fadeOutVolume) = PercentVolume(aPercent);
    // Shows the new volume with signals blocked, so the edit's handler does not run and does not
    // write it to the settings.
    ApplyVolumeMode();
    editor.Ui().cbFadeLog->setChecked(aLogarithmic);
    button->click();
}

// The common path of the page's commands: to the editor page, the command, then a refresh of the
// controls. PageEntered is called directly because no tab changes when the editor page was current
// already.
void TWavEditorVolumePage::RunFromPage(const std::function<void()>& aCommand)
{
    editor.GoToPage(TEditorPage::Editor);
    aCommand();
    editor.UpdateControlsSilently(editor.ControlsEnabled());
    editor.PageEntered();
}

void TWavEditorVolumePage::AutoScaleVolume()
{
    // TAutoScale is made only when the edit runs, from the loudness settings as they are at that
    // moment.
    editor.RunEdit("AutoScalingVolume", "AutoScaleVolume", editor.ChosenChannels(),
                   [this](TFilterRun& aRun) { return TAutoScale(*loudness).Run(aRun); });
}

void TWavEditorVolumePage::FillSilence()
{
    // The choice is read once, before the edit starts. The lambda refers to this local, so RunEdit
    // has to finish with it before it returns.
    const TSilenceFillSettings settings{editor.Ui().rb80dbNoise->isChecked()};
    editor.RunEdit("FillSilence", "FillSilence", editor.ChosenChannels(),
                   [&settings](TFilterRun& aRun) { return TSilenceFill(settings).Run(aRun); });
}
