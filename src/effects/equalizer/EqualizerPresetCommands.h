#pragma once
// The preset buttons both equalizer windows have, Save, Delete, Default and OK: they ask, refuse
// and report alike. A window gives its preset list, its texts (the keys both texts files share)
// and what it shows after a save or a delete; it keeps whether the user works in it (Active) and
// the name a save offers.
#include <QString>

#include <string>

class QWidget;
class TEqualizerPresetBase;
class TTxtRscAdapter;

class TEqualizerPresetCommands {
public:
    virtual ~TEqualizerPresetCommands() = default;

    // Name empty: the current settings (or the preset they follow); Defaults: every value at its
    // default, whatever the settings file holds.
    virtual void LoadPreset(const std::string& aName, bool aDefaults) = 0;
    // Only while the window is in use: under Name, or as the current settings when Name is empty.
    // False when the settings file was not written.
    virtual bool SavePreset(const std::string& aName) = 0;
    // The preset list's text without the "#" marks.
    virtual std::string GetPresetName() const = 0;

protected:
    explicit TEqualizerPresetCommands(QWidget& aWindow) : owner(aWindow) {}

    // Asks for a name (the one last saved or loaded is offered) and saves under it; a built-in's
    // name and a name no section can hold are refused, an existing preset is overwritten only
    // after a Yes.
    void SaveAsked();
    // Deletes the shown user preset after a Yes; a built-in is refused.
    void DeleteAsked();
    // Every value at its default, as the user's own settings.
    void LoadDefaults();
    // Writes the current settings (a failure is told) and ends the window's use.
    void AcceptSettings();

    bool active = false;      // the user works in the window: edits deselect the preset
    std::string presetName;   // offered when saving

private:
    virtual const TEqualizerPresetBase& PresetList() const = 0;
    virtual const TTxtRscAdapter& PresetTexts() const = 0;
    // Why preset Name (empty: the current settings) was not written.
    virtual QString NotWritten(const std::string& aName) const = 0;
    // The settings no longer follow a preset.
    virtual void Deselect() = 0;
    // The list shows preset Name as chosen; Added: it was not there before.
    virtual void ShowSavedPreset(const std::string& aName, bool aAdded) = 0;
    // The list without the preset just deleted, and the first built-in chosen and loaded.
    virtual void ShowListAfterDelete() = 0;
    // After OK: the live window is put aside, any other closes.
    virtual void EndAfterAccept() = 0;

    void ShowError(const char* aCaptionKey, const QString& aMessage);
    bool AskYesNo(const char* aCaptionKey, const QString& aQuestion);
    QString Text(const char* aKey) const;

    QWidget& owner;
};
