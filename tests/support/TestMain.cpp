#include "support/HangWatch.h"
#include "support/ModalAnswers.h"
#include "support/Pictures.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The tests of a suite share their process: what a test leaves waiting ends with it.
class TTestEnd : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { DropModalAnswers(); }
};

}   // namespace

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
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new THangWatch);   // the listeners own them
    listeners.Append(new TTestEnd);
    return RUN_ALL_TESTS();
}
