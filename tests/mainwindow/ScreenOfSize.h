#pragma once
// The offscreen platform's screen is set when the program starts: a test that needs a screen of
// a known size runs again in a child process that is given one.
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "support/Tools.h"

#include <QFile>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// In the child run: true, and the test goes on there. In the test's own run: runs the test
// (Suite.Name) again on a screen of Width x Height, checks that it passed, and gives false.
inline bool OnScreenOfSize(const TTempDir& aDir, const std::string& aTest, int aWidth, int aHeight)
{
    constexpr const char* ChildFlag = "ARV_SCREEN_OF_SIZE_CHILD";
    if (std::getenv(ChildFlag))
        return true;
    const std::string config = aDir.File("screen.json");
    QFile file(QString::fromStdString(config));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString(R"({"screens": [{"name": "Sized", "x": 0, "y": 0, "width": %1, "height": %2,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(aWidth)
                   .arg(aHeight)
                   .toUtf8());
    file.close();
    const std::string platform = "offscreen:configfile=" + config;
    TToolResult run;
    {
        const TScopedEnv flag(ChildFlag, "1"), qpa("QT_QPA_PLATFORM", platform.c_str());
        run = RunTool("/proc/self/exe", {"--gtest_filter=" + aTest}, 300000);
    }
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("[  PASSED  ] 1 test"), std::string::npos) << run.Out << run.Err;
    return false;
}

inline void ExpectInside(const QRect& aOuter, const QRect& aInner, const std::string& aWhat)
{
    EXPECT_TRUE(aOuter.contains(aInner)) << aWhat << ": " << aInner.x() << "," << aInner.y() << " " << aInner.width()
                                         << "x" << aInner.height() << " on " << aOuter.width() << "x"
                                         << aOuter.height();
}
