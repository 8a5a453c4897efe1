#include "filters/catalogue/ArvMainPlugins.h"

#include "filters/catalogue/ArvFilter.h"
#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "filters/plugin/ArvFilterPlugin.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgKeys.h"
#include "foundation/ArvCfgRecord.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool mainPluginsKeys = RegisterTxrKeys("arvmain.txr", {"MnuToolsPluginsConfig"});
const bool window = RegisterTxrWindow("TPluginListForm", [] { return std::make_unique<TPluginListForm>(nullptr); });

struct PluginList : testing::Test {
    PluginList() { std::filesystem::remove(ConfigFileName()); }
    ~PluginList() override { std::filesystem::remove(ConfigFileName()); }
    // The row of the product's RIAA plug-in, which runs live.
    static int RiaaRow(const TPluginListForm& aList)
    {
        const QList<QListWidgetItem*> rows = aList.PluginCheckListBox->findItems("RIAA", Qt::MatchExactly);
        return rows.isEmpty() ? -1 : aList.PluginCheckListBox->row(rows.front());
    }
};

// The entries are the live plug-ins by name; ticking one makes its live engine with no window,
// its set-up makes the window with the document handed over, unticking frees both, and each
// switch is told.
TEST_F(PluginList, TickingAnEntryMakesItsEngineAndTheSetUpItsWindow)
{
    std::vector<std::string> paths, names;
    const int live = GetRealTimePlugins(paths, names, true);
    auto list = std::make_unique<TPluginListForm>(nullptr);
    ASSERT_EQ(list->Count(), live);
    const int row = RiaaRow(*list);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->Path(row), paths[size_t(row)]);
    TFFTNoiseTestDocument doc(std::vector<float>(100, 0.1f));
    list->SetWavTmp(&doc.Store());
    list->SetFrequency(48000);
    list->SetStereo(false);
    list->SetWaveLength(100);
    int changes = 0;
    list->OnChange = [&changes] { ++changes; };

    list->PluginCheckListBox->item(row)->setCheckState(Qt::Checked);
    const std::shared_ptr<TLiveEngine> engine = list->Engine(row);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(list->Form(row), nullptr) << "no window is made with the engine";
    EXPECT_TRUE(list->ToggleItems[size_t(row)]->isChecked());
    EXPECT_EQ(list->GetSampleDelay(), 0);
    list->OpenSetup(row);
    TPluginFilterForm* form = list->Form(row);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Job.Store, &doc.Store());
    EXPECT_EQ(form->SampleRate(), 48000);
    EXPECT_FALSE(form->Stereo());
    EXPECT_EQ(form->Job.DocumentLength, 100);
    EXPECT_EQ(list->Engine(row), engine) << "the set-up edits the engine that runs";
    list->OpenSetup(row);
    EXPECT_EQ(list->Form(row), form) << "an entry that is on keeps its window";

    list->PluginCheckListBox->item(row)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(list->Form(row), nullptr);
    EXPECT_EQ(list->Engine(row), nullptr);
    EXPECT_FALSE(list->ToggleItems[size_t(row)]->isChecked());
    EXPECT_EQ(changes, 2);
}

// The Tools menu gets a switch per entry, a separator and the set-up sub-menu; the switch
// turns the entry on and off, and everything leaves the menu with the window.
TEST_F(PluginList, TheMenuSwitchesEntries)
{
    QMenu tools;
    QPointer<TPluginListForm> list = new TPluginListForm(nullptr);
    list->AttachMenu(&tools);
    const int row = RiaaRow(*list);
    ASSERT_GE(row, 0);
    ASSERT_EQ(tools.actions().size(), list->Count() + 2);
    EXPECT_EQ(list->ConfigMenu->actions().size(), list->Count());
    list->ToggleItems[size_t(row)]->trigger();
    EXPECT_EQ(list->PluginCheckListBox->item(row)->checkState(), Qt::Checked);
    EXPECT_NE(list->Engine(row), nullptr);
    list->ToggleItems[size_t(row)]->trigger();
    EXPECT_EQ(list->Engine(row), nullptr);
    list->ConfigItems[size_t(row)]->trigger();
    EXPECT_NE(list->Form(row), nullptr) << "the set-up item switches the entry on";
    list->show();
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull()) << "a closed list frees itself";
    EXPECT_TRUE(tools.actions().isEmpty());
}

// The place is kept in the settings file when the window closes; a stored place narrower than
// 20 pixels puts the window at (-1, -1).
TEST_F(PluginList, KeepsItsPlace)
{
    WriteRectToFile(ConfigFileName(), "Window", "Plugins", {40, 50, 45, 90});
    auto narrow = std::make_unique<TPluginListForm>(nullptr);
    EXPECT_EQ(narrow->pos(), QPoint(-1, -1));
    narrow.reset();
    WriteRectToFile(ConfigFileName(), "Window", "Plugins", {40, 50, 240, 90});
    QPointer<TPluginListForm> list = new TPluginListForm(nullptr);
    EXPECT_EQ(list->pos(), QPoint(40, 50));
    list->show();
    list->move(70, 80);
    const QSize size = list->size();
    list->close();
    const TCfgRect stored = ReadRectFromFile(ConfigFileName(), "Window", "Plugins");
    EXPECT_EQ(stored, (TCfgRect{70, 80, 70 + size.width() - 1, 80 + size.height() - 1}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A place that cannot be stored is said when the list closes, naming the file.
TEST_F(PluginList, APlaceThatCannotBeStoredIsReportedAtClose)
{
    TPluginListForm list(nullptr);
    list.show();
    const QString reported = SettingsNotWrittenReport([&list] { list.close(); });
    EXPECT_TRUE(reported.contains(QString::fromStdString(ConfigFileName()))) << reported.toStdString();
}

}   // namespace
