/*
 * Checks which codec plug-ins are offered for writing files and what choosing one puts into the
 * configuration. The fixture generates three small .plu descriptions in a scratch folder, lets the
 * manager scan them and switches one off. The tests then build the choices from that manager, look
 * an entry up by extension and apply it to a TCfg. Choices are built after the scan and the
 * switching off, because they reflect the manager's state.
 */
#include "setup/EncoderPluginChoices.h"

#include "audiofiles/ArvPluginManager.h"
#include "audiofiles/CodecPluginBinding.h"
#include "foundation/ArvCfg.h"
#include "foundation/ArvCfgRecord.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Three plug-ins in a folder of the user's: one that writes files, one that only reads, and one
// that writes but is switched off.
class EncoderPluginChoices : public testing::Test {
protected:
    void SetUp() override
    {
        // Files left by an aborted run would be scanned too and upset the count of three.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const auto describe = [&](const char* aName, const char* aExtension, const char* aLibraries) {
            WriteFileBytes(folder + aName + ".plu",
                           std::string("[Info]\nDescription=") + aName + "\nFileDescription=" + aName +
                               " files\nFileExtension=" + aExtension + "\n[DLL]\n" + aLibraries + "\n");
        };
        describe("writer", "Writer1234", "Encoder=enc.so");
        describe("reader", "rdr", "Decoder=dec.so");
        describe("off", "off", "Encoder=enc.so");
        manager.ScanFolder(folder);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on all
        // three entries.
        ASSERT_EQ(manager.GetCount(), 3);
        std::string why;
        ASSERT_TRUE(Info("off").SetEnabled(false, why)) << why;
    }
    void TearDown() override
    {
        for (int i = 0; i < manager.GetCount(); ++i)
            fs::remove_all(fs::path(manager.GetInfo(i).ConfigFile).parent_path());
        fs::remove_all(folder);
    }
    TArvPluginManagerInfo& Info(const std::string& aDescription)
    {
        for (int i = 0; i < manager.GetCount(); ++i)
            if (manager.GetInfo(i).Description == aDescription)
                return manager.GetInfo(i);
        // ADD_FAILURE does not leave the function, and a reference has to be returned, so an
        // unknown description falls back to entry 0. That needs a manager that is not empty.
        ADD_FAILURE() << aDescription;
        return manager.GetInfo(0);
    }

    const std::string folder = CodecPluginFolders().at(1) + "encoderchoices/";
    TArvPluginManager manager;
};

TEST_F(EncoderPluginChoices, OffersThePluginsThatWriteAndFindsTheOneOfAnExtension)
{
    // The leading :: is needed because the fixture class has the same name and hides the function
    // here.
    const std::vector<TEncoderPluginChoice> choices = ::EncoderPluginChoices(manager);
    ASSERT_EQ(choices.size(), 2u);
    for (const TEncoderPluginChoice& c : choices)
        EXPECT_NE(c.Text, "reader files");
    const struct {
        const char* Extension;
        const char* Found;   // the text of the entry; empty: none
    } rows[] = {
        {"writer1234", "writer files"}, {" .WRITER1234 ", "writer files"}, {"rdr", ""}, {"off", ""}, {"wav", ""}};
    // Letter case, outer spaces and a leading dot must not matter: " .WRITER1234 " finds the same
    // entry as "writer1234".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Extension);
        const int entry = EncoderPluginChoiceOf(choices, manager, row.Extension);
        EXPECT_EQ(entry < 0 ? std::string() : choices[size_t(entry)].Text, row.Found);
    }
}

TEST_F(EncoderPluginChoices, ChoosingStoresTheExtensionAsTheSettingsKeepItWithTheFileType)
{
    const std::vector<TEncoderPluginChoice> choices = ::EncoderPluginChoices(manager);
    const int entry = EncoderPluginChoiceOf(choices, manager, "writer1234");
    ASSERT_GE(entry, 0);
    TCfg cfg;
    cfg.FileFormat = 3;
    ApplyEncoderPluginChoice(choices[size_t(entry)], cfg);
    // The ten characters of "Writer1234" are kept as seven in lower case.
    EXPECT_EQ(cfg.AudioPluginExtension, "writer1");
    EXPECT_EQ(cfg.FileType, Info("writer").FileType);
    EXPECT_GE(cfg.FileType, 8);
    // The format started at 3, so a 1 here can only come from applying the choice.
    EXPECT_EQ(cfg.FileFormat, 1);
}

}   // namespace
