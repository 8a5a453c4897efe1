/*
 * Runs CheckSingleInstance against TPeer objects whose handlers reply as a running copy would. A
 * peer that replies with the hash of the current directory makes the check ask through its
 * callback, and the TInstanceChoice given there decides the result: Ignore gives true, Abort gives
 * false and Retry looks again. Peers with another hash or a late reply must not lead to a
 * question. The callback replaces the message box in these tests; the last one drives the real box
 * of AskDoubleInstance.
 */
#include "mainwindow/SingleInstance.h"

#include "foundation/ArvCfg.h"
#include "support/PeerInstance.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <tuple>
#include <vector>

namespace {

const bool singleInstanceKeys =
    RegisterTxrKeys("arvgeneral.txr", {"Error", "ErrDoubleInstance", "Abort", "Retry", "Ignore"});

TEST(SingleInstance, FolderHashLowersOnlyAToZ)
{
    struct TCase {
        std::string Folder;
        int Hash;
    };
    // Each character adds to 16 times the value so far: "ab" is 97 * 16 + 98 = 1650, and "AB" is
    // lowered first and gives 1650 too.
    for (const TCase& c : {TCase{"", 0}, TCase{"a", 97}, TCase{"ab", 97 * 16 + 98}, TCase{"AB", 1650}})
        EXPECT_EQ(FolderHash(c.Folder), c.Hash) << c.Folder;
    EXPECT_EQ(FolderHash("/Home/Music"), FolderHash("/home/music"));
    // The two letters differ in their second UTF-8 byte, 0x84 against 0xA4, which lowering A to Z
    // leaves alone.
    EXPECT_NE(FolderHash("/home/\xC3\x84"), FolderHash("/home/\xC3\xA4")) << "accented letters keep their case";
}

// A peer replies with the hash as decimal text.
std::string HashOf(const std::string& aFolder) { return std::to_string(FolderHash(aFolder)); }

TEST(SingleInstance, AsksOnlyAboutInstancesOfThisFolder)
{
    const std::string here = std::filesystem::current_path().string();
    // Held by pointer so that the Retry callback below can end this peer in the middle of a check.
    auto peer = std::make_unique<TPeer>("instance-900001", [&](const std::string&) { return HashOf(here); });
    const TPeer other("instance-900002", [](const std::string&) { return HashOf("/somewhere/else"); });

    std::vector<std::string> asked;
    EXPECT_TRUE(CheckSingleInstance([&](const std::string& aFolder) {
        asked.push_back(aFolder);
        return TInstanceChoice::Ignore;
    }));
    // One entry means that the peer with the other hash led to no question.
    EXPECT_EQ(asked, std::vector<std::string>{here});

    EXPECT_FALSE(CheckSingleInstance([](const std::string&) { return TInstanceChoice::Abort; }));

    // Retry looks again; once the first instance has gone, the start goes on.
    int retries = 0;
    // The first question leaves the peer alive, so Retry asks again; the second ends it, so the
    // next look finds no rival and gives true without a third question.
    EXPECT_TRUE(CheckSingleInstance([&](const std::string&) {
        if (++retries == 2)
            peer.reset();
        return TInstanceChoice::Retry;
    }));
    EXPECT_EQ(retries, 2);
}

// The user who ends a second start goes on with the copy that runs: it is asked to the front.
TEST(SingleInstance, AnEndedSecondStartBringsTheRunningCopyToTheFront)
{
    const std::string here = std::filesystem::current_path().string();
    // Atomic, so that the handler may count on another thread than the one that reads the value.
    std::atomic<int> toFront{0};
    const TPeer peer("instance-900004", [&](const std::string& aRequest) {
        if (aRequest == "TOFRONT")
            ++toFront;
        return HashOf(here);
    });
    EXPECT_TRUE(CheckSingleInstance([](const std::string&) { return TInstanceChoice::Ignore; }));
    EXPECT_EQ(toFront, 0) << "a copy that starts anyway leaves the other where it is";
    EXPECT_FALSE(CheckSingleInstance([](const std::string&) { return TInstanceChoice::Abort; }));
    EXPECT_EQ(toFront, 1);
}

TEST(SingleInstance, AnInstanceThatDoesNotAnswerCountsAsAnotherFolder)
{
    const TPeer silent("instance-900003", [](const std::string&) {
        // The reply is held back for 2.5 seconds and is then empty, so no matching hash arrives in
        // time or later.
        QThread::msleep(2500);
        return std::string();
    });
    EXPECT_TRUE(CheckSingleInstance([](const std::string&) {
        ADD_FAILURE() << "asked about a silent instance";
        return TInstanceChoice::Abort;
    }));
}

TEST(SingleInstance, OwnAnswerGivesThisFolder)
{
    TInstanceAnswer answer;
    std::string why;
    ASSERT_TRUE(answer.Start({}, why)) << why;
    // A check from this very process passes over its own socket.
    EXPECT_TRUE(CheckSingleInstance([](const std::string&) { return TInstanceChoice::Abort; }));
}

TEST(SingleInstance, TheQuestionShowsTheFolderAndGivesTheChoice)
{
    // The loop changes the application's language, so the one found here is stored again at the
    // end.
    const int language = GetAppLanguage();
    for (const auto& [button, choice, shownIn] : {std::tuple{QMessageBox::Retry, TInstanceChoice::Retry, 0},
                                                  std::tuple{QMessageBox::Ignore, TInstanceChoice::Ignore, 1},
                                                  std::tuple{QMessageBox::Abort, TInstanceChoice::Abort, 1}}) {
        SCOPED_TRACE(shownIn);
        StoreAppLanguage(shownIn);
        QString text;
        QStringList buttons;
        // The init-capture makes a plain variable of the structured binding, which a lambda cannot
        // portably capture by reference in C++17.
        AnswerNextMessageBox([&, button = button](QMessageBox* aBox) {
            text = aBox->text();
            // The '&' marks the shortcut letter and has to go before the names are looked up in
            // the text.
            for (const QAbstractButton* b : aBox->buttons())
                buttons << b->text().remove('&');
            aBox->button(button)->click();
        });
        EXPECT_EQ(AskDoubleInstance("/music/tapes"), choice);
        EXPECT_TRUE(text.startsWith("/music/tapes\n\n")) << text.toStdString();
        // The text tells what each button does, by the name the button shows.
        ASSERT_EQ(buttons.size(), 3);
        for (const QString& name : buttons)
            EXPECT_TRUE(text.contains(name)) << name.toStdString() << " in " << text.toStdString();
    }
    StoreAppLanguage(language);
}

}   // namespace
