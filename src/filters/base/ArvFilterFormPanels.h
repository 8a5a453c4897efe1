#pragma once
// Small builders the filter windows share: a push
// button of the program's family with a caption (a "#Key" until translated), the profile box and
// the closing button row of a settings panel.
#include "controls/NamedComponent.h"

#include <QString>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QWidget;
class TVclxButton;

TVclxButton* MakeFilterButton(QWidget* aParent, const char* aName, const char* aCaption);

// The profile box of a settings panel: an editable list of profiles with Save and Delete.
struct TUserProfileControls {
    QGroupBox* Panel;
    QComboBox* Combo;      // coBoxUserCfg
    TVclxButton* Save;     // BtnUserCfgSave
    TVclxButton* Delete;   // BtnUserCfgDelete
};
TUserProfileControls MakeUserProfilePanel(QWidget* aParent, const char* aPanelName);

// The closing row of a settings panel: Default on the left, OK (the default button) and
// Cancel on the right, closing the dialog with their results.
struct TCfgButtonRow {
    QHBoxLayout* Row;
    TVclxButton* Default;
    TVclxButton* Ok;       // CfgBtnOk
    TVclxButton* Cancel;   // CfgBtnCancel
};
TCfgButtonRow MakeCfgButtonRow(QWidget* aParent, const char* aDefaultName);
