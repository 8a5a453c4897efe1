/*
 * Leads the user through saving, deleting, resetting and accepting, and leaves storage and display
 * to the window's virtual methods. A save trims the name, checks it, asks before overwriting,
 * writes, and only then changes what is shown. SavePreset writes only while active is set, so the
 * paths that write set it first.
 */
#include "effects/equalizer/EqualizerPresetCommands.h"

#include "controls/TxtRscAdapter.h"
#include "effects/equalizer/EqualizerPresetBase.h"
#include "filterengines/base/ArvFilterCfgManagerProfiles.h"
#include "filters/base/ArvFilterCfgManager.h"

#include <QMessageBox>

namespace {

QString Quoted(const std::string& aName) { return "\"" + QString::fromStdString(aName) + "\""; }

}   // namespace

void TEqualizerPresetCommands::SaveAsked()
{
    QString edited = QString::fromStdString(presetName);
    if (!QueryProfileName(&owner, Text("EnterPresetName"), Text("Name"), edited))
        return;
    const std::string name = TrimProfileName(edited.toStdString());
    // A name of only blanks or "#" marks ends the save without a message, as Cancel does.
    if (name.empty())
        return;
    const TEqualizerPresetBase& presets = PresetList();
    const TEqualizerPresetBase::TNameCheck check = presets.CheckSaveName(name);
    if (check == TEqualizerPresetBase::TNameCheck::BuiltInName) {
        ShowError("SaveEqualizerPreset", Quoted(name) + " " + Text("ErrIsADefPresetCantSave"));
        return;
    }
    if (check == TEqualizerPresetBase::TNameCheck::UnusableName) {
        // The same refusal as for every filter profile.
        const TTxtRscAdapter profileTexts(nullptr, "arvfiltercfgmanager.txr");
        ShowError("SaveEqualizerPreset",
                  profileTexts.Text("ErrInvalidProfileName").replace("%s", QString::fromStdString(name)));
        return;
    }
    // Asked before writing, since afterwards the preset would exist in either case and
    // ShowSavedPreset could not tell an added name from an overwritten one.
    const bool exists = presets.UserPresetExists(name);
    if (exists && !AskYesNo("SaveEqualizerPreset", Quoted(name) + " " + Text("AlreadyExistOverwrite") + " ?"))
        return;
    // Set for this one write and put back before the result is looked at, so even a failed save
    // leaves the window's state as it was.
    const bool wasActive = active;
    active = true;
    const bool saved = SavePreset(name);
    active = wasActive;
    if (!saved) {
        ShowError("SaveEqualizerPreset", NotWritten(name));
        return;
    }
    ShowSavedPreset(name, !exists);
    presetName = name;
}

void TEqualizerPresetCommands::DeleteAsked()
{
    const std::string name = GetPresetName();
    if (name.empty())
        return;
    // Delete refuses a built-in too, but its plain false would be reported here as a file that was
    // not written.
    if (PresetList().IsBuiltIn(name)) {
        ShowError("DeleteEqualizerPreset", Quoted(name) + " " + Text("ErrIsADefPresetCantDelete"));
        return;
    }
    if (!AskYesNo("DeleteEqualizerPreset", Text("Delete") + " " + Quoted(name) + " ?"))
        return;
    if (!PresetList().Delete(name)) {
        ShowError("DeleteEqualizerPreset", NotWritten(name));
        return;
    }
    ShowListAfterDelete();
}

void TEqualizerPresetCommands::LoadDefaults()
{
    LoadPreset({}, true);
    active = true;
    Deselect();
}

void TEqualizerPresetCommands::AcceptSettings()
{
    active = true;
    // An empty name writes the current settings. A failure is shown, yet the window's use ends all
    // the same.
    if (!SavePreset({}))
        ShowError("SaveEqualizerPreset", NotWritten({}));
    EndAfterAccept();
}

void TEqualizerPresetCommands::ShowError(const char* aCaptionKey, const QString& aMessage)
{
    QMessageBox::critical(&owner, Text(aCaptionKey), aMessage);
}

bool TEqualizerPresetCommands::AskYesNo(const char* aCaptionKey, const QString& aQuestion)
{
    // No is the default button, so a hasty Enter neither overwrites nor deletes.
    return QMessageBox::question(&owner, Text(aCaptionKey), aQuestion, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString TEqualizerPresetCommands::Text(const char* aKey) const { return PresetTexts().Text(aKey); }
