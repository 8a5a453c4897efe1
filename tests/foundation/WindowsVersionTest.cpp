/*
 * Checks that the version index is 13 and that the name and both descriptions agree with the
 * product name Qt reports for the running system.
 */
#include "foundation/WindowsVersion.h"

#include <QString>
#include <QSysInfo>
#include <gtest/gtest.h>

namespace {
TEST(WindowsVersion, NamesTheRunningSystem)
{
    EXPECT_EQ(GetWindowsVersionIndex(), 13);
    const TWindowsVersionInfo info = GetWindowsVersionInfo();
    EXPECT_EQ(info.Name, QSysInfo::prettyProductName().toStdString());
    EXPECT_FALSE(info.Name.empty());
    EXPECT_EQ(info.ShortDescription, info.Name);
    EXPECT_EQ(info.LongDescription, info.Name + "   [ " + info.Version + " build " + info.Build + " ]");
}
}   // namespace
