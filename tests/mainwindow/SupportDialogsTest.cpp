/*
 * Opens the smaller dialogs of the program and checks what they show and return. Modal ones block
 * their caller, so their answer is set up before they open. The exception window does not block:
 * it is looked for among the top-level widgets, and a second exception adds no window while one is
 * open. Tests that close it also deliver the pending deletions, so that no closed window is left
 * for a later search. The remaining tests cover the choice of a document window and the hiding and
 * showing of all windows.
 */
#include "mainwindow/ArvApplication.h"
#include "mainwindow/AskSaveDialog.h"
#include "mainwindow/ExceptionForm.h"
#include "mainwindow/SelectMDIChildForm.h"
#include "mainwindow/ShowAllWindows.h"
#include "mainwindow/StartupWarningForm.h"

#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The && runs the second registration just when the first gives true.
const bool supportDialogsKeys =
    RegisterTxrKeys("arvgeneral.txr", {"Exception", "TerminateApp", "TryToContinue", "Module"}) &&
    RegisterTxrKeys("arvwarning.txr", {"info1", "info2", "info3", "info4"});
const bool windows =
    RegisterTxrWindow("TAskSaveDialog", [] { return std::make_unique<TAskSaveDialog>(nullptr); }) &&
    RegisterTxrWindow("TStartupWarningForm", [] { return std::make_unique<TStartupWarningForm>(); }) &&
    RegisterTxrWindow("TSelectMDIChildForm", [] { return std::make_unique<TSelectMDIChildForm>(nullptr); });

TEST(SupportDialogs, AskSaveGivesWholeRegionOrCancel)
{
    struct TCase {
        const char* Button;
        int Result;
    };
    for (const TCase c : {TCase{"BtnAll", TAskSaveDialog::SaveAll}, TCase{"BtnRegion", TAskSaveDialog::SaveRegion},
                          TCase{"Button3", QDialog::Rejected}}) {
        TAskSaveDialog dialog(nullptr);
        AnswerNextModal([&](QWidget* aW) {
            // The focus has to be on BtnAll however the dialog is answered afterwards.
            EXPECT_EQ(aW->focusWidget(), aW->findChild<QPushButton*>("BtnAll"));
            aW->findChild<QPushButton*>(c.Button)->click();
        });
        EXPECT_EQ(dialog.exec(), c.Result) << c.Button;
    }
}

TEST(SupportDialogs, StartupWarningShowsItsParagraphsAndAsksAgainUnlessTicked)
{
    struct TCase {
        bool Tick;
        bool Ok;
        bool ShowAgain;
    };
    // The tick counts only together with OK: ticked and OK gives false, while ticked and closed
    // still gives true, so the warning comes again.
    for (const TCase c : {TCase{true, true, false}, TCase{false, true, true}, TCase{true, false, true}}) {
        AnswerNextModal([&](QWidget* aW) {
            const QString text = aW->findChild<QPlainTextEdit*>("Memo")->toPlainText();
            EXPECT_FALSE(text.contains("?")) << "missing paragraphs are left out";
            // Keeps an empty memo from passing the check for question marks.
            EXPECT_GT(text.size(), 100);
            aW->findChild<QCheckBox*>("rbDontShowAgain")->setChecked(c.Tick);
            if (c.Ok)
                aW->findChild<QPushButton*>("BtnOk")->click();
            else
                aW->close();
        });
        EXPECT_EQ(ShowStartupWarning(), c.ShowAgain) << c.Tick << c.Ok;
    }
}

TEST(SupportDialogs, ExceptionWindowNamesTheSenderAndShowsOnlyOnce)
{
    QWidget form;
    form.setObjectName("MainForm");
    // Left without an object name on purpose: the sender's text below has to pass over it and give
    // MainForm.BtnPlay.
    auto* panel = new QWidget(&form);
    auto* button = new QPushButton(panel);
    button->setObjectName("BtnPlay");
    QObject timer;
    timer.setObjectName("PlayTimer");
    EXPECT_EQ(TExceptionForm::SenderText(nullptr), "unknown");
    EXPECT_EQ(TExceptionForm::SenderText(button), "TWinControl = MainForm.BtnPlay");
    EXPECT_EQ(TExceptionForm::SenderText(&form), "TWinControl = MainForm");
    // An object that is no widget gets the other prefix and its bare name.
    EXPECT_EQ(TExceptionForm::SenderText(&timer), "TComponent.name = PlayTimer");

    ShowExceptionWindow(button, std::runtime_error("disk on fire"));
    // Comes while the first window is still open, so the memo read below must still show the first
    // exception.
    ShowExceptionWindow(button, std::logic_error("second"));
    TExceptionForm* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TExceptionForm*>(w); f && f->isVisible()) {
            EXPECT_EQ(shown, nullptr) << "a second exception opens no second window";
            shown = f;
        }
    ASSERT_NE(shown, nullptr);
    const QString memo = shown->findChild<QPlainTextEdit*>("ExceptionMemo")->toPlainText();
    // The memo begins with the readable type name of the exception, followed by its message on the
    // next line.
    EXPECT_TRUE(memo.startsWith("std::runtime_error\ndisk on fire")) << memo.toStdString();
    EXPECT_EQ(shown->findChild<QLabel*>("SenderLabel")->text(), "TWinControl = MainForm.BtnPlay");
    EXPECT_TRUE(UntranslatedTexts(shown).empty());

    // Going on closes it; the next exception shows again.
    shown->findChild<QPushButton*>("Button2")->click();
    // Deletions asked for with deleteLater wait for an event loop, which does not run here, so
    // they are delivered by hand. After this, shown may point to a deleted window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShowExceptionWindow(nullptr, std::runtime_error("third"));
    int visible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TExceptionForm*>(w); f && f->isVisible()) {
            ++visible;
            f->close();
        }
    EXPECT_EQ(visible, 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SupportDialogs, AnExceptionFromAnEventHandlerOpensTheWindow)
{
    QPushButton button;
    button.setObjectName("BtnSave");
    EXPECT_FALSE(DeliverGuarded(&button, []() -> bool { throw std::out_of_range("slot 100"); }));
    // An int is no std::exception, so the guard has to catch any type. The window for "slot 100"
    // is still open, which is why the count below stays at 1.
    EXPECT_FALSE(DeliverGuarded(&button, []() -> bool { throw 42; }));
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TExceptionForm*>(w); f && f->isVisible()) {
            ++shown;
            EXPECT_TRUE(f->findChild<QPlainTextEdit*>("ExceptionMemo")->toPlainText().contains("slot 100"));
            EXPECT_EQ(f->findChild<QLabel*>("SenderLabel")->text(), "TWinControl = BtnSave");
            f->close();
        }
    EXPECT_EQ(shown, 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Without an exception the handler's own result comes through.
    EXPECT_TRUE(DeliverGuarded(&button, [] { return true; }));
}

TEST(SupportDialogs, SelectMDIChildGivesTheChosenWindow)
{
    QMdiArea area;
    // Kept in the order of adding, which is also the order of the list's rows: row 1 is docs[1].
    std::vector<QMdiSubWindow*> docs;
    for (const char* title : {"a.wav", "b.mp3", "c.arv"}) {
        docs.push_back(area.addSubWindow(new QWidget));
        docs.back()->setWindowTitle(title);
    }
    TSelectMDIChildForm form(nullptr);
    form.Fill(area);
    auto* list = form.findChild<QListWidget*>("ListBox");
    auto* ok = form.findChild<QPushButton*>("BtnOk");
    ASSERT_EQ(list->count(), 3);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(form.GetSelected(), nullptr);
    list->item(1)->setSelected(true);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(list->item(1)->text(), "b.mp3");
    EXPECT_EQ(form.GetSelected(), docs[1]);

    // The refill comes from an empty area while docs[1] is selected; the old choice must not
    // survive it.
    form.Fill(QMdiArea());
    EXPECT_EQ(form.GetSelected(), nullptr);
    EXPECT_FALSE(ok->isEnabled());
}

TEST(SupportDialogs, HidingTwiceAndShowingOnceRestoresTheVisibleWindows)
{
    QWidget a, b, c;
    a.show();
    c.show();
    ShowAllWindows(false);
    // Finds all windows hidden already. If it noted the visible windows anew, the list would be
    // empty and a and c would not come back.
    ShowAllWindows(false);
    EXPECT_FALSE(AllWindowsShown());
    EXPECT_FALSE(a.isVisible() || b.isVisible() || c.isVisible());
    ShowAllWindows(true);
    EXPECT_TRUE(AllWindowsShown());
    EXPECT_TRUE(a.isVisible());
    // b was never shown, so showing all windows must leave it hidden.
    EXPECT_FALSE(b.isVisible());
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(a.testAttribute(Qt::WA_ShowWithoutActivating)) << "the quiet showing is not left behind";
}

}   // namespace
