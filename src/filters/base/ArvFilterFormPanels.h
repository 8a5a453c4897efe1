#pragma once
// Small builders the filter windows share: a push
// button of the program's family with a caption (a "#Key" until translated), the profile box and
// the closing button row of a settings panel.
#include "controls/NamedComponent.h"

#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QWidget;
class TVclxButton;
class TVclxCustomSpinEdit;
class TVclxSpinEdit;
class TVclxSpinEditDouble;

TVclxButton* MakeFilterButton(QWidget* aParent, const char* aName, const char* aCaption);

// The spin edits of settings panels: whole numbers, and numbers with one decimal (kHz, ms).
TVclxSpinEdit* MakeFilterSpinEdit(QWidget* aParent, const char* aName, int aLow, int aHigh, int aStep = 1);
TVclxSpinEditDouble* MakeFilterSpinEditTenths(QWidget* aParent, const char* aName, double aLow, double aHigh);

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

// A settings panel of value rows (caption, edit, unit) that ends with the profile box and the
// closing row; hidden, as a settings panel is until it is shown.
struct TValueRowsPanel {
    QWidget* Panel;
    QGridLayout* Grid;
    int Rows = 0;
    std::vector<TVclxCustomSpinEdit*> Edits;
};
TValueRowsPanel MakeValueRowsPanel(const char* aName);
// An integer spin edit of the panel.
TVclxSpinEdit* MakeValueSpinEdit(TValueRowsPanel& aPanel, const char* aName, int aLow, int aHigh, int aStep);
// One row: the caption (a "#Key"), the edit and its unit as it stands ("%", "ms"; none when empty).
void AddValueRow(TValueRowsPanel& aPanel, const char* aCaption, TVclxCustomSpinEdit* aEdit, const char* aUnit);
struct TValueRowsEnd {
    TUserProfileControls Profile;
    TCfgButtonRow Buttons;
};
// The profile box UserProfilePanel and the closing row with BtnCfgDefault. Changed, when given,
// runs whenever an edit of the rows changes.
TValueRowsEnd FinishValueRowsPanel(TValueRowsPanel& aPanel, const std::function<void()>& aChanged = {});
// The foot of a settings panel laid out in a grid: the profile box (named ProfileName) above the
// closing button row, from Row on across Columns.
struct TCfgPanelFoot {
    TUserProfileControls Profile;
    TCfgButtonRow Buttons;
};
TCfgPanelFoot AddCfgPanelFoot(QGridLayout* aGrid, int aRow, int aColumns, const char* aProfileName,
                              const char* aDefaultName);
