// A user puts a tremolo on a steady tone: a double click on the rack's vibrato row shows its
// window beside the rack, the big tremolo preset is chosen from its profile list with the mouse
// and kept with OK; the filter page then runs the vibrato and tremolo over the whole tone, whose
// level now swings, and Ctrl+Z takes it back. Sox makes the tone and reads it for the comparison.
#include "mainwindow/FilterPageJourney.h"

#include "controls/VclxButton.h"
#include "controls/VclxSpinEdit.h"
#include "controls/VclxToolBarButton.h"
#include "effects/rack/ArvMainEffects.h"
#include "effects/vibrato/ArvFilterVibratoTremolo.h"
#include "support/Patience.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int RackVibratoRow = 5;

// The quietest and the loudest RMS of the left channel's 10 ms stretches.
std::pair<double, double> TremoloLevelSpan(const TSamples& aSamples)
{
    constexpr size_t Frames = 441;
    double quietest = HUGE_VAL, loudest = 0;
    for (size_t at = 0; (at + Frames) * 2 <= aSamples.size(); at += Frames) {
        double sum = 0;
        for (size_t i = at; i < at + Frames; ++i)
            sum += double(aSamples[2 * i]) * aSamples[2 * i];
        const double rms = std::sqrt(sum / Frames);
        quietest = std::min(quietest, rms);
        loudest = std::max(loudest, rms);
    }
    return {quietest, loudest};
}

TEST_F(EditorJourney, ATremoloPresetFromTheRackWindowRunsAsAFilterAndIsUndone)
{
    ARV_SKIP_UNLESS_TOOLS("sox");
    const std::string tone = dir.File("tone.wav");
    Sox({"-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "float", tone, "synth", "2", "sine", "1000", "vol", "0.5"});
    TMainForm form;
    TWavEditor* editor = OpenWithF3(form, tone);
    ASSERT_NE(editor, nullptr) << "the file opens in an editor";
    const TWav& wav = *editor->Wav;
    const TSamples original = SoxSamples(tone);
    ASSERT_EQ(FirstDifference(DocumentSamples(wav), original), -1);

    // The rack from the Effects button; a double click on the vibrato row shows its window.
    Click(*form.findChild<TVclxToolBarButton*>("BtnEffects"));
    TEffectsForm* rack = form.EffectsRack();
    ASSERT_NE(rack, nullptr);
    QListWidget& rows = *rack->CheckListBox;
    QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {},
                       InWindow(*rows.viewport(), rows.visualItemRect(rows.item(RackVibratoRow)).center()));
    auto* vibrato = qobject_cast<TVibratoTremoloFilterForm*>(rack->EffectWindow(RackVibratoRow));
    ASSERT_NE(vibrato, nullptr) << "the vibrato is on";
    ASSERT_TRUE(QTest::qWaitFor([&] { return vibrato->isVisible(); }, PatienceMs)) << "its window shows itself";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vibrato->window(), PatienceMs));

    // The profile list opened at its arrow; the last preset is the big tremolo.
    QComboBox& profiles = *vibrato->findChild<QComboBox*>("coBoxUserCfg");
    const std::vector<std::string> names = vibrato->GetProfileNames(true);
    const int big = profiles.findText(QString::fromStdString(names.at(VibratoTremoloPresets.size() - 1)));
    ASSERT_GE(big, 0);
    Click(profiles, QPoint(profiles.width() - 6, profiles.height() / 2));
    QAbstractItemView& list = *profiles.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.isVisible(); }, PatienceMs)) << "the list opens";
    const QModelIndex entry = profiles.model()->index(big, 0);
    list.scrollTo(entry);
    Click(*list.viewport(), list.visualRect(entry).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isVisible(); }, PatienceMs));
    EXPECT_EQ(profiles.currentIndex(), big) << profiles.currentText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vibrato->cbTremolo->isChecked(); }, PatienceMs)) << "the preset loads";
    EXPECT_FALSE(vibrato->cbVibrato->isChecked());
    EXPECT_EQ(vibrato->sedTremoloDepth->Value(), 80);
    Click(*vibrato->BtnCfgOk);
    EXPECT_NE(rack->Rack().Effect(RackVibratoRow), nullptr) << "OK leaves the vibrato on";

    // The whole tone, the vibrato from the effects of the filter page.
    ASSERT_TRUE(ApplyToWholeDocument(form, *editor, 3, "fiVibratoTremolo")) << "the filter ran";

    const TSamples trembled = DocumentSamples(wav);
    EXPECT_NE(FirstDifference(trembled, original), -1) << "the tone has changed";
    const auto [before, beforeTop] = TremoloLevelSpan(original);
    EXPECT_GT(before, 0.95 * beforeTop) << "the tone was steady";
    const auto [quietest, loudest] = TremoloLevelSpan(trembled);
    EXPECT_LT(quietest, 0.4 * loudest) << "an 80 % tremolo swings the level";

    Key(form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(FirstDifference(DocumentSamples(wav), original), -1) << "Ctrl+Z takes the tremolo back";
}

}   // namespace
