#include "controls/CheckBoxMessageBox.h"

#include "platform/IniFile.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

const TCheckBoxMessage Question{"Delete the clipboard?", "Question", QMessageBox::Question,
                                QMessageBox::Yes | QMessageBox::No, "Don't ask again"};

// Answers the next box: ticks its check box as Tick says and presses Button; Shown records the
// state the check box came up in.
void Answer(bool aTick, QMessageBox::StandardButton aButton, bool* aShown = nullptr)
{
    AnswerNextMessageBox([=](QMessageBox* aBox) {
        EXPECT_EQ(aBox->text(), Question.Text);
        if (aShown)
            *aShown = aBox->checkBox()->isChecked();
        aBox->checkBox()->setChecked(aTick);
        aBox->button(aButton)->click();
    });
}

TEST(CheckBoxMessageBox, GivesTheButtonAndTheCheckBoxsLastState)
{
    bool checked = true;
    bool shownChecked = false;
    Answer(false, QMessageBox::No, &shownChecked);
    EXPECT_EQ(CheckBoxMessageBox(nullptr, Question, checked), QMessageBox::No);
    EXPECT_TRUE(shownChecked);
    EXPECT_FALSE(checked);
}

TEST(CheckBoxMessageBox, RememberedQuestionIsAnsweredSilentlyOnceTicked)
{
    TTempDir dir;
    const TRememberedKey key{dir.File("settings.ini"), "Editor", "QueryDeleteClipBoard"};

    // Unticked and answered: nothing to remember, the file is not written.
    Answer(false, QMessageBox::No);
    EXPECT_EQ(RememberedMessageBox(nullptr, Question, key, QMessageBox::Yes, true), QMessageBox::No);
    EXPECT_FALSE(std::filesystem::exists(key.IniFileName));

    // Ticked: stored, and from then on the default result comes without a box.
    Answer(true, QMessageBox::No);
    EXPECT_EQ(RememberedMessageBox(nullptr, Question, key, QMessageBox::Yes, true), QMessageBox::No);
    EXPECT_TRUE(TIniFile(key.IniFileName).ReadBool("Editor", "QueryDeleteClipBoard", false));
    EXPECT_EQ(RememberedMessageBox(nullptr, Question, key, QMessageBox::Yes, true), QMessageBox::Yes);
}

// Two questions share one check box but keep their own answers: a No ticked stays No, the other
// question is still asked until it has an answer of its own, and a Cancel is not an answer to keep.
TEST(CheckBoxMessageBox, QuestionsSharingACheckBoxKeepTheAnswerEachWasGiven)
{
    TTempDir dir;
    const TRememberedKey preview{dir.File("settings.ini"), "Editor", "QueryPreviewTracks", "PreviewAnswer"};
    const TRememberedKey split{dir.File("settings.ini"), "Editor", "QueryPreviewTracks", "SplitAnswer"};
    const auto ask = [](const TRememberedKey& aKey) {
        return RememberedMessageBox(nullptr, Question, aKey, QMessageBox::Yes, true);
    };

    Answer(true, QMessageBox::Cancel);
    EXPECT_EQ(RememberedMessageBox(nullptr,
                                   {Question.Text, Question.Caption, Question.Icon,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Question.CheckBoxText},
                                   preview, QMessageBox::Yes, true),
              QMessageBox::Cancel);
    EXPECT_FALSE(TIniFile(preview.IniFileName).ReadBool("Editor", "QueryPreviewTracks", false));

    Answer(true, QMessageBox::No);
    EXPECT_EQ(ask(preview), QMessageBox::No);
    bool shownTicked = false;
    Answer(true, QMessageBox::No, &shownTicked);
    EXPECT_EQ(ask(split), QMessageBox::No);
    EXPECT_TRUE(shownTicked);
    for (int again = 0; again < 2; ++again) {
        EXPECT_EQ(ask(preview), QMessageBox::No) << "the No given with the tick, without a box";
        EXPECT_EQ(ask(split), QMessageBox::No);
    }
}

TEST(CheckBoxMessageBox, ATickThatCannotBeStoredIsReported)
{
    TTempDir dir;
    const TRememberedKey key{dir.File("missing/settings.ini"), "Editor", "QueryPreviewTracks"};
    Answer(true, QMessageBox::Yes);
    QString warning;
    AnswerNextModal([&](QWidget* aBox) {
        warning = qobject_cast<QMessageBox*>(aBox)->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    EXPECT_EQ(RememberedMessageBox(nullptr, Question, key, QMessageBox::Yes, true), QMessageBox::Yes);
    EXPECT_TRUE(warning.contains(QString::fromStdString(key.IniFileName))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(std::strerror(ENOENT))) << "and says why: " << warning.toStdString();
}

}   // namespace
