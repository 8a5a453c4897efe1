/*
 * Runs a socket server and its event loop on a second thread. The constructor returns once Listen
 * has been tried, so a client may connect right after it; the destructor ends the loop and joins
 * the thread.
 */
#pragma once
// A socket server on a thread of its own, answering as another process would.
#include "platform/UserSocket.h"

#include <QThread>
#include <gtest/gtest.h>

#include <future>
#include <string>

class TPeer : public QThread {
public:
    TPeer(std::string aName, TUserSocketServer::TAnswer aAnswer) : name(std::move(aName)), answer(std::move(aAnswer))
    {
        start();
        listening.get_future().wait();
    }
    ~TPeer() override
    {
        quit();
        wait();
    }

private:
    void run() override
    {
        TUserSocketServer server;
        std::string why;
        EXPECT_TRUE(server.Listen(name, answer, why)) << why;
        // Set after a failed Listen too, else the constructor would wait forever.
        listening.set_value();
        exec();
    }

    std::string name;
    TUserSocketServer::TAnswer answer;
    std::promise<void> listening;
};
