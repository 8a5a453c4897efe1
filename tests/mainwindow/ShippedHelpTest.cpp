// The help that comes with the program: both languages know the same context keys, and every key
// leads to a page that exists in both.
#include "foundation/ArvCfg.h"
#include "help/HtmlHelpContext.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

TEST(ShippedHelp, BothLanguagesKnowEveryContextKeyAndHaveItsPage)
{
    const QString folder = QString::fromStdString(GetProgramFolder());
    const THelpContextFiles german(folder + "Help00/helpcontext.hcx", {});
    const THelpContextFiles english(folder + "Help01/helpcontext.hcx", {});
    QStringList germanKeys = german.Keys(), englishKeys = english.Keys();
    germanKeys.sort(Qt::CaseInsensitive);
    englishKeys.sort(Qt::CaseInsensitive);
    ASSERT_FALSE(englishKeys.isEmpty());
    EXPECT_EQ(germanKeys, englishKeys);
    for (const QString& key : englishKeys) {
        EXPECT_EQ(german.Page(key), english.Page(key)) << key.toStdString();
        const QString page = english.Page(key).section('#', 0, 0);
        for (const char* language : {"Help00/", "Help01/"})
            EXPECT_TRUE(QFileInfo(folder + language + page).isFile())
                << key.toStdString() << " -> " << language << page.toStdString();
    }
}
