/*
 * Builds the widgets that filter settings panels have in common and hands them back in small
 * structs of plain pointers, leaving the widgets to Qt's parent ownership. A value-rows panel is
 * made in a fixed order: MakeValueRowsPanel creates the empty grid, AddValueRow appends rows, and
 * FinishValueRowsPanel connects the edits collected so far and puts the profile box and closing
 * buttons below them. The row counter and edit list in TValueRowsPanel carry the state between
 * these calls.
 */
#include "filters/base/ArvFilterFormPanels.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

TVclxButton* MakeFilterButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    auto* b = NamedComponent(new TVclxButton(aParent), aName);
    b->setText(QString::fromLatin1(aCaption));
    b->setMinimumSize(72, 26);
    return b;
}

TVclxSpinEdit* MakeFilterSpinEdit(QWidget* aParent, const char* aName, int aLow, int aHigh, int aStep)
{
    auto* e = NamedComponent(new TVclxSpinEdit(aParent), aName);
    e->SetMinValue(aLow);
    e->SetMaxValue(aHigh);
    e->SetIncrement(aStep);
    e->setFixedWidth(72);
    return e;
}

TVclxSpinEditDouble* MakeFilterSpinEditTenths(QWidget* aParent, const char* aName, double aLow, double aHigh)
{
    auto* e = NamedComponent(new TVclxSpinEditDouble(aParent), aName);
    e->SetCommaDigits(1);
    e->SetMinValue(aLow);
    e->SetMaxValue(aHigh);
    e->SetIncrement(0.1);
    e->setFixedWidth(72);
    return e;
}

TUserProfileControls MakeUserProfilePanel(QWidget* aParent, const char* aPanelName)
{
    auto* panel = NamedComponent(new QGroupBox(QStringLiteral("#UserProfile"), aParent), aPanelName);
    auto* row = new QHBoxLayout(panel);
    auto* combo = NamedComponent(new QComboBox(panel), "coBoxUserCfg");
    combo->setEditable(true);
    combo->setMinimumWidth(160);
    TVclxButton* save = MakeFilterButton(panel, "BtnUserCfgSave", "#Save");
    save->setToolTip(QStringLiteral("#HintBtnUserCfgSave"));
    TVclxButton* remove = MakeFilterButton(panel, "BtnUserCfgDelete", "#Delete");
    remove->setToolTip(QStringLiteral("#HintBtnUserCfgDelete"));
    row->addWidget(combo, 1);
    row->addWidget(save);
    row->addWidget(remove);
    return {panel, combo, save, remove};
}

TCfgButtonRow MakeCfgButtonRow(QWidget* aParent, const char* aDefaultName)
{
    // The layout has no parent yet, so the caller must add it to one; the buttons already belong
    // to aParent.
    auto* row = new QHBoxLayout;
    TVclxButton* byDefault = MakeFilterButton(aParent, aDefaultName, "#Default");
    TVclxButton* ok = MakeFilterButton(aParent, "CfgBtnOk", "#Ok");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    TVclxButton* cancel = MakeFilterButton(aParent, "CfgBtnCancel", "#Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    row->addWidget(byDefault);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return {row, byDefault, ok, cancel};
}

TVclxButton* AddMinimizeButton(QWidget* aPanel, QHBoxLayout* aRow)
{
    TVclxButton* b = MakeFilterButton(aPanel, "BtnMinimize", "#Minimize");
    // In a row from MakeCfgButtonRow, index 1 lies between Default and the stretch, so the button
    // stays on the left.
    aRow->insertWidget(1, b);
    b->hide();
    return b;
}

TValueRowsPanel MakeValueRowsPanel(const char* aName)
{
    // Created without a parent: the caller must place the panel in a window, which then owns it.
    auto* panel = NamedComponent(new QWidget, aName);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    panel->hide();
    return {panel, grid, 0, {}};
}

TValueRow AddValueRow(TValueRowsPanel& aPanel, QWidget* aFirst, TVclxCustomSpinEdit* aEdit, const char* aUnit)
{
    auto* unit = new QLabel(QString::fromLatin1(aUnit), aPanel.Panel);
    const int row = aPanel.Rows++;
    // Adding to the grid also makes the widgets children of the panel, whatever parent they were
    // created with.
    aPanel.Grid->addWidget(aFirst, row, 0);
    aPanel.Grid->addWidget(aEdit, row, 1);
    aPanel.Grid->addWidget(unit, row, 2);
    aPanel.Edits.push_back(aEdit);
    return {nullptr, unit, row};
}

TValueRow AddValueRow(TValueRowsPanel& aPanel, const char* aCaption, TVclxCustomSpinEdit* aEdit, const char* aUnit)
{
    auto* caption = new QLabel(QString::fromLatin1(aCaption), aPanel.Panel);
    TValueRow row = AddValueRow(aPanel, caption, aEdit, aUnit);
    row.Caption = caption;
    return row;
}

TCfgPanelFoot FinishValueRowsPanel(TValueRowsPanel& aPanel, const std::function<void()>& aChanged)
{
    // An edit added after this call would not report its changes. An empty function is skipped
    // because calling it would throw. With the panel as context, the connections end when it is
    // destroyed.
    if (aChanged)
        for (TVclxCustomSpinEdit* e : aPanel.Edits)
            QObject::connect(e, &TVclxCustomSpinEdit::OnChange, aPanel.Panel, aChanged);
    const TCfgPanelFoot foot{MakeUserProfilePanel(aPanel.Panel, "UserProfilePanel"),
                             MakeCfgButtonRow(aPanel.Panel, "BtnCfgDefault")};
    // Taken once the value rows are in, so the foot spans their full width: three value rows give
    // 3 columns, with the profile box in row 3 and the buttons in row 4.
    const int columns = aPanel.Grid->columnCount();
    aPanel.Grid->addWidget(foot.Profile.Panel, aPanel.Rows++, 0, 1, columns);
    aPanel.Grid->addLayout(foot.Buttons.Row, aPanel.Rows++, 0, 1, columns);
    return foot;
}
