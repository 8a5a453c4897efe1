#pragma once
// What the editor journeys share: the mouse and the keys sent to the main window's QWindow, so
// that Qt hands them to whatever is under the pointer or has the focus, and the frames of a
// document and of a file as sox reads them, to compare the two.
#include "controls/VclxToolBarButton.h"
#include "editor/WavEditor.h"
#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainFormFixture.h"
#include "samplestore/WavTmp.h"
#include "support/AlsaTestConfig.h"
#include "support/ModalAnswers.h"
#include "support/Patience.h"
#include "support/TestEnv.h"
#include "support/Tools.h"
#include "waveview/WavSubEditor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The part of a widget its parents leave in view: where the pointer can reach it.
inline QRect Visible(const QWidget& aWidget)
{
    QRect shown = aWidget.rect();
    for (const QWidget* parent = aWidget.parentWidget(); parent; parent = parent->parentWidget())
        shown &= QRect(aWidget.mapFrom(parent, QPoint(0, 0)), parent->size());
    return shown;
}

// A point of a widget in the coordinates of the top-level window it lies in.
inline QPoint InWindow(const QWidget& aWidget, QPoint aAt) { return aWidget.mapTo(aWidget.window(), aAt); }

inline void Click(const QWidget& aWidget, QPoint aAt, Qt::KeyboardModifiers aKeys = {})
{
    QTest::mouseClick(aWidget.window()->windowHandle(), Qt::LeftButton, aKeys, InWindow(aWidget, aAt));
}
inline void Click(const QWidget& aWidget) { Click(aWidget, aWidget.rect().center()); }

// The tool bar is wider than the window: its scroll bar is clicked right of the handle, a page at
// a time, until the whole button shows.
inline void ScrollIntoView(QScrollArea& aBar, const QWidget& aButton)
{
    QScrollBar& scroll = *aBar.horizontalScrollBar();
    for (int page = 0; Visible(aButton) != aButton.rect(); ++page) {
        ASSERT_LT(page, 20) << "the button comes into view";
        ASSERT_TRUE(scroll.isVisible()) << "the tool bar scrolls";
        QStyleOptionSlider handle;
        handle.initFrom(&scroll);
        handle.orientation = Qt::Horizontal;
        handle.minimum = scroll.minimum();
        handle.maximum = scroll.maximum();
        handle.sliderPosition = handle.sliderValue = scroll.value();
        handle.pageStep = scroll.pageStep();
        handle.singleStep = scroll.singleStep();
        const QRect right =
            scroll.style()->subControlRect(QStyle::CC_ScrollBar, &handle, QStyle::SC_ScrollBarAddPage, &scroll);
        ASSERT_FALSE(right.isEmpty()) << "there is more to the right";
        const int before = scroll.value();
        Click(scroll, right.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return scroll.value() != before; }, PatienceMs));
    }
}

inline void ClickTab(QTabWidget& aPages, QWidget* aPage)
{
    QTabBar& bar = *aPages.tabBar();
    Click(bar, bar.tabRect(aPages.indexOf(aPage)).center());
}

// The left button pressed at From, moved in steps to To and released there, as a hand drags.
inline void Drag(const QWidget& aWidget, QPoint aFrom, QPoint aTo)
{
    QWindow* window = aWidget.window()->windowHandle();
    QTest::mouseMove(window, InWindow(aWidget, aFrom));
    QTest::mousePress(window, Qt::LeftButton, {}, InWindow(aWidget, aFrom));
    constexpr int Steps = 8;
    for (int i = 1; i <= Steps; ++i)
        QTest::mouseMove(window, InWindow(aWidget, aFrom + (aTo - aFrom) * i / Steps));
    QTest::mouseRelease(window, Qt::LeftButton, {}, InWindow(aWidget, aTo));
}

inline void Key(TMainForm& aForm, Qt::Key aKey, Qt::KeyboardModifiers aKeys = {})
{
    // A window manager activates the window below one that is gone; the offscreen platform has
    // none, so a progress strip that flashed and vanished before its activation arrived leaves
    // no window active, and a key would reach nobody.
    if (!QGuiApplication::focusWindow()) {
        aForm.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
    }
    QTest::keyClick(aForm.windowHandle(), aKey, aKeys);
}

// The item at Index of a group of radio buttons clicked on its round button once it can be.
inline void ClickRadioItem(QGroupBox& aGroup, int aIndex)
{
    QRadioButton* item = aGroup.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).at(aIndex);
    ASSERT_TRUE(QTest::qWaitFor([item] { return item->isVisible() && item->isEnabled(); }, PatienceMs));
    Click(*item, QPoint(6, item->height() / 2));
    ASSERT_TRUE(item->isChecked()) << item->text().toStdString();
}

// Answers the next message box with Button once it is up and has the keys, as a person does; its
// text is added to Asked when one is given.
inline void AnswerWhenActive(QMessageBox::StandardButton aButton, std::shared_ptr<QStringList> aAsked = {})
{
    AnswerNextMessageBox([aButton, aAsked](QMessageBox* aBox) {
        EXPECT_TRUE(QTest::qWaitFor([aBox] { return QApplication::activeWindow() == aBox; }, PatienceMs));
        if (aAsked)
            aAsked->append(aBox->text());
        aBox->button(aButton)->click();
    });
}

// The first line soxi prints for Option about File.
inline std::string Soxi(const std::string& aOption, const std::string& aFile)
{
    const TToolResult read = RunTool("soxi", {aOption, aFile});
    EXPECT_EQ(read.ExitCode, 0) << read.Err;
    return read.Out.substr(0, read.Out.find('\n'));
}

// Interleaved left and right samples.
using TSamples = std::vector<float>;

inline TSamples DocumentSamples(const TWav& aWav)
{
    TSamples samples;
    samples.reserve(size_t(aWav.NumSamples) * 2);
    for (int64_t i = 0; i < aWav.NumSamples; ++i) {
        const TStereoSample frame = aWav.Store->GetFrame(i);
        samples.push_back(frame.Left);
        samples.push_back(frame.Right);
    }
    return samples;
}

// The samples of a stereo file as sox reads them, as 32-bit floats.
inline TSamples SoxSamples(const std::string& aFile)
{
    const std::string raw = aFile + ".f32";
    const TToolResult read = RunTool("sox", {aFile, "-t", "f32", raw});
    EXPECT_EQ(read.ExitCode, 0) << read.Err;
    const std::string bytes = ReadFileBytes(raw);
    TSamples samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Runs sox with Args, which end with the file it makes.
inline void Sox(const std::vector<std::string>& aArgs)
{
    const TToolResult made = RunTool("sox", aArgs);
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
}

// An absolute sox position in frames.
inline std::string At(int64_t aFrame) { return "=" + std::to_string(aFrame) + "s"; }

// The first place two sample lists part, for a message that says where; -1 when they are equal.
inline int64_t FirstDifference(const TSamples& aGot, const TSamples& aExpected, float aTolerance = 1e-6f)
{
    if (aGot.size() != aExpected.size())
        return int64_t(std::min(aGot.size(), aExpected.size()));
    for (size_t i = 0; i < aGot.size(); ++i)
        if (std::abs(aGot[i] - aExpected[i]) > aTolerance)
            return int64_t(i);
    return -1;
}

// The main window on a sound device that takes what it plays at once, started and in front.
class EditorJourney : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        alsa.Use(TAlsaTestConfig::DefaultDiscards());
        cfg.PlaybackDevice = -1;
        Save();
    }
    // F3, the file chosen in the Open dialog: the editor it opens in, null when none did.
    static TWavEditor* OpenWithF3(TMainForm& aForm, const std::string& aFile)
    {
        Start(aForm);
        aForm.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&aForm, PatienceMs));
        return OpenAnotherWithF3(aForm, aFile);
    }
    // A stereo 440 Hz tone of Seconds at 44,100 Hz made by sox, opened with F3: its editor, null
    // when none opened.
    TWavEditor* OpenTone(TMainForm& aForm, const char* aSeconds)
    {
        const std::string tone = dir.File("tone.wav");
        Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", aSeconds, "sine", "440", "gain", "-6"});
        return OpenWithF3(aForm, tone);
    }
    // The same in a main window that runs already.
    static TWavEditor* OpenAnotherWithF3(TMainForm& aForm, const std::string& aFile)
    {
        const auto opened = AnswerFileDialog("WavOpenDialog", aFile);
        Key(aForm, Qt::Key_F3);
        EXPECT_TRUE(opened->Offered);
        TWavEditor* editor = aForm.Documents().SlotEditor(aForm.Documents().Slots().Current);
        // A window too small to work in is maximised, as a user does.
        if (editor && !editor->isMaximized())
            Key(aForm, Qt::Key_F5);
        return editor;
    }
    // The speed page's record-speed sheet: 33 and 45 rpm chosen with the mouse, and the change
    // started and its question answered through its button; back when the change has ended.
    static void ChangeRecordSpeedFrom33To45(TWavEditor& aEditor)
    {
        const int64_t length = aEditor.Wav->NumSamples;
        ClickTab(*aEditor.ui.pgc, aEditor.ui.TabFmtSpeed);
        ASSERT_EQ(aEditor.ui.pgc->currentWidget(), aEditor.ui.TabFmtSpeed);
        Click(*aEditor.ui.BtnFmtVinyl);
        ASSERT_EQ(aEditor.ui.pgcSpeed->currentWidget(), aEditor.ui.tsFmtVinyl);
        ASSERT_NO_FATAL_FAILURE(ClickRadioItem(*aEditor.ui.rgSrcVinyl, 1));   // 33 rpm
        ASSERT_NO_FATAL_FAILURE(ClickRadioItem(*aEditor.ui.rgDesVinyl, 2));   // 45 rpm
        AnswerWhenActive(QMessageBox::Yes);
        Click(*aEditor.ui.BtnFmtSpeedStart);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return aEditor.Wav->NumSamples != length && aEditor.ui.BtnSelectAll->isEnabled(); }, PatienceMs))
            << "the conversion ends";
    }
    // Most of the document chosen with the mouse: a drag over the wave view from just after its
    // left edge to a little before its right one.
    static void DragOverMostOfTheWave(TWavEditor& aEditor)
    {
        QWidget& wave = *aEditor.WaveView().findChild<QWidget*>("LPaintBox");
        ASSERT_TRUE(QTest::qWaitFor([&] { return wave.isVisible() && wave.width() > 100; }, PatienceMs));
        const QRect shown = Visible(wave);
        Drag(wave, QPoint(shown.left() + 2, shown.center().y()), QPoint(shown.right() - 10, shown.center().y()));
    }
    // The editor's filter page through its tab, and there the effect of catalogue Id chosen with
    // a click on its row among the effects: the page, null when it or the row did not come.
    static TDlgFilter* ChooseEffectOnFilterPage(TWavEditor& aEditor, const char* aId)
    {
        ClickTab(*aEditor.ui.pgc, aEditor.ui.TabFilter);
        TDlgFilter* page = aEditor.FilterDialog();
        if (!page || !QTest::qWaitFor([&] { return page->isVisible(); })) {
            ADD_FAILURE() << "the catalogue shows over a selection";
            return nullptr;
        }
        Click(*page->CategoryButtons[3]);   // the effects
        QListWidget& list = *page->lBoxFilter;
        const QList<QListWidgetItem*> found =
            list.findItems(QString::fromStdString(FilterNameFromId(aId)), Qt::MatchExactly);
        if (found.size() != 1) {
            ADD_FAILURE() << "no single row of " << aId;
            return nullptr;
        }
        list.scrollToItem(found.front());
        Click(*list.viewport(), list.visualItemRect(found.front()).center());
        EXPECT_NE(page->SelectedForm(), nullptr);
        return page;
    }
    TAlsaTestConfig alsa;
};
