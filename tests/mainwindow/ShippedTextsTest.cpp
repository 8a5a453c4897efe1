// The language files that come with the program: every key has exactly one text per language, so
// that no text of one language shows in the other (a text of two lines is written with "\n").
#include "foundation/ArvCfg.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

TEST(ShippedTexts, EveryKeyHasOneTextPerLanguage)
{
    const QDir folder(QString::fromStdString(GetProgramFolder()));
    const QStringList files = folder.entryList({"*.txr"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QString key;
        int texts = 0;
        const auto check = [&] {
            if (!key.isEmpty()) {
                EXPECT_EQ(texts, 2) << name.toStdString() << " " << key.toStdString();
            }
        };
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromLatin1(raw).trimmed();
            if (line.startsWith('#')) {
                check();
                const bool remark = line.startsWith("#REM", Qt::CaseInsensitive) || line.startsWith("##");
                key = remark ? QString() : line;
                texts = 0;
            } else if (!line.isEmpty()) {
                ++texts;
            }
        }
        check();
    }
}
