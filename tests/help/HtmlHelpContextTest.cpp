/*
 * Checks how a form name and a page name become a help page: the instance suffix is dropped from
 * the form name, the page is resolved against the help folder, and a key is looked up in two
 * context files. ResolveHelpPath only works out a path, whereas CheckedHelpPage also requires an
 * existing page within the folder. THelpContextFiles lays the user's file over the installed one
 * and writes only to the user's.
 */
#include "help/HtmlHelpContext.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Name becomes part of the test's name, so it must be unique within the table and hold only
// characters that GoogleTest accepts.
struct TNameCase {
    const char* Name;
    const char* Form;
    const char* Expected;
};
class FormNameTable : public testing::TestWithParam<TNameCase> {};
TEST_P(FormNameTable, DropsTheInstanceSuffix)
{
    EXPECT_EQ(FormNameWithoutInstance(QString::fromLatin1(GetParam().Form)), QString::fromLatin1(GetParam().Expected));
}
// A suffix is an underscore with digits behind a name. "_1" stays whole, since nothing would be
// left of it.
INSTANTIATE_TEST_SUITE_P(Table, FormNameTable,
                         testing::Values(TNameCase{"SecondInstance", "MainForm_1", "MainForm"},
                                         TNameCase{"TwelfthInstance", "MainForm_12", "MainForm"},
                                         TNameCase{"DigitsWithoutUnderscore", "Form2", "Form2"},
                                         TNameCase{"Plain", "MainForm", "MainForm"},
                                         TNameCase{"UnderscoreAndDigitOnly", "_1", "_1"},
                                         TNameCase{"AllDigitsButOne", "7", "7"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Builds Help01 with pages, a subfolder and a text file, and puts secret.htm beside it as the page
// that must stay out of reach.
class THelpFolderTest : public testing::Test {
protected:
    THelpFolderTest()
    {
        fs::create_directories(dir.Path() / "Help01" / "sub");
        for (const char* page :
             {"Help01/play.htm", "Help01/Intro.html", "Help01/sub/deep.htm", "Help01/notes.txt", "secret.htm"})
            WriteFileBytes(dir.File(page), "<html></html>");
        fs::create_symlink(dir.Path() / "secret.htm", dir.Path() / "Help01" / "link.htm");
    }
    QString Folder() const { return QString::fromStdString(dir.File("Help01")) + '/'; }
    // CheckedHelpPage answers with links resolved, so the expected path must be canonical as well.
    // fs::canonical throws if the page does not exist.
    QString Canonical(const char* aPage) const
    {
        return QString::fromStdString(fs::canonical(dir.Path() / aPage).string());
    }

    TTempDir dir;
};

TEST_F(THelpFolderTest, ResolvesRelativeNamesInsideTheFolderAndKeepsAbsoluteOnes)
{
    EXPECT_EQ(ResolveHelpPath(Folder(), "play.htm"), Folder() + "play.htm");
    // The ".." is worked out and may lead out of the folder, as it does for a context file lying
    // beside Help01.
    EXPECT_EQ(ResolveHelpPath(Folder(), "../aurivestra.hcx"), QString::fromStdString(dir.File("aurivestra.hcx")));
    EXPECT_EQ(ResolveHelpPath(Folder(), "/etc/x.htm"), QStringLiteral("/etc/x.htm"));
    // An empty name gives the folder itself, with the slash added that chopped took off.
    EXPECT_EQ(ResolveHelpPath(Folder().chopped(1), QString()), Folder());
}

TEST_F(THelpFolderTest, ShowsOnlyPagesInsideTheFolder)
{
    struct TCase {
        const char* Page;
        std::optional<QString> Expected;
    };
    const TCase cases[] = {
        {"play.htm#loop", Canonical("Help01/play.htm") + "#loop"},
        {"play", Canonical("Help01/play.htm")},   // ".htm" is added
        {"Intro.html", Canonical("Help01/Intro.html")},
        {"sub/deep.htm", Canonical("Help01/sub/deep.htm")},
        {"../secret.htm", std::nullopt},   // outside
        {"link.htm", std::nullopt},        // a link leading outside
        {"notes.txt", std::nullopt},       // not a page
        {"missing.htm", std::nullopt},
        {"/etc/passwd", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckedHelpPage(Folder(), QString::fromLatin1(c.Page)), c.Expected) << c.Page;
}

TEST(HelpContextFiles, TheUsersFileIsReadFirstAndAnEmptyValueHidesTheInstalledEntry)
{
    TTempDir dir;
    WriteFileBytes(dir.File("installed.hcx"), "[helpcontext]\nMainForm=main.htm\nMainForm.Panel1=panel.htm\n");
    // user.hcx does not exist yet, which must not keep the installed entries from being read.
    THelpContextFiles files(QString::fromStdString(dir.File("installed.hcx")),
                            QString::fromStdString(dir.File("user.hcx")));
    // Keys are found whatever their case.
    EXPECT_EQ(files.Page("mainform"), QStringLiteral("main.htm"));

    ASSERT_TRUE(files.Write("MainForm", "other.htm#top"));
    EXPECT_EQ(files.Page("MAINFORM"), QStringLiteral("other.htm#top"));
    // The key stands in the installed file, so deleting it means hiding it by an empty value in
    // the user's file.
    ASSERT_TRUE(files.Delete("MainForm.Panel1"));
    EXPECT_EQ(files.Page("MainForm.Panel1"), QString());
    // Lists the key of both files once and leaves out the hidden one.
    EXPECT_EQ(files.Keys(), QStringList{"MainForm"});
    // The installed file is never written.
    EXPECT_EQ(ReadFileBytes(dir.File("installed.hcx")),
              "[helpcontext]\nMainForm=main.htm\nMainForm.Panel1=panel.htm\n");

    // This key is in the user's file alone, so after the deletion there is no installed page to
    // fall back on.
    ASSERT_TRUE(files.Write("New.Key", "new.htm"));
    ASSERT_TRUE(files.Delete("New.Key"));
    EXPECT_EQ(files.Page("New.Key"), QString());
}

TEST(HelpContextFiles, TheUsersFileLiesInTheConfigurationFolder)
{
    // The file name is kept and only the folder changes, so the user's file never lands in the
    // installed folder.
    const QString user = THelpContextFiles::UserFileFor("/usr/share/aurivestra/aurivestra.hcx");
    EXPECT_TRUE(user.endsWith("/aurivestra/aurivestra.hcx"));
    EXPECT_FALSE(user.startsWith("/usr/share"));
}

}   // namespace
