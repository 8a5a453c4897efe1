/*
 * Builds the settings panel of the stereo expander and keeps an expander object in step with its
 * slider. A user's move arrives through TrackBarChange, loaded settings through LoadSettings and
 * live ones through ShowLiveSettings; all three end in FollowTrackBar, which sets the expander and
 * posts the position. Execute checks the channels before it starts a run on a copy of the
 * expander. The real-time variant is the same window with the live flag set.
 */
#include "effects/expander/ArvFilterStereoExpander.h"

#include "controls/TxtRscAdapter.h"
#include "controls/VclxButton.h"
#include "filters/base/ArvFilterFormPanels.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

TStereoExpanderFilter::TStereoExpanderFilter(QWidget* aOwner) : TEffectPanelForm(aOwner)
{
    setObjectName(QStringLiteral("StereoExpanderFilter"));
    setWindowTitle(QStringLiteral("#StereoExpanderCaption"));
    CfgPanel = NamedComponent(new QWidget, "CfgPanel");
    auto* column = new QVBoxLayout(CfgPanel);
    column->setContentsMargins(4, 4, 4, 4);

    auto* sliderPanel = NamedComponent(new QGroupBox(QStringLiteral("#StereoExpansion"), CfgPanel), "SliderPanel");
    auto* grid = new QGridLayout(sliderPanel);
    TrackBar = NamedComponent(new QSlider(Qt::Horizontal, sliderPanel), "TrackBar");
    // Range and default are set before valueChanged is connected, so building the slider does not
    // count as a change of settings.
    TrackBar->setRange(0, StereoExpanderMaximum);
    TrackBar->setValue(StereoExpanderDefault);
    TrackBar->setSingleStep(1);
    TrackBar->setPageStep(5);
    TrackBar->setTickInterval(5);
    TrackBar->setTickPosition(QSlider::TicksBelow);
    TrackBar->setMinimumWidth(240);
    grid->addWidget(TrackBar, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("#Mono"), sliderPanel), 1, 0, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("#Stereo"), sliderPanel), 1, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("#Wide"), sliderPanel), 1, 2, Qt::AlignRight);
    column->addWidget(sliderPanel);

    column->addWidget(MakeUserProfilePanel(CfgPanel, "UserProfilePanel").Panel);
    const TCfgButtonRow buttons = MakeCfgButtonRow(CfgPanel, "BtnCfgDefault");
    BtnCfgDefault = buttons.Default;
    CfgBtnOk = buttons.Ok;
    CfgBtnCancel = buttons.Cancel;
    BtnMinimize = AddMinimizeButton(CfgPanel, buttons.Row);
    column->addLayout(buttons.Row);
    CfgPanel->hide();
    AddToInfoPanel(CfgPanel);
    SetPanel(*CfgPanel, *BtnMinimize);

    connect(TrackBar, &QSlider::valueChanged, this, &TStereoExpanderFilter::TrackBarChange);
    connect(CfgBtnOk, &QPushButton::clicked, this, &TStereoExpanderFilter::PanelOkClick);
    connect(CfgBtnCancel, &QPushButton::clicked, this, &TStereoExpanderFilter::PanelCancelClick);
    connect(BtnMinimize, &QPushButton::clicked, this, [this] {
        if (live && OnLiveHide)
            OnLiveHide();
    });

    auto* texts = new TTxtRscAdapter(this, "arvfilterstereoexpander.txr");
    processingText = texts->Text("Processing");
    notStereoText = texts->Text("ErrMsgNotStereo");
    notStereoCaption = texts->Text("ErrCaptionNotStereo");
    // Loading comes last, when the slider, its connection and the texts exist. The real-time
    // window sets live only after this constructor has returned.
    LoadProfile();
}

void TStereoExpanderFilter::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    TrackBar->setValue(ReadStereoExpanderValue(aIni, aSection));
    // An unchanged position sends no signal, yet the engine must follow what was read.
    FollowTrackBar();
}

void TStereoExpanderFilter::ShowLiveSettings(const int& aPosition)
{
    {
        // Without the blocker the move would reach TrackBarChange, which reports changed settings
        // and, in a live window, can save the profile. The blocker also silences the update of the
        // expander, so FollowTrackBar is called by hand afterwards.
        const QSignalBlocker blocker(TrackBar);
        TrackBar->setValue(aPosition);
    }
    FollowTrackBar();
}

void TStereoExpanderFilter::FollowTrackBar()
{
    // The expander takes the position as a fraction of the maximum, while the live side gets the
    // bare slider value.
    engine.SetPosition(TrackBar->value(), TrackBar->maximum());
    PostLive(TrackBar->value());
}

void TStereoExpanderFilter::SaveSettings(TCustomIniFile& aIni, const std::string& aSection)
{
    WriteStereoExpanderValue(aIni, aSection, TrackBar->value());
}

void TStereoExpanderFilter::TrackBarChange()
{
    SettingsChanged();
    FollowTrackBar();
    // The loading test keeps values that were just read from being written straight back.
    if (live && !IsLoadingSettings())
        SaveProfile();
}

bool TStereoExpanderFilter::Execute()
{
    SetModified(false);
    if (std::string why = StereoExpanderRefusal(Channels()); !why.empty()) {
        // An unattended job shows no box and only returns the reason. Otherwise a mono document
        // gets its own message, and the case left over is a stereo document with a channel
        // switched off.
        if (!Job.Unattended && !Stereo())
            QMessageBox::information(this, notStereoCaption, notStereoText);
        else if (!Job.Unattended)
            ShowChannelSelectionError();
        return RunRefused(TTaskResult::Failed(std::move(why)));
    }
    return ExecuteRun(MakeEngine());
}

TFilterEngine TStereoExpanderFilter::MakeEngine() const
{
    // The expander is passed by value, so moving the slider later does not alter an engine already
    // made.
    return StereoExpanderEngine(engine, processingText.toStdString());
}

void TStereoExpanderFilter::ShowRealTimeAt(int aLeft, int aTop) { ShowPlacedAt(aLeft, aTop); }

TStereoExpanderRealTime::TStereoExpanderRealTime(QWidget* aOwner) : TStereoExpanderFilter(aOwner)
{
    setObjectName(QStringLiteral("StereoExpanderRealTime"));
    SetFormPosition(TFormPosition::Designed);
    live = true;
}
