// The frame every display window shares: where the tool-window mode puts it, the rectangle it
// remembers, when it is worth painting, and its close notification.
#include "displays/ArvFFTdisplay.h"

#include "DisplaySignals.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "support/Patience.h"
#include "support/SignalLoader.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the shared frame through a real spectrum window, with the configuration file as the
// second witness. Each window test sets the tool-window mode first and stores any rectangle or
// width it needs before building the form, because the form takes its size from them at
// construction. What a window wrote is read back only after that window is gone. The last test
// needs no window: it checks the loader read by itself.
constexpr const char* FrameSection = "FFTDisplay";

// A failed ASSERT leaves only this helper; the calling test carries on with whatever the file held
// before.
void StoreWindowRect(const TCfgRect& aRect)
{
    ASSERT_TRUE(WriteRectToFile(ConfigFileName(), FrameSection, "Window", aRect));
}

TEST(DisplayFrame, FloatingWindowsTakeTheirStoredRectangleUnlessItIsTiny)
{
    SetToolWindowsMode(1);
    struct TCase {
        TCfgRect Stored;
        QSize Size;
    };
    // Right and Bottom are inclusive, so 100 to 109 is 10 wide and 120 to 319 is 200 high. The
    // ignored rows fall back to 500 x 300.
    const TCase cases[] = {
        {{100, 120, 109, 400}, {500, 300}},   // 10 wide: ignored
        {{100, 120, 400, 129}, {500, 300}},   // 10 high: ignored
        {{100, 120, 399, 319}, {300, 200}},
    };
    for (const TCase& c : cases) {
        StoreWindowRect(c.Stored);
        TFFTDisplayForm form(nullptr);
        EXPECT_EQ(form.size(), c.Size);
        EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(form.Frame().Mode(), 1);
    }
}

TEST(DisplayFrame, AClosedFloatingWindowWritesItsRectangleButNotWhenMaximised)
{
    SetToolWindowsMode(1);
    // Inclusive edges make this 1 x 1, too small to be adopted, so the rectangle read at the end
    // must come from this window.
    StoreWindowRect({0, 0, 0, 0});
    {
        // On the heap and without a delete, because closing the window frees it.
        auto* form = new TFFTDisplayForm(nullptr);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, PatienceMs));
        form->setGeometry(40, 50, 320, 210);
        int notified = 0;
        QWidget* notifiedForm = nullptr;
        form->Frame().OnCloseNotify = [&](QWidget* aForm) {
            ++notified;
            notifiedForm = aForm;
        };
        // Turns null when the form is destroyed, so the wait below never touches a dead object.
        QPointer<QWidget> alive(form);
        form->close();
        // The notification has to arrive inside close() itself; the freeing may need the event
        // loop and is waited for.
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(notifiedForm, form);
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, PatienceMs)) << "a closed display is freed";
    }
    const TCfgRect written = ReadRectFromFile(ConfigFileName(), FrameSection, "Window");
    EXPECT_EQ(written.Right - written.Left + 1, 320);
    EXPECT_EQ(written.Bottom - written.Top + 1, 210);

    StoreWindowRect({10, 20, 300, 250});
    const TCfgRect stored = ReadRectFromFile(ConfigFileName(), FrameSection, "Window");
    {
        // On the stack, so it is left to go out of scope and not closed: a close would free it a
        // second time.
        TFFTDisplayForm form(nullptr);
        form.show();
        form.showMaximized();
        QTest::qWait(50);
        form.Frame().TrackRect();
    }
    const TCfgRect kept = ReadRectFromFile(ConfigFileName(), FrameSection, "Window");
    EXPECT_EQ(kept, stored) << "a maximised window writes nothing";
}

TEST(DisplayFrame, DockedWindowsKeepTheirWidthAndShowACloseButton)
{
    SetToolWindowsMode(0);
    ASSERT_TRUE(WriteIntToFile(ConfigFileName(), FrameSection, "DockWidth", 333));
    QWidget dock;
    dock.resize(800, 200);
    auto* form = new TFFTDisplayForm(&dock);
    EXPECT_EQ(form->width(), 333);
    // The height is fixed at 150, though the dock is 200 high.
    EXPECT_EQ(form->height(), 150);
    dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock, PatienceMs));
    auto* close = form->findChild<QWidget*>("BtnClose");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isVisible()) << "borderless: a close button of its own";
    // QRect::right() is the last column inside: in a form 333 wide it is 331 here, which leaves
    // column 332 free.
    EXPECT_EQ(close->geometry().right(), form->width() - 2);
    // A width other than the stored 333 shows that the file was written anew.
    form->resize(280, 150);
    form->Frame().TrackRect();
    QPointer<QWidget> alive(form);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, PatienceMs));
    EXPECT_EQ(ReadIntFromFile(ConfigFileName(), FrameSection, "DockWidth", 0), 280);
}

TEST(DisplayFrame, AWindowOutOfSightIgnoresFeeds)
{
    SetToolWindowsMode(0);
    QWidget parent;
    parent.resize(300, 200);
    auto* form = new TFFTDisplayForm(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent, PatienceMs));
    // Samples that alternate in sign make a tone at half the rate, right beside bin 2047, the last
    // of a 4096-point spectrum.
    std::vector<TStereoSample> loud(4096, TStereoSample{0.5f, 0.5f});
    for (size_t i = 0; i < loud.size(); i += 2)
        loud[i] = {-0.5f, -0.5f};
    // Moved wholly outside its parent, nothing of its paint box is on screen.
    form->move(1000, 1000);
    form->FeedFromBuffer(loud.data(), int64_t(loud.size()), true);
    // Exactly zero means the feed was dropped before any analysis.
    EXPECT_EQ(form->Engine().Spectrum(0, 2047), 0.0f);
    form->move(0, 0);
    form->FeedFromBuffer(loud.data(), int64_t(loud.size()), true);
    EXPECT_GT(form->Engine().Spectrum(0, 2047), 0.0f) << "in sight again, it analyses";
}

TEST(DisplayFrame, ALoaderFeedNearTheEndIsPaddedAndLeavesTheLoaderWhereItWas)
{
    // The right channel carries index / 1000, so each frame tells where it was read from.
    TSignalLoader loader(1000, 44100, [](int64_t aIndex) { return TStereoSample{0.5f, float(aIndex) / 1000}; });
    loader.SetPosition(123);
    // The nines must all be overwritten: frames 950 to 999 fill the first 50 places and silence
    // the rest.
    std::vector<TStereoSample> frames(100, TStereoSample{9, 9});
    ReadLoaderFrames(loader, 950, frames);
    EXPECT_EQ(loader.GetPosition(), 123) << "the loader that plays is not disturbed";
    EXPECT_FLOAT_EQ(frames[0].Right, 0.95f);
    EXPECT_FLOAT_EQ(frames[49].Right, 0.999f);
    for (size_t i = 50; i < frames.size(); ++i)
        ASSERT_EQ(frames[i].Left, 0.0f) << "past the end: silence, at " << i;
}

}   // namespace
