/*
 * Checks that a temp-file error raised on a worker thread is put to the user as a message box by
 * the thread that runs the event loop, and that the button clicked there travels back as the
 * worker's return value. This needs a living TFatalErrorBoxes; once it is destroyed, the answer is
 * Abort.
 */
#include "mainwindow/FatalErrorBoxes.h"

#include "support/ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

TEST(FatalErrorBoxes, AStoreErrorOnAWorkerIsAskedOnTheWindowThread)
{
    const TFatalErrorBoxes boxes;
    for (const auto& [button, answer] : {std::pair{QMessageBox::Retry, TFatalErrorAnswer::Retry},
                                         std::pair{QMessageBox::Ignore, TFatalErrorAnswer::Ignore},
                                         std::pair{QMessageBox::Abort, TFatalErrorAnswer::Abort}}) {
        QString caption, text;
        AnswerNextMessageBox([&, button = button](QMessageBox* aBox) {
            caption = aBox->windowTitle();
            text = aBox->text();
            aBox->button(button)->click();
        });
        auto asked = std::async(std::launch::async, [] { return ShowTempWriteError("/tmp/full/~arv.tmp"); });
        // The worker is held until the box is answered, so this thread handles events between
        // waits of 1 ms. Calling get() straight away would leave both threads waiting for each
        // other.
        while (asked.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            QApplication::processEvents();
        EXPECT_EQ(asked.get(), answer);
        EXPECT_EQ(caption, "FATAL ERROR");
        EXPECT_TRUE(text.contains("/tmp/full/~arv.tmp")) << text.toStdString();
    }
}

TEST(FatalErrorBoxes, WithoutTheWindowTheAnswerIsAbort)
{
    {
        const TFatalErrorBoxes boxes;
    }
    EXPECT_EQ(ShowTempReadError("/tmp/x"), TFatalErrorAnswer::Abort);
}

}   // namespace
