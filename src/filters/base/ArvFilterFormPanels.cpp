#include "filters/base/ArvFilterFormPanels.h"

#include "controls/VclxButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>

TVclxButton* MakeFilterButton(QWidget* aParent, const char* aName, const char* aCaption)
{
    auto* b = NamedComponent(new TVclxButton(aParent), aName);
    b->setText(QString::fromLatin1(aCaption));
    b->setMinimumSize(72, 26);
    return b;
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
