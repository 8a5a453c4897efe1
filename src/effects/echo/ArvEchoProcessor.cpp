/*
 * Builds the echo's controls and carries values between them and the engine. A user's change
 * copies the engine's settings, alters one field and passes the whole set through Apply to the
 * window's engine and the live one. Loaded settings go through ShowLiveSettings, which calls Take
 * directly and then moves the controls. The engine holds the settings, and saving reads them from
 * there, not from the controls. Object names carry meaning: handlers work out line and channel
 * from a bar's name, and value labels are looked up by name.
 */
#include "effects/echo/ArvEchoProcessor.h"

#include "controls/NamedComponent.h"
#include "controls/VclxHTrackBar.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace {

// The line (0 or 1) a bar serves: its name ends in 1 or 2.
size_t LineOf(const TVclxHTrackBar& aBar) { return aBar.objectName().endsWith(QLatin1Char('2')) ? 1 : 0; }
// Names count the lines from 1 and the arrays from 0, so index 0 gives "1".
QString LineDigit(size_t aLine) { return QString::number(aLine + 1); }

}   // namespace

TEchoProcessorForm::TEchoProcessorForm(QWidget* aOwner)
    : TEffectProcessorForm(aOwner, "EchoProcessorForm", "#Caption", "EchoProcessor", std::make_unique<TEchoProcessor>())
{
    auto* grid = new QGridLayout(SettingsPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // Puts caption, channel letter, bar and value label in one grid row and moves row on by one.
    // It captures the constructor's locals by reference, so it may be called only while the
    // constructor runs.
    const auto addRow = [&](const QString& aCaption, const char* aChannel, TVclxHTrackBar* aBar, const QString& aPanel,
                            void (TEchoProcessorForm::*aChange)(const TVclxHTrackBar&)) {
        grid->addWidget(new QLabel(aCaption, SettingsPanel), row, 0);
        grid->addWidget(new QLabel(QString::fromLatin1(aChannel), SettingsPanel), row, 1);
        grid->addWidget(aBar, row, 2);
        auto* panel = new QLabel(SettingsPanel);
        panel->setObjectName(aPanel);
        panel->setMinimumWidth(64);
        grid->addWidget(panel, row++, 3);
        // The bar and the handler are captured by value, since the parameters are gone by the time
        // the signal fires.
        connect(aBar, &TVclxHTrackBar::OnChange, this, [this, aBar, aChange] { (this->*aChange)(*aBar); });
    };
    for (size_t i = 0; i < 2; ++i) {
        const QString n = LineDigit(i);
        // The returned bytes last only until the end of the statement that calls name, and so does
        // the pointer constData() gives.
        const auto name = [&](const char* aStem) { return (QString::fromLatin1(aStem) + n).toLatin1(); };
        DelayTrackBar[i] = MakeEffectTrackBar(SettingsPanel, name("DelayTrackBar").constData(), 0, 1000, 50);
        addRow("#Delay" + n, "", DelayTrackBar[i], "DelayPanel" + n, &TEchoProcessorForm::DelayTrackBarChange);
        // The first line's bar is spelled with a capital B.
        FeedbackTrackBar[i] = MakeEffectTrackBar(
            SettingsPanel, name(i == 0 ? "FeedBackTrackBar" : "FeedbackTrackBar").constData(), 0, 100, 10);
        addRow("#Feedback" + n, "", FeedbackTrackBar[i], "FeedbackPanel" + n,
               &TEchoProcessorForm::FeedbackTrackBarChange);
        // The leading L or R of the two level bars is what VolumeTrackBarChange goes by to choose
        // the channel.
        LVolumeTrackBar[i] = MakeEffectTrackBar(SettingsPanel, name("LVolumeTrackBar").constData(), -90, 0, 10);
        addRow("#Volume" + n, "L", LVolumeTrackBar[i], "LVolumePanel" + n, &TEchoProcessorForm::VolumeTrackBarChange);
        RVolumeTrackBar[i] = MakeEffectTrackBar(SettingsPanel, name("RVolumeTrackBar").constData(), -90, 0, 10);
        addRow("", "R", RVolumeTrackBar[i], "RVolumePanel" + n, &TEchoProcessorForm::VolumeTrackBarChange);
    }
    rbNormal = NamedComponent(new QRadioButton(QStringLiteral("#cbNormalEcho"), SettingsPanel), "rbNormal");
    rbLink = NamedComponent(new QRadioButton(QStringLiteral("#cbLinkEcho"), SettingsPanel), "rbLink");
    rbStereo = NamedComponent(new QRadioButton(QStringLiteral("#cbStereoEcho"), SettingsPanel), "rbStereo");
    auto* modes = new QHBoxLayout;
    // The three buttons share a parent, so Qt keeps them exclusive: checking one clears the
    // others.
    for (QRadioButton* rb : {rbNormal, rbLink, rbStereo}) {
        modes->addWidget(rb);
        // Unlike toggled, clicked is not emitted by setChecked, so ShowLiveSettings can set the
        // buttons without coming back through ModeClick and Apply.
        connect(rb, &QRadioButton::clicked, this, &TEchoProcessorForm::ModeClick);
    }
    grid->addLayout(modes, row++, 0, 1, 4);
    cbVolume = NamedComponent(new QCheckBox(QStringLiteral("-6 dB"), SettingsPanel), "cbVolume");
    grid->addWidget(cbVolume, row++, 0, 1, 4);
    connect(cbVolume, &QCheckBox::clicked, this, &TEchoProcessorForm::cbVolumeClick);
    Finish("arvechoprocessor.txr");
}

// A name that matches no label is passed over without a message, so a renamed panel simply stops
// showing its value.
void TEchoProcessorForm::ShowValue(const QString& aPanel, int aValue, const char* aUnit)
{
    if (auto* panel = SettingsPanel->findChild<QLabel*>(aPanel))
        panel->setText(QString::number(aValue) + QLatin1String(aUnit));
}

// The route for changes made at the controls. Loading must not come this way, because
// ForgetProfile would run for settings that have just been loaded.
void TEchoProcessorForm::Apply(const TEchoSettings& aSettings)
{
    ForgetProfile();
    Take(aSettings);
}

void TEchoProcessorForm::Take(const TEchoSettings& aSettings)
{
    // The cast holds because the constructor gives the base class a TEchoProcessor as its engine.
    static_cast<TEchoProcessor&>(MutableEngine()).SetSettings(aSettings);
    PostLive(aSettings);
}

// The member pointer lets one method serve all four values of a line. With DelayTrackBar2 moved to
// 300, line is 1, DelayPanel2 shows "300 ms " and Lines[1].Delay becomes 300. Settings() returns a
// copy, so nothing reaches the engine before Apply.
void TEchoProcessorForm::LineValueChange(const TVclxHTrackBar& aSender, const char* aPanel, const char* aUnit,
                                         int TEchoLineSettings::*aField)
{
    const size_t line = LineOf(aSender);
    ShowValue(QLatin1String(aPanel) + LineDigit(line), aSender.Pos(), aUnit);
    TEchoSettings s = Settings();
    s.Lines[line].*aField = aSender.Pos();
    Apply(s);
}

void TEchoProcessorForm::DelayTrackBarChange(const TVclxHTrackBar& aSender)
{
    LineValueChange(aSender, "DelayPanel", " ms ", &TEchoLineSettings::Delay);
}

void TEchoProcessorForm::FeedbackTrackBarChange(const TVclxHTrackBar& aSender)
{
    LineValueChange(aSender, "FeedbackPanel", " % ", &TEchoLineSettings::Feedback);
}

void TEchoProcessorForm::VolumeTrackBarChange(const TVclxHTrackBar& aSender)
{
    if (aSender.objectName().startsWith(QLatin1Char('L')))
        LineValueChange(aSender, "LVolumePanel", " dB ", &TEchoLineSettings::LVolume);
    else
        LineValueChange(aSender, "RVolumePanel", " dB ", &TEchoLineSettings::RVolume);
}

void TEchoProcessorForm::ModeClick()
{
    TEchoSettings s = Settings();
    // Normal is also the fallback when neither of the other two buttons is checked.
    s.Mode = rbLink->isChecked() ? TEchoMode::Link : rbStereo->isChecked() ? TEchoMode::Stereo : TEchoMode::Normal;
    Apply(s);
}

void TEchoProcessorForm::cbVolumeClick()
{
    TEchoSettings s = Settings();
    s.MasterVolume = cbVolume->isChecked() ? -6 : 0;
    Apply(s);
}

void TEchoProcessorForm::LoadSettings(const TCustomIniReader& aIni, const std::string& aSection)
{
    ShowLiveSettings(ReadEchoSettings(aIni, aSection));
}

// The engines take the settings first and the controls follow.
void TEchoProcessorForm::ShowLiveSettings(const TEchoSettings& aSettings)
{
    Take(aSettings);
    // Set by the program, the controls tell no handler.
    for (size_t i = 0; i < 2; ++i) {
        const TEchoLineSettings& line = aSettings.Lines[i];
        const QString n = LineDigit(i);
        DelayTrackBar[i]->SetPos(line.Delay);
        // Moving the bar from here runs no handler, so the label has to be written separately,
        // with the same unit text the handler uses.
        ShowValue("DelayPanel" + n, line.Delay, " ms ");
        FeedbackTrackBar[i]->SetPos(line.Feedback);
        ShowValue("FeedbackPanel" + n, line.Feedback, " % ");
        LVolumeTrackBar[i]->SetPos(line.LVolume);
        ShowValue("LVolumePanel" + n, line.LVolume, " dB ");
        RVolumeTrackBar[i]->SetPos(line.RVolume);
        ShowValue("RVolumePanel" + n, line.RVolume, " dB ");
    }
    rbNormal->setChecked(aSettings.Mode == TEchoMode::Normal);
    rbLink->setChecked(aSettings.Mode == TEchoMode::Link);
    rbStereo->setChecked(aSettings.Mode == TEchoMode::Stereo);
    // A master level other than -6 shows as unchecked.
    cbVolume->setChecked(aSettings.MasterVolume == -6);
}

void TEchoProcessorForm::SaveSettings(TCustomIniFile& aIni, const std::string& aSection) const
{
    WriteEchoSettings(aIni, aSection, Settings());
}
