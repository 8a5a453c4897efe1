// The background picture of the document area: centred with its aspect kept, the shipped picture
// in place of a missing one (and remembered), and none for a file that is no picture.
#include "mainwindow/MainClientArea.h"
#include "mainwindow/MainFormFixture.h"
#include "support/Python.h"

#include <QImage>
#include <QMdiArea>
#include <QPainter>
#include <QTest>

#include <optional>

namespace {

// Compares channel by channel, with room for what JPEG and scaling do to a colour. The picture's
// green and grey differ by 128 in red, far beyond 24, so they can't be confused.
bool Near(const QColor& aGot, const QColor& aExpected, int aTolerance = 24)
{
    return std::abs(aGot.red() - aExpected.red()) <= aTolerance &&
           std::abs(aGot.green() - aExpected.green()) <= aTolerance &&
           std::abs(aGot.blue() - aExpected.blue()) <= aTolerance;
}

std::string ColorText(const QColor& aColor) { return aColor.name().toStdString(); }

TEST(CenteredFit, ScalesIntoTheAreaKeepingTheAspect)
{
    // The smaller ratio wins: 600 / 300 = 2 against 400 / 100 = 4. The picture becomes 600 x 200,
    // with (400 - 200) / 2 = 100 free above.
    EXPECT_EQ(CenteredFit({300, 100}, QRect(0, 0, 600, 400)), QRect(0, 100, 600, 200));
    // Here height limits: 100 / 200 = 0.5 gives 50 x 100, and x is 10 + (400 - 50) / 2 = 185, so
    // the area's own offset counts.
    EXPECT_EQ(CenteredFit({100, 200}, QRect(10, 0, 400, 100)), QRect(185, 0, 50, 100));
    // An empty picture has no ratio to scale by and gives a null rectangle.
    EXPECT_EQ(CenteredFit({0, 0}, QRect(0, 0, 10, 10)), QRect());
}

TEST_F(MainFormFixture, TheBackgroundPictureIsDrawnCentredAndAMissingOneFallsBackToTheShippedPicture)
{
    // A wide picture, green in its middle third and grey around it.
    QImage own(300, 100, QImage::Format_RGB32);
    own.fill(QColor(128, 128, 128));
    // The temporary painter ends with this statement, so the image is free to be saved.
    QPainter(&own).fillRect(100, 0, 100, 100, QColor(0, 200, 0));
    const std::string ownFile = dir.File("own.jpg"), corrupt = dir.File("corrupt.jpg");
    ASSERT_TRUE(own.save(QString::fromStdString(ownFile), "JPG", 95));
    // Begins with the JPEG start marker but holds nothing that can be decoded, so the file exists
    // and still gives no picture.
    WriteFileBytes(corrupt, "\xFF\xD8 not a picture after all");
    const QImage shipped(QString::fromStdString(GetProgramFolder() + "bkws.jpg"));
    ASSERT_FALSE(shipped.isNull()) << "the program's own picture is shipped";
    const QColor shippedCentre = shipped.pixelColor(shipped.width() / 2, shipped.height() / 2);

    struct TRow {
        const char* Name;
        std::string Picture;
        std::optional<QColor> Centre;   // none: the area's own colour
        std::string Stored;             // [Files] BkImage afterwards
    };
    // Only the missing file changes the setting, to the bare name of the shipped picture. The
    // corrupt one keeps its path and shows the plain background.
    const TRow rows[] = {
        {"OwnPicture", ownFile, QColor(0, 200, 0), ownFile},
        {"MissingFile", dir.File("gone.jpg"), shippedCentre, "bkws.jpg"},
        {"CorruptFile", corrupt, std::nullopt, corrupt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        cfg.BkImage = true;
        cfg.FilesBkImage = row.Picture;
        // Written before the form is built, so that it starts with this row's picture.
        Save();
        TMainForm form;
        Start(form);
        QWidget& viewport = *form.MDIClient()->viewport();
        ASSERT_GT(viewport.height(), 50);
        const QImage shown = viewport.grab().toImage();
        const QPoint centre = viewport.rect().center();
        const QColor plain = form.MDIClient()->background().color();
        const QColor expected = row.Centre.value_or(plain);
        EXPECT_TRUE(Near(shown.pixelColor(centre), expected))
            << ColorText(shown.pixelColor(centre)) << " in the centre, not " << ColorText(expected);
        // The 3:1 picture leaves space above only in a viewport narrower than 3:1. At 900 x 600 it
        // is drawn 900 x 300, with 150 free on top.
        if (row.Centre == QColor(0, 200, 0) && viewport.width() < 3 * viewport.height()) {
            EXPECT_TRUE(Near(shown.pixelColor(centre.x(), 2), plain)) << "the wide picture leaves the top free";
        }
        // Python reads the file, so the check doesn't rely on the program's own reader, and the
        // form is still open at this point.
        EXPECT_EQ(PythonIniValues(ConfigFileName(), {"Files/BkImage"}), std::vector<std::string>{row.Stored});
    }
}

}   // namespace
