#include "trackprocessor/ArvTrackProcessorOptions.h"

#include "controls/VclxSpinEdit.h"
#include "controls/VclxSpinEditDouble.h"
#include "effects/loudness/ArvLoudnessCfgDlg.h"
#include "effects/loudness/ArvLoudnessCfgDlgFull.h"
#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvCfg.h"
#include "help/HtmlHelpContext.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"
#include "trackprocessor/ArvTrackProcessorSelectFilter.h"
#include "trackprocessor/ArvTrackProcessorSortFiles.h"
#include "trackprocessor/FakeTrackProcessorHost.h"
#include "trackprocessor/PickFilterWhenAsked.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const bool optionsKeys =
    RegisterTxrKeys("arvtrackprocessor.txr",
                    {"ScaleMean", "ScalePeak", "ScaleHuman", "ScaleLevel", "ScaleSyncLR", "MaintainStereoRatio",
                     "ScaleStereo", "ClippingProtection", "Error", "ErrFilterAlreadyInList"});
// The page with a stand-in wizard of its own, as one window.
struct TTpOptionsPageWindow : QWidget {
    TFakeTrackProcessorHost Host;
    TTrackProcessorOptionsPage Page{Host, this};
};
const bool optionsPage =
    RegisterTxrWindow("TTrackProcessorOptionsPage", [] { return std::make_unique<TTpOptionsPageWindow>(); });

// A check box is clicked on its box, wherever the layout stretched it.

void ClickRow(QListWidget* aList, int aRow)
{
    QTest::mouseClick(aList->viewport(), Qt::LeftButton, {}, aList->visualItemRect(aList->item(aRow)).center());
}

void Retype(TVclxSpinEdit* aEdit, const char* aText)
{
    QTest::keyClick(aEdit, Qt::Key_End);
    while (!aEdit->text().isEmpty())
        QTest::keyClick(aEdit, Qt::Key_Backspace);
    QTest::keyClicks(aEdit, aText);
}

QStringList Lines(const QListWidget* aList)
{
    QStringList lines;
    for (int i = 0; i < aList->count(); ++i)
        lines << aList->item(i)->text();
    return lines;
}

// The options page on the stand-in wizard, whose track list tells the page of every click on a
// track as the wizard does.
class TpOptionsPage : public testing::Test {
protected:
    void Open(int aTracks, bool aAllTracks)
    {
        host.Session.UseSameSettingsForAllTracks = aAllTracks;
        host.MakeTracks(aTracks);
        host.List->setCurrentRow(aTracks > 0 ? 0 : -1);
        page = std::make_unique<TTrackProcessorOptionsPage>(host, &host.Window());
        host.Window().layout()->addWidget(page.get());
        QObject::connect(host.List, &QListWidget::currentRowChanged, page.get(), [this](int aRow) {
            host.Current = aRow + 1;
            page->TrackSelected(host.Current);
        });
        host.Window().resize(900, 600);
        host.Window().show();
        page->PageShown();
    }
    void SelectTrack(int aNumber) { ClickRow(host.List, aNumber - 1); }
    const TTrackProcessorTrackOptions& Options(int aNumber) const { return host.TrackList.Track(aNumber)->Options; }
    TTrackProcessorChain& Chain(int aNumber) { return host.TrackList.Track(aNumber)->Filters; }

    TFakeTrackProcessorHost host;
    std::unique_ptr<TTrackProcessorOptionsPage> page;
};

TEST_F(TpOptionsPage, WithoutTracksOnlyTheHintShows)
{
    host.NextEnabled = true;
    Open(0, true);
    EXPECT_TRUE(page->lblNoTracksSelected->isVisible());
    EXPECT_FALSE(page->OptionsPanel->isVisible());
    EXPECT_FALSE(host.NextEnabled);
    EXPECT_FALSE(host.IsModified);
}

// The all-tracks box copies a changed option to every track, but a typed volume stays with the
// track it was typed for until the next option changes.
TEST_F(TpOptionsPage, AllTracksTakeOptionsButVolumesOnlyAtTheNextChange)
{
    Open(4, true);
    SelectTrack(3);
    ASSERT_EQ(host.GetCurrentTrack(), 3);
    ClickPageButton(page->cbUseFilters);
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(Options(i).UseFilters) << i;
    EXPECT_FALSE(page->FilterListPanel->isVisible());
    EXPECT_TRUE(host.IsModified);

    ClickPageButton(page->cbVolStart);
    ASSERT_TRUE(page->sedVolStart->isVisible());
    Retype(page->sedVolStart, "60");
    EXPECT_EQ(Options(3).StartVolume, 60);
    for (int i : {1, 2, 4})
        EXPECT_EQ(Options(i).StartVolume, 80) << i;

    ClickPageButton(page->cbVolFinal);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(Options(i).StartVolume, 60) << i;
        EXPECT_TRUE(Options(i).StartScale && Options(i).FinalScale) << i;
    }

    // Without the box a change stays with its track.
    ClickPageButton(page->cbOptionsToAllTracks);
    EXPECT_FALSE(host.Session.UseSameSettingsForAllTracks);
    SelectTrack(2);
    ClickPageButton(page->cbVolFinalSyncLR);
    EXPECT_TRUE(Options(2).FinalSync);
    EXPECT_FALSE(Options(2).FinalScale);
    EXPECT_TRUE(Options(3).FinalScale);
    EXPECT_FALSE(Options(3).FinalSync);
}

// Showing a track changes nothing of it, and each track shows its own kind of final scaling.
TEST_F(TpOptionsPage, SwitchingTracksShowsFinalAndSynchronisedScalingApart)
{
    Open(2, false);
    ClickPageButton(page->cbVolFinal);
    SelectTrack(2);
    ClickPageButton(page->cbVolFinalSyncLR);
    host.IsModified = false;
    const TTrackProcessorTrackOptions first = Options(1), second = Options(2);
    ASSERT_TRUE(first.FinalScale && !first.FinalSync);
    ASSERT_TRUE(second.FinalSync && !second.FinalScale);

    for (int round = 0; round < 2; ++round) {
        SelectTrack(1);
        EXPECT_TRUE(page->cbVolFinal->isChecked());
        EXPECT_FALSE(page->cbVolFinalSyncLR->isChecked());
        EXPECT_TRUE(page->sedVolFinal->isVisible());
        EXPECT_FALSE(page->VolumeScaleInfoLabel->text().contains(host.Texts().Text("ScaleSyncLR")));
        SelectTrack(2);
        EXPECT_FALSE(page->cbVolFinal->isChecked());
        EXPECT_TRUE(page->cbVolFinalSyncLR->isChecked());
        EXPECT_FALSE(page->sedVolFinal->isVisible());
        EXPECT_TRUE(page->BtnVolumeScaleConfig->isVisible());
        EXPECT_TRUE(page->VolumeScaleInfoLabel->text().contains(host.Texts().Text("ScaleSyncLR")));
    }
    EXPECT_EQ(Options(1), first);
    EXPECT_EQ(Options(2), second);
    EXPECT_FALSE(host.IsModified);

    // The two final boxes exclude each other on one track.
    ClickPageButton(page->cbVolFinal);
    EXPECT_TRUE(Options(2).FinalScale);
    EXPECT_FALSE(Options(2).FinalSync);
    EXPECT_FALSE(page->cbVolFinalSyncLR->isChecked());
}

// The volume dialog edits the final target of a track with final scaling and brings its choices back.
TEST_F(TpOptionsPage, VolumeDialogTakesBackItsChanges)
{
    Open(2, true);
    ClickPageButton(page->cbVolFinal);
    QCoreApplication::processEvents();   // the page lays itself out anew before the user goes on
    QRect dialogAt, button;
    int frame = 0;
    AnswerNextModal([&](QWidget* aW) {
        auto* dialog = qobject_cast<TArvLoudnessConfigDialogFull*>(aW);
        ASSERT_NE(dialog, nullptr);
        dialogAt = dialog->frameGeometry();
        frame = dialogAt.width() - dialog->width();
        button = QRect(page->BtnVolumeScaleConfig->mapToGlobal(QPoint(0, 0)), page->BtnVolumeScaleConfig->size());
        EXPECT_NEAR(dialog->sedVolume->Value(), 95.0, 0.01);
        ClickPageButton(dialog->rbSyncLR);
        ClickPageButton(dialog->cbClipProtection);
        QTest::mouseClick(dialog->BtnOk, Qt::LeftButton);
    });
    QTest::mouseClick(page->BtnVolumeScaleConfig, Qt::LeftButton);
    // Below or above the button, one edge in line with the button's (up to the window frame).
    EXPECT_TRUE(dialogAt.top() == button.bottom() + 1 || std::abs(dialogAt.bottom() + 1 - button.top()) <= frame);
    EXPECT_TRUE(dialogAt.left() == button.left() || std::abs(dialogAt.right() - button.right()) <= frame)
        << dialogAt.left() << ".." << dialogAt.right() << " " << button.left() << ".." << button.right();
    for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(Options(i).FinalSync) << i;
        EXPECT_FALSE(Options(i).FinalScale) << i;
        EXPECT_TRUE(Options(i).ClippingProtection) << i;
    }
    EXPECT_TRUE(page->cbVolFinalSyncLR->isChecked());
    EXPECT_FALSE(page->sedVolFinal->isVisible());
    EXPECT_TRUE(page->VolumeScaleInfoLabel->text().contains(host.Texts().Text("ClippingProtection")));
}

// An entry shows the filter's name, its profile in brackets and its repeat count; a profile the
// filter no longer has shows as none but stays; a count chosen goes to the same filter of the
// other tracks.
TEST_F(TpOptionsPage, EntryLineShowsNameProfileAndRepeatCount)
{
    host.MakeTracks(3);
    Chain(1)[0] = {"fiClickPop", "Soft", 2};
    Chain(2)[0] = {"fiClickPop", "Hard", 1};
    Chain(3)[0] = {"fiNotch", "", 1};
    Open(3, true);
    const QString name = QString::fromStdString(FilterNameFromId("fiClickPop"));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(page->lboxFilters->item(0)->text(), name + " [Soft](2)");

    ClickRow(page->lboxFilters, 0);
    EXPECT_EQ(page->coboxFilterUserProfile->currentText(), "---");
    EXPECT_EQ(page->coBoxFilterNumTimes->currentText(), "2 x");
    EXPECT_EQ(Chain(1)[0].UserProfile, "Soft");

    QTest::keyClick(page->coBoxFilterNumTimes, Qt::Key_Down);
    EXPECT_EQ(page->lboxFilters->item(0)->text(), name + " [Soft](3)");
    EXPECT_EQ(Chain(1)[0].RepeatCount, 3);
    EXPECT_EQ(Chain(2)[0], (TTrackProcessorChainEntry{"fiClickPop", "Hard", 3}));
    EXPECT_EQ(Chain(3)[0].RepeatCount, 1);
}

// A preset is stored by its plain name and "---" stands for the filter's current settings.
TEST_F(TpOptionsPage, ProfileBoxStoresThePlainPresetName)
{
    Open(1, true);
    ClickRow(page->lboxFilters, 0);
    ASSERT_EQ(Chain(1)[0].FilterName, "fiClickPop");
    ASSERT_GT(page->coboxFilterUserProfile->count(), 1);
    EXPECT_EQ(page->coboxFilterUserProfile->itemText(0), "---");
    QTest::keyClick(page->coboxFilterUserProfile, Qt::Key_Down);
    const QString chosen = page->coboxFilterUserProfile->currentText();
    ASSERT_TRUE(chosen.startsWith("# ") && chosen.endsWith(" #")) << chosen.toStdString();
    const std::string plain = chosen.mid(2, chosen.size() - 4).trimmed().toStdString();
    EXPECT_EQ(Chain(1)[0].UserProfile, plain);
    EXPECT_TRUE(page->lboxFilters->item(0)->text().endsWith(QString::fromStdString(" [" + plain + "]")));
    ClickRow(page->lboxFilters, 1);
    ClickRow(page->lboxFilters, 0);
    EXPECT_EQ(page->coboxFilterUserProfile->currentText(), chosen);
    QTest::keyClick(page->coboxFilterUserProfile, Qt::Key_Home);
    EXPECT_TRUE(Chain(1)[0].UserProfile.empty());
}

// The settings button opens the entry's own filter window, also for an entry whose line carries
// a repeat count behind the name; OK there marks the session modified.
TEST_F(TpOptionsPage, SettingsButtonOpensTheEntrysFilter)
{
    host.MakeTracks(1);
    Chain(1)[0].RepeatCount = 2;
    Open(1, true);
    ClickRow(page->lboxFilters, 0);
    host.IsModified = false;
    QString section;
    AnswerNextModal([&](QWidget* aW) {
        auto* form = qobject_cast<TFilterForm*>(aW);
        ASSERT_NE(form, nullptr);
        section = QString::fromStdString(form->GetSectionName());
        auto* ok = form->findChild<QAbstractButton*>("CfgBtnOk");
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    QTest::mouseClick(page->BtnCfgFilter, Qt::LeftButton);
    EXPECT_EQ(section, QString::fromStdString(CreateFilterFormById(nullptr, "fiClickPop")->GetSectionName()));
    EXPECT_TRUE(host.IsModified);
    EXPECT_EQ(Chain(1)[0].RepeatCount, 2);
}

// Moving the second of three up exchanges it, repeat count and all, with the first; the keys of
// the list do the same and delete.
TEST_F(TpOptionsPage, MovingAndDeletingEntries)
{
    Open(2, true);
    ASSERT_EQ(Chain(1).size(), 3u);
    const TTrackProcessorChain original = Chain(1);
    ClickRow(page->lboxFilters, 1);
    QTest::keyClick(page->coBoxFilterNumTimes, Qt::Key_Down);
    ASSERT_EQ(Chain(1)[1].RepeatCount, 2);
    const QStringList before = Lines(page->lboxFilters);

    QTest::mouseClick(page->BtnUpFilter, Qt::LeftButton);
    EXPECT_EQ(Chain(1)[0].FilterName, original[1].FilterName);
    EXPECT_EQ(Chain(1)[0].RepeatCount, 2);
    EXPECT_EQ(Chain(1)[1], original[0]);
    EXPECT_EQ(Lines(page->lboxFilters), (QStringList{before[1], before[0], before[2]}));
    EXPECT_EQ(page->lboxFilters->currentRow(), 0);
    EXPECT_EQ(page->coBoxFilterNumTimes->currentText(), "2 x");
    EXPECT_EQ(Chain(2), Chain(1));

    QTest::keyClick(page->lboxFilters, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Lines(page->lboxFilters), before);
    EXPECT_EQ(page->lboxFilters->currentRow(), 1);
    QTest::mouseClick(page->BtnUpFilter, Qt::LeftButton);
    QTest::keyClick(page->lboxFilters, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);   // at the top: stays
    EXPECT_EQ(page->lboxFilters->currentRow(), 0);

    ClickRow(page->lboxFilters, 2);
    QTest::keyClick(page->lboxFilters, Qt::Key_Delete);
    EXPECT_EQ(Chain(1).size(), 2u);
    EXPECT_EQ(page->lboxFilters->currentRow(), 1);
    EXPECT_EQ(Chain(2).size(), 2u);
    QTest::mouseClick(page->BtnDelFilter, Qt::LeftButton);
    QTest::mouseClick(page->BtnDelFilter, Qt::LeftButton);
    EXPECT_TRUE(Chain(1).empty());
    EXPECT_FALSE(page->BtnDelFilter->isEnabled());
    EXPECT_FALSE(page->BtnUpFilter->isEnabled());
}

// A filter whose name begins with that of an entry asks once; No adds nothing, Yes adds it and
// is remembered for as long as the page lives.
TEST_F(TpOptionsPage, AddingAFilterAlreadyInTheChainAsksOnce)
{
    const std::string clicks = FilterNameFromId("fiClickPop");
    host.MakeTracks(1);
    Chain(1) = {{clicks.substr(0, 5), "", 1}};
    Open(1, true);
    const QString name = QString::fromStdString(clicks);

    PickFilterWhenAsked(name);
    const auto asked = AnswerMessageBoxes({QMessageBox::No});
    QTest::mouseClick(page->BtnAddFilter, Qt::LeftButton);
    const TTrackProcessorSelectFilterForm* form = page->SelectFilterForm();
    ASSERT_EQ(asked->size(), 1);
    EXPECT_TRUE(asked->at(0).startsWith(QString::fromStdString(clicks.substr(0, 5)) + "\n\n"));
    EXPECT_TRUE(asked->at(0).endsWith(host.Texts().Text("ErrFilterAlreadyInList")));
    EXPECT_EQ(Chain(1).size(), 1u);

    PickFilterWhenAsked(name);
    const auto again = AnswerMessageBoxes({QMessageBox::Yes});
    QTest::keyClick(page->lboxFilters, Qt::Key_Insert);
    EXPECT_EQ(again->size(), 1);
    ASSERT_EQ(Chain(1).size(), 2u);
    EXPECT_EQ(Chain(1)[1], (TTrackProcessorChainEntry{"fiClickPop", "", 1}));
    EXPECT_EQ(page->lboxFilters->currentRow(), 1);
    EXPECT_EQ(page->lboxFilters->item(1)->text(), name);

    PickFilterWhenAsked(name);
    QTest::mouseClick(page->BtnAddFilter, Qt::LeftButton);
    EXPECT_EQ(Chain(1).size(), 3u);
    EXPECT_EQ(page->SelectFilterForm(), form);
}

// The first number and the prefix name the tracks at once.
TEST_F(TpOptionsPage, NumberAndPrefixRenameTheList)
{
    Open(2, true);
    host.IsModified = false;
    Retype(page->sedTrackStartNr, "7");
    QTest::keyClick(page->edTrackPrefix, Qt::Key_End);
    QTest::keyClicks(page->edTrackPrefix, "x");
    EXPECT_EQ(host.Session.TrackStartNr, 7);
    EXPECT_EQ(host.Session.TrackPrefix, "trackx");
    EXPECT_EQ(host.List->item(0)->text().toStdString(), TrackListLine(host.Session, *host.TrackList.Track(1), 1));
    EXPECT_TRUE(host.IsModified);
    EXPECT_GT(host.BurnListMarks, 0);
}

// Tracks without a selected one (the wizard selects one as the page shows): the options of no
// track can be changed.
TEST_F(TpOptionsPage, WithoutASelectedTrackNoOptionCanChange)
{
    Open(2, true);
    host.Current = 0;
    page->TrackSelected(0);
    EXPECT_TRUE(page->OptionsPanel->isVisible());
    EXPECT_TRUE(page->cbOptionsToAllTracks->isEnabled());
    EXPECT_FALSE(page->cbUseFilters->isEnabled());
    EXPECT_FALSE(page->FilterListPanel->isEnabled());
    SelectTrack(2);
    EXPECT_TRUE(page->cbUseFilters->isEnabled());
}

TEST(TpOptionsPageFileMode, PrefixHidesWhenFilesAreOverwritten)
{
    for (const auto& [mode, shown] : {std::pair{0, true}, std::pair{1, false}}) {
        TFakeTrackProcessorHost fileHost;
        fileHost.Session.FileMode = true;
        fileHost.Session.TrackFileMode = mode;
        fileHost.MakeTracks(1);
        TTrackProcessorOptionsPage filePage(fileHost, &fileHost.Window());
        fileHost.Window().show();
        filePage.PageShown();
        EXPECT_EQ(filePage.edTrackPrefix->isVisible(), shown) << mode;
    }
}

// Help on the page and on the two windows finds its section of the track processor's page, in
// German and in English, and the section says something.
TEST(TpOptionsHelp, PageAndWindowsHaveTheirSections)
{
    TFakeTrackProcessorHost helpHost;
    const TTrackProcessorOptionsPage options(helpHost, nullptr);
    const TTrackProcessorSelectFilterForm select(nullptr);
    const TArvTrkProSortFiles order(nullptr, {});
    const std::vector<std::pair<QString, std::string>> keys{{"WavEditor." + options.objectName(), "params"},
                                                            {select.objectName(), "selectfilter"},
                                                            {order.objectName(), "fileorder"}};
    for (const char* folder : {"Help00/", "Help01/"}) {
        const QString base = QString::fromStdString(GetProgramFolder()) + folder;
        const THelpContextFiles context(base + "helpcontext.hcx", base + "no-user-file.hcx");
        const std::string html = ReadFileBytes((base + "trackprocessor.htm").toStdString());
        for (const auto& [key, anchor] : keys) {
            EXPECT_EQ(context.Page(key).toStdString(), "trackprocessor.htm#" + anchor) << folder << key.toStdString();
            const size_t at = html.find("<a name=\"" + anchor + "\"></a>");
            ASSERT_NE(at, std::string::npos) << folder << anchor;
            const size_t text = html.find("</h2>", at) + 5;
            EXPECT_EQ(html.compare(text, 4, "\n<p>"), 0) << folder << anchor;
        }
    }
}

}   // namespace
