#include "support/Pictures.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

bool PicturesWanted()
{
    const char* wanted = std::getenv("ARV_TEST_PICTURES");
    return wanted && *wanted && std::string(wanted) != "0";
}

void KeepPicture(const QImage& aPicture, const std::string& aName)
{
    if (!PicturesWanted())
        return;
    // The test program points TMPDIR into its own folder.
    const char* folder = std::getenv("TMPDIR");
    ASSERT_TRUE(folder && *folder) << "no temporary folder for " << aName;
    const std::string path = (std::filesystem::path(folder) / (aName + ".png")).string();
    ASSERT_TRUE(aPicture.save(QString::fromStdString(path), "PNG")) << "cannot write " << path;
    std::cout << "picture kept: " << path << '\n';
}
