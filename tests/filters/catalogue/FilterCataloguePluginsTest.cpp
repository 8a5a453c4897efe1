#include "filters/catalogue/ArvFilter.h"
#include "filters/catalogue/DlgFilter.h"

#include "controls/VclxButton.h"
#include "controls/VclxToolBarButton.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "filters/vst/ArvFilterPluginVST.h"
#include "foundation/ArvCfgKeys.h"
#include "platform/Lv2Host.h"
#include "support/Lv2TestPlugins.h"
#include "support/TestEnv.h"
#include "support/TxrCoverage.h"

#include <QListWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const bool filterCataloguePluginsKeys = RegisterTxrKeys("arvfilter.txr", {"PluginUnavailable", "caPlugin"});

constexpr char RiaaName[] = "Aurivestra inverse RIAA and record equalisation";

// The folder scan over a tree of its own: sub-folders before files, "codecs" passed over only
// right below a plug-in folder, and files that cannot be used listed with their reason.
TEST(FilterPluginScan, ListsEveryLibraryAndWhyOneCannotBeUsed)
{
    const TTempDir top;
    const fs::path root = top.Path() / "plugins";
    const auto put = [&](const fs::path& aTo, fs::perms aExtra = fs::perms::none) {
        fs::create_directories(aTo.parent_path());
        fs::copy_file(TestPluginBuilt("testgain16"), aTo);
        fs::permissions(aTo, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read | aExtra);
    };
    put(root / "gain.so");
    put(root / "codecs" / "skipped.so");
    put(root / "deeper" / "codecs" / "found.so");
    put(root / "open.so", fs::perms::others_write);
    WriteFileBytes((root / "text.so").string(), "not a library");
    WriteFileBytes((root / "readme.txt").string(), "not a plug-in");
    TLoadedPlugins plugins({root.string() + "/"});

    const std::vector<TFilterPluginEntry> list = ScanFilterPluginFolders(plugins);
    std::vector<std::string> files;
    for (const TFilterPluginEntry& e : list)
        files.push_back(fs::path(e.Path).filename().string());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(files.front(), "found.so") << "sub-folders come first";
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"found.so", "gain.so", "open.so", "text.so"}));
    for (const TFilterPluginEntry& e : list) {
        SCOPED_TRACE(e.Path);
        const bool usable = e.Path.ends_with("gain.so") || e.Path.ends_with("found.so");
        EXPECT_EQ(e.Failure.empty(), usable) << e.Failure;
        EXPECT_EQ(e.Name, usable ? "Test gain 16" : fs::path(e.Path).filename().string());
        EXPECT_EQ(e.RealTime, usable);
        if (usable) {
            EXPECT_EQ(e.ShortName, e.Name) << "without ShortName the name stands in";
        }
    }
}

// The product's RIAA plug-in, built into the program's plug-in folder, is a catalogue row:
// counted after the built-in filters, made by its name and by its file name, and listed live.
TEST(FilterCataloguePlugins, TheRiaaPluginIsARowOfTheCatalogue)
{
    std::vector<std::string> names;
    const int count = GetPluginFilterNames(&names);
    EXPECT_EQ(GetFilterCount(), BuiltInFilterCount + count);
    const auto riaa = std::find(names.begin(), names.end(), RiaaName);
    ASSERT_NE(riaa, names.end());
    std::string category, shown;
    GetFilterEntry(BuiltInFilterCount + int(riaa - names.begin()), category, shown);
    EXPECT_EQ(shown, RiaaName);
    EXPECT_EQ(category, FilterNameFromId("caPlugin"));

    const std::unique_ptr<TFilterForm> byName = CreateFilterFormByName(nullptr, RiaaName);
    const auto* form = dynamic_cast<TPluginFilterForm*>(byName.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetVersionText(), "6.40");
    const std::unique_ptr<TFilterForm> byFile = CreatePluginFilterForm(nullptr, "aurivestra_riaa");
    ASSERT_NE(dynamic_cast<TPluginFilterForm*>(byFile.get()), nullptr);
    // Its library keeps to the window thread: a batch gets no engine of it, and learns why.
    std::string why;
    EXPECT_FALSE(CreateFilterEngine(RiaaName, "", 44100, true, &why));
    EXPECT_NE(why.find("window thread"), std::string::npos) << why;

    std::vector<std::string> paths, live;
    const int liveCount = GetRealTimePlugins(paths, live, true);
    EXPECT_EQ(liveCount, int(live.size()));
    EXPECT_EQ(paths.size(), live.size());
    EXPECT_NE(std::find(live.begin(), live.end(), "RIAA"), live.end());
    EXPECT_TRUE(std::is_sorted(live.begin(), live.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    }));
}

// Names that are no plug-in give no window and say why; none is tried as a path of its own.
TEST(FilterCataloguePlugins, UnknownNamesAndPathsAreRefusedWithAReason)
{
    struct Case {
        const char* Name;
        std::string Text;
        bool ByName;   // CreateFilterFormByName, else CreatePluginFilterForm
    };
    const std::vector<Case> cases = {
        {"UnknownName", "no such filter", true},
        {"PathAsName", TestPluginBuilt("testgain16"), true},
        {"UnknownFile", "nosuchplugin", false},
        {"RelativePath", "../testplugins/testgain16", false},
        {"PathOutsideTheFolders", TestPluginBuilt("testgain16"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string why;
        const std::unique_ptr<TFilterForm> form =
            c.ByName ? CreateFilterFormByName(nullptr, c.Text, &why) : CreatePluginFilterForm(nullptr, c.Text, &why);
        EXPECT_EQ(form, nullptr);
        EXPECT_FALSE(why.empty());
    }
}

// The registered LV2 effects are "VST:" rows that run live, judged from their descriptions: one
// the host lacks or refuses, or a file path where a URI belongs, is listed with the reason.
TEST(FilterCataloguePlugins, RegisteredEffectsAreVstRowsThatSayWhyTheyCannotRun)
{
    const TVSTPluginList registered{
        "", {"Gain", "Odd", "Gone", "Library"}, {"urn:test:gain", "urn:test:odd", "urn:test:gone", "/usr/lib/x.so"}};
    const std::vector<TLv2EffectEntry> installed = {{"urn:test:odd", "Odd", "it needs the feature urn:x"},
                                                    {"urn:test:gain", "Gain", ""}};
    const std::vector<TFilterPluginEntry> rows = Lv2CatalogueEntries(registered, installed);
    ASSERT_EQ(rows.size(), 4u);
    for (const TFilterPluginEntry& row : rows) {
        EXPECT_EQ(row.Name.substr(0, 4), "VST:");
        EXPECT_EQ(row.ShortName, row.Name);
        EXPECT_TRUE(row.RealTime);
    }
    EXPECT_EQ(rows[0].Name, "VST:Gain");
    EXPECT_EQ(rows[0].Path, "urn:test:gain");
    EXPECT_EQ(rows[0].Failure, "");
    EXPECT_EQ(rows[1].Failure, "it needs the feature urn:x");
    EXPECT_EQ(rows[2].Failure, "no LV2 effect is installed as urn:test:gone");
    EXPECT_NE(rows[3].Failure.find("by their URI"), std::string::npos) << rows[3].Failure;
}

// A URI makes the effect's window; one that names no installed effect gives none, with the
// reason. By name an effect is made only once the user registered it: another installed effect
// is refused with the reason.
TEST(FilterCataloguePlugins, AnEffectUriMakesItsWindow)
{
    constexpr char amp[] = "http://plugin.org.uk/swh-plugins/amp";
    constexpr char unregistered[] = "http://lv2plug.in/plugins/eg-amp";
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), amp, unregistered);
    ASSERT_TRUE(WriteVSTPluginList({"", {"Amp"}, {amp}}));
    ReloadRegisteredEffects();   // as the settings dialog does once the user registered it
    std::string why;
    EXPECT_NE(dynamic_cast<TVstPluginFilterForm*>(CreatePluginFilter(nullptr, amp, &why).get()), nullptr) << why;
    EXPECT_NE(dynamic_cast<TVstPluginFilterForm*>(CreatePluginFilterForm(nullptr, amp, &why).get()), nullptr) << why;
    EXPECT_EQ(CreatePluginFilter(nullptr, "http://example.org/no-such-effect", &why), nullptr);
    EXPECT_EQ(why, "no plug-in is installed as http://example.org/no-such-effect");
    EXPECT_EQ(CreatePluginFilterForm(nullptr, unregistered, &why), nullptr);
    EXPECT_EQ(why, std::string(unregistered) + " is no registered effect");
}

// An effect registered while the program runs is a row of the catalogue at once, and one taken
// off the list is gone.
TEST(FilterCataloguePlugins, ReloadingTheRegisteredEffectsChangesTheRows)
{
    constexpr char amp[] = "http://plugin.org.uk/swh-plugins/amp";
    ARV_SKIP_UNLESS_LV2_PLUGINS(ProgramLv2Host(), amp);
    const auto ampRows = [] {
        return std::count_if(FilterPluginEntries().begin(), FilterPluginEntries().end(),
                             [](const TFilterPluginEntry& e) { return e.Name == "VST:Simple amplifier"; });
    };
    ASSERT_TRUE(WriteVSTPluginList({}));
    ReloadRegisteredEffects();
    const int before = GetFilterCount();
    EXPECT_EQ(ampRows(), 0);

    ASSERT_TRUE(WriteVSTPluginList({"", {"Simple amplifier"}, {amp}}));
    ReloadRegisteredEffects();
    EXPECT_EQ(ampRows(), 1);
    ASSERT_EQ(GetFilterCount(), before + 1);
    std::string category, name;
    GetFilterEntry(before, category, name);
    EXPECT_EQ(name, "VST:Simple amplifier");

    ASSERT_TRUE(WriteVSTPluginList({}));
    ReloadRegisteredEffects();
    EXPECT_EQ(ampRows(), 0);
    EXPECT_EQ(GetFilterCount(), before);
}

// The page's plug-in category lists the plug-ins, and choosing one makes its window.
TEST(FilterCataloguePlugins, ThePagesPluginCategoryMakesThePluginsWindow)
{
    TDlgFilter page(nullptr);
    page.show();
    page.CategoryButtons[4]->click();
    const QList<QListWidgetItem*> rows = page.lBoxFilter->findItems(RiaaName, Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    page.lBoxFilter->setCurrentItem(rows.front());
    ASSERT_NE(dynamic_cast<TPluginFilterForm*>(page.SelectedForm()), nullptr);
    EXPECT_TRUE(page.BtnApply->isEnabled());
}

}   // namespace
