/*
 * Checks the recorder pages of the settings against the settings copy they edit. Filled builds a
 * page on cfg and fills it, which also corrects stored values it cannot show; from then on each
 * control writes straight into cfg, where the tests read the result without any OK. A table covers
 * the single controls, and the tests after it cover the rules that tie controls together, the
 * three filter slots with their set-up windows, and the codec plug-ins. Settings and registered
 * effects have to be in place before Filled, and a second Filled replaces the page, so references
 * to the earlier one end there.
 */
#include "setup/SetupRecorderPages.h"

#include "audiofiles/ArvPluginManager.h"
#include "controls/TxtRscAdapter.h"
#include "controls/VclxSpinEdit.h"
#include "filters/catalogue/ArvFilter.h"
#include "foundation/ArvCfgRecord.h"
#include "setup/SetupAudioValues.h"
#include "setup/SetupPageFixture.h"
#include "support/ModalAnswers.h"
#include "support/StandInEffect.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const bool setupRecorderPagesWindow = RegisterFilledPage<TSetupRecorderPages>("TSetupRecorderPages");
// This text appears in a message box and not on the filled page, so the window registered above
// does not cover it and its key is registered separately.
const bool setupRecorderPagesKeys = RegisterTxrKeys("arvsetup.txr", {"ErrNoAudioPluginFound"});

// Looked up from the id, so the tests compare with the name the program itself shows and not with
// a spelled-out one.
QString LimiterName() { return QString::fromStdString(FilterNameFromId("fiLimiter")); }

using RecorderPages = TSetupPageTest<TSetupRecorderPages>;

// Each control writes its setting into the copy.
struct ControlCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* Name;
    std::function<void(TCfg&)> Stored;   // the copy before the pages fill
    std::function<void(QWidget&)> Use;
    std::function<bool(const TCfg&)> Holds;
};
class RecorderControl : public RecorderPages, public testing::WithParamInterface<ControlCase> {};

// Runs one row of the table: prepare the copy, fill the page, use one control, then ask the row
// whether the copy holds the expected values. The page works on cfg itself, so nothing has to be
// saved in between.
TEST_P(RecorderControl, WritesItsSettingIntoTheCopy)
{
    // Rows that start from the default settings have no function here, and calling an empty
    // std::function would throw.
    if (GetParam().Stored)
        GetParam().Stored(cfg);
    TSetupRecorderPages& page = Filled();
    GetParam().Use(page);
    EXPECT_TRUE(GetParam().Holds(cfg));
}

// UseControl decides by the type of the control: a combo box gets the item, a line edit gets the
// text, and anything else is cast to a button and clicked. A name that is not found fails the test
// but returns from UseControl alone, so the row's check still runs.
void Click(QWidget& aPage, const char* aName) { UseControl(aPage, aName); }
void Type(QWidget& aPage, const char* aName, const char* aText) { UseControl(aPage, aName, 0, aText); }
void Choose(QWidget& aPage, const char* aName, int aItem) { UseControl(aPage, aName, aItem); }

// A click on a check box toggles it, so the expected value follows from the default: one click
// turns WaveFormDisplay off but EnumFiles on. Rows for which the default would prove nothing set
// another start value first, as Riff does with type 3. Some rows expect a second setting to
// follow: SplitFiles also turns numbering on, and the automatic stop also sets Stop. The split
// time is stored in seconds, so 12:30 becomes 12 * 60 + 30 = 750.
INSTANTIATE_TEST_SUITE_P(
    Table, RecorderControl,
    testing::Values(
        ControlCase{"Frequency", nullptr, [](QWidget& p) { Choose(p, "cbxFrequency", 9); },
                    [](const TCfg& c) { return c.Frequency == 96000; }},
        ControlCase{"Resolution", nullptr, [](QWidget& p) { Choose(p, "cbxResolution", 2); },
                    [](const TCfg& c) { return c.Bits == 24; }},
        ControlCase{"Mono", nullptr, [](QWidget& p) { Choose(p, "cbxSound", 0); },
                    [](const TCfg& c) { return !c.Stereo; }},
        ControlCase{"EditorOnly", nullptr, [](QWidget& p) { Click(p, "rgFileFormat0"); },
                    [](const TCfg& c) { return c.FileType == 0 && c.FileFormat == 1; }},
        ControlCase{"Mp3", nullptr, [](QWidget& p) { Click(p, "rgFileFormat2"); },
                    [](const TCfg& c) { return c.FileType == 3 && c.FileFormat == 85; }},
        ControlCase{"Zod", nullptr, [](QWidget& p) { Click(p, "rgFileFormat3"); },
                    [](const TCfg& c) { return c.FileType == 2 && c.FileFormat == 3; }},
        ControlCase{"Adpcm", nullptr, [](QWidget& p) { Click(p, "rgFileFormat4"); },
                    [](const TCfg& c) { return c.FileType == 2 && c.FileFormat == 2; }},
        ControlCase{"OwnPcm", nullptr, [](QWidget& p) { Click(p, "rgFileFormat5"); },
                    [](const TCfg& c) { return c.FileType == 2 && c.FileFormat == 1; }},
        ControlCase{"Riff", [](TCfg& c) { c.FileType = 3; }, [](QWidget& p) { Click(p, "rgFileFormat1"); },
                    [](const TCfg& c) { return c.FileType == 1 && c.FileFormat == 1; }},
        ControlCase{"CdStandard",
                    [](TCfg& c) {
                        // All four values start away from the CD standard, so the button has to
                        // change each of them for the row to pass.
                        c.Frequency = 8000;
                        c.Bits = 8;
                        c.Stereo = false;
                        c.FileType = 3;
                    },
                    [](QWidget& p) { Click(p, "BtnAudioCDROMStandard"); },
                    [](const TCfg& c) { return c.Frequency == 44100 && c.Bits == 16 && c.Stereo && c.FileType == 1; }},
        ControlCase{"NoStop", [](TCfg& c) { c.Stop = true; }, [](QWidget& p) { Click(p, "rbRecNoStop"); },
                    [](const TCfg& c) { return !c.Stop && !c.AutoStop; }},
        ControlCase{"StopAfter", nullptr, [](QWidget& p) { Click(p, "rbRecStopAfter"); },
                    [](const TCfg& c) { return c.Stop && !c.AutoStop; }},
        ControlCase{"AutoStop", nullptr, [](QWidget& p) { Click(p, "rbRecStopAuto"); },
                    [](const TCfg& c) { return c.Stop && c.AutoStop; }},
        ControlCase{"StopMinutes", nullptr, [](QWidget& p) { Type(p, "sedRecStopAfter", "120"); },
                    [](const TCfg& c) { return c.StopTime == 120; }},
        ControlCase{"AutoStopLevel", nullptr, [](QWidget& p) { Type(p, "sedRecAutoStopDB", "-40"); },
                    [](const TCfg& c) { return c.AutoStopLevel == -40; }},
        ControlCase{"AutoStopSeconds", nullptr, [](QWidget& p) { Type(p, "sedRecAutoStopSeconds", "45"); },
                    [](const TCfg& c) { return c.AutoStopTime == 45; }},
        ControlCase{"ShutDown", [](TCfg& c) { c.Stop = true; }, [](QWidget& p) { Click(p, "cbShutdownAfterRecord"); },
                    [](const TCfg& c) { return c.AutoShutDown; }},
        ControlCase{"PlaybackLoop", nullptr, [](QWidget& p) { Click(p, "cbPlaybackLoopRecord"); },
                    [](const TCfg& c) { return c.RecorderPlaybackLoop; }},
        ControlCase{"WaveForm", nullptr, [](QWidget& p) { Click(p, "cbRecWaveFormDisplay"); },
                    [](const TCfg& c) { return !c.WaveFormDisplay; }},
        ControlCase{"StartDialog", nullptr, [](QWidget& p) { Click(p, "cbRecStartDialog"); },
                    [](const TCfg& c) { return !c.EnterFileName; }},
        ControlCase{"QueryRecord", nullptr, [](QWidget& p) { Click(p, "cbQueryRecord"); },
                    [](const TCfg& c) { return !c.QueryRecord; }},
        ControlCase{"EnumFiles", nullptr, [](QWidget& p) { Click(p, "cbEnumFiles"); },
                    [](const TCfg& c) { return c.EnumFiles; }},
        ControlCase{"SplitFiles", nullptr, [](QWidget& p) { Click(p, "cbSplitFiles"); },
                    [](const TCfg& c) { return c.SplitFiles && c.EnumFiles; }},
        ControlCase{"SplitTime", nullptr, [](QWidget& p) { Type(p, "edSplitTime", "12:30"); },
                    [](const TCfg& c) { return c.SplitFileSeconds == 750; }},
        ControlCase{"Extensible", nullptr, [](QWidget& p) { Click(p, "cbUseExtensibleFormat"); },
                    [](const TCfg& c) { return !c.ExtensibleFormat; }},
        ControlCase{"EnterFileName", nullptr, [](QWidget& p) { Click(p, "cbEnterFileName"); },
                    [](const TCfg& c) { return !c.EnterFileName; }},
        ControlCase{"FilterSlotBuiltIn", nullptr,
                    [](QWidget& p) {
                        // The row of a built-in filter depends on how many live plug-ins come
                        // before it, so it is found by its text. That needs the page's own type,
                        // not the plain widget.
                        auto& pages = static_cast<TSetupRecorderPages&>(p);
                        // The control names count the slots from 1, the arrays from 0: the list
                        // ending in 2 belongs to index 1 and writes c.Filter[1].
                        Choose(p, "cbxAudioRecorderFilter2", pages.cbxAudioRecorderFilter[1]->findText(LimiterName()));
                    },
                    [](const TCfg& c) { return c.Filter[1] == "fiLimiter" && c.Filter[0].empty(); }},
        ControlCase{"FilterSlotEmptied", [](TCfg& c) { c.Filter[2] = "fiLimiter"; },
                    [](QWidget& p) { Choose(p, "cbxAudioRecorderFilter3", 0); },
                    [](const TCfg& c) { return c.Filter[2].empty(); }}),
    [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A stored value the pages cannot show is shown as the nearest they can, and the copy holds that.
TEST_F(RecorderPages, StoredValuesOutOfRangeAreHeldAsShown)
{
    // Frequency and resolution fall back to an entry of their lists, 12345 to 44100 and 12 to 16.
    // The numbers are brought to the limit they pass: 5000 minutes to 999, level 0 to -10, 5
    // seconds to 10 and a split time of -5 to 0. Filling alone does this; no control is touched.
    cfg.Frequency = 12345;
    cfg.Bits = 12;
    cfg.StopTime = 5000;
    cfg.AutoStopLevel = 0;
    cfg.AutoStopTime = 5;
    // These two contradict each other. The automatic stop wins, and Stop is set to match it.
    cfg.Stop = false;
    cfg.AutoStop = true;
    cfg.SplitFileSeconds = -5;
    TSetupRecorderPages& page = Filled();
    EXPECT_EQ(page.cbxFrequency->currentText(), "44100 Hz");
    EXPECT_EQ(cfg.Frequency, 44100);
    EXPECT_EQ(page.cbxResolution->currentText(), "16 Bit");
    EXPECT_EQ(cfg.Bits, 16);
    EXPECT_EQ(page.sedRecStopAfter->text(), "999");
    EXPECT_EQ(cfg.StopTime, 999);
    EXPECT_EQ(cfg.AutoStopLevel, -10);
    EXPECT_EQ(cfg.AutoStopTime, 10);
    EXPECT_TRUE(page.rbRecStopAuto->isChecked());
    EXPECT_TRUE(cfg.Stop) << "automatic stopping is a way of stopping";
    EXPECT_EQ(page.edSplitTime->text(), "00:00");
    EXPECT_EQ(cfg.SplitFileSeconds, 0);
}

TEST_F(RecorderPages, AnUnknownFileTypeIsTheEditorUnlessFilesAreNumbered)
{
    // No file kind on the page stands for this type, so filling has to pick one. Numbering
    // decides: without it the editor is taken, with it a RIFF file, because numbering makes no
    // sense without a file.
    cfg.FileType = 4;
    cfg.EnumFiles = false;
    TSetupRecorderPages& unnumbered = Filled();
    EXPECT_TRUE(unnumbered.FileFormatItems[0]->isChecked());
    EXPECT_EQ(cfg.FileType, 0);
    EXPECT_EQ(cfg.FileFormat, 1);
    EXPECT_FALSE(unnumbered.cbEnumFiles->isEnabled());

    // The first filling has replaced the type with 0, so the unknown one is stored again before
    // the next page is made.
    cfg.FileType = 4;
    cfg.EnumFiles = true;
    // Filled destroys the page before it, so the reference named unnumbered must not be used from
    // here on.
    TSetupRecorderPages& numbered = Filled();
    EXPECT_TRUE(numbered.FileFormatItems[1]->isChecked());
    EXPECT_TRUE(numbered.cbEnumFiles->isChecked());
    EXPECT_EQ(cfg.FileType, 1);
    EXPECT_TRUE(cfg.EnumFiles);
}

TEST_F(RecorderPages, SixteenBitFilesShowSixteenBitsAndKeepTheStoredResolution)
{
    cfg.Bits = 24;
    TSetupRecorderPages& page = Filled();
    // MP3 shows 16 bits in a locked list, but that is display alone: the 24 stays in the copy, and
    // going back to RIFF brings it out again. If showing 16 also stored it, trying out a file kind
    // would lose the user's resolution.
    page.FileFormatItems[rfMP3]->click();
    EXPECT_EQ(page.cbxResolution->currentText(), "16 Bit");
    EXPECT_FALSE(page.cbxResolution->isEnabled());
    EXPECT_EQ(cfg.Bits, 24);
    page.FileFormatItems[rfWavRiff]->click();
    EXPECT_EQ(page.cbxResolution->currentText(), "24 Bit");
    EXPECT_TRUE(page.cbxResolution->isEnabled());
}

TEST_F(RecorderPages, SplittingNeedsNumberingAndNumberingNeedsAFile)
{
    TSetupRecorderPages& page = Filled();
    // Splitting turns numbering on with it, since the parts need different names; turning
    // numbering off below takes splitting away again and hides its panel.
    page.cbSplitFiles->click();
    EXPECT_TRUE(page.cbEnumFiles->isChecked());
    EXPECT_TRUE(cfg.EnumFiles);
    EXPECT_FALSE(page.SplitFilesPanel->isHidden());
    page.cbEnumFiles->click();
    EXPECT_FALSE(page.cbSplitFiles->isChecked());
    EXPECT_FALSE(cfg.SplitFiles);
    EXPECT_TRUE(page.SplitFilesPanel->isHidden());

    // Turns both settings on again, so that the editor has something to clear. Without this click
    // the two checks for false would already hold.
    page.cbSplitFiles->click();
    page.FileFormatItems[rfEditorBuffer]->click();
    EXPECT_FALSE(cfg.EnumFiles);
    EXPECT_FALSE(cfg.SplitFiles);
    EXPECT_FALSE(page.cbEnumFiles->isEnabled());
    EXPECT_FALSE(page.cbSplitFiles->isEnabled());
}

TEST_F(RecorderPages, AnInvalidSplitTimeKeepsTheStoredOneAndIsTheInvalidField)
{
    // Stored in seconds: 2700 / 60 = 45, shown as 45:00.
    cfg.SplitFileSeconds = 2700;
    cfg.SplitFiles = true;
    TSetupRecorderPages& page = Filled();
    EXPECT_EQ(page.edSplitTime->text(), "45:00");
    EXPECT_EQ(page.InvalidField(), nullptr);
    // Seconds above 59, a missing colon, a time of zero and an empty text are each refused. The
    // copy keeps its last good value, while InvalidField names the edit so that the bad text can
    // be pointed out.
    for (const char* invalid : {"7:60", "745", "00:00", ""}) {
        page.edSplitTime->setText(QString::fromLatin1(invalid));
        EXPECT_EQ(cfg.SplitFileSeconds, 2700) << invalid;
        EXPECT_EQ(page.InvalidField(), page.edSplitTime) << invalid;
    }
    // The edit still holds the empty text here. The first click turns splitting off, which makes
    // the field irrelevant; the next one turns it on again for the last case.
    page.cbSplitFiles->click();
    EXPECT_EQ(page.InvalidField(), nullptr) << "without splitting the time does not matter";
    page.cbSplitFiles->click();
    // One digit is enough for the seconds: 7 * 60 + 5 = 425.
    page.edSplitTime->setText(QStringLiteral("7:5"));
    EXPECT_EQ(cfg.SplitFileSeconds, 425);
    EXPECT_EQ(page.InvalidField(), nullptr);
}

TEST_F(RecorderPages, TheTwoFileNameBoxesShareTheSettingButNotTheirState)
{
    cfg.EnterFileName = true;
    TSetupRecorderPages& page = Filled();
    EXPECT_TRUE(page.cbRecStartDialog->isChecked());
    EXPECT_TRUE(page.cbEnterFileName->isChecked());
    // The click writes the shared setting but leaves the other box as it was, so for a while the
    // two differ on screen. The setting has the value of the box used last.
    page.cbEnterFileName->click();
    EXPECT_FALSE(cfg.EnterFileName);
    EXPECT_TRUE(page.cbRecStartDialog->isChecked()) << "shown again only when the dialog fills";
    // Fills the same page again, unlike Filled, which would make a new one and hide whether an
    // existing page catches up.
    page.Fill();
    EXPECT_FALSE(page.cbRecStartDialog->isChecked());
}

// The effects' filters run once an effect registers its live window (a stand-in reverb, the
// stereo expander and vibrato/tremolo here); those without one say why they cannot.
TEST_F(RecorderPages, FilterSlotsOfferTheLivePluginsAndTheEightBuiltInFilters)
{
    // The live plug-ins found beside the program differ between machines, so the expected rows are
    // worked out from this list and not written down.
    std::vector<std::string> paths, names;
    GetRealTimePlugins(paths, names, true);
    // Registered before the page is filled, because filling decides which rows can be chosen.
    const TStandInRegistration reverb("fiReverb");
    // Held until the end of the test, so the three stay registered without a live window while the
    // rows are checked.
    std::vector<std::unique_ptr<TStandInRegistration>> unbuilt;
    for (const char* id : {"fiEqu", "fiEcho", "fiDynamic"})
        unbuilt.push_back(std::make_unique<TStandInRegistration>(id, false));
    TSetupRecorderPages& page = Filled();
    const TTxtRscAdapter filterTexts(nullptr, "arvfilter.txr");
    // In the order of the rows, each with whether it can be chosen; the loop below matches them by
    // position, so a new built-in filter has to be entered at its place.
    const std::vector<std::pair<const char*, bool>> builtIn = {
        {"fiEqu", false},           {"fiReverb", true},   {"fiEcho", false},   {"fiStereoExpander", true},
        {"fiVibratoTremolo", true}, {"fiDynamic", false}, {"fiLimiter", true}, {"fiFFTDNR", true}};
    for (QComboBox* list : page.cbxAudioRecorderFilter) {
        // The empty choice, the live plug-ins, then the built-in filters: with two plug-ins this
        // makes 1 + 2 + 8 = 11 rows, and the first built-in one is row 1 + 2 + 0 = 3.
        ASSERT_EQ(list->count(), int(1 + names.size() + builtIn.size()));
        EXPECT_EQ(list->itemText(0), "---");
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(list->itemText(int(1 + i)).toStdString(), names[i]);
        // A combo box that is given no other model uses a QStandardItemModel, whose items tell
        // whether a single row is enabled.
        const auto* model = static_cast<QStandardItemModel*>(list->model());
        for (size_t i = 0; i < builtIn.size(); ++i) {
            const int row = int(1 + names.size() + i);
            const auto [id, runs] = builtIn[i];
            EXPECT_EQ(list->itemText(row), filterTexts.Text(id)) << id;
            EXPECT_EQ(model->item(row)->isEnabled(), runs) << id;
            EXPECT_EQ(model->item(row)->toolTip(), runs ? QString() : filterTexts.Text("FilterNeedsEffects")) << id;
        }
    }
}

TEST_F(RecorderPages, ALivePluginIsStoredByItsShortNameAndShownAgain)
{
    std::vector<std::string> paths, names;
    // With no plug-in, names[0] below would not exist and row 1 would be a built-in filter.
    if (GetRealTimePlugins(paths, names, true) == 0)
        GTEST_SKIP() << "no live filter plug-in beside the program";
    TSetupRecorderPages& page = Filled();
    // Row 0 is the empty choice, so row 1 is the first plug-in, names[0].
    page.cbxAudioRecorderFilter[1]->setCurrentIndex(1);
    EXPECT_EQ(cfg.Filter[1], names[0]);
    TSetupRecorderPages& again = Filled();
    EXPECT_EQ(again.cbxAudioRecorderFilter[1]->currentIndex(), 1);
}

TEST_F(RecorderPages, AStoredFilterThatIsGoneShowsNoneButStaysStoredUntilChanged)
{
    // The first slot names a filter that no longer exists, the second a built-in id in capitals
    // that still has to be recognised.
    cfg.Filter = {"Removed Plug-in", "FILIMITER", ""};
    TSetupRecorderPages& page = Filled();
    EXPECT_EQ(page.cbxAudioRecorderFilter[0]->currentIndex(), 0);
    // Showing the empty choice must not write it back, or filling the page would wipe out a
    // plug-in that is missing for the moment.
    EXPECT_EQ(cfg.Filter[0], "Removed Plug-in");
    EXPECT_EQ(page.cbxAudioRecorderFilter[1]->currentText(), LimiterName()) << "an id in any case";
    // The list already stands on row 0, and setting the same index again emits no change. Going by
    // way of row 1 makes the return to 0 a real change, which then empties the slot.
    page.cbxAudioRecorderFilter[0]->setCurrentIndex(1);
    page.cbxAudioRecorderFilter[0]->setCurrentIndex(0);
    EXPECT_EQ(cfg.Filter[0], "");
}

TEST_F(RecorderPages, SettingUpAFilterOfTheEffectsSaysTheyAreMissing)
{
    const TStandInRegistration unbuilt("fiEcho", false);
    TSetupRecorderPages& page = Filled();
    const QString echo = QString::fromStdString(FilterNameFromId("fiEcho"));
    // The row is disabled for the user, but setCurrentIndex does not look at that, so the filter
    // can still be selected here.
    page.cbxAudioRecorderFilter[2]->setCurrentIndex(page.cbxAudioRecorderFilter[2]->findText(echo));
    QString said;
    // Set up before the click, which does not return until the box has been answered.
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        said = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    page.BtnAudioRecorderFilter[2]->click();
    EXPECT_EQ(said, TTxtRscAdapter(nullptr, "arvfilter.txr").Text("FilterNeedsEffects"));
}

TEST_F(RecorderPages, SettingUpALiveBuiltInFilterOpensItsWindow)
{
    // Each filter id with the object name of the window expected for it.
    const std::pair<const char*, const char*> filters[] = {{"fiLimiter", "LimiterFilterForm"},
                                                           {"fiStereoExpander", "StereoExpanderRealTime"},
                                                           {"fiVibratoTremolo", "VibratoTremoloFilterForm"}};
    for (const auto& [id, window] : filters) {
        // Put into the copy and not picked from the list, so the page has to find the filter from
        // the stored id while filling.
        cfg.Filter[0] = id;
        TSetupRecorderPages& page = Filled();
        QString opened;
        AnswerNextModal([&](QWidget* aWindow) {
            // The name is copied while the window is open, as the window may be gone once the
            // click below returns.
            opened = aWindow->objectName();
            aWindow->close();
        });
        page.BtnAudioRecorderFilter[0]->click();
        EXPECT_EQ(opened.toStdString(), window) << id;
    }
}

// The settings of an effect's live window: the window itself, modal, until its OK.
TEST_F(RecorderPages, SettingUpARegisteredEffectShowsItsLiveWindowModally)
{
    // Registered without the false used for the unbuilt effects, so this one has a live window to
    // show.
    const TStandInRegistration echo("fiEcho");
    cfg.Filter[1] = "fiEcho";
    TSetupRecorderPages& page = Filled();
    QString opened;
    bool modal = false;
    AnswerNextModal([&](QWidget* aWindow) {
        opened = aWindow->objectName();
        modal = aWindow->isModal();
        // OK ends the modal window. Without it the click below would wait for good.
        QTest::mouseClick(aWindow->findChild<QPushButton*>("BtnOK"), Qt::LeftButton);
    });
    page.BtnAudioRecorderFilter[1]->click();
    EXPECT_EQ(opened, "StandInEffect");
    EXPECT_TRUE(modal);
}

// The codec plug-ins are the program's one list; the tests that change it put it back.
class RecorderPluginPages : public RecorderPages {
protected:
    // GoogleTest also runs this after a test that failed or was skipped, so an emptied plug-in
    // list does not reach the tests that follow.
    void TearDown() override
    {
        CodecPluginManager().Clear();
        CodecPluginManager().Scan();
    }
};

TEST_F(RecorderPluginPages, ACodecPluginIsChosenWithItsTypeAndExtension)
{
    // A negative index means that no plug-in handles the extension, and there is nothing to test.
    const int flac = CodecPluginManager().IndexOfExtension("flac");
    if (flac < 0)
        GTEST_SKIP() << "the test codec plug-in is not beside the program";
    const TArvPluginManagerInfo& plugin = CodecPluginManager().GetInfo(flac);
    TSetupRecorderPages& page = Filled();
    page.FileFormatItems[rfCodecPlugin]->click();
    EXPECT_FALSE(page.coboxAudioPluginFile->isHidden());
    EXPECT_EQ(page.coboxAudioPluginFile->currentText().toStdString(), plugin.FileDescription);
    // The type comes from the plug-in itself. The extension is stored as well, and it is what
    // finds the plug-in when the pages are filled again.
    EXPECT_EQ(cfg.FileType, plugin.FileType);
    EXPECT_EQ(cfg.FileFormat, 1);
    EXPECT_EQ(cfg.AudioPluginExtension, "flac");

    // Shown again, the stored extension chooses the plug-in.
    TSetupRecorderPages& again = Filled();
    EXPECT_TRUE(again.FileFormatItems[rfCodecPlugin]->isChecked());
    EXPECT_EQ(cfg.FileType, plugin.FileType);
    again.FileFormatItems[rfWavRiff]->click();
    EXPECT_TRUE(again.coboxAudioPluginFile->isHidden());
}

TEST_F(RecorderPluginPages, WithoutACodecPluginTheFileKindStaysAndTheUserIsTold)
{
    // Emptied before the page is made, so the page finds no plug-in either when it fills or when
    // the button is clicked.
    CodecPluginManager().Clear();
    // A kind other than the default, so that going back to the previous choice can be told from
    // falling back to the default.
    cfg.FileType = 3;
    TSetupRecorderPages& page = Filled();
    QString said;
    AnswerNextMessageBox([&](QMessageBox* aBox) {
        said = aBox->text();
        ClickMessageBox(aBox, QMessageBox::Ok);
    });
    page.FileFormatItems[rfCodecPlugin]->click();
    EXPECT_EQ(said, TTxtRscAdapter(nullptr, "arvsetup.txr").Text("ErrNoAudioPluginFound"));
    // The click has moved the choice to the plug-in kind, so the page has to check MP3 again and
    // leave its type 3 and format 85 in the copy.
    EXPECT_TRUE(page.FileFormatItems[rfMP3]->isChecked());
    EXPECT_EQ(cfg.FileType, 3);
    EXPECT_EQ(cfg.FileFormat, 85);
    EXPECT_TRUE(page.coboxAudioPluginFile->isHidden());
}

}   // namespace
