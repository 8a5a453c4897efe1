#pragma once
// The codec plug-in page of the settings dialog: per plug-in its encoder settings and whether it
// is switched on. Its changes go into the plug-in's own settings file when the user saves them
// or answers the save question, never into the settings copy.
#include "audiofiles/ArvPluginManager.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class TTxtRscAdapter;
class TVclxHTrackBar;
class TVclxSpinEdit;
struct TCfg;

class TSetupCodecPluginPage : public QWidget {
    Q_OBJECT
public:
    // The page edits the plug-ins of Manager; the settings copy holds nothing of them.
    TSetupCodecPluginPage(TCfg& aCopy, QWidget* aParent, TArvPluginManager& aManager = CodecPluginManager());

    // Whether the manager knows a plug-in: the dialog shows the page's tab only then.
    bool HasPlugins() const { return manager.GetCount() > 0; }
    // Lists the plug-ins on the first call and selects the first.
    void Fill();
    // Asks whether the changed settings of the selected plug-in are to be saved; false when the
    // user cancels (or saving failed), which keeps the dialog open.
    bool ResolvePendingChanges() { return ConfirmPluginChanges(true); }
    // The plug-in the controls show; -1 before the page was filled.
    int Selected() const { return selected; }

    QListWidget* lbxPlugins;
    QGroupBox* GroupBox1;
    TVclxSpinEdit* sedPluginBitrate;
    TVclxSpinEdit* sedPluginBitrateMin;
    TVclxSpinEdit* sedPluginBitrateMax;
    QCheckBox* cbPluginVBR;
    TVclxHTrackBar* tbPluginVBRQuality;
    QLabel* lblPluginVBRQuality;
    QPushButton* BtnPluginSave;
    QPushButton* BtnPluginConfig;
    QPushButton* BtnPluginDefault;
    QCheckBox* cbEnablePlugin;

private:
    // A plug-in's encoder settings as the controls show them.
    struct TSettings {
        int Bitrate = 0, BitrateMin = 0, BitrateMax = 0;
        bool VBR = false;
        int VBRQuality = 0;
        bool operator==(const TSettings&) const = default;
    };
    static TSettings CurrentOf(const TArvPluginManagerInfo& aInfo);
    static TSettings DefaultsOf(const TArvPluginManagerInfo& aInfo);
    static void Assign(TArvPluginManagerInfo& aInfo, const TSettings& aSettings);

    void lbxPluginsClick();
    bool ConfirmPluginChanges(bool aForced);
    void DisplayPluginSettings(const TSettings& aSettings);
    TSettings ReadPluginSettings() const;
    bool StorePluginSettings(TArvPluginManagerInfo& aInfo);
    // Keeps minimum <= average <= maximum after Changed took its value: an edit on the wrong side
    // of it takes the same value.
    void KeepBitrateOrder(TVclxSpinEdit* aChanged);
    void cbPluginVBRClick();
    void ShowVBRQuality();
    void BtnPluginConfigClick();
    void ShowInformation(const QString& aDescription);
    void ShowFailure(const char* aKey, const std::string& aWhy);

    TArvPluginManager& manager;
    TTxtRscAdapter* texts;
    int selected = -1;
    bool adjusting = false;   // one bit-rate edit sets the others
};
