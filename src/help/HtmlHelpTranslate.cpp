/*
 * Walks the texts of a component and passes each through TranslateHelpText, converting to UTF-8
 * and back on the way.
 */
#include "help/HtmlHelpTranslate.h"

#include "controls/TxtRscAdapter.h"

namespace HtmlHelp {

void TranslateHelpComponent(const TTxtRsc& aTable, QObject* aComponent, bool aRecurse)
{
    ForEachComponentText(aComponent, aRecurse, [&](const QString& aText) {
        return QString::fromStdString(TranslateHelpText(aTable, aText.toStdString()));
    });
}

}   // namespace HtmlHelp
