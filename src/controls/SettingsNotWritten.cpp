/*
 * Builds a warning from a text resource, with the file name in place of "%s" and the reason of the
 * last failed write added when there is one; SaveConfigReported shows it only when SaveConfig
 * returns false.
 */
#include "controls/SettingsNotWritten.h"

#include "controls/TxtRscAdapter.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "foundation/CacheIniFile.h"
#include "foundation/Txtrsc.h"

#include <QMessageBox>

void ShowSettingsNotWritten(QWidget* aOwner, const QString& aCaption, const std::string& aFileName)
{
    const TTxtRsc texts(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr");
    QString message =
        TxtRscToQString(texts.GetText("SettingsNotWritten")).replace("%s", QString::fromStdString(aFileName));
    if (const std::string why = LastIniWriteFailure(); !why.empty())
        message += "\n\n" + QString::fromStdString(why);
    QMessageBox::warning(aOwner, aCaption, message);
}

bool SaveConfigReported(QWidget* aOwner, const TCfg& aCfg)
{
    if (SaveConfig(aCfg))
        return true;
    // The box is modal, so the caller gets false only after the user has closed it.
    ShowSettingsNotWritten(aOwner, QString::fromStdString(ProductName()), ConfigFileName());
    return false;
}
