/*
 * Drives the click filter's window the way a user or a calling program does: it sets controls,
 * runs repairs on a document held in memory, and reads the outcome back from the controls, the
 * engine and the configuration file. The fixture removes that file before it builds a form, so a
 * test begins with the defaults. What was saved is checked either straight in the file or by
 * building a second form that loads it. Dialogs block the click that opens them, so their answers
 * are queued with AnswerNextModal beforehand.
 */
#include "filters/click/ArvFilterClick.h"

#include "filters/base/ArvFilterCfgManager.h"
#include "filters/click/ClickDocument.h"
#include "foundation/ArvCfg.h"
#include "foundation/Txtrsc.h"
#include "controls/VclxButton.h"
#include "controls/VclxSpinEditDouble.h"
#include "platform/IniFile.h"
#include "support/ModalAnswers.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// The bool gives the call a place to run while namespace-scope objects are initialised; nothing
// here reads its value.
const bool filterClickKeys =
    RegisterTxrKeys("arvfilterclick.txr", {"channel", "clicks", "pops", "position", "RemovingClicks",
                                           "ExtractingClicks", "ShowDetails", "HideDetails", "PresetClicksSmall",
                                           "PresetClicksBig", "PresetClicksPopsSmall", "PresetClicksPopsBig"});
const bool cfgKeys = RegisterTxrKeys("arvfiltercfgmanager.txr", {"ok", "cancel", "ErrInvalidProfileName"});
// A factory is registered instead of a window because a QWidget needs a QApplication, which does
// not exist yet during static initialisation.
const bool filterClickWindow =
    RegisterTxrWindow("TClickFilter", [] { return std::make_unique<TClickFilter>(nullptr); });

// Looks the text up in the current application language, so expectations hold in whatever language
// the tests run.
std::string ClickText(const std::string& aKey)
{
    return TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvfilterclick.txr").GetText(aKey);
}

std::string Stored(const std::string& aSection, const std::string& aKey)
{
    return TIniFile(ConfigFileName()).ReadString(aSection, aKey, "<none>");
}

// The children are found by object name. If the dialog renames one, findChild returns null and the
// test crashes here.
void AnswerNameDialog(QWidget* w, const QString& aName)
{
    w->findChild<QLineEdit*>(QStringLiteral("edName"))->setText(aName);
    w->findChild<TVclxButton*>(QStringLiteral("BtnOk"))->click();
}

// Presses an accept button whenever the filter asks.
struct AcceptAnswerer {
    QTimer timer;
    // Number of presses made so far, which equals the number of questions answered.
    int answers = 0;
    // The timer fires only while events are processed, so this works because Execute handles
    // events as it waits. The lambda captures this, and the timer is a member, so the connection
    // ends with the object.
    AcceptAnswerer(TClickFilter& aForm, TVclxButton* aButton)
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this, aButton] {
            // An enabled button is the sign of a waiting question. Pressing at other times would
            // do nothing, but would spoil the count.
            if (aButton->isEnabled()) {
                ++answers;
                aButton->click();
            }
        });
        timer.start();
    }
};

struct ClickFilterFixture : testing::Test {
    ClickFilterFixture()
    {
        // Must come before the form is built, since a new form loads the file. It also clears what
        // an aborted earlier run left behind.
        std::filesystem::remove(ConfigFileName());
        form = std::make_unique<TClickFilter>();
    }
    ~ClickFilterFixture() override { std::filesystem::remove(ConfigFileName()); }

    // Points the job at the whole document. RangeEnd is inclusive: two seconds give 88200 frames
    // and a RangeEnd of 88199. The form keeps a pointer to the store, so the document must live
    // through each run.
    void Aim(ClickDocument& aDoc)
    {
        form->Job.Store = &aDoc.Store;
        form->Job.RangeStart = 0;
        form->Job.RangeEnd = aDoc.Length - 1;
        form->Job.DocumentLength = aDoc.Length;
    }
    // A new form, as the next caller gets it: it loads what the file says.
    void Recreate() { form = std::make_unique<TClickFilter>(); }

    // Recreate destroys the previous form, so pointers to its controls taken earlier are stale
    // afterwards.
    std::unique_ptr<TClickFilter> form;
};

TEST_F(ClickFilterFixture, StartsWithTheDefaultsAndThePresetsListed)
{
    EXPECT_EQ(form->SettingsFromControls(), TClickFilterSettings{});
    EXPECT_DOUBLE_EQ(form->sedClickLevel->Value(), 10.0);
    EXPECT_DOUBLE_EQ(form->sedPopLevel->Value(), 30.0);
    EXPECT_DOUBLE_EQ(form->sedClickLevel->MinValue(), 2.0);
    EXPECT_DOUBLE_EQ(form->sedClickLevel->MaxValue(), 50.0);
    EXPECT_EQ(form->GetSectionName(), "ClickFilter");
    // The form has not been shown, so isVisible would be false for any child. isVisibleTo tells
    // whether the panel would appear along with the form.
    EXPECT_FALSE(form->CfgPanel->isVisibleTo(form.get()));
    QStringList items;
    for (int i = 0; i < form->coBoxUserCfg->count(); ++i)
        items << form->coBoxUserCfg->itemText(i);
    for (const char* key : {"PresetClicksSmall", "PresetClicksBig", "PresetClicksPopsSmall", "PresetClicksPopsBig"})
        EXPECT_TRUE(items.contains(QString::fromStdString(PresetCaption(ClickText(key))))) << key;
    // No profile has been saved at this point, so the count equals that of the presets looked up
    // above.
    const std::vector<std::string> names = form->GetProfileNames(true);
    EXPECT_EQ(names.size(), 4u);
}

TEST_F(ClickFilterFixture, ExecuteRepairsAndCounts)
{
    ClickDocument doc(4, 12, 1);
    Aim(doc);
    EXPECT_TRUE(form->Execute());
    EXPECT_TRUE(form->Modified());
    const TClickFilterStatistics& s = form->Engine().Statistics();
    // The bound is what one channel is given, 12 clicks and 1 pop. It is a minimum because both
    // channels are damaged and a detector may report more.
    EXPECT_GE(s.ClickCount + s.PopCount, 13);
    // Comparing only the end skips the translated caption. The " = " matters: without it a count
    // of 13 would also match a panel showing 113.
    EXPECT_TRUE(form->ClickCountPanel->text().endsWith(QStringLiteral(" = ") + QString::number(s.ClickCount)));
    EXPECT_TRUE(form->PopCountPanel->text().endsWith(QStringLiteral(" = ") + QString::number(s.PopCount)));
    EXPECT_EQ(doc.Score(0).Missed, 0);
    EXPECT_EQ(doc.Score(1).Missed, 0);
    EXPECT_FALSE(form->AcceptPanel->isVisibleTo(form.get()));
}

struct FilterClickQueryCase {
    const char* Name;
    const char* Button;   // pressed whenever a repair waits
    // Whether the left channel must differ from the damaged signal after the run.
    bool Repaired;
    // True if a single press settles the whole run, false if the question must come back.
    bool AskedOnce;
    // The expected return value of Execute; false stands for a cancelled run.
    bool Done;
};

class ClickFilterQueries : public ClickFilterFixture, public testing::WithParamInterface<FilterClickQueryCase> {};

TEST_P(ClickFilterQueries, TheAcceptPanelDecides)
{
    const FilterClickQueryCase& c = GetParam();
    ClickDocument doc(2, 5, 0);
    Aim(doc);
    form->cbQuery->setChecked(true);
    // isVisible is true only when the parents are shown too, so the check of AcceptPanel needs a
    // visible form.
    form->show();
    // Has to exist before Execute, which does not return until its questions are answered.
    AcceptAnswerer answerer(*form, form->findChild<TVclxButton*>(QString::fromLatin1(c.Button)));
    EXPECT_EQ(form->Execute(), c.Done);
    EXPECT_TRUE(form->AcceptPanel->isVisible());
    // Nothing here clicks BtnDetails, so it is the run with queries that opened the details.
    EXPECT_EQ(form->DetailsTag(), 1);
    if (c.AskedOnce) {
        EXPECT_EQ(answerer.answers, 1);
    } else {
        EXPECT_GT(answerer.answers, 1);
    }
    // Whole channels are compared, so one changed sample is enough to count as repaired.
    EXPECT_EQ(doc.Channel(0) != doc.Damaged[0], c.Repaired);
    for (TVclxButton* b : {form->BtnAll, form->BtnYes, form->BtnNo, form->BtnCan})
        EXPECT_FALSE(b->isEnabled());
}

// All repairs like Yes but asks once. Cancel also asks once, yet leaves the signal as it was and
// makes Execute return false.
INSTANTIATE_TEST_SUITE_P(Table, ClickFilterQueries,
                         testing::Values(FilterClickQueryCase{"Yes", "BtnYes", true, false, true},
                                         FilterClickQueryCase{"No", "BtnNo", false, false, true},
                                         FilterClickQueryCase{"AllAsksOnce", "BtnAll", true, true, true},
                                         FilterClickQueryCase{"CancelEndsTheRun", "BtnCan", false, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A run without a user (remote control, track processor) asks nothing even with queries ticked.
TEST_F(ClickFilterFixture, UnattendedRunAsksNothing)
{
    ClickDocument doc(2, 5, 0);
    Aim(doc);
    form->cbQuery->setChecked(true);
    form->Job.Unattended = true;
    // No AcceptAnswerer is set up, so nobody would press a button if the run did ask. The form is
    // shown so that a hidden AcceptPanel says something about the panel itself.
    form->show();
    EXPECT_TRUE(form->Execute());
    EXPECT_FALSE(form->AcceptPanel->isVisible());
    EXPECT_NE(doc.Channel(0), doc.Damaged[0]);
}

struct QuickCase {
    int A, B;
    bool ClickDetect;
    double ClickLevel;
    bool PopDetect;
    double PopLevel;
};

// Quick settings: 0 switches a detection off and keeps its level; 1..254 set the level times ten;
// 255 and more switch it on and keep the level. The result is saved.
TEST_F(ClickFilterFixture, QuickSettingsSwitchAndSetTheLevels)
{
    // The rows build on each other and must keep their order. Clicks go from the default 10 (0
    // keeps it) to 35 / 10 = 3.5, stay at 3.5 for 255, then become 100 / 10 = 10. Pops go to 15,
    // keep it through 0 and 300, then become 12.
    const QuickCase rows[] = {{0, 150, false, 10, true, 15},
                              {35, 0, true, 3.5, false, 15},
                              {255, 300, true, 3.5, true, 15},
                              {100, 120, true, 10, true, 12}};
    for (const QuickCase& c : rows) {
        form->SetQuickSettings(c.A, c.B);
        const TClickFilterSettings s = form->SettingsFromControls();
        EXPECT_EQ(s.ClickDetect, c.ClickDetect) << c.A;
        EXPECT_DOUBLE_EQ(s.ClickLevel, c.ClickLevel) << c.A;
        EXPECT_EQ(s.PopDetect, c.PopDetect) << c.B;
        EXPECT_DOUBLE_EQ(s.PopLevel, c.PopLevel) << c.B;
        // The new form has only the file to go by, so equality with s proves that the quick
        // settings were saved. The next row then continues from this loaded state.
        Recreate();
        EXPECT_EQ(form->SettingsFromControls(), s) << c.A << " " << c.B;
    }
}

TEST_F(ClickFilterFixture, ConfigureSavesOnOkAndDropsEditsOnCancel)
{
    // Queued first because Configure blocks until the dialog is closed.
    AnswerNextModal([this](QWidget* w) {
        EXPECT_EQ(w, form.get());
        EXPECT_TRUE(form->CfgPanel->isVisible());
        EXPECT_FALSE(form->ProgressBarPanel->isVisible());
        // The box starts ticked, so one click clears it, and "0" is what OK must store.
        form->cbMultiPass->click();
        form->CfgBtnOk->click();
    });
    EXPECT_TRUE(form->Configure());
    EXPECT_EQ(Stored("ClickFilter", "MultiPass"), "0");
    EXPECT_FALSE(form->CfgPanel->isVisible());

    // The second round ticks the box again and sets the level to 20. Cancel must bring back the
    // state of the last OK: box clear, level 10.
    AnswerNextModal([this](QWidget*) {
        form->cbMultiPass->click();
        form->sedClickLevel->SetValue(20);
        form->CfgBtnCancel->click();
    });
    EXPECT_FALSE(form->Configure());
    EXPECT_FALSE(form->cbMultiPass->isChecked());
    EXPECT_DOUBLE_EQ(form->SettingsFromControls().ClickLevel, 10.0);
}

TEST_F(ClickFilterFixture, ChoosingAPresetInTheComboLoadsIt)
{
    const QString big = QString::fromStdString(PresetCaption(ClickText("PresetClicksPopsBig")));
    QComboBox* combo = form->coBoxUserCfg;
    combo->setCurrentIndex(combo->findText(big));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit combo->activated(combo->currentIndex());
    QTimer* timer = form->CfgManager().SelectTimer();
    ASSERT_NE(timer, nullptr);
    // The choice is loaded when this timer expires. Calling its signal by name loads it at once,
    // without waiting for the interval.
    QMetaObject::invokeMethod(timer, "timeout");
    const TClickFilterSettings s = form->SettingsFromControls();
    EXPECT_DOUBLE_EQ(s.ClickLevel, 5.0);
    EXPECT_DOUBLE_EQ(s.PopLevel, 15.0);
    EXPECT_TRUE(s.PopDetect);

    // Saved with the preset named: the section remembers only its name.
    form->SaveProfile();
    // The file holds the plain text of the preset, while the combo shows it as PresetCaption
    // formats it.
    EXPECT_EQ(Stored("ClickFilter", "Preset"), ClickText("PresetClicksPopsBig"));
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadSection("ClickFilter"), std::vector<std::string>{"Preset"});
    Recreate();
    EXPECT_DOUBLE_EQ(form->SettingsFromControls().PopLevel, 15.0);
    EXPECT_EQ(form->coBoxUserCfg->currentText(), big);
}

TEST_F(ClickFilterFixture, AProfileNamedInTheComboTakesTheSettings)
{
    form->coBoxUserCfg->setEditText(QStringLiteral("Mine"));
    form->sedClickLevel->SetValue(7.5);
    form->SaveProfile();
    EXPECT_EQ(form->GetProfileName(), "Mine");
    // The main section keeps just the name under User; the values go to a section of their own,
    // "ClickFilter.Mine". A new form follows the name to find 7.5.
    EXPECT_EQ(TIniFile(ConfigFileName()).ReadSection("ClickFilter"), std::vector<std::string>{"User"});
    EXPECT_EQ(Stored("ClickFilter", "User"), "Mine");
    EXPECT_EQ(Stored("ClickFilter.Mine", "ClickLevel"), "7.5");
    Recreate();
    EXPECT_DOUBLE_EQ(form->SettingsFromControls().ClickLevel, 7.5);
    EXPECT_EQ(form->coBoxUserCfg->currentText(), QStringLiteral("Mine"));
}

// A caller that asks for a profile by name (a batch job) gets that profile, even when the window
// was last left with a preset.
TEST_F(ClickFilterFixture, ANamedProfileWinsOverTheStoredPreset)
{
    WriteFileBytes(ConfigFileName(), "[ClickFilter]\nPreset=" + ClickText("PresetClicksBig") +
                                         "\n[ClickFilter.Job]\nClickLevel=7\nPopDetect=0\n");
    Recreate();
    // Shows that the preset is in force first, so the 7 read below can come only from the named
    // profile.
    EXPECT_DOUBLE_EQ(form->SettingsFromControls().ClickLevel, 5.0);
    // The name must be set before LoadProfile, which uses it to choose the section.
    form->SetProfileName("Job");
    form->LoadProfile();
    EXPECT_DOUBLE_EQ(form->SettingsFromControls().ClickLevel, 7.0);
    EXPECT_EQ(form->GetProfileName(), "Job");
}

TEST_F(ClickFilterFixture, SaveButtonAsksForANameAndBeforeOverwriting)
{
    // The blanks around the name must be trimmed, as the section expected below is
    // "ClickFilter.New One".
    AnswerNextModal([](QWidget* w) { AnswerNameDialog(w, QStringLiteral(" New One ")); });
    // click does nothing on a disabled button.
    form->BtnUserCfgSave->setEnabled(true);
    form->BtnUserCfgSave->click();
    EXPECT_NE(Stored("ClickFilter.New One", "ClickLevel"), "<none>");
    EXPECT_EQ(form->coBoxUserCfg->currentText(), QStringLiteral("New One"));
    EXPECT_GE(form->coBoxUserCfg->findText(QStringLiteral("New One")), 0);

    form->sedClickLevel->SetValue(33);
    // The name is taken by now, so a question follows the name dialog. Its answer is queued inside
    // the first one, before the name dialog's loop has returned. No must leave the stored 10
    // instead of 33.
    AnswerNextModal([](QWidget* w) {
        AnswerNameDialog(w, QStringLiteral("New One"));
        AnswerNextModal([](QWidget* aQuestion) { ClickMessageBox(aQuestion, QMessageBox::No); });
    });
    form->BtnUserCfgSave->click();
    EXPECT_EQ(Stored("ClickFilter.New One", "ClickLevel"), "10");
}

TEST_F(ClickFilterFixture, SaveButtonRefusesANameThatWouldBreakTheFile)
{
    // A missing file counts as empty, so the comparison works whether or not one exists yet.
    const std::string before = std::filesystem::exists(ConfigFileName()) ? ReadFileBytes(ConfigFileName()) : "";
    bool told = false;
    AnswerNextModal([&](QWidget* w) {
        // Written as it is into a section header, this name would close the bracket early and open
        // a second section.
        AnswerNameDialog(w, QStringLiteral("x]\n[Other"));
        AnswerNextModal([&](QWidget* aError) {
            told = true;
            ClickMessageBox(aError, QMessageBox::Ok);
        });
    });
    form->BtnUserCfgSave->setEnabled(true);
    form->BtnUserCfgSave->click();
    EXPECT_TRUE(told);
    const std::string after = std::filesystem::exists(ConfigFileName()) ? ReadFileBytes(ConfigFileName()) : "";
    EXPECT_EQ(after, before);
}

TEST_F(ClickFilterFixture, DeleteButtonErasesTheProfileAfterAsking)
{
    form->coBoxUserCfg->setEditText(QStringLiteral("Old"));
    form->SaveProfile();
    // The new form loads "Old" from the file, so the deletion starts from a profile in use, not
    // from text just typed.
    Recreate();
    ASSERT_EQ(form->coBoxUserCfg->currentText(), QStringLiteral("Old"));
    EXPECT_TRUE(form->BtnUserCfgDelete->isEnabled());
    AnswerNextModal([](QWidget* w) { ClickMessageBox(w, QMessageBox::Yes); });
    form->BtnUserCfgDelete->click();
    // The profile has to vanish from four places: its section, the combo's list, the combo's text
    // and the manager.
    EXPECT_FALSE(TIniFile(ConfigFileName()).SectionExists("ClickFilter.Old"));
    EXPECT_LT(form->coBoxUserCfg->findText(QStringLiteral("Old")), 0);
    EXPECT_TRUE(form->coBoxUserCfg->currentText().isEmpty());
    EXPECT_EQ(form->CfgManager().UserProfile(), "");
}

TEST_F(ClickFilterFixture, DefaultButtonForgetsTheProfile)
{
    form->coBoxUserCfg->setEditText(QStringLiteral("Mine"));
    form->sedPopLevel->SetValue(40);
    form->SaveProfile();
    form->BtnCfgDefault->click();
    EXPECT_DOUBLE_EQ(form->SettingsFromControls().PopLevel, 30.0);
    EXPECT_TRUE(form->coBoxUserCfg->currentText().isEmpty());
    // With no name left, the values themselves go into the main section, and the earlier User key
    // must be gone. Otherwise the next form would load "Mine" again.
    form->SaveProfile();
    EXPECT_EQ(Stored("ClickFilter", "User"), "<none>");
    EXPECT_EQ(Stored("ClickFilter", "PopLevel"), "30");
}

TEST_F(ClickFilterFixture, DetailsButtonShowsThePictureOfTheLatestRepair)
{
    EXPECT_EQ(form->DetailsTag(), 0);
    EXPECT_FALSE(form->InfoPaintBox->isVisibleTo(form.get()));
    form->BtnDetails->click();
    EXPECT_EQ(form->DetailsTag(), 1);
    EXPECT_TRUE(form->InfoPaintBox->isVisibleTo(form.get()));
    EXPECT_EQ(form->BtnDetails->text().toStdString(), ClickText("HideDetails"));
    ClickDocument doc(2, 3, 0);
    Aim(doc);
    form->show();
    // A run starts with the picture hidden (queries are off); the user shows it meanwhile.
    QTimer::singleShot(0, form.get(), [this] { form->BtnDetails->click(); });
    EXPECT_TRUE(form->Execute());
    // The tag was 1 before the run, and the run set it to 0. A 1 here means the queued click was
    // handled while Execute was still running.
    EXPECT_EQ(form->DetailsTag(), 1);
    EXPECT_TRUE(form->Engine().SignalData().Valid);
    EXPECT_GT(form->Engine().SignalData().Length, 0);
    // grab paints the widget into a pixmap, so the drawing code runs with the data of the latest
    // repair.
    EXPECT_FALSE(form->InfoPaintBox->grab().isNull());
}

}   // namespace
