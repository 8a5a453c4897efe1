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

void KeepPicture(const QImage& Picture, const std::string& Name)
{
    if (!PicturesWanted())
        return;
    // The test program points TMPDIR into its own folder.
    const char* folder = std::getenv("TMPDIR");
    ASSERT_TRUE(folder && *folder) << "no temporary folder for " << Name;
    const std::string path = (std::filesystem::path(folder) / (Name + ".png")).string();
    ASSERT_TRUE(Picture.save(QString::fromStdString(path), "PNG")) << "cannot write " << path;
    std::cout << "picture kept: " << path << '\n';
}
