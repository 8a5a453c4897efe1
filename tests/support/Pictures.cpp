/*
 * Saves pictures on request and searches pictures for an exact colour. PicturesWanted reads the
 * environment at each call and decides whether KeepPicture does anything.
 */
#include "support/Pictures.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

bool PicturesWanted()
{
    const char* wanted = std::getenv("ARV_TEST_PICTURES");
    // Unset, empty and "0" all mean no.
    return wanted && *wanted && std::string(wanted) != "0";
}

void KeepPicture(const QImage& aPicture, const std::string& aName)
{
    if (!PicturesWanted())
        return;
    // The test program points TMPDIR into its own folder.
    const char* folder = std::getenv("TMPDIR");
    // A failed ASSERT marks the test as failed and leaves this function, but the calling test goes
    // on.
    ASSERT_TRUE(folder && *folder) << "no temporary folder for " << aName;
    const std::string path = (std::filesystem::path(folder) / (aName + ".png")).string();
    ASSERT_TRUE(aPicture.save(QString::fromStdString(path), "PNG")) << "cannot write " << path;
    std::cout << "picture kept: " << path << '\n';
}

QPoint TopmostPixel(const QImage& aPicture, QRgb aColour, int aFrom, int aTo)
{
    // Columns past the right edge are cut off, so a range wholly outside the picture finds
    // nothing.
    const int last = aTo < 0 ? aPicture.width() - 1 : std::min(aTo, aPicture.width() - 1);
    for (int y = 0; y < aPicture.height(); ++y)
        for (int x = std::max(0, aFrom); x <= last; ++x)
            if (aPicture.pixel(x, y) == aColour)
                return {x, y};
    return {-1, -1};
}

// The comparison takes in alpha: an opaque colour must be given as 0xffRRGGBB.
int CountPixels(const QImage& aPicture, QRgb aColour)
{
    int n = 0;
    for (int y = 0; y < aPicture.height(); ++y)
        for (int x = 0; x < aPicture.width(); ++x)
            n += aPicture.pixel(x, y) == aColour;
    return n;
}
