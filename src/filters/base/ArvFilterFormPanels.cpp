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

TValueRowsPanel MakeValueRowsPanel(const char* aName)
{
    auto* panel = NamedComponent(new QWidget, aName);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    panel->hide();
    return {panel, grid};
}

TVclxSpinEdit* MakeValueSpinEdit(TValueRowsPanel& aPanel, const char* aName, int aLow, int aHigh, int aStep)
{
    auto* e = NamedComponent(new TVclxSpinEdit(aPanel.Panel), aName);
    e->SetMinValue(aLow);
    e->SetMaxValue(aHigh);
    e->SetIncrement(aStep);
    e->setFixedWidth(80);
    return e;
}

void AddValueRow(TValueRowsPanel& aPanel, const char* aCaption, TVclxCustomSpinEdit* aEdit, const char* aUnit)
{
    aPanel.Grid->addWidget(new QLabel(QString::fromLatin1(aCaption), aPanel.Panel), aPanel.Rows, 0);
    aPanel.Grid->addWidget(aEdit, aPanel.Rows, 1);
    aPanel.Grid->addWidget(new QLabel(QString::fromLatin1(aUnit), aPanel.Panel), aPanel.Rows, 2);
    ++aPanel.Rows;
    aPanel.Edits.push_back(aEdit);
}

TValueRowsEnd FinishValueRowsPanel(TValueRowsPanel& aPanel, const std::function<void()>& aChanged)
{
    if (aChanged)
        for (TVclxCustomSpinEdit* e : aPanel.Edits)
            QObject::connect(e, &TVclxCustomSpinEdit::OnChange, aPanel.Panel, aChanged);
    const TUserProfileControls profile = MakeUserProfilePanel(aPanel.Panel, "UserProfilePanel");
    aPanel.Grid->addWidget(profile.Panel, aPanel.Rows++, 0, 1, 3);
    const TCfgButtonRow buttons = MakeCfgButtonRow(aPanel.Panel, "BtnCfgDefault");
    aPanel.Grid->addLayout(buttons.Row, aPanel.Rows++, 0, 1, 3);
    return {profile, buttons};
}

TCfgPanelFoot AddCfgPanelFoot(QGridLayout* aGrid, int aRow, int aColumns, const char* aProfileName,
                              const char* aDefaultName)
{
    QWidget* panel = aGrid->parentWidget();
    TCfgPanelFoot foot{MakeUserProfilePanel(panel, aProfileName), MakeCfgButtonRow(panel, aDefaultName)};
    aGrid->addWidget(foot.Profile.Panel, aRow, 0, 1, aColumns);
    aGrid->addLayout(foot.Buttons.Row, aRow + 1, 0, 1, aColumns);
    return foot;
}
