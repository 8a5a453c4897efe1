/*
 * Checks that a label whose text changes often does not disturb the layout of the window around
 * it. The fixture builds and shows the window, lets the first layout settle and clears the
 * counter; the test then sets texts and reads how many layout requests reached the window.
 * Requests are posted events, so they have to be delivered before the count means anything.
 */
#include "controls/LabelPlace.h"

#include "support/Patience.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A window laid out as the transport bar is: a label in its place beside a stretching neighbour.
// It counts the requests to lay itself out again.
class TLayoutCounter : public QWidget {
public:
    int Requests = 0;

protected:
    bool event(QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::LayoutRequest)
            ++Requests;
        return QWidget::event(aEvent);
    }
};

struct LabelPlaceFixture : testing::Test {
    LabelPlaceFixture()
    {
        auto* bar = new QHBoxLayout(&window);
        label->setFrameShape(QFrame::Panel);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance("00:00.000") + 12);
        label->setAlignment(Qt::AlignCenter);
        label->setText("00:00.000");
        // Stretch 1 gives the spare width to this neighbour, so the place is not widened by it.
        bar->addWidget(new QWidget(&window), 1);
        place = new TLabelPlace(&window, label);
        bar->addWidget(place);
        window.resize(400, 40);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Delivers the requests raised by building and showing the window, which would otherwise
        // be counted against the test.
        QApplication::sendPostedEvents();
        window.Requests = 0;
    }
    TLayoutCounter window;
    // Its parent is window, which must therefore be declared first.
    QLabel* label = new QLabel(&window);
    TLabelPlace* place = nullptr;
};

TEST_F(LabelPlaceFixture, TextOfTheSameSizeLeavesTheWindowsLayoutAloneAndAWiderOneWidensThePlace)
{
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->geometry(), place->rect()) << "the label fills its place";
    const int width = place->width();
    for (const char* text : {"00:00.020", "00:00.040", "00:01.060", "00:02.080"}) {
        label->setText(text);
        // Delivers the request, if this text raised one, before the count is read.
        QApplication::sendPostedEvents();
    }
    EXPECT_EQ(window.Requests, 0) << "a new time of the same length";
    EXPECT_EQ(place->width(), width);

    const QString wide = "1234:56:78.900 and a great deal more";
    label->setText(wide);
    EXPECT_TRUE(QTest::qWaitFor([&] { return place->width() > width; }, PatienceMs))
        << "the place widens for a text that needs it";
    EXPECT_GT(window.Requests, 0);
    EXPECT_EQ(label->geometry(), place->rect()) << "and the label widens with it";
    EXPECT_EQ(label->text(), wide);
}

}   // namespace
