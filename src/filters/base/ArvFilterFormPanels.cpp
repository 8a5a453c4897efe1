#include "filters/base/ArvFilterFormPanels.h"

#include "controls/VclxButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>

TVclxButton* MakeFilterButton(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* b = NamedComponent(new TVclxButton(Parent), Name);
    b->setText(QString::fromLatin1(Caption));
    b->setMinimumSize(72, 26);
    return b;
}

TUserProfileControls MakeUserProfilePanel(QWidget* Parent, const char* PanelName)
{
    auto* panel = NamedComponent(new QGroupBox(QStringLiteral("#UserProfile"), Parent), PanelName);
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

TCfgButtonRow MakeCfgButtonRow(QWidget* Parent, const char* DefaultName)
{
    auto* row = new QHBoxLayout;
    TVclxButton* byDefault = MakeFilterButton(Parent, DefaultName, "#Default");
    TVclxButton* ok = MakeFilterButton(Parent, "CfgBtnOk", "#Ok");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    TVclxButton* cancel = MakeFilterButton(Parent, "CfgBtnCancel", "#Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    row->addWidget(byDefault);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return {row, byDefault, ok, cancel};
}
