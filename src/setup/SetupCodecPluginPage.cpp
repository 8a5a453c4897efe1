/*
 * Lists the codec plug-ins, edits the encoder settings of the selected one and runs its
 * configuration program. Fill loads the list and selects the first row, which sends control
 * through lbxPluginsClick to DisplayPluginSettings. The controls hold unsaved values until
 * StorePluginSettings copies them into the plug-in's TArvPluginManagerInfo and saves. The member
 * selected names the plug-in the controls belong to, which can differ for a moment from the list's
 * current row; ConfirmPluginChanges uses that gap to ask about unsaved edits before the controls
 * are refilled.
 */
#include "setup/SetupCodecPluginPage.h"

#include "controls/NamedComponent.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxHTrackBar.h"
#include "controls/VclxSpinEdit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <array>

namespace {

// Lets the dialog's events run, its windows repainted, while the configuration program runs.
class TEventLoopSink final : public TProgressSink {
public:
    bool Report(const TTaskProgress&) override
    {
        // This also delivers the user's clicks and keys, which is why BtnPluginConfigClick
        // disables the window for the time of the run.
        QCoreApplication::processEvents();
        return true;
    }
};

// Re-enables a window that a run disabled, however the run ends.
class TDisabledWhile {
public:
    explicit TDisabledWhile(QWidget* aWindow) : window(aWindow) { window->setEnabled(false); }
    ~TDisabledWhile() { window->setEnabled(true); }
    // A copy would enable the window again when it is destroyed, while the run is still going on.
    TDisabledWhile(const TDisabledWhile&) = delete;
    TDisabledWhile& operator=(const TDisabledWhile&) = delete;

private:
    QWidget* window;
};

}   // namespace

TSetupCodecPluginPage::TSetupCodecPluginPage(TCfg&, QWidget* aParent, TArvPluginManager& aManager)
    : QWidget(aParent), manager(aManager)
{
    setObjectName(QStringLiteral("TabPlugins"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#AudioPluginsConfig"), this), "lblAudioPluginsConfig"), 0,
                    0);
    grid->addWidget(NamedComponent(new QLabel(QStringLiteral("#AudioPlugins"), this), "lblAudioPlugins"), 1, 0);
    lbxPlugins = NamedComponent(new QListWidget(this), "lbxPlugins");
    grid->addWidget(lbxPlugins, 2, 0, 3, 1);

    GroupBox1 = NamedComponent(new QGroupBox(QStringLiteral("#AudioPluginsSettings"), this), "GroupBox1");
    auto* settings = new QGridLayout(GroupBox1);
    // Builds one bit rate row, caption, edit and unit, and returns the edit so that the three rows
    // differ only in name and caption.
    const auto addRate = [&](int aRow, const char* aName, const char* aCaption) {
        settings->addWidget(new QLabel(QString::fromLatin1(aCaption), GroupBox1), aRow, 0);
        auto* edit = NamedComponent(new TVclxSpinEdit(GroupBox1), aName);
        settings->addWidget(edit, aRow, 1);
        settings->addWidget(new QLabel(QStringLiteral("kbps"), GroupBox1), aRow, 2);
        return edit;
    };
    sedPluginBitrate = addRate(0, "sedPluginBitrate", "#BitrateAvg");
    sedPluginBitrateMin = addRate(1, "sedPluginBitrateMin", "#BitrateMin");
    sedPluginBitrateMax = addRate(2, "sedPluginBitrateMax", "#BitrateMax");
    cbPluginVBR = NamedComponent(new QCheckBox(QStringLiteral("#VBR"), GroupBox1), "cbPluginVBR");
    settings->addWidget(cbPluginVBR, 3, 0, 1, 3);
    settings->addWidget(new QLabel(QStringLiteral("#VBRQuality"), GroupBox1), 4, 0);
    tbPluginVBRQuality = NamedComponent(new TVclxHTrackBar(GroupBox1), "tbPluginVBRQuality");
    tbPluginVBRQuality->SetMin(0);
    tbPluginVBRQuality->SetMax(100);
    tbPluginVBRQuality->setMinimumSize(120, 24);
    settings->addWidget(tbPluginVBRQuality, 4, 1);
    lblPluginVBRQuality = NamedComponent(new QLabel(GroupBox1), "lblPluginVBRQuality");
    settings->addWidget(lblPluginVBRQuality, 4, 2);
    BtnPluginSave = NamedComponent(new QPushButton(QStringLiteral("#BtnPluginSave"), GroupBox1), "BtnPluginSave");
    BtnPluginDefault =
        NamedComponent(new QPushButton(QStringLiteral("#BtnPluginDefault"), GroupBox1), "BtnPluginDefault");
    settings->addWidget(BtnPluginSave, 5, 0);
    settings->addWidget(BtnPluginDefault, 5, 1);
    grid->addWidget(GroupBox1, 2, 1);
    BtnPluginConfig = NamedComponent(new QPushButton(QStringLiteral("#BtnPluginConfig"), this), "BtnPluginConfig");
    // Hidden until lbxPluginsClick meets an encoder that names a configuration program.
    BtnPluginConfig->hide();
    grid->addWidget(BtnPluginConfig, 3, 1);
    cbEnablePlugin = NamedComponent(new QCheckBox(QStringLiteral("#EnablePlugin"), this), "cbEnablePlugin");
    grid->addWidget(cbEnablePlugin, 4, 1);
    texts = new TTxtRscAdapter(this, "arvsetup.txr");

    connect(lbxPlugins, &QListWidget::currentRowChanged, this, &TSetupCodecPluginPage::lbxPluginsClick);
    for (TVclxSpinEdit* edit : {sedPluginBitrate, sedPluginBitrateMin, sedPluginBitrateMax})
        connect(edit, &TVclxCustomSpinEdit::OnChange, this, [this, edit] { KeepBitrateOrder(edit); });
    connect(cbPluginVBR, &QCheckBox::clicked, this, &TSetupCodecPluginPage::cbPluginVBRClick);
    connect(tbPluginVBRQuality, &TVclxHTrackBar::OnChange, this, &TSetupCodecPluginPage::ShowVBRQuality);
    connect(BtnPluginSave, &QPushButton::clicked, this, [this] {
        if (selected >= 0)
            StorePluginSettings(manager.GetInfo(selected));
    });
    connect(BtnPluginDefault, &QPushButton::clicked, this, [this] {
        // This only fills the controls. The defaults count as unsaved edits until they are stored,
        // so moving to another row asks about them if they differ from the current settings.
        if (selected >= 0)
            DisplayPluginSettings(DefaultsOf(manager.GetInfo(selected)));
    });
    connect(BtnPluginConfig, &QPushButton::clicked, this, &TSetupCodecPluginPage::BtnPluginConfigClick);
}

TSetupCodecPluginPage::TSettings TSetupCodecPluginPage::CurrentOf(const TArvPluginManagerInfo& aInfo)
{
    // The five values are matched to the fields of TSettings by position. DefaultsOf and
    // ReadPluginSettings use the same order, on which the comparison in ConfirmPluginChanges
    // depends.
    return {aInfo.Bitrate, aInfo.BitrateMin, aInfo.BitrateMax, aInfo.VBR, aInfo.VBRQuality};
}

TSetupCodecPluginPage::TSettings TSetupCodecPluginPage::DefaultsOf(const TArvPluginManagerInfo& aInfo)
{
    return {aInfo.DefaultBitrate, aInfo.DefaultBitrateMin, aInfo.DefaultBitrateMax, aInfo.DefaultVBR,
            aInfo.DefaultVBRQuality};
}

void TSetupCodecPluginPage::Assign(TArvPluginManagerInfo& aInfo, const TSettings& aSettings)
{
    aInfo.Bitrate = aSettings.Bitrate;
    aInfo.BitrateMin = aSettings.BitrateMin;
    aInfo.BitrateMax = aSettings.BitrateMax;
    aInfo.VBR = aSettings.VBR;
    aInfo.VBRQuality = aSettings.VBRQuality;
}

void TSetupCodecPluginPage::Fill()
{
    // The list is filled once; a later call leaves the rows, the selection and unsaved edits
    // alone.
    if (!HasPlugins() || lbxPlugins->count() > 0)
        return;
    {
        const QSignalBlocker quiet(lbxPlugins);
        for (int i = 0; i < manager.GetCount(); ++i)
            lbxPlugins->addItem(QString::fromStdString(manager.GetInfo(i).Description));
    }
    // Done outside the blocker on purpose: the change to row 0 must reach lbxPluginsClick, which
    // fills the settings beside the list.
    lbxPlugins->setCurrentRow(0);
}

void TSetupCodecPluginPage::lbxPluginsClick()
{
    const int row = lbxPlugins->currentRow();
    // The question has to come before selected moves on, because the controls still show the old
    // plug-in's values and are compared with that plug-in. When the answer is false,
    // ConfirmPluginChanges has already put the old row back.
    if (row < 0 || !ConfirmPluginChanges(false))
        return;
    selected = row;
    const TArvPluginManagerInfo& info = manager.GetInfo(row);
    const bool encoder = !info.Encoder.empty();
    // Saving and restoring defaults need an encoder with at least one adjustable bit rate or VBR.
    BtnPluginSave->setEnabled(encoder &&
                              (info.FlagBitrate || info.FlagBitrateMin || info.FlagBitrateMax || info.FlagVBR));
    BtnPluginDefault->setEnabled(BtnPluginSave->isEnabled());
    BtnPluginConfig->setVisible(encoder && !info.ConfigProgram.empty());
    BtnPluginConfig->setToolTip(QString::fromStdString(info.ConfigProgramDescription));
    sedPluginBitrate->setEnabled(encoder && info.FlagBitrate);
    sedPluginBitrateMin->setEnabled(encoder && info.FlagBitrateMin);
    sedPluginBitrateMax->setEnabled(encoder && info.FlagBitrateMax);
    cbPluginVBR->setEnabled(encoder && info.FlagVBR);
    // The quality slider needs more than the flag: VBR must also be switched on in the stored
    // settings. cbPluginVBRClick follows the check box from then on.
    tbPluginVBRQuality->setEnabled(encoder && info.FlagVBR && info.VBR);
    DisplayPluginSettings(CurrentOf(info));
    cbEnablePlugin->setChecked(info.GetEnabled());
}

// Returns true when the caller may go on: nothing was changed, the edits were stored, or the user
// gave them up. False means the user cancelled or storing failed, and the list is back on the old
// row.
bool TSetupCodecPluginPage::ConfirmPluginChanges(bool aForced)
{
    // Without aForced, a row that has not moved needs no question. With it, the edits are checked
    // although the selection stays where it is.
    if (selected < 0 || (!aForced && lbxPlugins->currentRow() == selected))
        return true;
    TArvPluginManagerInfo& info = manager.GetInfo(selected);
    if (ReadPluginSettings() == CurrentOf(info) && cbEnablePlugin->isChecked() == info.GetEnabled())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, texts->Text("QuerySaveChanges"),
        QString::fromStdString(info.Description) + QStringLiteral("\n\n") + texts->Text("MsgQuerySaveChanges"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The edits are not undone here; the controls keep them until they are filled again, as
    // lbxPluginsClick does next.
    if (answer == QMessageBox::No)
        return true;
    if (answer == QMessageBox::Yes && StorePluginSettings(info))
        return true;
    // Blocked so that going back to the old row does not start lbxPluginsClick, and with it this
    // question, a second time.
    const QSignalBlocker quiet(lbxPlugins);
    lbxPlugins->setCurrentRow(selected);
    return false;
}

bool TSetupCodecPluginPage::StorePluginSettings(TArvPluginManagerInfo& aInfo)
{
    // SaveConfig works on the record itself, so the new values must be assigned before it runs.
    // This copy is what brings the old ones back if it fails.
    const TSettings before = CurrentOf(aInfo);
    Assign(aInfo, ReadPluginSettings());
    std::string why;
    if (!aInfo.SaveConfig(why)) {
        // What is shown stays unsaved: the question comes again.
        Assign(aInfo, before);
        ShowFailure("ErrPluginSettingsNotWritten", why);
        return false;
    }
    // Switching the plug-in on or off is a second, separate step. If it fails, the function
    // returns false, but the settings saved above stay saved; the message about the change appears
    // only after a successful switch.
    if (cbEnablePlugin->isChecked() != aInfo.GetEnabled()) {
        if (!aInfo.SetEnabled(cbEnablePlugin->isChecked(), why)) {
            ShowFailure("ErrPluginSettingsNotWritten", why);
            return false;
        }
        ShowInformation(QString::fromStdString(aInfo.Description));
    }
    return true;
}

void TSetupCodecPluginPage::DisplayPluginSettings(const TSettings& aSettings)
{
    // With the signals live, KeepBitrateOrder would correct values while the set is only half
    // shown. Take 128, 0 and 0 for average, minimum and maximum: the maximum dropping to 0 would
    // pull the average down to 0 as well.
    const QSignalBlocker quiet1(sedPluginBitrate), quiet2(sedPluginBitrateMin), quiet3(sedPluginBitrateMax);
    sedPluginBitrate->SetValue(aSettings.Bitrate);
    sedPluginBitrateMin->SetValue(aSettings.BitrateMin);
    sedPluginBitrateMax->SetValue(aSettings.BitrateMax);
    cbPluginVBR->setChecked(aSettings.VBR);
    tbPluginVBRQuality->SetPos(aSettings.VBRQuality);
    // Called directly so that the percentage is right even when the slider already stood at this
    // position.
    ShowVBRQuality();
}

TSetupCodecPluginPage::TSettings TSetupCodecPluginPage::ReadPluginSettings() const
{
    return {sedPluginBitrate->Value(), sedPluginBitrateMin->Value(), sedPluginBitrateMax->Value(),
            cbPluginVBR->isChecked(), tbPluginVBRQuality->Pos()};
}

void TSetupCodecPluginPage::KeepBitrateOrder(TVclxSpinEdit* aChanged)
{
    // SetValue below raises OnChange on the neighbours, which leads back here; the flag ends those
    // nested calls.
    if (adjusting)
        return;
    adjusting = true;
    const int value = aChanged->Value();
    // Minimum, average, maximum: the rule is that values never fall along this order. The edit
    // just changed wins and the others give way. From 96, 128, 160, a minimum of 192 lifts the
    // other two to 192, while an average of 64 lowers the minimum to 64 and leaves the maximum at
    // 160.
    const std::array<TVclxSpinEdit*, 3> ascending{sedPluginBitrateMin, sedPluginBitrate, sedPluginBitrateMax};
    const auto changed = std::find(ascending.begin(), ascending.end(), aChanged);
    for (auto e = ascending.begin(); e != changed; ++e)
        if ((*e)->Value() > value)
            (*e)->SetValue(value);
    // Starting at changed + 1 relies on aChanged being one of the three edits, as the connections
    // in the constructor ensure; for any other pointer the iterator would run past the end.
    for (auto e = changed + 1; e != ascending.end(); ++e)
        if ((*e)->Value() < value)
            (*e)->SetValue(value);
    adjusting = false;
}

void TSetupCodecPluginPage::cbPluginVBRClick()
{
    // Checks for a selection first, since GetInfo must not be asked for index -1.
    const bool vbr = selected >= 0 && manager.GetInfo(selected).FlagVBR;
    tbPluginVBRQuality->setEnabled(vbr && cbPluginVBR->isChecked());
}

void TSetupCodecPluginPage::ShowVBRQuality()
{
    lblPluginVBRQuality->setText(QStringLiteral("%1 %").arg(tbPluginVBRQuality->Pos()));
}

void TSetupCodecPluginPage::BtnPluginConfigClick()
{
    if (selected < 0)
        return;
    TTaskResult result = TTaskResult::Done();
    {
        // The inner block ends before any message is shown, so the window is enabled again by the
        // time a message box opens on it, even if the run leaves by an exception.
        const TDisabledWhile disabled(window());
        TEventLoopSink sink;
        result = manager.GetInfo(selected).RunConfigProgram(sink);
    }
    // Every outcome other than Failed gets the information text. Its description is the button's
    // tool tip, which lbxPluginsClick took from the plug-in's ConfigProgramDescription.
    if (result == TTaskOutcome::Failed)
        ShowFailure("ErrPluginConfigProgram", result.Reason());
    else
        ShowInformation(BtnPluginConfig->toolTip());
}

void TSetupCodecPluginPage::ShowInformation(const QString& aDescription)
{
    // The text carries a %s as its placeholder; it is replaced as plain text, not by a format
    // function, so percent signs in the description do no harm.
    QMessageBox::information(this, window()->windowTitle(),
                             texts->Text("MsgBoxAfterPluginConfig").replace(QStringLiteral("%s"), aDescription));
}

void TSetupCodecPluginPage::ShowFailure(const char* aKey, const std::string& aWhy)
{
    QMessageBox::warning(this, window()->windowTitle(),
                         texts->Text(aKey) + QStringLiteral("\n") + QString::fromStdString(aWhy));
}
