/*
 * Keeps three things in step: the controls of the reverb window, its own engine and whatever
 * listens to live settings. The controls hold the truth; SettingsFromControls takes a snapshot of
 * them, and ShowSettings hands that one snapshot to the labels, the engine and PostLive. A user's
 * change arrives through ControlChange, settings from a file or a live reverb through
 * ShowLiveSettings, and both end in ShowSettings.
 */
#include "effects/reverb/ArvReverbProcessor.h"

#include "controls/NamedComponent.h"
#include "controls/VclxHTrackBar.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

TReverbProcessorForm::TReverbProcessorForm(QWidget* aOwner)
    : TEffectProcessorForm(aOwner, "ReverbProcessorForm", "#Reverb", "Reverb", std::make_unique<TReverbProcessor>())
{
    auto* grid = new QGridLayout(SettingsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Only the last addWidget raises row, so caption, bar and value label share one grid row.
    const auto addRow = [&](const char* aCaption, TVclxHTrackBar* aBar, const char* aLabelName) {
        grid->addWidget(new QLabel(QString::fromLatin1(aCaption), SettingsPanel), row, 0);
        grid->addWidget(aBar, row, 1);
        auto* label = NamedComponent(new QLabel(SettingsPanel), aLabelName);
        label->setMinimumWidth(56);
        grid->addWidget(label, row++, 2);
        connect(aBar, &TVclxHTrackBar::OnChange, this, &TReverbProcessorForm::ControlChange);
        return label;
    };
    // The bar ranges match the limits in ReadReverbSettings, so any value read from a file can be
    // shown unchanged.
    OrgLevelTrackBar = MakeEffectTrackBar(SettingsPanel, "OrgLevelTrackBar", -60, 0, 5);
    OrgLevelLabel = addRow("#OriginalLevel", OrgLevelTrackBar, "OrgLevelLabel");
    ReverbLevelTrackBar = MakeEffectTrackBar(SettingsPanel, "ReverbLevelTrackBar", -60, 0, 5);
    ReverbLevelLabel = addRow("#ReverbLevel", ReverbLevelTrackBar, "ReverbLevelLabel");
    FeedBackTrackBar = MakeEffectTrackBar(SettingsPanel, "FeedBackTrackBar", 0, 100, 5);
    FeedbackLabel = addRow("#Feedback", FeedBackTrackBar, "FeedbackLabel");
    DelayTimeTrackBar = MakeEffectTrackBar(SettingsPanel, "DelayTimeTrackBar", 0, 100, 5);
    DelayTimeLabel = addRow("#DelayTime", DelayTimeTrackBar, "DelayTimeLabel");
    rb1 = NamedComponent(new QRadioButton(QStringLiteral("#SmallRoom"), SettingsPanel), "rb1");
    rb2 = NamedComponent(new QRadioButton(QStringLiteral("#MediumRoom"), SettingsPanel), "rb2");
    rb3 = NamedComponent(new QRadioButton(QStringLiteral("#LargeRoom"), SettingsPanel), "rb3");
    rb3->setChecked(true);
    cbMonoReverb = NamedComponent(new QCheckBox(QStringLiteral("#cbMonoReverb"), SettingsPanel), "cbMonoReverb");
    auto* rooms = new QHBoxLayout;
    for (QRadioButton* rb : {rb1, rb2, rb3}) {
        rooms->addWidget(rb);
        // Qt emits clicked for user action only, not for setChecked. With toggled, one change of
        // room would report twice, and ShowLiveSettings would run the handler with half its
        // controls set.
        connect(rb, &QRadioButton::clicked, this, &TReverbProcessorForm::ControlChange);
    }
    grid->addLayout(rooms, row++, 0, 1, 3);
    grid->addWidget(cbMonoReverb, row++, 0, 1, 3);
    connect(cbMonoReverb, &QCheckBox::clicked, this, &TReverbProcessorForm::ControlChange);
    Finish("arvreverbprocessor.txr");
}

TReverbSettings TReverbProcessorForm::SettingsFromControls() const
{
    TReverbSettings s;
    s.OriginalVolume = OrgLevelTrackBar->Pos();
    s.ReverbVolume = ReverbLevelTrackBar->Pos();
    s.Feedback = FeedBackTrackBar->Pos();
    // Large is the fallback, so the settings hold a valid room even if no button is checked.
    s.Room = rb1->isChecked()   ? TReverbRoomKind::Small
             : rb2->isChecked() ? TReverbRoomKind::Medium
                                : TReverbRoomKind::Large;
    s.MonoReverb = cbMonoReverb->isChecked();
    s.Delay = DelayTimeTrackBar->Pos();
    return s;
}

void TReverbProcessorForm::ShowSettings()
{
    const TReverbSettings s = SettingsFromControls();
    OrgLevelLabel->setText(QStringLiteral("%1 dB").arg(s.OriginalVolume));
    ReverbLevelLabel->setText(QStringLiteral("%1 dB").arg(s.ReverbVolume));
    // Feedback is held in percent and shown as a factor: 70 reads 0.70.
    FeedbackLabel->setText(QString::number(s.Feedback / 100.0, 'f', 2));
    DelayTimeLabel->setText(QStringLiteral("%1 ms").arg(s.Delay));
    // The cast holds because the constructor gives the base class a TReverbProcessor.
    static_cast<TReverbProcessor&>(MutableEngine()).SetSettings(s);
    PostLive(s);
}

void TReverbProcessorForm::ControlChange()
{
    // Only a user's edit drops the profile; settings loaded by the program go straight to
    // ShowSettings and keep it.
    ForgetProfile();
    ShowSettings();
}

void TReverbProcessorForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    ShowLiveSettings(ReadReverbSettings(aIni, aSection));
}

void TReverbProcessorForm::ShowLiveSettings(const TReverbSettings& aSettings)
{
    // Set by the program, the controls tell no handler.
    OrgLevelTrackBar->SetPos(aSettings.OriginalVolume);
    ReverbLevelTrackBar->SetPos(aSettings.ReverbVolume);
    FeedBackTrackBar->SetPos(aSettings.Feedback);
    DelayTimeTrackBar->SetPos(aSettings.Delay);
    // Qt refuses to uncheck the checked button of an exclusive group. Going from small to large,
    // rb1 ignores its false and stays on until rb3 is checked, which then turns it off.
    rb1->setChecked(aSettings.Room == TReverbRoomKind::Small);
    rb2->setChecked(aSettings.Room == TReverbRoomKind::Medium);
    rb3->setChecked(aSettings.Room == TReverbRoomKind::Large);
    cbMonoReverb->setChecked(aSettings.MonoReverb);
    // No handler has run for the new positions, so labels, engine and live listeners are brought
    // up to date here, once for all controls.
    ShowSettings();
}

void TReverbProcessorForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const
{
    WriteReverbSettings(aIni, aSection, SettingsFromControls());
}
