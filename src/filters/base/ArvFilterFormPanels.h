#pragma once
// Small builders the filter windows share: a push button of the program's family with a caption
// (a "#Key" until translated), the spin edits, the profile box and the closing button row, and
// the settings panel of value rows that ends with both.
#include "controls/NamedComponent.h"

#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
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

// The minimise button of a live window, hidden until the window shows live, beside the
// closing row's first button.
TVclxButton* AddMinimizeButton(QWidget* aPanel, QHBoxLayout* aRow);

// A settings panel of value rows (caption, edit, unit) that ends with the profile box and the
// closing row; hidden, as a settings panel is until it is shown.
struct TValueRowsPanel {
    QWidget* Panel;
    QGridLayout* Grid;
    int Rows = 0;   // the next free row of Grid
    std::vector<TVclxCustomSpinEdit*> Edits;
};
TValueRowsPanel MakeValueRowsPanel(const char* aName);
// The labels of a value row and its row in the grid.
struct TValueRow {
    QLabel* Caption;   // none when the row begins with another widget
    QLabel* Unit;
    int Row;
};
// One row: First (a label or a check box), the edit and its unit as it stands ("%", "ms"; an
// empty label when empty).
TValueRow AddValueRow(TValueRowsPanel& aPanel, QWidget* aFirst, TVclxCustomSpinEdit* aEdit, const char* aUnit);
// The same with a label of Caption (a "#Key") first.
TValueRow AddValueRow(TValueRowsPanel& aPanel, const char* aCaption, TVclxCustomSpinEdit* aEdit, const char* aUnit);
// The foot of a settings panel: the profile box UserProfilePanel above the closing row with
// BtnCfgDefault, across every column of the rows. Changed, when given, runs whenever an edit of
// the rows changes.
struct TCfgPanelFoot {
    TUserProfileControls Profile;
    TCfgButtonRow Buttons;
};
TCfgPanelFoot FinishValueRowsPanel(TValueRowsPanel& aPanel, const std::function<void()>& aChanged = {});
