#include "support/HangWatch.h"
#include "support/Pictures.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test program runs on Qt's offscreen platform with HOME, the XDG folders and TMPDIR
// inside one throw-away folder, so no test can read or change the real user's files.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TTestHome home;
    if (PicturesWanted())
        home.Keep();   // it holds the pictures the widget tests kept
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new THangWatch);   // owned by the listeners
    return RUN_ALL_TESTS();
}
