#pragma once
// The filter that runs an effect over a range: the settings live in the effect's own window
// under the effect's section, so the filter only remembers which profile is chosen, shows the
// effect's window as its settings dialog and drives a fresh engine of the effect over the
// frames, with or without the window. What tells one effect from another is its kind.
#include "filters/base/ArvFilterForm.h"
#include "filterengines/base/FilterDocumentWork.h"

#include "effects/effectfilter/EffectFilterEngine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TArvEffectFilterForm;
class TEffectProcessorForm;

// What makes an effect a filter.
struct TEffectFilterKind {
    TEffectFilterKind(const char* aObjectName, const char* aCaptionKey, std::string aSection, const char* aTxrFile)
        : ObjectName(aObjectName), CaptionKey(aCaptionKey), Section(std::move(aSection)), TxrFile(aTxrFile)
    {
    }

    const char* ObjectName = "";
    const char* CaptionKey = "";
    // The effect's section; "<Section>.<name>" holds its profile or preset "name".
    std::string Section;
    // The language file that translates the form and holds "Processing".
    const char* TxrFile = "";
    // The run with the settings of Profile (empty: those in use) over a document of Rate and
    // Stereo, its progress told as Text; every run starts afresh.
    std::function<TDocumentWork(const std::string& aProfile, int32_t aRate, bool aStereo, std::string aText)> MakeWork;
    // Shows the effect's window modally over Filter, on the filter's document format and profile;
    // the profile the window ends on after OK, none after Cancel.
    std::function<std::optional<std::string>(TArvEffectFilterForm& aFilter)> Edit;
    // The effect's built-in presets, offered at the head of the profiles; none when empty.
    std::function<std::vector<std::string>()> BuiltInPresets;
    // The frames the output lags behind the input with Profile; none: the run makes it up.
    std::function<int32_t(const std::string& aProfile, int32_t aRate, bool aStereo, const TChannelChoice& aChannels)>
        SampleDelay;
    // A stereo run with a channel switched off is refused, the user told why.
    bool NeedsBothChannels = false;
};

class TArvEffectFilterForm final : public TFilterForm {
    Q_OBJECT
public:
    TArvEffectFilterForm(QWidget* aOwner, TEffectFilterKind aKind);

    // Takes the profile from the section's name; the effect reads its own settings.
    void LoadSettings(const TCustomIniReader& aIni, const std::string& aSection) override;
    void SaveSettings(TCustomIniFile&, const std::string&) override {}
    std::string GetSectionName() const override { return kind.Section; }
    int32_t GetSampleDelay() const override;
    // The effect's window, modally; OK makes the profile it ends on the filter's. True on OK.
    bool Configure() override;
    // False when refused, cancelled or failed.
    bool Execute() override;
    TFilterEngine MakeEngine() const override;

    // The profile whose settings a run gives the effect; empty for the current settings.
    const std::string& EffectProfile() const { return effectProfile; }

private:
    TDocumentWork Work() const;

    TEffectFilterKind kind;
    std::string effectProfile;
    std::string processingText;
};

// The kind of an effect whose window is a TEffectProcessorForm: MakeEngine gives the engine of a
// run, MakeWindow the window that edits its settings and profiles, kept above other windows when
// StaysOnTop holds. Such an effect needs both channels of a stereo document.
TEffectFilterKind EffectProcessorFilterKind(const char* aObjectName, const char* aCaptionKey, std::string aSection,
                                            const char* aTxrFile, TEffectEngineMaker aMakeEngine,
                                            std::unique_ptr<TEffectProcessorForm> (*aMakeWindow)(QWidget* aOwner),
                                            bool aStaysOnTop);

// The same for the engine TEngine and the window TWindow.
template <class TEngine, class TWindow>
TEffectFilterKind EffectProcessorFilterKind(const char* aObjectName, const char* aCaptionKey, std::string aSection,
                                            const char* aTxrFile, bool aStaysOnTop)
{
    return EffectProcessorFilterKind(
        aObjectName, aCaptionKey, std::move(aSection), aTxrFile,
        [] { return std::unique_ptr<TEffectEngine>(std::make_unique<TEngine>()); },
        [](QWidget* aOwner) { return std::unique_ptr<TEffectProcessorForm>(std::make_unique<TWindow>(aOwner)); },
        aStaysOnTop);
}

// An effect's window opens in the middle of the screen, at its own size.
void CentreOnScreen(QWidget& aWindow);

// The Edit of an effect whose window chooses one of its presets (SetPresetName, GetPresetName).
template <class TWindow>
std::optional<std::string> EditPresetInWindow(TArvEffectFilterForm& aFilter)
{
    TWindow window(&aFilter);
    window.SetStereo(aFilter.Stereo());
    window.SetSampleRate(aFilter.SampleRate());
    window.SetPresetName(aFilter.GetProfileName());
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.GetPresetName();
}
