/*
 * Drives the page that edits the list of registered effects, using real clicks, and follows that
 * list through the page's rows, the settings file and the filter catalogue. The fixture registers
 * a list first, then builds and enters a page on it; a test that needs other entries repeats those
 * steps in the same order. WriteOnOk carries an edited list to the file and the catalogue.
 * Handlers for dialogs are set before the click that opens them, because that click returns only
 * once the dialog has closed.
 */
#include "setup/SetupVstPage.h"

#include "filters/catalogue/ArvFilter.h"
#include "filterengines/vst/ArvFilterPluginVSTEngine.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "platform/Lv2Host.h"
#include "support/Lv2TestPlugins.h"
#include "support/ModalAnswers.h"
#include "support/Python.h"
#include "support/TxrCoverage.h"

#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Both constants exist for their initializers, which do the registering during start-up, before a
// test runs.
const bool setupVstPageKeys = RegisterTxrKeys("arvsetup.txr", {"ErrorLoadingVstPlugin", "Error", "FileName"});
const bool setupVstPageWindow = RegisterTxrWindow("TSetupVstPage", [] {
    // Static, so that the configuration is still there after the factory has returned the page
    // built on it.
    static TCfg copy;
    return std::make_unique<TSetupVstPage>(copy, nullptr);
});

// The URI is what a list entry stores as File, and it is also the tooltip by which the tests find
// an effect in the offered list.
constexpr const char* Amp = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* DcRemove = "http://plugin.org.uk/swh-plugins/dcRemove";
constexpr const char* DX10 = "http://drobilla.net/plugins/mda/DX10";   // an instrument: refused

// [VSTPlugins] as Python's configparser reads the settings file: Count, then File and Name of
// each entry, one per line.
std::string StoredList()
{
    const std::vector<std::string> values =
        PythonForEach("configparser",
                      "(lambda c: (setattr(c, 'optionxform', str), c.read(t), '\\n'.join([c.get('VSTPlugins', 'Count', "
                      "fallback='<none>')] + [c.get('VSTPlugins', k + '%04d' % i) for i in range(1, "
                      "c.getint('VSTPlugins', 'Count', fallback=0) + 1) for k in ('File', 'Name')]))[2])"
                      "(configparser.ConfigParser(interpolation=None, strict=False))",
                      {ConfigFileName()});
    // No result gives an empty string, which cannot pass for an empty list, since that reads as
    // "0".
    return values.empty() ? std::string() : values.front();
}

// A row gains " refused" when its entry carries a failure, so an expected row without it also
// proves that the effect has no failure recorded.
std::vector<std::string> CatalogueRows()
{
    std::vector<std::string> rows;
    for (const TFilterPluginEntry& entry : FilterPluginEntries())
        if (entry.Name.rfind("VST:", 0) == 0)
            rows.push_back(entry.Name + " " + entry.Path + (entry.Failure.empty() ? "" : " refused"));
    return rows;
}

// The page on an empty registered list, entered as the dialog does.
class SetupVstPage : public testing::Test {
protected:
    void SetUp() override
    {
        ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), Amp, DcRemove, DX10);
        // The registered list outlives a test, in the settings file as well as in the catalogue,
        // so it is emptied before the page is built.
        Register({});
        page = std::make_unique<TSetupVstPage>(copy, nullptr);
        page->show();
        page->Entered();
    }
    // Pairs are name first, URI second. Names and Files are parallel: the same index means the
    // same entry. The file is written before the reload, so that the catalogue picks up the new
    // list.
    static void Register(const std::vector<std::pair<std::string, std::string>>& aEntries)
    {
        TVSTPluginList list;
        for (const auto& [name, uri] : aEntries) {
            list.Names.push_back(name);
            list.Files.push_back(uri);
        }
        ASSERT_TRUE(WriteVSTPluginList(list));
        ReloadRegisteredEffects();
    }
    // Add, choosing the effects of the URIs in the offered list.
    void Add(std::initializer_list<const char*> aUris)
    {
        AnswerNextModal([&](QWidget* w) {
            ASSERT_EQ(w, page->VstPluginOpenDialog);
            for (int i = 0; i < page->lbxInstalledEffects->count(); ++i) {
                QListWidgetItem* item = page->lbxInstalledEffects->item(i);
                // Sets every row, not just the matches, so a selection left from an earlier
                // opening does not slip in.
                item->setSelected(std::any_of(aUris.begin(), aUris.end(), [&](const char* u) {
                    return item->toolTip() == QString::fromLatin1(u);
                }));
            }
            QTest::mouseClick(page->VstPluginOpenDialog->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(page->BtnVstPluginAdd, Qt::LeftButton);
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < page->lbxVstPlugins->count(); ++i)
            rows.push_back(page->lbxVstPlugins->item(i)->text().toStdString());
        return rows;
    }

    TCfg copy;
    std::unique_ptr<TSetupVstPage> page;
};

// Amp is chosen in both rounds but must appear once. The rows do not follow the order given to
// Add, where Amp came first.
TEST_F(SetupVstPage, TwoEffectsOneAddedTwiceGiveTwoEntriesWrittenOnOkAndOfferedAtOnce)
{
    Add({Amp, DcRemove});
    Add({Amp});
    const std::vector<std::string> expected{"DC Offset Remover", "Simple amplifier"};
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(page->VstListChanged());
    page->WriteOnOk();
    EXPECT_EQ(StoredList(), std::string("2\n") + DcRemove + "\nDC Offset Remover\n" + Amp + "\nSimple amplifier");
    const std::vector<std::string> catalogue{std::string("VST:DC Offset Remover ") + DcRemove,
                                             std::string("VST:Simple amplifier ") + Amp};
    // Read straight after WriteOnOk, with no reload by the test: the page itself has to refresh
    // the catalogue.
    EXPECT_EQ(CatalogueRows(), catalogue);
}

TEST_F(SetupVstPage, ClearingWritesAnEmptyList)
{
    Register({{"Simple amplifier", Amp}});
    // The page from SetUp was entered on the empty list, so a new one is needed to show the entry.
    page = std::make_unique<TSetupVstPage>(copy, nullptr);
    page->Entered();
    ASSERT_EQ(Shown().size(), 1u);
    // Filling the page from the stored list does not count as a change.
    EXPECT_FALSE(page->VstListChanged());
    QTest::mouseClick(page->BtnVstPluginClear, Qt::LeftButton);
    EXPECT_TRUE(page->VstListChanged());
    page->WriteOnOk();
    EXPECT_EQ(StoredList(), "0");
    EXPECT_EQ(CatalogueRows(), std::vector<std::string>{});
}

struct TRefusalCase {
    const char* Name;
    QMessageBox::StandardButton Answer;
    std::vector<std::string> Added;
};
// GoogleTest would otherwise print the case as raw bytes.
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }
// WithParamInterface, because the fixture already derives from testing::Test and TestWithParam
// would bring in a second one.
class SetupVstRefusal : public SetupVstPage, public testing::WithParamInterface<TRefusalCase> {};

// The instrument comes first in the offered list: its refusal says why, and Cancel leaves the
// rest of the choice alone.
TEST_P(SetupVstRefusal, ARefusedEffectSaysWhy)
{
    const TRefusalCase& c = GetParam();
    QString said;
    AnswerNextModal([&](QWidget* w) {
        for (int i = 0; i < page->lbxInstalledEffects->count(); ++i) {
            QListWidgetItem* item = page->lbxInstalledEffects->item(i);
            item->setSelected(item->toolTip() == DX10 || item->toolTip() == Amp);
        }
        // Set from inside the dialog's handler, because the message box opens while the click on
        // BtnOk is still running.
        AnswerNextMessageBox([&](QMessageBox* box) {
            said = box->text();
            ClickMessageBox(box, c.Answer);
        });
        QTest::mouseClick(w->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(page->BtnVstPluginAdd, Qt::LeftButton);
    EXPECT_TRUE(said.contains("it has no audio input")) << said.toStdString();
    EXPECT_FALSE(said.startsWith(u'?') || said.startsWith(u'#')) << said.toStdString();
    EXPECT_EQ(Shown(), c.Added);
}

// With DX10 and Amp both selected, Ok skips the refused DX10 and adds Amp; Cancel stops before Amp
// is reached, so the list stays empty.
INSTANTIATE_TEST_SUITE_P(Table, SetupVstRefusal,
                         testing::Values(TRefusalCase{"OkGoesOn", QMessageBox::Ok, {"Simple amplifier"}},
                                         TRefusalCase{"CancelStops", QMessageBox::Cancel, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SetupVstPage, DetailsComeFromTheDescriptionAndAMissingEffectCannotBeConfigured)
{
    // An entry whose effect is not installed still gets its row. Rows keep the registered order,
    // so "Gone" is row 1.
    Register({{"Simple amplifier", Amp}, {"Gone", "urn:aurivestra:none"}});
    page = std::make_unique<TSetupVstPage>(copy, nullptr);
    page->show();
    page->Entered();
    ASSERT_EQ(page->lbxVstPlugins->count(), 2);
    // The missing effect goes first, so that choosing row 0 afterwards has to enable BtnVstConfig
    // again.
    page->lbxVstPlugins->setCurrentRow(1);
    QString details = page->VstPluginDetailsMemo->toPlainText();
    EXPECT_TRUE(details.contains("urn:aurivestra:none")) << details.toStdString();
    EXPECT_TRUE(details.contains("no LV2 effect is installed")) << details.toStdString();
    EXPECT_FALSE(page->BtnVstConfig->isEnabled());

    page->lbxVstPlugins->setCurrentRow(0);
    details = page->VstPluginDetailsMemo->toPlainText();
    EXPECT_TRUE(details.contains(QString::fromLatin1(Amp))) << details.toStdString();
    EXPECT_TRUE(details.contains("Simple amplifier\n")) << details.toStdString();
    EXPECT_TRUE(details.contains("Steve Harris")) << details.toStdString();
    EXPECT_TRUE(page->BtnVstConfig->isEnabled());

    // Stays false if the click opens no dialog, since the handler then does not run.
    bool configured = false;
    AnswerNextModal([&](QWidget* w) {
        configured = true;
        qobject_cast<QDialog*>(w)->reject();
    });
    QTest::mouseClick(page->BtnVstConfig, Qt::LeftButton);
    EXPECT_TRUE(configured);

    // Row 0 is still the current one, so Remove takes the amplifier and leaves "Gone".
    QTest::mouseClick(page->BtnVstPluginRemove, Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Gone"});
    EXPECT_TRUE(page->VstListChanged());
}

}   // namespace
