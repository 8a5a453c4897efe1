#include "filters/plugin/ArvFilterPlugin.h"

#include "filters/fftnoise/FFTNoiseTestDocument.h"
#include "filters/plugin/TestFilterPlugins.h"
#include "foundation/Txtrsc.h"
#include "support/ModalAnswers.h"
#include "support/TxrCoverage.h"

#include <QMessageBox>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const bool filterPluginKeys = RegisterTxrKeys("arvgeneral.txr", {"Processing", "ScanningData", "NoPluginConfigDialog"});
const bool filterPluginWindow =
    RegisterTxrWindow("TPluginFilterForm", [] { return std::make_unique<TPluginFilterForm>(nullptr); });

// The window binds the library: its caption is the plug-in's name, the plug-in learns its
// settings file (whose folder is made), and the version is shown as major.minor.
TEST(PluginFilterForm, LoadPluginBindsTheLibraryOnce)
{
    const std::string path = InstallTestPlugin("testgain32");
    TPluginFilterForm form;
    ASSERT_TRUE(form.LoadPlugin(path)) << form.LoadFailure();
    EXPECT_EQ(form.windowTitle().toStdString(), "Test gain 32");
    EXPECT_TRUE(std::filesystem::exists(PluginConfigFileName(path, ".ini")));
    EXPECT_EQ(form.GetVersionText(), "1.05");
    EXPECT_TRUE(form.Is32Bit());
    EXPECT_FALSE(form.IsFloat());
    EXPECT_TRUE(form.IsRealTime());
    EXPECT_TRUE(form.GetShortName().empty());
    EXPECT_TRUE(form.LoadPlugin(TestPluginBuilt("testgain16")));   // already bound: nothing happens
    EXPECT_EQ(form.Engine().Path(), std::filesystem::canonical(path).string());
}

TEST(PluginFilterForm, ARefusedLibraryGivesNoPluginAndItsReason)
{
    TPluginFilterForm form;
    EXPECT_FALSE(form.LoadPlugin(TestPluginBuilt("testgain16")));
    EXPECT_NE(form.LoadFailure().find("loaded only from"), std::string::npos) << form.LoadFailure();
    form.Job.Unattended = true;
    EXPECT_FALSE(form.Execute());
}

// Offline through the window: the range is processed and the window tells that it changed the
// document.
TEST(PluginFilterForm, ExecuteRunsThePluginOverTheRange)
{
    TPluginFilterForm form;
    ASSERT_TRUE(form.LoadPlugin(InstallTestPlugin("testgainfloat")));
    form.SetParameter(2, 250);
    EXPECT_EQ(form.GetParameter(2), 250);
    const std::vector<float> x(3000, 0.8f);
    TFFTNoiseTestDocument doc(x);
    form.Job.Store = &doc.Store();
    form.Job.RangeStart = 1000;
    form.Job.RangeEnd = 1999;
    form.Job.DocumentLength = 3000;
    ASSERT_TRUE(form.Execute());
    EXPECT_TRUE(form.Modified());
    const std::vector<float> y = doc.Channel(1);
    EXPECT_EQ(y[999], 0.8f);
    EXPECT_EQ(y[1000], 0.2f);
    EXPECT_EQ(y[1999], 0.2f);
    EXPECT_EQ(y[2000], 0.8f);
}

// A plug-in without its own set-up is answered with an information box, which counts as
// confirmed.
TEST(PluginFilterForm, ConfigureWithoutASetUpTellsSo)
{
    TPluginFilterForm form;
    ASSERT_TRUE(form.LoadPlugin(InstallTestPlugin("testgain16")));
    QString shown;
    AnswerNextMessageBox([&shown](QMessageBox* aBox) {
        shown = aBox->text();
        aBox->accept();
    });
    EXPECT_TRUE(form.Configure());
    EXPECT_EQ(shown.toStdString(),
              TTxtRsc(GetAppLanguage(), GetProgramFolder() + "arvgeneral.txr").GetText("NoPluginConfigDialog"));
}

}   // namespace
