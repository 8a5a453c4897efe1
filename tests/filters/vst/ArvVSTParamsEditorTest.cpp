/*
 * Exercises the parameter form against real LV2 effects and checks its rows, bars, labels and
 * size. The fixture opens an effect through the host, hands the form a plain pointer to it, and
 * builds the rows by calling the form's timer handler directly. Later timer handlers are called by
 * hand too, so the tests needn't wait for real time. Data is followed both ways: from the effect
 * into bars and labels, and from key presses back into the effect.
 */
#include "filters/vst/ArvVSTParamsEditor.h"

#include "controls/VclxHTrackBar.h"
#include "platform/Lv2Host.h"
#include "support/TxrCoverage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace {

const bool vSTParamsEditorWindow =
    RegisterTxrWindow("TArvVSTParamsEditorForm", [] { return std::make_unique<TArvVSTParamsEditorForm>(nullptr); });

constexpr const char* Limiter = "http://plugin.org.uk/swh-plugins/fastLookaheadLimiter";
constexpr const char* ThruZeroUri = "http://drobilla.net/plugins/mda/ThruZero";
constexpr const char* AmpUri = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* DcRemove = "http://plugin.org.uk/swh-plugins/dcRemove";

// A form with its rows built for an effect of Debian's plug-in packages (scripts/setup).
struct ParamsEditor : testing::Test {
    // Opens the effect and shows it in the list; false when it is not installed.
    bool Show(const char* aUri)
    {
        TLv2Host::TError err = TLv2Host::TError::None;
        effect = host.Open(aUri, 44100, err, why);
        if (!effect)
            return false;
        // The form must have its effect before the handler runs, since the rows are built from
        // that effect's parameters.
        form.SetPlugin(effect.get());
        form.InitTimerTimer();
        return true;
    }
    TVclxHTrackBar* Bar(int aIndex) const
    {
        return form.findChild<TVclxHTrackBar*>(QStringLiteral("parameter%1").arg(aIndex));
    }
    QString Value(int aIndex) const
    {
        // The placeholder text makes a missing label fail differently from a label that is empty.
        const auto* label = form.findChild<QLabel*>(QStringLiteral("lbu%1").arg(aIndex));
        return label ? label->text() : QStringLiteral("(no label)");
    }
    void ScanAllRows()
    {
        // One tick per parameter, enough for a scan that handles a single row at a time. With no
        // parameters this makes no call at all.
        for (int i = 0; i < effect->NumParams(); ++i)
            form.ScanChangesTimerTimer();
    }

    TLv2Host host;
    // Destruction runs in reverse order: the form goes first, while the effect it points to still
    // exists, and the host goes last.
    std::unique_ptr<TLv2Effect> effect;
    std::string why;
    TArvVSTParamsEditorForm form;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test body and not a helper.
#define SHOW_OR_SKIP(uri)                                                                                              \
    if (Show(uri)) {                                                                                                   \
    } else                                                                                                             \
        GTEST_SKIP() << (uri) << " cannot be opened (scripts/setup installs swh-lv2 and mda-lv2): " << why

TEST_F(ParamsEditor, ShowsOneRowPerControlPortWithItsNameValueAndPosition)
{
    SHOW_OR_SKIP(Limiter);
    EXPECT_EQ(form.height(), 3 * 18 + 2 * form.ScrollBox->frameWidth());   // all rows fit
    EXPECT_TRUE(Bar(2));
    EXPECT_FALSE(Bar(3));   // the meter and latency outputs have no row
    EXPECT_EQ(Bar(0)->Pos(), 50);
    EXPECT_EQ(Bar(1)->Pos(), 100);
    EXPECT_EQ(Bar(2)->Pos(), 25);
    EXPECT_EQ(Value(2), " 0.507 ");
    const auto labels = Bar(0)->parentWidget()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* l) { return l->text() == "  [0] Input gain (dB)"; }));
    EXPECT_EQ(Bar(0)->Min(), 0);
    EXPECT_EQ(Bar(0)->Max(), 100);
}

TEST_F(ParamsEditor, FollowsWhatTheEffectChangesByItself)
{
    SHOW_OR_SKIP(ThruZeroUri);
    // Bar positions are the parameter's 0..1 value times 100, so 0.5 gives 50 and 0.2 gives 20.
    ASSERT_TRUE(effect->SetProgram(3, why)) << why;   // "Phase Canceller": rate 0.5, depth 0.2
    ScanAllRows();
    EXPECT_EQ(Bar(0)->Pos(), 50);
    EXPECT_EQ(Value(0), " 0.500 ");
    EXPECT_EQ(Bar(1)->Pos(), 20);
    EXPECT_EQ(Value(1), " 0.200 ");
}

TEST_F(ParamsEditor, SendsTheUsersMovesAsOneChangeWhenTheDelayRunsOut)
{
    SHOW_OR_SKIP(Limiter);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(Bar(0), Qt::Key_Right);
    EXPECT_EQ(Bar(0)->Pos(), 53);
    EXPECT_TRUE(form.ChangeDelayTimer->isActive());
    EXPECT_EQ(form.ChangeDelayTimer->interval(), 200);
    ScanAllRows();   // a pending change is not scanned over
    EXPECT_EQ(Bar(0)->Pos(), 53);
    // The effect still holds the old value although the bar has moved to 53.
    EXPECT_FLOAT_EQ(*effect->GetParam(0), 0.5f);

    form.ChangeDelayTimerTimer();
    EXPECT_FALSE(form.ChangeDelayTimer->isActive());
    EXPECT_FLOAT_EQ(*effect->GetParam(0), 0.53f);
    ScanAllRows();
    // Position 53 is 0.53 of the range: -20 + 0.53 * 40 = 1.2.
    EXPECT_EQ(Value(0), " 1.20 ");   // 1.2 dB of -20..20
}

TEST_F(ParamsEditor, ValueOutsideTheRangeSitsAtTheEnd)
{
    SHOW_OR_SKIP(AmpUri);
    // A saved state may hold any number: the amplifier's range is -70..70 dB.
    const std::string state =
        std::regex_replace(effect->GetChunk(), std::regex("pset:value [-0-9.e]+"), "pset:value 90.0");
    ASSERT_TRUE(effect->SetChunk(state, why)) << why << "\n" << state;
    ScanAllRows();
    // Unclamped, 90 dB would be (90 + 70) / 140, or about 114. The bar stops at its end while the
    // label keeps the true value.
    EXPECT_EQ(Bar(0)->Pos(), 100);
    EXPECT_EQ(Value(0), " 90.0 ");
}

TEST_F(ParamsEditor, EffectWithoutParametersGivesAnEmptyListOfUnchangedHeight)
{
    // Taken before the effect is opened, because building rows may change the height.
    const int height = form.height();
    SHOW_OR_SKIP(DcRemove);
    EXPECT_EQ(form.height(), height);
    EXPECT_FALSE(Bar(0));
    // Called directly, because ScanAllRows would loop zero times here.
    form.ScanChangesTimerTimer();   // nothing to scan
}

TEST_F(ParamsEditor, KeepsItsWidth)
{
    const int width = form.width();
    form.show();
    form.resize(width + 100, form.height());
    // Lets Qt deliver the pending resize and layout events before the width is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.width(), width);
}

}   // namespace
