#include "controls/SettingsNotWritten.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/Txtrsc.h"

#include <QMessageBox>

void ShowSettingsNotWritten(QWidget* aOwner, const QString& aCaption, const std::string& aFileName)
{
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    QMessageBox::warning(aOwner, aCaption,
                         TxtRscToQString(texts.GetText("SettingsNotWritten")).replace("%s", QString::fromStdString(aFileName)));
}

bool SaveConfigReported(QWidget* aOwner, const TCfg& aCfg)
{
    if (SaveConfig(aCfg))
        return true;
    ShowSettingsNotWritten(aOwner, QString::fromStdString(ProductName()), ConfigFileName());
    return false;
}
