#pragma once
// The effect plug-in page of the settings dialog: the LV2 effects the program offers, each by
// its name and URI. The list is loaded when the page is first entered and written on OK when it
// changed; the filter catalogue then offers the new list at once.
#include "foundation/ArvCfgKeys.h"

#include <QWidget>

class QDialog;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TLv2Host;
class TTxtRscAdapter;
struct TCfg;

class TSetupVstPage : public QWidget {
    Q_OBJECT
public:
    // The effects offered come from Host, which must outlive the page.
    TSetupVstPage(TCfg& aCopy, QWidget* aParent, const TLv2Host& aHost);
    TSetupVstPage(TCfg& aCopy, QWidget* aParent);

    void Fill() {}
    // Loads the stored list on the first entry of the page.
    void Entered();
    bool VstListChanged() const { return changed; }
    // Writes the list when it changed, an emptied list as empty; a settings file that cannot be
    // written is said.
    void WriteOnOk();

    QListWidget* lbxVstPlugins;
    QPlainTextEdit* VstPluginDetailsMemo;
    QPushButton* BtnVstPluginAdd;
    QPushButton* BtnVstPluginRemove;
    QPushButton* BtnVstConfig;
    QPushButton* BtnVstPluginClear;
    QDialog* VstPluginOpenDialog;       // the installed effects to choose from, several at once
    QListWidget* lbxInstalledEffects;   // on VstPluginOpenDialog

private:
    void BuildOpenDialog();
    void LoadVstList();
    void AddEntry(const std::string& aName, const std::string& aUri);
    TVSTPluginList ListShown() const;
    void lbxVstPluginsClick();
    void BtnVstPluginAddClick();
    void BtnVstPluginRemoveClick();
    void BtnVstPluginClearClick();
    void BtnVstConfigClick();

    const TLv2Host& host;
    TTxtRscAdapter* texts;
    std::string folder;   // kept with the list
    bool listLoaded = false;
    bool changed = false;
};
